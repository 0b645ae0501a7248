// Prints every result of the C library's float functions over a fixed set of inputs, one line
// each ("sinf 0x1.8p-1"), so two builds' libraries can be compared (scripts/web/float-diff.sh).
// Built on its own, against the plain C library: not part of the game.
#include <cmath>
#include <cstdint>
#include <cstdio>

int main() {
    const int n = 1000000;
    uint32_t s = 12345;
    for (int i = 0; i < n; ++i) {
        volatile float va = -40.0f + 80.0f * static_cast<float>(i) / n;
        s = s * 1664525u + 1013904223u;
        volatile float vb = -40.0f + 80.0f * static_cast<float>(s >> 8) / (1 << 24);
        const float a = va, b = vb;
        const double da = a, db = b;
        std::printf("sinf %a\ncosf %a\natan2f %a\nexpf %a\n", sinf(a), cosf(a), atan2f(a, b), expf(a * 0.5f));
        std::printf("sin %a\ncos %a\natan2 %a\nexp %a\n", sin(da), cos(da), atan2(da, db), exp(da * 0.5));
    }
}

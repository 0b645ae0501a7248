#include "engine/render/SoftBlit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && \
    !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define SUSHI_AVX2 1
#define AVX2_FN [[gnu::target("avx2")]]
#endif

namespace eng::soft {

namespace {

int MostSimd() {
#if defined(SUSHI_AVX2)
    if (__builtin_cpu_supports("avx2")) return 2;
#endif
#if defined(__SSE2__)
    return 1;
#else
    return 0;
#endif
}

std::atomic<int> g_simd{MostSimd()};

// Whether copies may use SSE2, AVX2 (read once a row or a copy).
[[maybe_unused]] inline bool Sse2() {
    return g_simd.load(std::memory_order_relaxed) >= 1;
}
[[maybe_unused]] inline bool Avx2() {
    return g_simd.load(std::memory_order_relaxed) >= 2;
}

}  // namespace

int SimdLevel() {
    return g_simd.load();
}

void SetSimdLevel(int level) {
    g_simd.store(std::clamp(level, 0, MostSimd()));
}

namespace {

// SDL's per-pixel alpha blend for like formats: clear pixels keep the canvas, solid ones replace
// it, the rest mix with >>8 arithmetic, and the canvas alpha is raised the same way.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const uint32_t inv = 255 - a;
    const uint32_t b = ((s & 0xff) * a >> 8) + ((d & 0xff) * inv >> 8);
    const uint32_t g = (((s >> 8) & 0xff) * a >> 8) + (((d >> 8) & 0xff) * inv >> 8);
    const uint32_t r = (((s >> 16) & 0xff) * a >> 8) + (((d >> 16) & 0xff) * inv >> 8);
    const uint32_t da = (a * 255 >> 8) + ((d >> 24) * inv >> 8);
    return (da << 24) | (r << 16) | (g << 8) | b;
}

#if defined(__SSE2__)
// Four pixels blended as BlendPixel does.
inline __m128i Blend4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low8 = _mm_set1_epi16(0x00ff);
    // The alpha lane of each pixel mixes with a factor of 255, not with the alpha itself.
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m128i a = _mm_srli_epi32(s, 24);
    const __m128i clear = _mm_cmpeq_epi32(a, zero);
    const __m128i full = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
    const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // A in both 16-bit halves
    const __m128i aLo = _mm_unpacklo_epi32(a2, a2), aHi = _mm_unpackhi_epi32(a2, a2);
    const __m128i fLo = _mm_or_si128(aLo, alphaLane), fHi = _mm_or_si128(aHi, alphaLane);
    const __m128i iLo = _mm_xor_si128(aLo, low8), iHi = _mm_xor_si128(aHi, low8);
    const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i rLo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sLo, fLo), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(dLo, iLo), 8));
    const __m128i rHi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sHi, fHi), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(dHi, iHi), 8));
    __m128i out = _mm_packus_epi16(rLo, rHi);
    out = _mm_or_si128(_mm_andnot_si128(full, out), _mm_and_si128(full, s));
    return _mm_or_si128(_mm_andnot_si128(clear, out), _mm_and_si128(clear, d));
}

// x / 255 for 16-bit lanes, exactly: (x * 0x8081) >> 23 is the quotient for any x under 65536.
inline __m128i Div255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Two pixels in 16-bit lanes (B, G, R, A each), tinted by `mod` and blended as ModulatePixel
// does.
inline __m128i ModulateBlend2(__m128i s, __m128i d, __m128i mod) {
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    s = Div255(_mm_mullo_epi16(s, mod));
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);  // alpha in every lane
    s = Div255(_mm_mullo_epi16(s, _mm_or_si128(a, alphaLane)));                 // colour times cover
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_add_epi16(s, Div255(_mm_mullo_epi16(inv, d)));
}

inline __m128i ModulateBlend4(__m128i s, __m128i d, __m128i mod) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = ModulateBlend2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mod);
    const __m128i hi = ModulateBlend2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mod);
    return _mm_packus_epi16(lo, hi);
}

// Four samples between texels: the rows mixed by wu, then the two rows by wv (both 0..255,
// one a 32-bit lane), as Mix does.
inline __m128i Bilinear4(__m128i p00, __m128i p10, __m128i p01, __m128i p11, __m128i wu, __m128i wv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const auto spread = [](__m128i w, bool high) {
        const __m128i w2 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        return high ? _mm_unpackhi_epi32(w2, w2) : _mm_unpacklo_epi32(w2, w2);
    };
    const auto lerp = [&](__m128i a, __m128i b, __m128i f) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(k256, f)), _mm_mullo_epi16(b, f)), 8);
    };
    const auto half = [&](bool high) {
        const auto widen = [&](__m128i p) {
            return high ? _mm_unpackhi_epi8(p, zero) : _mm_unpacklo_epi8(p, zero);
        };
        const __m128i fu = spread(wu, high), fv = spread(wv, high);
        return lerp(lerp(widen(p00), widen(p10), fu), lerp(widen(p01), widen(p11), fu), fv);
    };
    return _mm_packus_epi16(half(false), half(true));
}

inline __m128i ModOf(const Paint& p) {
    return _mm_set_epi16(p.a, p.r, p.g, p.b, p.a, p.r, p.g, p.b);
}
#endif

#if defined(SUSHI_AVX2)
// The same sums as the SSE2 ones above, eight pixels at a time (each half of a register as one
// of those).
namespace avx2 {

AVX2_FN inline __m256i Blend8(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low8 = _mm256_set1_epi16(0x00ff);
    const __m256i alphaLane = _mm256_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m256i a = _mm256_srli_epi32(s, 24);
    const __m256i clear = _mm256_cmpeq_epi32(a, zero);
    const __m256i full = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
    const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    const __m256i aLo = _mm256_unpacklo_epi32(a2, a2), aHi = _mm256_unpackhi_epi32(a2, a2);
    const __m256i fLo = _mm256_or_si256(aLo, alphaLane), fHi = _mm256_or_si256(aHi, alphaLane);
    const __m256i iLo = _mm256_xor_si256(aLo, low8), iHi = _mm256_xor_si256(aHi, low8);
    const __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    const __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    const __m256i rLo = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(sLo, fLo), 8),
                                         _mm256_srli_epi16(_mm256_mullo_epi16(dLo, iLo), 8));
    const __m256i rHi = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(sHi, fHi), 8),
                                         _mm256_srli_epi16(_mm256_mullo_epi16(dHi, iHi), 8));
    const __m256i out = _mm256_blendv_epi8(_mm256_packus_epi16(rLo, rHi), s, full);
    return _mm256_blendv_epi8(out, d, clear);
}

AVX2_FN inline __m256i Div255(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

AVX2_FN inline __m256i ModulateBlend4(__m256i s, __m256i d, __m256i mod) {
    const __m256i alphaLane = _mm256_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0);
    s = Div255(_mm256_mullo_epi16(s, mod));
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    s = Div255(_mm256_mullo_epi16(s, _mm256_or_si256(a, alphaLane)));
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    return _mm256_add_epi16(s, Div255(_mm256_mullo_epi16(inv, d)));
}

AVX2_FN inline __m256i ModulateBlend8(__m256i s, __m256i d, __m256i mod) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = ModulateBlend4(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), mod);
    const __m256i hi = ModulateBlend4(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), mod);
    return _mm256_packus_epi16(lo, hi);
}

AVX2_FN inline __m256i Load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
AVX2_FN inline void Store(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Whole groups of eight; returns how many pixels it drew.
AVX2_FN int BlendRow(uint32_t* dst, const uint32_t* src, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i solid = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = Load(src + i);
        const __m256i a = _mm256_srli_epi32(s, 24);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, solid)) == -1) {
            Store(dst + i, s);
            continue;
        }
        Store(dst + i, Blend8(s, Load(dst + i)));
    }
    return i;
}

AVX2_FN int ModulateRow(uint32_t* dst, const uint32_t* src, int n, const Paint& p) {
    const __m256i mod =
        _mm256_set_epi16(p.a, p.r, p.g, p.b, p.a, p.r, p.g, p.b, p.a, p.r, p.g, p.b, p.a, p.r, p.g, p.b);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = Load(src + i);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_setzero_si256())) == -1)
            continue;
        Store(dst + i, ModulateBlend8(s, Load(dst + i), mod));
    }
    return i;
}

// ModulateRow for a paint that only fades (no tint): the tint's product is the colour itself,
// so one multiply a channel less for the same sums. A group whose faded alpha is 0 everywhere
// leaves the canvas as it is.
AVX2_FN int FadeRow(uint32_t* dst, const uint32_t* src, int n, uint8_t alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fade = _mm256_set1_epi32(alpha);
    const __m256i solid = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i full = _mm256_set1_epi16(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = Load(src + i);
        // The faded alpha in the low half of each pixel's lane.
        const __m256i a = Div255(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), fade));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
        const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        const __m256i aLo = _mm256_unpacklo_epi32(a2, a2), aHi = _mm256_unpackhi_epi32(a2, a2);
        // The alpha lane times the faded alpha is that alpha.
        const __m256i c = _mm256_or_si256(s, solid);
        const __m256i d = Load(dst + i);
        const __m256i lo = _mm256_add_epi16(
            Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), aLo)),
            Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, aLo))));
        const __m256i hi = _mm256_add_epi16(
            Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), aHi)),
            Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, aHi))));
        Store(dst + i, _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// A row of FillBlend: what is there kept by `keep`/255 a channel, the weighed colour added.
AVX2_FN int FillBlendRow(uint32_t* row, int n, uint32_t a, uint32_t r, uint32_t g, uint32_t b, uint32_t inv) {
    const __m256i zero = _mm256_setzero_si256();
    const auto s = [](uint32_t v) { return static_cast<short>(v); };
    const __m256i add = _mm256_set_epi16(s(a), s(r), s(g), s(b), s(a), s(r), s(g), s(b), s(a), s(r), s(g),
                                         s(b), s(a), s(r), s(g), s(b));
    const __m256i keep = _mm256_set1_epi16(s(inv));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i d = Load(row + x);
        const __m256i lo =
            _mm256_add_epi16(Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep)), add);
        const __m256i hi =
            _mm256_add_epi16(Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep)), add);
        Store(row + x, _mm256_packus_epi16(lo, hi));
    }
    return x;
}

}  // namespace avx2
#endif

void BlendRow(uint32_t* dst, const uint32_t* src, int n) {
    int i = 0;
#if defined(SUSHI_AVX2)
    if (Avx2()) i = avx2::BlendRow(dst, src, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i solid = _mm_set1_epi32(255);
    const bool sse = Sse2();
    for (; sse && i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_srli_epi32(s, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, solid)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Blend4(s, d));
    }
#endif
    for (; i < n; ++i) dst[i] = BlendPixel(src[i], dst[i]);
}

// SDL's general blitter with colour and alpha modulation, blended or not.
inline uint32_t ModulatePixel(uint32_t s, uint32_t d, const Paint& p) {
    uint32_t sr = (s >> 16) & 0xff, sg = (s >> 8) & 0xff, sb = s & 0xff, sa = s >> 24;
    sr = sr * p.r / 255;
    sg = sg * p.g / 255;
    sb = sb * p.b / 255;
    sa = sa * p.a / 255;
    if (!p.blend) return (sa << 24) | (sr << 16) | (sg << 8) | sb;
    if (sa < 255) {
        sr = sr * sa / 255;
        sg = sg * sa / 255;
        sb = sb * sa / 255;
    }
    const uint32_t inv = 255 - sa;
    const uint32_t dr = sr + inv * ((d >> 16) & 0xff) / 255;
    const uint32_t dg = sg + inv * ((d >> 8) & 0xff) / 255;
    const uint32_t db = sb + inv * (d & 0xff) / 255;
    const uint32_t da = sa + inv * (d >> 24) / 255;
    return (da << 24) | (dr << 16) | (dg << 8) | db;
}

#if defined(__SSE2__)
// Four pixels of FadeRow.
inline __m128i Fade4(__m128i s, __m128i d, __m128i fade) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i a = Div255(_mm_mullo_epi16(_mm_srli_epi32(s, 24), fade));
    const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i aLo = _mm_unpacklo_epi32(a2, a2), aHi = _mm_unpackhi_epi32(a2, a2);
    const __m128i c = _mm_or_si128(s, _mm_set1_epi32(static_cast<int>(0xff000000u)));
    const __m128i lo =
        _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), aLo)),
                      Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo))));
    const __m128i hi =
        _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), aHi)),
                      Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi))));
    return _mm_packus_epi16(lo, hi);
}
#endif

void ModulateRow(uint32_t* dst, const uint32_t* src, int n, const Paint& p) {
    int i = 0;
    // Faded, not tinted (a glow pulsing over the screen): fewer sums for the same pixels.
    [[maybe_unused]] const bool fade = p.blend && p.r == 255 && p.g == 255 && p.b == 255;
#if defined(SUSHI_AVX2)
    if (fade && Avx2())
        i = avx2::FadeRow(dst, src, n, p.a);
    else if (p.blend && Avx2())
        i = avx2::ModulateRow(dst, src, n, p);
#endif
#if defined(__SSE2__)
    // Groups of four, those wholly clear left as they are.
    const auto groups = [&](auto blend4) {
        for (; i + 4 <= n; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128())) == 0xffff)
                continue;
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend4(s, d));
        }
    };
    if (fade && Sse2()) {
        const __m128i alpha = _mm_set1_epi32(p.a);
        groups([&](__m128i s, __m128i d) { return Fade4(s, d, alpha); });
    } else if (p.blend && Sse2()) {
        const __m128i mod = ModOf(p);
        groups([&](__m128i s, __m128i d) { return ModulateBlend4(s, d, mod); });
    }
#endif
    for (; i < n; ++i) dst[i] = ModulatePixel(src[i], dst[i], p);
}

// a and b mixed by f/256, two channels at a time.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    const uint32_t ag = ((((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f)) & 0xff00ff00u;
    return rb | ag;
}

}  // namespace

namespace {
// One row of source pixels onto the canvas with the copy's modes.
void PaintRow(uint32_t* dst, const uint32_t* src, int n, const Paint& paint) {
    if (!paint.Plain())
        ModulateRow(dst, src, n, paint);
    else if (paint.blend)
        BlendRow(dst, src, n);
    else
        std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(uint32_t));
}
}  // namespace

void Blit(const Canvas& dst, const Image& src, int x, int y, const Paint& paint, Rows rows, Columns cols) {
    if (!dst.pixels || !src.pixels) return;
    const int x0 = std::max({x, 0, cols.from}), y0 = std::max({y, 0, rows.from});
    const int x1 = std::min({x + src.width, dst.width, cols.to}),
              y1 = std::min({y + src.height, dst.height, rows.to});
    if (x1 <= x0 || y1 <= y0) return;
    for (int row = y0; row < y1; ++row)
        PaintRow(dst.pixels + static_cast<ptrdiff_t>(row) * dst.pitch + x0,
                 src.pixels + static_cast<ptrdiff_t>(row - y) * src.pitch + (x0 - x), x1 - x0, paint);
}

void Fill(const Canvas& dst, int x0, int x1, Rows rows, uint32_t argb) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, dst.width);
    if (!dst.pixels || x1 <= x0) return;
    for (int y = std::max(rows.from, 0); y < std::min(rows.to, dst.height); ++y)
        std::fill_n(dst.pixels + static_cast<ptrdiff_t>(y) * dst.pitch + x0, x1 - x0, argb);
}

void FillBlend(const Canvas& dst, int x0, int x1, Rows rows, uint32_t argb) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, dst.width);
    if (!dst.pixels || x1 <= x0) return;
    // SDL weighs the colour by alpha first, then keeps (255 - alpha) / 255 of each canvas
    // channel, its alpha included, and adds the two.
    const uint32_t a = argb >> 24, inv = 255 - a;
    const uint32_t r = ((argb >> 16) & 0xff) * a / 255, g = ((argb >> 8) & 0xff) * a / 255,
                   b = (argb & 0xff) * a / 255;
    const auto blend = [&](uint32_t d) {
        return ((((d >> 24) * inv / 255) + a) << 24) | ((((d >> 16) & 0xff) * inv / 255 + r) << 16) |
               ((((d >> 8) & 0xff) * inv / 255 + g) << 8) | ((d & 0xff) * inv / 255 + b);
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i add = _mm_set_epi16(static_cast<short>(a), static_cast<short>(r), static_cast<short>(g),
                                      static_cast<short>(b), static_cast<short>(a), static_cast<short>(r),
                                      static_cast<short>(g), static_cast<short>(b));
    const __m128i keep = _mm_set1_epi16(static_cast<short>(inv));
    const auto half = [&](__m128i d) { return _mm_add_epi16(Div255(_mm_mullo_epi16(d, keep)), add); };
    const bool sse = Sse2();
#endif
    for (int y = std::max(rows.from, 0); y < std::min(rows.to, dst.height); ++y) {
        uint32_t* row = dst.pixels + static_cast<ptrdiff_t>(y) * dst.pitch;
        int x = x0;
#if defined(SUSHI_AVX2)
        if (Avx2()) x += avx2::FillBlendRow(row + x0, x1 - x0, a, r, g, b, inv);
#endif
#if defined(__SSE2__)
        for (; sse && x + 4 <= x1; x += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(row + x),
                _mm_packus_epi16(half(_mm_unpacklo_epi8(d, zero)), half(_mm_unpackhi_epi8(d, zero))));
        }
#endif
        for (; x < x1; ++x) row[x] = blend(row[x]);
    }
}

void GradientRows(const Canvas& dst, int x0, int x1, Rows rows, uint32_t from, uint32_t to, float fromY,
                  float toY) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, dst.width);
    if (!dst.pixels || x1 <= x0) return;
    const float span = toY - fromY;
    for (int y = std::max(rows.from, 0); y < std::min(rows.to, dst.height); ++y) {
        const float t = std::fabs(span) < 1e-6f ? 0.0f : std::clamp((y + 0.5f - fromY) / span, 0.0f, 1.0f);
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = static_cast<float>((from >> shift) & 0xff),
                        b = static_cast<float>((to >> shift) & 0xff);
            c |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
        }
        uint32_t* row = dst.pixels + static_cast<ptrdiff_t>(y) * dst.pitch;
        int x = x0;
#if defined(__SSE2__)
        const __m128i s4 = _mm_set1_epi32(static_cast<int>(c));
        for (; x + 4 <= x1; x += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Blend4(s4, d));
        }
#endif
        for (; x < x1; ++x) row[x] = BlendPixel(c, row[x]);
    }
}

void AffineBounds(const Canvas& dst, const Affine& to, int box[4]) {
    float minX = to.origin.x, maxX = minX, minY = to.origin.y, maxY = minY;
    const Vec2 corners[3] = {to.origin + to.ex, to.origin + to.ey, to.origin + to.ex + to.ey};
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // A pixel of margin: samples fade out over a texel past each edge.
    box[0] = std::max(0, static_cast<int>(std::floor(minX)) - 1);
    box[1] = std::max(0, static_cast<int>(std::floor(minY)) - 1);
    box[2] = std::min(dst.width, static_cast<int>(std::ceil(maxX)) + 1);
    box[3] = std::min(dst.height, static_cast<int>(std::ceil(maxY)) + 1);
}

namespace {

// The four texels around a sample at texel (iu, iv); texels outside the image are its edge
// colour with no cover, so edges fade without darkening. False when none of them covers
// anything.
bool FetchQuad(const Image& src, int32_t iu, int32_t iv, uint32_t& p00, uint32_t& p10, uint32_t& p01,
               uint32_t& p11) {
    const int32_t lastU = src.width - 1, lastV = src.height - 1;
    if (iu < -1 || iv < -1 || iu > lastU || iv > lastV) {
        p00 = p10 = p01 = p11 = 0;
        return false;
    }
    if (iu >= 0 && iv >= 0 && iu < lastU && iv < lastV) {
        const uint32_t* q = src.pixels + static_cast<ptrdiff_t>(iv) * src.pitch + iu;
        p00 = q[0];
        p10 = q[1];
        p01 = q[src.pitch];
        p11 = q[src.pitch + 1];
    } else {
        const auto at = [&](int32_t cu, int32_t cv) {
            const bool inside = cu >= 0 && cv >= 0 && cu <= lastU && cv <= lastV;
            const uint32_t p = src.pixels[static_cast<ptrdiff_t>(std::clamp(cv, 0, lastV)) * src.pitch +
                                          std::clamp(cu, 0, lastU)];
            return inside ? p : p & 0x00ffffffu;
        };
        p00 = at(iu, iv);
        p10 = at(iu + 1, iv);
        p01 = at(iu, iv + 1);
        p11 = at(iu + 1, iv + 1);
    }
    return ((p00 | p10 | p01 | p11) >> 24) != 0;
}

// One row of a turned copy: samples from texel (fu, fv) stepping by (du, dv) a pixel, in 24.8
// fixed point, for canvas pixels [from, until) of `out`.
struct AffineRow {
    uint32_t* out;
    int from, until;
    int32_t fu, fv, du, dv;
};

#if defined(SUSHI_AVX2)
namespace avx2 {

// Eight samples between texels, as Bilinear4 gives four.
AVX2_FN inline __m256i Spread(__m256i w, bool high) {
    const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return high ? _mm256_unpackhi_epi32(w2, w2) : _mm256_unpacklo_epi32(w2, w2);
}

AVX2_FN inline __m256i Lerp(__m256i a, __m256i b, __m256i f) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), f)),
                         _mm256_mullo_epi16(b, f)),
        8);
}

AVX2_FN inline __m256i BilinearHalf(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i wu,
                                    __m256i wv, bool high) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fu = Spread(wu, high), fv = Spread(wv, high);
    if (high)
        return Lerp(Lerp(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p10, zero), fu),
                    Lerp(_mm256_unpackhi_epi8(p01, zero), _mm256_unpackhi_epi8(p11, zero), fu), fv);
    return Lerp(Lerp(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p10, zero), fu),
                Lerp(_mm256_unpacklo_epi8(p01, zero), _mm256_unpacklo_epi8(p11, zero), fu), fv);
}

AVX2_FN inline __m256i Bilinear8(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i wu, __m256i wv) {
    return _mm256_packus_epi16(BilinearHalf(p00, p10, p01, p11, wu, wv, false),
                               BilinearHalf(p00, p10, p01, p11, wu, wv, true));
}

// The texel pairs at offsets a and b of `pixels` (two texels each) in one register, loaded one
// by one: a gather costs more here.
AVX2_FN inline __m128i TwoPairs(const uint32_t* pixels, int a, int b) {
    const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + a));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(pixels + b)));
}

// The texel pairs at these eight offsets, split into the left and right texels of eight samples.
AVX2_FN inline void LoadPairs(const uint32_t* pixels, const int* at, __m256i& left, __m256i& right) {
    const __m256 a = _mm256_castsi256_ps(_mm256_inserti128_si256(
        _mm256_castsi128_si256(TwoPairs(pixels, at[0], at[1])), TwoPairs(pixels, at[4], at[5]), 1));
    const __m256 b = _mm256_castsi256_ps(_mm256_inserti128_si256(
        _mm256_castsi128_si256(TwoPairs(pixels, at[2], at[3])), TwoPairs(pixels, at[6], at[7]), 1));
    left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Texels at (u, v), clamped to the image; those outside keep the edge's colour with no cover.
AVX2_FN inline __m256i EdgeTexels(const uint32_t* pixels, __m256i u, __m256i v, __m256i last, __m256i pitch,
                                  __m256i lastV) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i out =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(zero, u), _mm256_cmpgt_epi32(u, last)),
                        _mm256_or_si256(_mm256_cmpgt_epi32(zero, v), _mm256_cmpgt_epi32(v, lastV)));
    const __m256i cu = _mm256_min_epi32(_mm256_max_epi32(u, zero), last);
    const __m256i cv = _mm256_min_epi32(_mm256_max_epi32(v, zero), lastV);
    const __m256i p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels),
                                             _mm256_add_epi32(_mm256_mullo_epi32(cv, pitch), cu), 4);
    return _mm256_andnot_si256(_mm256_and_si256(out, _mm256_set1_epi32(static_cast<int>(0xff000000u))), p);
}

struct AffineStep {
    int32_t fu, fv, du, dv;
};

// Eight samples at a time while they last, from `from`; returns where it stopped.
AVX2_FN int AffineGroups(const Image& src, uint32_t* out, int from, int until, AffineStep& at,
                         const Paint& paint, bool plain) {
    int x = from;
    const int32_t lastU = src.width - 1, lastV = src.height - 1;
    const int32_t du = at.du, dv = at.dv;
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i du8 = _mm256_mullo_epi32(steps, _mm256_set1_epi32(du));
    const __m256i dv8 = _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv));
    const __m256i low = _mm256_set1_epi32(0xff), zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i pitch = _mm256_set1_epi32(src.pitch);
    const __m256i lastUs = _mm256_set1_epi32(lastU), lastVs = _mm256_set1_epi32(lastV);
    const __m256i mod =
        _mm256_set_epi16(paint.a, paint.r, paint.g, paint.b, paint.a, paint.r, paint.g, paint.b, paint.a,
                         paint.r, paint.g, paint.b, paint.a, paint.r, paint.g, paint.b);
    // The last few samples of the row as a group too, the canvas past them left alone.
    for (; x < until; x += 8, at.fu += 8 * du, at.fv += 8 * dv) {
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(until - x), steps);
        const bool whole = x + 8 <= until;
        const __m256i fu = _mm256_add_epi32(_mm256_set1_epi32(at.fu), du8);
        const __m256i fv = _mm256_add_epi32(_mm256_set1_epi32(at.fv), dv8);
        const __m256i iu = _mm256_srai_epi32(fu, 8), iv = _mm256_srai_epi32(fv, 8);
        const int32_t uEnd = (at.fu + 7 * du) >> 8, vEnd = (at.fv + 7 * dv) >> 8;
        const bool inner = std::min(at.fu >> 8, uEnd) >= 0 && std::max(at.fu >> 8, uEnd) < lastU &&
                           std::min(at.fv >> 8, vEnd) >= 0 && std::max(at.fv >> 8, vEnd) < lastV;
        __m256i p00, p10, p01, p11;
        if (inner) {
            alignas(32) int at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                               _mm256_add_epi32(_mm256_mullo_epi32(iv, pitch), iu));
            LoadPairs(src.pixels, at, p00, p10);
            LoadPairs(src.pixels + src.pitch, at, p01, p11);
        } else {
            const __m256i iu1 = _mm256_add_epi32(iu, one), iv1 = _mm256_add_epi32(iv, one);
            p00 = EdgeTexels(src.pixels, iu, iv, lastUs, pitch, lastVs);
            p10 = EdgeTexels(src.pixels, iu1, iv, lastUs, pitch, lastVs);
            p01 = EdgeTexels(src.pixels, iu, iv1, lastUs, pitch, lastVs);
            p11 = EdgeTexels(src.pixels, iu1, iv1, lastUs, pitch, lastVs);
        }
        const __m256i cover = _mm256_or_si256(_mm256_or_si256(p00, p10), _mm256_or_si256(p01, p11));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(cover, 24), zero)) == -1) continue;
        const __m256i texel =
            Bilinear8(p00, p10, p01, p11, _mm256_and_si256(fu, low), _mm256_and_si256(fv, low));
        const __m256i solid = _mm256_and_si256(_mm256_and_si256(p00, p10), _mm256_and_si256(p01, p11));
        auto* to = reinterpret_cast<int*>(out + x);
        if (plain && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(solid, 24), low)) == -1) {
            if (whole)
                Store(out + x, texel);
            else
                _mm256_maskstore_epi32(to, keep, texel);
            continue;
        }
        const __m256i d = whole ? Load(out + x) : _mm256_maskload_epi32(to, keep);
        const __m256i drawn = plain ? Blend8(texel, d) : ModulateBlend8(texel, d, mod);
        if (whole)
            Store(out + x, drawn);
        else
            _mm256_maskstore_epi32(to, keep, drawn);
    }
    return until;
}

}  // namespace avx2
#endif

// Four samples at a time while they last; returns where it stopped.
int DrawAffineGroups(const Image& src, AffineRow& r, const Paint& paint, bool plain) {
    int x = r.from;
#if defined(SUSHI_AVX2)
    if (Avx2()) {
        avx2::AffineStep at{r.fu, r.fv, r.du, r.dv};
        return avx2::AffineGroups(src, r.out, x, r.until, at, paint, plain);
    }
#endif
#if defined(__SSE2__)
    if (!Sse2()) return x;
    const int32_t lastU = src.width - 1, lastV = src.height - 1;
    const int32_t du = r.du, dv = r.dv;
    const __m128i mod = ModOf(paint);
    const __m128i du4 = _mm_set_epi32(3 * du, 2 * du, du, 0), dv4 = _mm_set_epi32(3 * dv, 2 * dv, dv, 0);
    const __m128i low = _mm_set1_epi32(0xff);
    for (; x + 4 <= r.until; x += 4, r.fu += 4 * du, r.fv += 4 * dv) {
        const int32_t fu = r.fu, fv = r.fv;
        // Texel positions move in a straight line, so the group lies inside the image when
        // both its ends do.
        const int32_t uEnd = (fu + 3 * du) >> 8, vEnd = (fv + 3 * dv) >> 8;
        const bool inner = std::min(fu >> 8, uEnd) >= 0 && std::max(fu >> 8, uEnd) < lastU &&
                           std::min(fv >> 8, vEnd) >= 0 && std::max(fv >> 8, vEnd) < lastV;
        __m128i p00, p10, p01, p11;  // each corner's texel for the four samples
        if (inner) {
            // Each sample's pair of texels on its row and on the next, loaded together.
            const auto pairs = [&](int k, int below) {
                const uint32_t* q = src.pixels +
                                    static_cast<ptrdiff_t>(((fv + k * dv) >> 8) + below) * src.pitch +
                                    ((fu + k * du) >> 8);
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
            };
            const auto corners = [&](int below, __m128i& left, __m128i& right) {
                const __m128i a = _mm_unpacklo_epi32(pairs(0, below), pairs(1, below));
                const __m128i b = _mm_unpacklo_epi32(pairs(2, below), pairs(3, below));
                left = _mm_unpacklo_epi64(a, b);
                right = _mm_unpackhi_epi64(a, b);
            };
            corners(0, p00, p10);
            corners(1, p01, p11);
        } else {
            uint32_t t[4][4];
            for (int k = 0; k < 4; ++k)
                FetchQuad(src, (fu + k * du) >> 8, (fv + k * dv) >> 8, t[0][k], t[1][k], t[2][k], t[3][k]);
            const auto gather = [&](int c) {
                return _mm_set_epi32(static_cast<int>(t[c][3]), static_cast<int>(t[c][2]),
                                     static_cast<int>(t[c][1]), static_cast<int>(t[c][0]));
            };
            p00 = gather(0);
            p10 = gather(1);
            p01 = gather(2);
            p11 = gather(3);
        }
        const __m128i cover = _mm_or_si128(_mm_or_si128(p00, p10), _mm_or_si128(p01, p11));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(cover, 24), _mm_setzero_si128())) == 0xffff)
            continue;
        const __m128i wu = _mm_and_si128(_mm_add_epi32(_mm_set1_epi32(fu), du4), low);
        const __m128i wv = _mm_and_si128(_mm_add_epi32(_mm_set1_epi32(fv), dv4), low);
        const __m128i texel = Bilinear4(p00, p10, p01, p11, wu, wv);
        // Inside solid art every sample is solid and simply replaces the canvas.
        const __m128i solid = _mm_and_si128(_mm_and_si128(p00, p10), _mm_and_si128(p01, p11));
        if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(solid, 24), low)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out + x), texel);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.out + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out + x),
                         plain ? Blend4(texel, d) : ModulateBlend4(texel, d, mod));
    }
#else
    (void)src;
    (void)paint;
    (void)plain;
#endif
    return x;
}

// The part [from, until) of a row starting at x0 whose samples can touch the image (one texel
// of fade around it), for texel coordinate `start` moving `step` a pixel over [-1, hi].
void ClipSpan(int x0, float start, float step, float hi, int& from, int& until) {
    if (std::fabs(step) < 1e-9f) {
        if (start < -1.0f || start > hi) until = from;
        return;
    }
    float a = (-1.0f - start) / step, b = (hi - start) / step;
    if (a > b) std::swap(a, b);
    from = std::max(from, x0 + static_cast<int>(std::floor(a)));
    until = std::min(until, x0 + static_cast<int>(std::ceil(b)) + 1);
}

}  // namespace

void BlitAffine(const Canvas& dst, const Image& src, const Affine& to, const Paint& paint, Rows rows,
                Columns cols) {
    if (!dst.pixels || !src.pixels || src.width <= 0 || src.height <= 0) return;
    const float det = to.ex.x * to.ey.y - to.ex.y * to.ey.x;
    if (std::fabs(det) < 1e-6f) return;
    // From a canvas pixel's centre back to texel space: (s, t) in [0, 1] spans the image.
    const float W = static_cast<float>(src.width), H = static_cast<float>(src.height);
    const float sx = to.ey.y / det * W, sy = -to.ey.x / det * W;  // texel u per canvas x, y
    const float tx = -to.ex.y / det * H, ty = to.ex.x / det * H;  // texel v per canvas x, y
    int box[4];
    AffineBounds(dst, to, box);
    const int x0 = box[0], x1 = box[2];
    const int y0 = std::max(box[1], rows.from), y1 = std::min(box[3], rows.to);
    const bool plain = paint.Plain() && paint.blend;
    constexpr float kOne = 256.0f;  // texel coordinates in 24.8 fixed point
    for (int y = y0; y < y1; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - to.origin.y;
        const float dx = static_cast<float>(x0) + 0.5f - to.origin.x;
        // Texel position minus half a texel, so a texel's centre samples it alone.
        float u = dx * sx + dy * sy - 0.5f, v = dx * tx + dy * ty - 0.5f;
        int from = x0, until = x1;
        ClipSpan(x0, u, sx, W, from, until);
        ClipSpan(x0, v, tx, H, from, until);
        if (until <= from) continue;
        u += sx * static_cast<float>(from - x0);
        v += tx * static_cast<float>(from - x0);
        // Columns left out are stepped over in fixed point, as the whole row walks them.
        const int first = std::max(from, cols.from), last = std::min(until, cols.to);
        if (last <= first) continue;
        const auto du = static_cast<int32_t>(std::lround(sx * kOne)),
                   dv = static_cast<int32_t>(std::lround(tx * kOne));
        AffineRow row{dst.pixels + static_cast<ptrdiff_t>(y) * dst.pitch,
                      first,
                      last,
                      static_cast<int32_t>(std::floor(u * kOne)) + (first - from) * du,
                      static_cast<int32_t>(std::floor(v * kOne)) + (first - from) * dv,
                      du,
                      dv};
        int x = DrawAffineGroups(src, row, paint, plain);
        for (; x < row.until; ++x, row.fu += row.du, row.fv += row.dv) {
            uint32_t p00, p10, p01, p11;
            if (!FetchQuad(src, row.fu >> 8, row.fv >> 8, p00, p10, p01, p11)) continue;
            const uint32_t wu = static_cast<uint32_t>(row.fu & 0xff),
                           wv = static_cast<uint32_t>(row.fv & 0xff);
            const uint32_t texel = Mix(Mix(p00, p10, wu), Mix(p01, p11, wu), wv);
            row.out[x] = plain ? BlendPixel(texel, row.out[x]) : ModulatePixel(texel, row.out[x], paint);
        }
    }
}

namespace {

// The linear stretch of SDL's software renderer, a row at a time: the same fixed-point steps
// (16.16 positions, 7-bit weights, edge rows and columns held), so a row drawn alone is the
// row SDL's whole stretch gives.
constexpr int kPrecision = 7;
constexpr int kFracOne = 1 << kPrecision;

struct Axis {
    int start = 0, step = 0, leftPad = 0, rightPad = 0, count = 0, source = 0;
    Axis(int src, int dst) : count(dst), source(src) {
        step = static_cast<int>((static_cast<uint32_t>(src) << 16) / static_cast<uint32_t>(dst));
        const int64_t half = 1 << 15;
        // The first pixel's centre in source coordinates, rounded as SDL rounds it.
        int x0 = static_cast<int>(static_cast<int64_t>(step) * (half >> 16) +
                                  ((static_cast<int64_t>(step) * (half & 0xffff) + 0x8000) >> 16));
        x0 -= 1 << 15;
        start = x0;
        for (int i = 0, sum = x0; i < dst; ++i, sum += step) {
            if (sum < 0)
                ++leftPad;
            else if (static_cast<int>(static_cast<uint32_t>(sum) >> 16) > src - 2)
                ++rightPad;
        }
    }
    // Source index and weight of the next one (0..128) for output i.
    void At(int i, int& index, int& frac) const {
        if (i < leftPad) {
            index = 0;
            frac = 0;
        } else if (i > count - 1 - rightPad) {
            index = source - 2;
            frac = kFracOne;
        } else {
            const int sum = start + i * step;
            index = static_cast<int>(static_cast<uint32_t>(sum) >> 16);
            frac = static_cast<int>((static_cast<uint32_t>(sum) >> (16 - kPrecision)) & (kFracOne - 1));
        }
    }
};

// One stretched pixel from the texel pairs at a (upper row) and b (lower row): the row's
// weights down (top, low: 128 - fh and fh in every lane) and the column's across.
#if defined(__SSE2__)
inline uint32_t Lerp2(const uint32_t* a, const uint32_t* b, __m128i across, __m128i top, __m128i low) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    const __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
    // Down the column: both texels of the pair at once, 16 bits a channel.
    const __m128i k = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), top),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), low));
    // Across: each channel of the left texel beside the same of the right, weighed and summed.
    const __m128i pairs = _mm_unpacklo_epi16(k, _mm_srli_si128(k, 8));
    const __m128i v = _mm_srli_epi32(_mm_madd_epi16(pairs, across), 2 * kPrecision);
    const __m128i packed = _mm_packs_epi32(v, v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
}
#else
inline uint32_t Lerp2(const uint32_t* a, const uint32_t* b, int fw, int fh) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = [&](const uint32_t* p, int i) { return static_cast<int>((p[i] >> shift) & 0xff); };
        const int k0 = c(a, 0) * (kFracOne - fh) + c(b, 0) * fh,
                  k1 = c(a, 1) * (kFracOne - fh) + c(b, 1) * fh;
        out |= static_cast<uint32_t>(std::min((k0 * (kFracOne - fw) + k1 * fw) >> (2 * kPrecision), 255))
               << shift;
    }
    return out;
}
#endif

#if defined(SUSHI_AVX2)
namespace avx2 {

// The texel pairs of columns k, k + 1 | k + 4, k + 5 of a source row.
AVX2_FN inline __m256i StretchPairs(const uint32_t* row, const int* ix) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(TwoPairs(row, ix[0], ix[1])),
                                   TwoPairs(row, ix[4], ix[5]), 1);
}

// One column in each half: its pair down the rows weighed by top and low, then across by its
// weights, as Lerp2 sums them.
AVX2_FN inline __m256i StretchColumn(__m256i above, __m256i below, __m256i top, __m256i low, __m256i across) {
    const __m256i k = _mm256_add_epi16(_mm256_mullo_epi16(above, top), _mm256_mullo_epi16(below, low));
    const __m256i pairs = _mm256_unpacklo_epi16(k, _mm256_srli_si256(k, 8));
    return _mm256_srli_epi32(_mm256_madd_epi16(pairs, across), 2 * kPrecision);
}

// Column k's weights in the low half, column k + 4's in the high one.
AVX2_FN inline __m256i StretchWeights(const __m128i* w) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(w[0]), w[4], 1);
}

// Lerp2 for eight columns at a time, the same sums; returns how many it drew.
AVX2_FN int StretchRow(uint32_t* out, const uint32_t* r0, const uint32_t* r1, const int* ix,
                       const __m128i* across, int n, int fh) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(static_cast<short>(kFracOne - fh)),
                  low = _mm256_set1_epi16(static_cast<short>(fh));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i a01 = StretchPairs(r0, ix + k), a23 = StretchPairs(r0, ix + k + 2);
        const __m256i b01 = StretchPairs(r1, ix + k), b23 = StretchPairs(r1, ix + k + 2);
        const __m128i* w = across + k;
        const __m256i c0 = StretchColumn(_mm256_unpacklo_epi8(a01, zero), _mm256_unpacklo_epi8(b01, zero),
                                         top, low, StretchWeights(w));
        const __m256i c1 = StretchColumn(_mm256_unpackhi_epi8(a01, zero), _mm256_unpackhi_epi8(b01, zero),
                                         top, low, StretchWeights(w + 1));
        const __m256i c2 = StretchColumn(_mm256_unpacklo_epi8(a23, zero), _mm256_unpacklo_epi8(b23, zero),
                                         top, low, StretchWeights(w + 2));
        const __m256i c3 = StretchColumn(_mm256_unpackhi_epi8(a23, zero), _mm256_unpackhi_epi8(b23, zero),
                                         top, low, StretchWeights(w + 3));
        Store(out + k, _mm256_packus_epi16(_mm256_packs_epi32(c0, c1), _mm256_packs_epi32(c2, c3)));
    }
    return k;
}

}  // namespace avx2
#endif

}  // namespace

void BlitScaled(const Canvas& dst, const Image& src, int x, int y, int w, int h, const Paint& paint,
                Rows rows, Columns cols) {
    if (!dst.pixels || !src.pixels || w <= 0 || h <= 0 || src.width < 2 || src.height < 2) return;
    const Axis across(src.width, w), down(src.height, h);
    const int x0 = std::max({x, 0, cols.from}), x1 = std::min({x + w, dst.width, cols.to});
    const int y0 = std::max({y, 0, rows.from}), y1 = std::min({y + h, dst.height, rows.to});
    if (x1 <= x0 || y1 <= y0) return;
    constexpr int kChunk = 256;
    uint32_t row[kChunk];
    int ix[kChunk];
#if defined(__SSE2__)
    __m128i across4[kChunk];  // each column's weights, (128 - fw, fw) four times over
#else
    int fws[kChunk];
#endif
    // A chunk of columns at a time: their texels and weights are the same on every row.
    for (int cx = x0; cx < x1; cx += kChunk) {
        const int n = std::min(kChunk, x1 - cx);
        for (int k = 0; k < n; ++k) {
            int fw = 0;
            across.At(cx + k - x, ix[k], fw);
#if defined(__SSE2__)
            across4[k] = _mm_set_epi16(static_cast<short>(fw), static_cast<short>(kFracOne - fw),
                                       static_cast<short>(fw), static_cast<short>(kFracOne - fw),
                                       static_cast<short>(fw), static_cast<short>(kFracOne - fw),
                                       static_cast<short>(fw), static_cast<short>(kFracOne - fw));
#else
            fws[k] = fw;
#endif
        }
        for (int dy = y0; dy < y1; ++dy) {
            // Rows before the first pair take all of the first row, rows past the last pair all
            // of the last: the same sums as SDL's held rows.
            int iy = 0, fh = 0;
            down.At(dy - y, iy, fh);
            const uint32_t* r0 = src.pixels + static_cast<ptrdiff_t>(iy) * src.pitch;
            const uint32_t* r1 = r0 + src.pitch;
#if defined(__SSE2__)
            const __m128i top = _mm_set1_epi16(static_cast<short>(kFracOne - fh)),
                          low = _mm_set1_epi16(static_cast<short>(fh));
            int k = 0;
#if defined(SUSHI_AVX2)
            if (Avx2()) k = avx2::StretchRow(row, r0, r1, ix, across4, n, fh);
#endif
            for (; k < n; ++k) row[k] = Lerp2(r0 + ix[k], r1 + ix[k], across4[k], top, low);
#else
            for (int k = 0; k < n; ++k) row[k] = Lerp2(r0 + ix[k], r1 + ix[k], fws[k], fh);
#endif
            PaintRow(dst.pixels + static_cast<ptrdiff_t>(dy) * dst.pitch + cx, row, n, paint);
        }
    }
}

}  // namespace eng::soft

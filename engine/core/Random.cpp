/*
 * Draws integers and floats from one shared 128-bit state. Every draw that no stub answers steps
 * that state through NextU32, so the number and order of draws decide what later callers get.
 * InitState restarts the sequence by stretching one seed over the four words.
 */
#include "engine/core/Random.h"

namespace eng {

static uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void Random::InitState(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = SplitMix(x), b = SplitMix(x);
    s_[0] = static_cast<uint32_t>(a);
    s_[1] = static_cast<uint32_t>(a >> 32);
    s_[2] = static_cast<uint32_t>(b);
    s_[3] = static_cast<uint32_t>(b >> 32);
    // An all-zero state would yield zeros for good, since the step only xors, shifts and rotates.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::NextU32() {
    const uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    // Taken before s_[1] is changed by the xors below.
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int Random::Range(int min, int max) {
    if (_intStub) return _intStub(min, max, _stubContext);
    // An empty range uses up no draw, so the sequence does not move.
    if (max <= min) return min;
    // Widened first because max - min can overflow an int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Lemire's multiply-shift with rejection: unbiased.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // With a span of 6 the threshold is 4: a low half of 0 to 3 is drawn again, leaving each
        // result equally many draws. The threshold is below span, so the costly modulo is needed
        // only when low < span.
        const uint32_t threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(min + static_cast<int64_t>(m >> 32));
}

float Random::value() {
    // Dividing by 2^32 - 1 lets the largest draw give exactly 1.
    return static_cast<float>(static_cast<double>(NextU32()) / 4294967295.0);
}

float Random::Range(float min, float max) {
    if (_floatStub) return _floatStub(min, max, _stubContext);
    return min + (max - min) * value();
}

}  // namespace eng

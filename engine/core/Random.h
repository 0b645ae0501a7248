#pragma once
#include <cstdint>

namespace eng {

// Seedable generator shared by the whole game (xoshiro128** with its own draw rules, so a seed
// gives the same sequence on every platform and standard library).
class Random {
  public:
    static void InitState(uint64_t seed);
    // Integers: uniform over [min, max); max <= min gives min.
    static int Range(int min, int max);
    // Floats: uniform over [min, max], both bounds included.
    static float Range(float min, float max);
    static float value();  // [0, 1]
    static uint32_t NextU32();

    // Tests only: each Range draw is answered by the stub (given the range) instead of the
    // generator, so a rule that is a probability can be tried at each of its outcomes and a
    // random range at both of its ends. Empty: back to the generator.
    using IntStub = int (*)(int min, int max, void* context);
    using FloatStub = float (*)(float min, float max, void* context);
    static void Stub(IntStub ints, FloatStub floats, void* context) {
        _intStub = ints;
        _floatStub = floats;
        _stubContext = context;
    }

    // The whole state, so work done ahead (building pools) can leave the sequence untouched.
    struct State {
        uint32_t s[4];
    };
    static State state() { return {{s_[0], s_[1], s_[2], s_[3]}}; }
    static void SetState(const State& st) {
        for (int i = 0; i < 4; ++i) s_[i] = st.s[i];
    }

  private:
    static inline IntStub _intStub = nullptr;
    static inline FloatStub _floatStub = nullptr;
    static inline void* _stubContext = nullptr;
    static inline uint32_t s_[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x3243F6A8u};
};

}  // namespace eng

#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace test {

// While it lives, every integer draw of the game is answered by `answer` (given the range
// [min, max)) and recorded, and every float draw gives its lower end (or `floatAnswer`).
class StubbedRandom {
  public:
    using Answer = std::function<int(int min, int max)>;
    explicit StubbedRandom(Answer answer, std::function<float(float, float)> floatAnswer = {})
        : _answer(std::move(answer)), _floatAnswer(std::move(floatAnswer)) {
        eng::Random::Stub(&Int, &Float, this);
    }
    ~StubbedRandom() { eng::Random::Stub(nullptr, nullptr, nullptr); }
    StubbedRandom(const StubbedRandom&) = delete;
    StubbedRandom& operator=(const StubbedRandom&) = delete;

    void Set(Answer answer) { _answer = std::move(answer); }
    // The integer ranges drawn from, in order.
    std::vector<std::pair<int, int>> draws;

    static int Lowest(int min, int) { return min; }
    static int Highest(int min, int max) { return max > min ? max - 1 : min; }

  private:
    static int Int(int min, int max, void* self) {
        auto* s = static_cast<StubbedRandom*>(self);
        s->draws.emplace_back(min, max);
        return s->_answer(min, max);
    }
    static float Float(float min, float max, void* self) {
        auto* s = static_cast<StubbedRandom*>(self);
        return s->_floatAnswer ? s->_floatAnswer(min, max) : min;
    }
    Answer _answer;
    std::function<float(float, float)> _floatAnswer;
};

}  // namespace test

#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A loop clicks when the jump from its last sample back to its first stands out from the steps
// the clip takes anyway.
inline void ExpectSmoothSeam(const std::vector<float>& mix) {
    ASSERT_GT(mix.size(), 2u);
    double sumSquares = 0.0;
    for (std::size_t i = 1; i < mix.size(); ++i) {
        const double d = mix[i] - mix[i - 1];
        sumSquares += d * d;
    }
    const double typicalStep = std::sqrt(sumSquares / static_cast<double>(mix.size() - 1));
    const double seam = std::abs(static_cast<double>(mix.front()) - mix.back());
    EXPECT_LE(seam, 3.0 * typicalStep) << "seam step " << seam << ", typical step " << typicalStep;
}

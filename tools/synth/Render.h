#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/synth/Score.h"

namespace synth {

constexpr int kSampleRate = 44100;

// Length of the rendered clip: a loop is exactly its length in beats, so it can repeat sample for
// sample; a one-shot is its set length, or rings until its last release has faded.
std::size_t ClipSamples(const Score& score);

// The mixed clip, normalised to the score's peak. In a loop the sound that rings past the end
// (releases, echoes) is folded back onto the start, so the seam joins like any other sample.
std::vector<float> RenderMix(const Score& score);

std::vector<int16_t> ToPcm16(const std::vector<float>& mix);

}  // namespace synth

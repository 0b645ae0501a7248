// Sound scores, turned into the game's sounds at build time: any text parses or is refused.
#include <cstdint>
#include <string_view>

#include "tools/synth/Score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        synth::ParseScore(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const synth::ScoreError&) {
        // a refused score is a clean outcome
    }
    return 0;
}

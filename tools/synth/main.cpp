// sushi-synth: renders one text score to a WAV file.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/synth/Render.h"
#include "tools/synth/Score.h"
#include "tools/synth/Wav.h"

namespace {

constexpr const char* kUsage = "usage: sushi-synth SCORE.txt OUT.wav\n";

}  // namespace

// Exits with 0 on success or help, 2 for wrong usage and 1 when reading, parsing, rendering or
// writing fails.
int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    // Binary mode hands over line endings untouched; the parser trims carriage returns itself.
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: error: cannot read the score\n", in.c_str());
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    try {
        // The output path is not touched until parsing, rendering and encoding have succeeded, so
        // a bad score leaves an existing WAV as it was.
        const synth::Score score = synth::ParseScore(text.str());
        const auto pcm = synth::ToPcm16(synth::RenderMix(score));
        synth::WriteFileAtomically(out, synth::EncodeWav(pcm, synth::kSampleRate));
    } catch (const synth::ScoreError& e) {
        // ScoreError is itself a std::exception, so its handler has to come first or the line
        // number would be lost from this prefix.
        std::fprintf(stderr, "%s:%d: error: %s\n", in.c_str(), e.line(), e.detail().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: error: %s\n", in.c_str(), e.what());
        return 1;
    }
    return 0;
}

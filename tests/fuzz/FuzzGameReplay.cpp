// A game's replay as a server receives it: any bytes read apart without a crash; what reads is
// written back to the same text, and plays (as this build's) without a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "game/replay/GameReplayText.h"
#include "verify/VerifyGameReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, const std::string&) {}), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    game::GameReplayData d;
    std::string why;
    if (!game::ReadGameReplay(text, d, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    const std::string written = game::WriteGameReplay(d);
    game::GameReplayData again;
    if (!game::ReadGameReplay(written, again, why) || game::WriteGameReplay(again) != written) std::abort();
    // Played as a replay of this build, so the game itself meets the odd input.
    again.build = game::GameBuildId();
    const verify::Outcome o = verify::VerifyGameReplay(game::WriteGameReplay(again));
    if (!o.ok && o.reason.empty()) std::abort();
    return 0;
}

// The saved-game text, from the cloud or the local copy, in its current form or an older one:
// any bytes read apart without a crash, and what reads as readable writes back to the same values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "game/persistence/PlayConsoleManager.h"

namespace {

using game::PlayConsoleManager;

void CheckRoundTrip(const PlayConsoleManager::GameData& d) {
    if (!d.readable) return;
    const PlayConsoleManager::GameData back = PlayConsoleManager::Read(
        PlayConsoleManager::Write(d.account, d.highscore, d.highEatenDishes), "fuzz");
    if (!back.readable || back.account != d.account || back.highscore != d.highscore ||
        back.highEatenDishes != d.highEatenDishes)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, const std::string&) {}), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool changed = false;
    const std::string local = PlayConsoleManager::LocalInForm(text, &changed);
    // The current form is left as it is; an older one is brought up to it once and for all.
    if (changed && PlayConsoleManager::LocalInForm(local) != local) std::abort();
    CheckRoundTrip(PlayConsoleManager::Read(local, "local"));
    CheckRoundTrip(PlayConsoleManager::Read(PlayConsoleManager::CloudInForm(text, "g07734"), "cloud"));
    return 0;
}

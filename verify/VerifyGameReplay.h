#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/replay/GameReplay.h"

namespace verify {

struct Outcome {
    bool ok = false;
    std::string reason;  // one line for a 422: "another build", "damaged: ...", "step outside limits", ...
    game::GameResult result;
};

// Plays the replay headless with the game's own code and reads the bill it shows. Callable many
// times in one process (each call starts from a clean world), one call at a time per process (a
// second thread's call waits for the first).
// Never crashes or hangs on hostile text: bounded sizes, typed reading, steps bounded as the live
// game bounds them, a frame cap (game::kMaxGameFrames). A replay whose claimed result differs
// from the bill the game shows is refused ("the claimed result differs ...").
Outcome VerifyGameReplay(std::string_view replayText);

// Where the game's assets are read from; by default the folders this build was made with.
void SetAssetRoots(std::vector<std::string> roots);

}  // namespace verify

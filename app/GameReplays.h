#pragma once
#include <string>

#include "game/replay/GameReplay.h"

namespace app {

// --verify FILE: plays a game's replay as the score server does, prints {"ok", "reason", "score",
// "plates", "died"} as one JSON line; the exit code (0 proved, 1 not).
int VerifyReplayFile(const std::string& path);
// --record-game FILE: each finished game's replay replaces the last one's, whole or not at all.
void WriteFinishedGamesTo(const std::string& path);
// The sink that does it, for a sink that does more.
game::FinishedGameSink FinishedGameWriter(const std::string& path);

}  // namespace app

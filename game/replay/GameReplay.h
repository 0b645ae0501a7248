#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace game {

// The identity of the game's logic and content: a hash, made at build time, over the sources and
// assets that shape play (engine/, game/, content/, platform/, assets/), so the desktop, the
// browser and the server built from one commit agree. Not the binary's hash, not a timestamp.
const std::string& GameBuildId();

struct GameResult {
    int64_t score = 0;   // what the bill shows as the total (leaderboard_score)
    int64_t plates = 0;  // plates eaten as the bill counts them (leaderboard_sushi_eaten)
    bool died = false;   // the game ended with a fugu's death instead of a bill
};

// Called on the main thread once per finished game at the counter (from the game scene's load to
// its bill or death), with the replay text of that game alone. One sink; an empty one clears it.
using FinishedGameSink = std::function<void(const std::string& replay, const GameResult& result)>;
void SetFinishedGameSink(FinishedGameSink sink);

}  // namespace game

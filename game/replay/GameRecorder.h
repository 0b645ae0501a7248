#pragma once
#include <cstdint>
#include <optional>

#include "game/replay/GameReplay.h"
#include "game/replay/GameReplayText.h"

namespace game {

// Each game at the counter draws from a random stream of its own, seeded when its scene is
// built (the seed drawn from the run's stream), and is recorded from there to its bill or death:
// every frame's steps, the input that reached the game and the screen's size. The finished
// game's replay goes to the FinishedGameSink.
//
// Played back (a verifier), the next game starts from the replay's seed and nothing is recorded;
// the verifier asks when and how the game ended.
class GameRecorder {
  public:
    // The game scene is being built (first thing in its builder).
    static void BeginGame();
    // The bill shows, or the last life is gone: the game is over at the end of this frame.
    static void EndGame(const GameResult& result);

    static void PlayBack(uint64_t seed);
    static void StopPlayBack();
    // Whether the game being played back has begun, how many frames it has run, and its result
    // once it ended (with the frame, counted from 0, that ended it).
    static bool begun();
    static int64_t frames();
    static const std::optional<GameResult>& ended();
    static int64_t endFrame();

    // The game being recorded, if any (tests).
    static bool recording();
};

}  // namespace game

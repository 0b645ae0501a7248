#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "game/replay/GameReplay.h"

namespace game {

// The replay of one game at the counter, from the game scene's load to its bill or death, as
// JSON lines. It holds everything from outside the game that decides its play, so the game can be
// played again on its own (a server proves a score with it).
//
// Line 1, the header:
//   {"sushiGame": 1, "build": GameBuildId(), "seed": "DECIMAL", "frames": N,
//    "settings": {"tutorialDone": 0|1, "language": "en", "ads": "reward"|"close"|"fail",
//                 "offline": false, "fadeOut": SPEED, "awayAfter": SECONDS},
//    "start": {"width": W, "height": H, "timeScale": S, "away": false, "claimed": [FINGER, ...]},
//    "result": {"score": TOTAL, "plates": PLATES, "died": false}}
//   seed: the game's own random stream; fadeOut: the speed of the cover that uncovers the game
//   (0: none); awayAfter: a frame longer than this is time away; start: the screen in pixels,
//   the clock's scale, whether the app was away and which fingers the menus held at the load;
//   result: what the game's bill showed (claimed: a verifier plays the game and compares).
// Line 2, every frame's real step: {"real": [STEP, ...]}; line 3 its game step: {"game": [...]}.
//   STEP: an integer K is K ten-thousandths of a second (a window measures its steps so); a
//   fraction is that many seconds, read as a float; [COUNT, STEP] is COUNT frames of STEP; in
//   "game", "r" is the frame's real step. Both lists hold exactly N frames.
// Then one line per frame with input, in frame order:
//   {"f": FRAME, "t": [[FINGER, PHASE, X, Y], ...], "back": true, "app": ["away", "back"],
//    "size": [W, H]}
//   FRAME counts from 0, the first frame after the load; touches are in pixels of the screen
//   then in force, origin at the bottom left; PHASE 0 began, 1 moved, 2 stationary, 3 ended,
//   4 cancelled; "size": the screen's size from the next frame on.
inline constexpr int kGameReplayFormat = 1;
// Limits of what a replay may hold: a game is never longer, a screen never larger.
inline constexpr size_t kMaxGameReplayBytes = size_t{16} << 20;
inline constexpr int64_t kMaxGameFrames = 1'500'000;  // over 6 hours at 60 frames a second
// Game time (what moves plates and physics): ten times the longest game of the good bot, which
// never loses a life, and a bound on what proving a game can cost.
inline constexpr double kMaxGameSeconds = 3600.0;
inline constexpr size_t kMaxReplayTouchesPerFrame = 16;
inline constexpr int kMaxReplayFinger = 1 << 20;
inline constexpr int kMaxReplayScreen = 8192;
inline constexpr double kStepTick = 1.0e-4;
// The longest a frame may be before it counts as time away (a headless run's step at most).
inline constexpr float kMaxAwayAfter = 0.5f;

struct GameReplayInput {
    int64_t frame = 0;
    std::vector<eng::Touch> touches;
    bool back = false;
    bool away = false;
    bool returned = false;
    int width = 0;  // a new screen size from the next frame on; 0: unchanged
    int height = 0;
};

struct GameReplaySettings {
    int tutorialDone = 0;
    std::string language = "en";
    std::string ads = "reward";
    bool offline = false;
    float fadeOut = 0.0f;
    float awayAfter = 0.25f;
};

struct GameReplayStart {
    int width = 1080;
    int height = 1920;
    float timeScale = 1.0f;
    bool away = false;
    std::vector<int> claimed;
};

struct GameReplayData {
    std::string build;
    uint64_t seed = 0;
    GameReplaySettings settings;
    GameReplayStart start;
    std::vector<float> real;  // one a frame
    std::vector<float> game;  // one a frame
    std::vector<GameReplayInput> inputs;
    GameResult result;
};

// A real step as a window measures it: whole ticks (see kStepTick).
inline float StepFromTicks(int64_t ticks) {
    return static_cast<float>(static_cast<double>(ticks) * kStepTick);
}

std::string WriteGameReplay(const GameReplayData& replay);
// False with `reason` ("damaged: ...") for anything but a well-formed replay inside the limits
// above. Never throws; sizes are checked before anything is made from them.
bool ReadGameReplay(std::string_view text, GameReplayData& out, std::string& reason);

}  // namespace game

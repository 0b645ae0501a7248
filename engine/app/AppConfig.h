#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class ReplayReader;

// How one run of the program is set up; filled from the command line.
struct AppConfig {
    bool headless = false;
    int64_t frames = -1;  // -1: until the window is closed (headless: until the game quits)
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string dataDir;        // empty: the per-user preference folder
    std::string screenshot;     // PNG of the last frame
    bool drawAll = false;       // headless: draw every frame with the software renderer
    bool verbose = false;       // log start-up figures
    std::string audioOut;       // headless: the mix of the whole run as a WAV
    std::string audioStems;     // with audioOut: PREFIX of the music and effects stems
    std::string inputScript;    // touch script
    float step = 1.0f / 60.0f;  // fixed real step of headless runs
    int width = 540;
    int height = 960;
    std::vector<std::string> assetRoots;
    // Settings stored before the run starts ("tutorialDone" → "1").
    std::vector<std::pair<std::string, std::string>> prefs;
    // A replay to write (--record), and the options outside this struct that shape the game.
    std::string record;
    std::map<std::string, std::string> recordOptions;
    // A replay to play back (--replay): its seed, settings, steps and input replace the run's own.
    const ReplayReader* replay = nullptr;
};

}  // namespace eng

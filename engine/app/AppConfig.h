#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// How one run of the program is set up; filled from the command line.
struct AppConfig {
    bool headless = false;
    int64_t frames = -1;         // -1: until the window is closed (headless: until the game quits)
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string dataDir;         // empty: the per-user preference folder
    std::string screenshot;      // PNG of the last frame
    bool drawAll = false;        // headless: draw every frame with the software renderer
    bool verbose = false;        // log start-up figures
    std::string inputScript;     // touch script
    float step = 1.0f / 60.0f;   // fixed real step of headless runs
    int width = 540;
    int height = 960;
    std::vector<std::string> assetRoots;
    // Settings stored before the run starts ("tutorialDone" → "1").
    std::vector<std::pair<std::string, std::string>> prefs;
};

}  // namespace eng

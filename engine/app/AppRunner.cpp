#include "engine/app/AppRunner.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/PlayerPrefs.h"

namespace fs = std::filesystem;

namespace eng {

std::string AppRunner::PrepareDataDir(const std::string& requested) {
    if (!requested.empty()) {
        std::error_code ec;
        fs::create_directories(requested, ec);
        if (ec) {
            Log::Error("cannot create data folder '%s': %s", requested.c_str(), ec.message().c_str());
            return {};
        }
        return requested;
    }
    char* pref = SDL_GetPrefPath("SushiCounter", "SushiCounter");
    if (!pref) {
        Log::Warning("no per-user data folder (%s); settings stay in memory", SDL_GetError());
        return {};
    }
    std::string dir = pref;
    SDL_free(pref);
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

int AppRunner::Run(const AppConfig& config, const std::function<void()>& boot, const std::function<void()>& onFrame) {
    _quit = false;
    const std::string dataDir = PrepareDataDir(config.dataDir);
    if (!dataDir.empty())
        PlayerPrefs::Open(dataDir + "/prefs.txt");
    Random::InitState(config.seedGiven ? config.seed : std::random_device{}());
    Assets::SetRoots(config.assetRoots);

    boot();
    SceneManager::ApplyPendingLoad();

    int64_t frame = 0;
    auto last = std::chrono::steady_clock::now();
    while (!_quit && (config.frames < 0 || frame < config.frames)) {
        float dt = config.step;
        if (!config.headless) {
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        Engine::Step(dt);
        if (onFrame) onFrame();
        ++frame;
    }
    if (PlayerPrefs::dirty()) PlayerPrefs::Save();
    Engine::Reset();
    return 0;
}

}  // namespace eng

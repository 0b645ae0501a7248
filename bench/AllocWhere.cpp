// Where a busy frame still allocates: the bot plays past its first minute, and every heap
// allocation in a play frame after that prints its frame number and call stack to stderr. The
// frame that loads a scene and the one after it, which starts the new objects, are loading, and
// so are the frames of a held picture (see RenderSystem::holdLoads).
// Usage: bench_alloc_where [FRAMES [SEED [--draw] [--sound] [--whole]]] (36000 frames, the
// benchmarks' seed unless told). --whole: a whole game from the title, as bench_render plays it
// (loads held as it holds them),
// every frame watched and counted from the first, as bench_render counts them.
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/BenchScene.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/render/RenderSystem.h"

namespace {
int g_frame = 0;
uint64_t g_loads = 0;
bool g_inside = false;
void OnAllocation() {
    if (g_inside || eng::SceneManager::loadCount() != g_loads) return;
    g_inside = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    char line[64];
    const int len = std::snprintf(line, sizeof line, "--- frame %d\n", g_frame);
    if (write(2, line, static_cast<size_t>(len)) < 0) {
    }
    backtrace_symbols_fd(frames + 2, n - 2, 2);
    g_inside = false;
}
}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 36000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : bench::kSeed;
    // --draw: every frame is also drawn in software at the phone's size, and drawing counts.
    // --sound: the mixer records every frame's sound (to a file in a temporary folder, removed
    // at the end), as it feeds a device, with the music streamed, so the mixing counts too.
    bool draw = false, sound = false, whole = false;
    for (int i = 3; i < argc; ++i) {
        draw = draw || std::strcmp(argv[i], "--draw") == 0;
        sound = sound || std::strcmp(argv[i], "--sound") == 0;
        whole = whole || std::strcmp(argv[i], "--whole") == 0;
    }
    char soundDir[] = "/tmp/bench-alloc-sound-XXXXXX";
    if (sound) {
        if (!mkdtemp(soundDir)) return 1;
        eng::AudioSystem::InstallRecorder(std::string(soundDir) + "/mix.wav");
    }
    eng::RenderSystem render;
    if (draw && !render.OpenHeadless(1080, 1920)) return 1;
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder before anything is watched
    eng::ScriptedInputBackend input;
    if (whole) {
        bench::StartWholeGame(input, seed);
        if (draw) {
            render.drawEveryFrame = true;
            render.holdLoads = true;  // as bench_render and a window do
            eng::World::Get().AddSystem(&render);
        }
        draw = false;  // drawn in the frame's own place
    } else {
        bench::StartGame(input, true, seed);
        for (int i = 0; i < 3600; ++i) {
            eng::Engine::Step(bench::kStep);
            if (draw) render.DrawFrame();
        }
    }
    bool loadedLastFrame = false;
    for (g_frame = 0; g_frame < frames; ++g_frame) {
        const auto loads = g_loads = eng::SceneManager::loadCount();
        // A held frame makes what the coming picture draws, as a load does: only named.
        const bool held = render.holding();
        if (!loadedLastFrame && !held) bench::SetAllocationHook(&OnAllocation);
        if (!render.HoldFrame()) eng::Engine::Step(bench::kStep);
        if (draw) render.DrawFrame();
        bench::SetAllocationHook(nullptr);
        const bool loaded = eng::SceneManager::loadCount() != loads;
        if (held) std::fprintf(stderr, "--- frame %d held a picture\n", g_frame);
        if (loaded) std::fprintf(stderr, "--- frame %d loaded a scene\n", g_frame);
        if (loadedLastFrame) std::fprintf(stderr, "--- frame %d started the loaded scene\n", g_frame);
        loadedLastFrame = loaded;
    }
    if (whole) eng::World::Get().RemoveSystem(&render);
    bench::StopGame();
    if (sound) {
        eng::AudioSystem::Shutdown();
        std::filesystem::remove_all(soundDir);
    }
    return 0;
}

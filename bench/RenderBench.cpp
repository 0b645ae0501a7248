// The software-drawn frame: the bot's busy game replayed from a fixed seed and drawn headless at
// the phone's two common sizes, against one opaque full-screen copy at the same size (the least
// a frame can cost on this machine).
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/BenchScene.h"
#include "engine/core/Engine.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/render/RenderSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One opaque full-screen texture copied onto the output, as a compositor's present would.
bench::Stats OpaqueCopy(SDL_Renderer* r, int w, int h, int times) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    std::vector<double> ms;
    if (!t) return {};
    std::vector<Uint32> pixels(static_cast<size_t>(w) * h, 0xff806040u);
    SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    for (int i = 0; i < times; ++i) {
        const auto t0 = Clock::now();
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderFlush(r);
        ms.push_back(Millis(t0, Clock::now()));
    }
    SDL_DestroyTexture(t);
    return bench::Summarise(ms);
}

void Run(int w, int h, int warmFrames, int frames) {
    eng::RenderSystem render;
    if (!render.OpenHeadless(w, h)) return;
    eng::ScriptedInputBackend input;
    bench::StartGame(input, true);
    render.DrawFrame();
    for (int i = 0; i < warmFrames; ++i) {
        eng::Engine::Step(bench::kStep);
        render.DrawFrame();
    }
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    const uint64_t allocs0 = bench::Allocations();
    for (int i = 0; i < frames; ++i) {
        eng::Engine::Step(bench::kStep);
        const auto t0 = Clock::now();
        render.DrawFrame();
        ms.push_back(Millis(t0, Clock::now()));
    }
    const double allocs = static_cast<double>(bench::Allocations() - allocs0) / frames;
    const bench::Stats f = bench::Summarise(ms);
    bench::StopGame();
    // The copy is measured on a renderer of its own, so the game's textures are not in its way.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    const bench::Stats copy = r ? OpaqueCopy(r, w, h, 300) : bench::Stats{};
    if (r) SDL_DestroyRenderer(r);
    if (s) SDL_FreeSurface(s);
    std::printf(
        "%4dx%-4d  frame ms: p50 %6.3f  p99 %6.3f  max %6.3f  mean %6.3f | opaque copy p50 %6.3f"
        "  | p99 / copy %5.2f | allocs/frame %.2f\n",
        w, h, f.p50, f.p99, f.max, f.mean, copy.p50, copy.p50 > 0 ? f.p99 / copy.p50 : 0.0, allocs);
}

}  // namespace

int main(int argc, char** argv) {
    // --quick: fewer frames, for a smoke run.
    const bool quick = argc > 1 && SDL_strcmp(argv[1], "--quick") == 0;
    const int warm = quick ? 120 : 600, frames = quick ? 300 : 3600;
    std::printf("software frame, bot seed %llu, %d frames after %d of warm-up\n",
                static_cast<unsigned long long>(bench::kSeed), frames, warm);
    Run(540, 960, warm, frames);
    Run(1080, 1920, warm, frames);
    return 0;
}

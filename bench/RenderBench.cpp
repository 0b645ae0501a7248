// The software-drawn frame over a whole game: the title, the good bot's game from a fixed seed,
// the continue offer, the advert and the bill, drawn headless at the phone's two common sizes
// every frame, as a window draws them (a load held, as a window's loop holds it). The yardstick is a memcpy
// of the frame's pixels (the least a frame can cost on this machine).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/BenchScene.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SoftFrame.h"
#include "engine/ui/Fonts.h"
#include "game/core/EventManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The frame's pixels copied once, as the least any frame costs.
bench::Stats FrameMemcpy(int w, int h, int times) {
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> from(n, 0xff806040u), to(n, 0);
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        from[static_cast<size_t>(i) % n] ^= 1u;
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), n * sizeof(uint32_t));
        ms.push_back(Millis(t0, Clock::now()));
    }
    volatile uint32_t sink = to[n / 2];
    (void)sink;
    return bench::Summarise(ms);
}

// The parts of a game, as the events that open them say.
enum Part { kTitle, kPlay, kContinue, kAdvert, kBill, kParts };
const char* const kPartNames[kParts] = {"title", "play", "continue", "advert", "bill"};

class PartWatcher final : public game::IEventObserver {
  public:
    Part part = kTitle;
    int billFrames = -1;  // frames drawn since the bill opened
    void OnRaise(std::string_view name, const game::Payload&, int) override {
        if (name == game::events::SpawnSushiRequest.view() && part == kTitle) part = kPlay;
        if (name == game::events::ContinueMenu.view()) part = kContinue;
        if (name == game::events::ContinueDown.view()) part = kAdvert;
        if (name == game::events::Resume.view()) part = kPlay;
        if (name == game::events::GameOver.view() && part != kBill) {
            part = kBill;
            billFrames = 0;
        }
    }
    void OnRaiseEnd(std::string_view, const game::Payload&, int) override {}
};

// Times each frame's drawing in its own place in the frame, as a window draws.
class TimedRender final : public eng::RenderSystem {
  public:
    double lastMs = 0.0;
    uint64_t lastAllocs = 0;  // allocations while drawing, apart from the step's logic
    void Run(eng::Phase phase) override {
        const uint64_t a0 = bench::Allocations();
        const auto t0 = Clock::now();
        RenderSystem::Run(phase);
        lastMs = Millis(t0, Clock::now());
        lastAllocs += bench::Allocations() - a0;
    }
};

constexpr int kFirstMinute = 3600;
constexpr int kBillFrames = 900;  // the bill's count-up and a while after
constexpr int kMaxFrames = 60000;

void Run(int w, int h, int frameLimit) {
    TimedRender render;
    if (!render.OpenHeadless(w, h)) return;
    render.drawEveryFrame = true;
    render.holdLoads = true;
    eng::ScriptedInputBackend input;
    PartWatcher watcher;
    game::EventManager::SetObserver(&watcher);
    bench::StartWholeGame(input);
    eng::World::Get().AddSystem(&render);
    const eng::soft::Frame::Stats before = eng::RenderDevice::softFrame().stats();
    std::vector<double> all, parts[kParts];
    std::vector<Part> partOf;
    all.reserve(kMaxFrames);
    // SUSHI_BENCH_FRAMES=PATH: every frame's number, part, draw time and pixels redrawn, to find
    // what the slow ones have in common.
    FILE* listing = nullptr;
    uint64_t listedPixels = eng::RenderDevice::softFrame().stats().pixels;
    if (const char* path = std::getenv("SUSHI_BENCH_FRAMES")) {
        const std::string name = std::string(path) + "." + std::to_string(w) + "x" + std::to_string(h);
        listing = std::fopen(name.c_str(), "w");
    }
    int worstFrame = 0;
    double worst = 0.0;
    Part worstPart = kTitle;
    uint64_t lateAllocs = 0, lateAllocFrames = 0, loadAllocs = 0, loadFrames = 0;
    uint64_t drawAllocs = 0, drawAllocFrames = 0;
    bool loadedLastFrame = false;
    for (int frame = 0; frame < frameLimit && watcher.billFrames < kBillFrames; ++frame) {
        const Part part = watcher.part;
        const uint64_t a0 = bench::Allocations();
        const uint64_t loads = eng::SceneManager::loadCount();
        render.lastMs = 0.0;
        render.lastAllocs = 0;
        // As a window's loop: a frame of a load's hold draws nothing new and steps nothing.
        const auto h0 = Clock::now();
        const bool held = render.HoldFrame();
        if (held)
            render.lastMs = Millis(h0, Clock::now());
        else
            eng::Engine::Step(bench::kStep);
        // Only drawing is timed; the step's allocations count only after the first minute,
        // where the pools and caches are warm. A scene's load (its frame, the next, which starts
        // its objects, and the held ones) makes what the scene draws: counted apart.
        const bool loaded = eng::SceneManager::loadCount() != loads;
        if (frame >= kFirstMinute) {
            const uint64_t allocs = bench::Allocations() - a0;
            if (held || loaded || loadedLastFrame) {
                loadAllocs += allocs;
                ++loadFrames;
            } else {
                lateAllocs += allocs;
                lateAllocFrames += allocs != 0;
                drawAllocs += render.lastAllocs;
                drawAllocFrames += render.lastAllocs != 0;
            }
        }
        loadedLastFrame = loaded;
        all.push_back(render.lastMs);
        if (listing) {
            const uint64_t pixels = eng::RenderDevice::softFrame().stats().pixels;
            std::fprintf(listing, "%d %s %.4f %llu\n", frame, kPartNames[part], render.lastMs,
                         static_cast<unsigned long long>(pixels - listedPixels));
            listedPixels = pixels;
        }
        partOf.push_back(part);
        parts[part].push_back(render.lastMs);
        if (render.lastMs > worst) {
            worst = render.lastMs;
            worstFrame = frame;
            worstPart = part;
        }
        if (watcher.billFrames >= 0) ++watcher.billFrames;
    }
    if (listing) std::fclose(listing);
    const int frames = static_cast<int>(all.size());
    // The slowest frames by number, to look up in bench_alloc_where's list.
    std::vector<int> slowest(all.size());
    for (size_t i = 0; i < slowest.size(); ++i) slowest[i] = static_cast<int>(i);
    const size_t shown = std::min<size_t>(8, slowest.size());
    std::partial_sort(
        slowest.begin(), slowest.begin() + static_cast<std::ptrdiff_t>(shown), slowest.end(),
        [&](int a, int b) { return all[static_cast<size_t>(a)] > all[static_cast<size_t>(b)]; });
    std::string slow;
    for (size_t i = 0; i < shown; ++i) {
        char one[64];
        const auto k = static_cast<size_t>(slowest[i]);
        std::snprintf(one, sizeof one, " %d (%s) %.2f", slowest[i], kPartNames[partOf[k]], all[k]);
        slow += one;
    }
    const eng::soft::Frame::Stats& after = eng::RenderDevice::softFrame().stats();
    const uint64_t drawn = after.frames - before.frames;
    eng::World::Get().RemoveSystem(&render);
    bench::StopGame();
    game::EventManager::SetObserver(nullptr);
    const bench::Stats copy = FrameMemcpy(w, h, 300);
    const bench::Stats f = bench::Summarise(all);
    std::printf(
        "%4dx%-4d  %d frames  draw ms: p50 %6.3f  p99 %6.3f  max %7.3f (frame %d, %s)  mean %6.3f | memcpy "
        "p50 %5.3f | p99 / memcpy %5.2f | frames over 8.3 ms %d, over 16.7 ms %d\n",
        w, h, frames, f.p50, f.p99, f.max, worstFrame, kPartNames[worstPart], f.mean, copy.p50,
        copy.p50 > 0 ? f.p99 / copy.p50 : 0.0,
        [&] {
            int n = 0;
            for (double v : all) n += v > 8.3;
            return n;
        }(),
        [&] {
            int n = 0;
            for (double v : all) n += v > 16.7;
            return n;
        }());
    for (int p = 0; p < kParts; ++p) {
        if (parts[p].empty()) continue;
        const bench::Stats s = bench::Summarise(parts[p]);
        std::printf("           %-8s %6zu frames  p50 %6.3f  p99 %6.3f  max %7.3f\n", kPartNames[p],
                    parts[p].size(), s.p50, s.p99, s.max);
    }
    std::printf("           slowest frames:%s\n", slow.c_str());
    std::printf(
        "           redrawn: %.1f%% of the pixels a frame; drawn whole %llu frames (%llu drawn on by SDL), "
        "unchanged %llu\n",
        drawn
            ? 100.0 * static_cast<double>(after.pixels - before.pixels) / (static_cast<double>(drawn) * w * h)
            : 0.0,
        static_cast<unsigned long long>(after.whole - before.whole),
        static_cast<unsigned long long>(after.others - before.others),
        static_cast<unsigned long long>(after.unchanged - before.unchanged));
    std::printf(
        "           allocations after the first minute: %llu in %llu frames, %llu of them drawing in %llu "
        "frames (besides %llu in %llu frames of loads and held pictures)\n",
        static_cast<unsigned long long>(lateAllocs), static_cast<unsigned long long>(lateAllocFrames),
        static_cast<unsigned long long>(drawAllocs), static_cast<unsigned long long>(drawAllocFrames),
        static_cast<unsigned long long>(loadAllocs), static_cast<unsigned long long>(loadFrames));
}

}  // namespace

int main(int argc, char** argv) {
    // --quick: the first few thousand frames only, for a smoke run.
    const bool quick = argc > 1 && SDL_strcmp(argv[1], "--quick") == 0;
    const int limit = quick ? 1200 : kMaxFrames;
    eng::Fonts::ResolveAhead();  // as the window does when it opens
    std::printf("software frame over a whole game, bot seed %llu, %d draw threads\n",
                static_cast<unsigned long long>(bench::kSeed), eng::soft::Frame::threads());
    Run(540, 960, limit);
    Run(1080, 1920, limit);
    return 0;
}

#include <SDL.h>
#include <SDL_image.h>
#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderDeviceState.h"
#include "engine/render/Sprite.h"

namespace eng {

using namespace render_detail;  // the device's own state

namespace {

// Into the renderer's format once, so no copy converts pixels; mirrored when asked; and
// whether every pixel is fully covered.
SDL_Surface* Prepare(SDL_Surface* surface, bool mirrored, bool& opaque) {
    opaque = false;
    if (!surface) return nullptr;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = converted;
        if (!surface) return nullptr;
    }
    bool allOpaque = true;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        if (mirrored) std::reverse(row, row + surface->w);
        for (int x = 0; x < surface->w && allOpaque; ++x) allOpaque = (row[x] >> 24) == 0xff;
    }
    opaque = allOpaque;
    return surface;
}

// The SVG with its root set to w x h pixels and its view box stretched to fill them: the
// rasteriser keeps the aspect, which would leave the last column or row half covered.
std::string SizedSvg(const Sprite& s, int w, int h) {
    const std::string& text = s.data;
    const size_t start = text.find("<svg");
    size_t end = start == std::string::npos ? std::string::npos : text.find('>', start);
    if (end == std::string::npos) return text;
    if (end > start && text[end - 1] == '/') --end;
    const std::string_view tag(text.data() + start, end - start);
    char extra[160];
    std::snprintf(extra, sizeof extra, " width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", w, h);
    std::string box;
    if (tag.find("viewBox") == std::string_view::npos) {
        char b[96];
        std::snprintf(b, sizeof b, " viewBox=\"0 0 %g %g\"", s.sourceSize.x, s.sourceSize.y);
        box = b;
    }
    // Later attributes win in the parser, so the new size is put last.
    std::string out;
    out.reserve(text.size() + 200);
    out.append(text, 0, end).append(extra).append(box).append(text, end, std::string::npos);
    return out;
}

// The pixels of an SVG's text (sized by SizedSvg), mirrored when asked, in the renderer's
// format. Touches nothing shared, so helper threads may run it.
SDL_Surface* RasteriseSvg(const std::string& sized, bool mirrored, bool& opaque) {
    opaque = false;
    SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
    if (!rw) return nullptr;
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, 0, 0);
    SDL_RWclose(rw);
    return Prepare(surface, mirrored, opaque);
}

SpriteTexture MakeSpriteTexture(const Sprite& s, SDL_Surface* surface, bool opaque, const char* error) {
    SpriteTexture out;
    if (!surface) {
        Log::WarningOnce("raster:" + s.key, "Cannot rasterise sprite '%s': %s", s.key.c_str(), error);
        return out;
    }
    out.opaque = opaque;
    out.width = surface->w;
    out.height = surface->h;
    out.texture = RenderDevice::MakeTexture(surface);
    ++Dev().rasterCount;
    return out;
}

// Both sides on whole pixels: the image fills its texture to the edges, so copies that meet
// leave no half-covered column between them.
SpriteTexture Rasterise(const Sprite& s, int w, int h, bool mirrored) {
    bool opaque = false;
    SDL_Surface* surface = nullptr;
    if (s.vector) {
        surface = RasteriseSvg(SizedSvg(s, w, h), mirrored, opaque);
    } else if (SDL_RWops* rw = SDL_RWFromConstMem(s.data.data(), static_cast<int>(s.data.size()))) {
        surface = Prepare(IMG_Load_RW(rw, 1), mirrored, opaque);
    }
    return MakeSpriteTexture(s, surface, opaque, SDL_GetError());
}

}  // namespace

// A raster made by a helper thread: its input is copied in, its output read once it is done.
struct render_detail::RasterJob {
    uint64_t key = 0;
    const Sprite* sprite = nullptr;  // kept for the run, and not changed
    int width = 0;
    int height = 0;
    bool mirrored = false;
    SDL_Surface* surface = nullptr;
    bool opaque = false;
    std::string error;
    enum class State { Queued, Running, Done } state = State::Queued;  // under the crew's lock
};

namespace {

[[maybe_unused]] constexpr int kHelperNice = 5;  // unused where there are no helpers

// Helper threads for rasters asked ahead, made on first use and kept for the process (asleep
// between jobs, never joined, as the drawing helpers). A forked child, or a build without
// threads, has none: its jobs run on the main thread when collected or needed.
class RasterCrew {
  public:
    static RasterCrew& Get() {
        static RasterCrew* crew = new RasterCrew(Helpers());
        return *crew;
    }

    void Submit(RasterJob* job) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _queue.push_back(job);
        }
        _go.notify_one();
    }

    bool Done(RasterJob* job) {
        std::lock_guard<std::mutex> lock(_mutex);
        return job->state == RasterJob::State::Done;
    }

    // Done when it returns: run here when no helper has started it.
    void Finish(RasterJob* job) {
        std::unique_lock<std::mutex> lock(_mutex);
        if (job->state == RasterJob::State::Queued) {
            _queue.erase(std::find(_queue.begin(), _queue.end(), job));
            job->state = RasterJob::State::Running;
            lock.unlock();
            Run(*job);
            lock.lock();
            job->state = RasterJob::State::Done;
            return;
        }
        _done.wait(lock, [job] { return job->state == RasterJob::State::Done; });
    }

    bool helped() const { return _helpers > 0 && _pid == getpid(); }

    // Until a job finishes after `seen` (finished() before), or the deadline.
    void WaitFinished(uint64_t seen, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(_mutex);
        _done.wait_until(lock, deadline, [&] { return _finished != seen; });
    }
    uint64_t finished() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _finished;
    }

  private:
    static int Helpers() {
#if defined(__EMSCRIPTEN__)
        return 0;
#else
        int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
        // The main thread keeps a core of its own to go on with its frames, and one more is
        // left to the rest of the machine.
        return std::clamp(cores - 2, 1, 2);
#endif
    }

    explicit RasterCrew(int helpers) : _pid(getpid()), _helpers(helpers) {
#if defined(__GLIBC__)
        // The helpers allocate from the main heap: arenas of their own keep the pages of the
        // rasters they made and the main thread freed (8 MiB in a window).
        if (helpers > 0) mallopt(M_ARENA_MAX, 1);
#endif
        for (int i = 0; i < helpers; ++i) std::thread([this] { Work(); }).detach();
    }

    static void Run(RasterJob& job) {
        job.surface = RasteriseSvg(SizedSvg(*job.sprite, job.width, job.height), job.mirrored, job.opaque);
        if (!job.surface) job.error = SDL_GetError();
    }

    void Work() {
#if defined(__linux__)
        // Below the frame's own thread: on a busy machine the frames go first, the rasters wait.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kHelperNice);
#endif
        for (;;) {
            RasterJob* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _go.wait(lock, [this] { return !_queue.empty(); });
                job = _queue.front();
                _queue.pop_front();
                job->state = RasterJob::State::Running;
            }
            Run(*job);
            {
                std::lock_guard<std::mutex> lock(_mutex);
                job->state = RasterJob::State::Done;
                ++_finished;
            }
            _done.notify_all();
        }
    }

    const pid_t _pid;
    const int _helpers;
    std::mutex _mutex;
    std::condition_variable _go, _done;
    std::deque<RasterJob*> _queue;
    uint64_t _finished = 0;  // jobs the helpers have finished
};

// The finished job's texture into its cache entry; the job goes.
void Complete(RasterJob* job) {
    Device& d = Dev();
    d.jobs.erase(std::find(d.jobs.begin(), d.jobs.end(), job));
    const auto it = d.sprites.find(job->key);
    SpriteTexture t = MakeSpriteTexture(*job->sprite, job->surface, job->opaque, job->error.c_str());
    if (it != d.sprites.end()) {
        it->second.texture = t;
        it->second.job = nullptr;
    } else {
        Destroy(t.texture);
    }
    delete job;
}

// The other mirror image of a raster we can read: the same pixels as rasterising it mirrored,
// without rasterising again. Empty when its pixels cannot be read (a GPU texture).
SpriteTexture MirrorOf(const SpriteTexture& t) {
    SpriteTexture out;
    void* pixels = nullptr;
    int pitch = 0;
    if (!t.texture || !Dev().software || SDL_LockTexture(t.texture, nullptr, &pixels, &pitch) != 0)
        return out;
    SDL_UnlockTexture(t.texture);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, t.width, t.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return out;
    for (int y = 0; y < t.height; ++y) {
        const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch);
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        std::reverse_copy(from, from + t.width, to);
    }
    out = t;
    out.texture = RenderDevice::MakeTexture(s);
    if (!out.texture) out = {};
    return out;
}

// The mirror image of the raster held for the other side of `key`; empty when none is held.
SpriteTexture MirrorOfHeld(uint64_t key) {
    constexpr uint64_t kMirrorBit = 1u << 31;
    const auto other = Dev().sprites.find(key ^ kMirrorBit);
    if (other != Dev().sprites.end() && other->second.texture.texture) return MirrorOf(other->second.texture);
    return {};
}

// A raster for `key`, made from its mirror image when that is at hand.
SpriteTexture MakeRaster(uint64_t key, const Sprite& s, int w, int h, bool mirrored) {
    if (SpriteTexture t = MirrorOfHeld(key); t.texture) return t;
    return Rasterise(s, w, h, mirrored);
}

// One cache entry a raster size: a sprite asked for by scale and by size shares the raster
// when both come to the same pixels (a bitmap keeps its own size, 0 x 0 here).
constexpr uint64_t kMirroredKey = 1u << 31;
uint64_t RasterKey(const Sprite& s, bool mirrored, uint32_t w, uint32_t h) {
    return (static_cast<uint64_t>(s.id) << 32) | (mirrored ? kMirroredKey : 0u) | (w << 13) | h;
}

SpriteTexture Cached(const Sprite& s, bool mirrored, uint32_t w, uint32_t h) {
    Device& d = Dev();
    const uint64_t key = RasterKey(s, mirrored, w, h);
    if (auto it = d.sprites.find(key); it != d.sprites.end()) {
        it->second.epoch = d.useEpoch;
        if (RasterJob* job = it->second.job) {
            if (d.deferRasters) return {};
            // Drawn now: its pixels are needed before anything else.
            RasterCrew::Get().Finish(job);
            Complete(job);
        }
        return it->second.texture;
    }
    if (d.deferRasters && s.vector) {
        if (SpriteTexture t = MirrorOfHeld(key); t.texture) {
            d.sprites.emplace(key, CachedSprite{t, d.useEpoch, nullptr, &s});
            return t;
        }
        auto* job = new RasterJob;
        job->key = key;
        job->sprite = &s;
        job->width = static_cast<int>(w);
        job->height = static_cast<int>(h);
        job->mirrored = mirrored;
        d.jobs.push_back(job);
        d.sprites.emplace(key, CachedSprite{{}, d.useEpoch, job, &s});
        RasterCrew::Get().Submit(job);
        return {};
    }
    SpriteTexture t = MakeRaster(key, s, static_cast<int>(w), static_cast<int>(h), mirrored);
    d.sprites.emplace(key, CachedSprite{t, d.useEpoch, nullptr,
                                        &s});  // failures are kept too, so we do not retry every frame
    return t;
}

}  // namespace

namespace {

// The raster size of a vector sprite at that scale, rounded up to 1/buckets octave (0: not).
void SizeAt(const Sprite& s, float rasterScale, int buckets, uint32_t& w, uint32_t& h) {
    // Keep the largest side within what every renderer can hold.
    const float maxScale = kMaxTextureSide / std::max(s.sourceSize.x, s.sourceSize.y);
    float scale = std::min(rasterScale, maxScale);
    if (buckets > 0) {
        const float perOctave = static_cast<float>(buckets);
        const int bucket = static_cast<int>(std::ceil(std::log2(scale) * perOctave - 1e-3f));
        scale = std::min(maxScale, std::exp2(static_cast<float>(bucket) / perOctave));
    }
    scale *= s.rasterFraction;
    w = static_cast<uint32_t>(
        std::clamp(static_cast<int>(std::ceil(s.sourceSize.x * scale - 1e-3f)), 1, kMaxTextureSide));
    h = static_cast<uint32_t>(
        std::clamp(static_cast<int>(std::ceil(s.sourceSize.y * scale - 1e-3f)), 1, kMaxTextureSide));
}

}  // namespace

SpriteTexture RenderDevice::Get(const Sprite& s, float rasterScale, bool mirrored, int buckets) {
    Device& d = Dev();
    if (!d.renderer || s.data.empty()) return {};
    if (!s.vector) return Cached(s, mirrored, 0, 0);
    if (!(rasterScale > 0.0f)) return {};
    uint32_t w = 0, h = 0;
    SizeAt(s, rasterScale, buckets, w, h);
    return Cached(s, mirrored, w, h);
}

SpriteTexture RenderDevice::GetGrowing(const Sprite& s, float rasterScale, bool mirrored) {
    Device& d = Dev();
    if (d.renderer && s.vector && !s.data.empty() && rasterScale > 0.0f) {
        uint32_t w = 0, h = 0;
        SizeAt(s, rasterScale, kFineBuckets, w, h);
        if (!d.sprites.count(RasterKey(s, mirrored, w, h))) {
            uint32_t cw = 0, ch = 0;
            SizeAt(s, rasterScale, kGrowthBuckets, cw, ch);
            if (d.sprites.count(RasterKey(s, mirrored, cw, ch))) return Cached(s, mirrored, cw, ch);
        }
    }
    return Get(s, rasterScale, mirrored, kFineBuckets);
}

SpriteTexture RenderDevice::GetSized(const Sprite& s, int width, int height, bool mirrored) {
    Device& d = Dev();
    if (!d.renderer || s.data.empty()) return {};
    if (!s.vector) return Cached(s, mirrored, 0, 0);
    if (s.rasterFraction < 1.0f) {
        width = static_cast<int>(std::ceil(static_cast<float>(width) * s.rasterFraction - 1e-3f));
        height = static_cast<int>(std::ceil(static_cast<float>(height) * s.rasterFraction - 1e-3f));
    }
    return Cached(s, mirrored, static_cast<uint32_t>(std::clamp(width, 1, kMaxTextureSide)),
                  static_cast<uint32_t>(std::clamp(height, 1, kMaxTextureSide)));
}

void RenderDevice::FlushSpriteTextures() {
    FlushSoft();
    Device& d = Dev();
    for (RasterJob* job : d.jobs) {
        RasterCrew::Get().Finish(job);
        if (job->surface) SDL_FreeSurface(job->surface);
        delete job;
    }
    d.jobs.clear();
    for (auto& [key, c] : d.sprites) Destroy(c.texture.texture);
    d.sprites.clear();
}

bool RenderDevice::SetDeferRasters(bool on) {
    const bool was = Dev().deferRasters;
    Dev().deferRasters = on;
    return was;
}

bool RenderDevice::CollectRasters(std::chrono::steady_clock::time_point deadline) {
    Device& d = Dev();
    RasterCrew& crew = RasterCrew::Get();
    bool first = true;
    while (!d.jobs.empty()) {
        const uint64_t seen = crew.finished();
        for (size_t i = 0; i < d.jobs.size();) {
            if ((!first || crew.helped()) && std::chrono::steady_clock::now() > deadline) return false;
            RasterJob* job = d.jobs[i];
            // Without helpers the jobs run here, one a call at least.
            if (!crew.helped() && first) crew.Finish(job);
            if (!crew.Done(job)) {
                ++i;
                continue;
            }
            first = false;
            Complete(job);
        }
        // Nothing else to do in the frame: the time left waits for the helpers.
        if (d.jobs.empty() || !crew.helped() || std::chrono::steady_clock::now() > deadline) break;
        crew.WaitFinished(seen, deadline);
    }
    return d.jobs.empty();
}

size_t RenderDevice::pendingRasters() {
    return Dev().jobs.size();
}

void RenderDevice::BeginUseEpoch() {
    ++Dev().useEpoch;
}

size_t RenderDevice::spriteTextureBytes() {
    size_t bytes = 0;
    for (const auto& [key, c] : Dev().sprites)
        if (c.texture.texture)
            bytes += static_cast<size_t>(c.texture.width) * static_cast<size_t>(c.texture.height) * 4;
    return bytes;
}

void RenderDevice::ListSpriteRasters() {
    for (const auto& [key, c] : Dev().sprites)
        if (c.texture.texture && c.epoch == Dev().useEpoch)
            Log::Info(
                "raster %s%s %d x %d: %zu KiB", c.sprite->key.c_str(), key & kMirroredKey ? " mirrored" : "",
                c.texture.width, c.texture.height,
                static_cast<size_t>(c.texture.width) * static_cast<size_t>(c.texture.height) * 4 / 1024);
}

size_t RenderDevice::DropSpritesUnusedThisEpoch() {
    Device& d = Dev();
    FlushSoft();
    size_t bytes = 0;
    for (auto it = d.sprites.begin(); it != d.sprites.end();) {
        if (it->second.epoch == d.useEpoch || it->second.job) {
            ++it;
            continue;
        }
        const SpriteTexture& t = it->second.texture;
        if (t.texture) {
            bytes += static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4;
            Destroy(t.texture);
        }
        it = d.sprites.erase(it);
    }
    return bytes;
}

}  // namespace eng

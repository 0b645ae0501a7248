#include "engine/render/SoftFrame.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace eng::soft {

namespace {

// Helper threads for the flushes, made on the first one that needs them and kept for the
// process: they wait between flushes and are never joined (a process ends with them asleep).
// A forked child has none of them and draws alone.
class Crew {
  public:
    static Crew* Get() {
        static Crew* crew = Frame::threads() > 1 ? new Crew(Frame::threads() - 1) : nullptr;
        return crew && crew->_pid == getpid() ? crew : nullptr;
    }

    // Every helper draws bands of `frame` alongside the caller; back when all are done.
    void Share(Frame& frame) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _frame = &frame;
            _busy = _size;
            ++_job;
        }
        _go.notify_all();
        frame.DrawBands();
        std::unique_lock<std::mutex> lock(_mutex);
        _done.wait(lock, [this] { return _busy == 0; });
        _frame = nullptr;
    }

  private:
    explicit Crew(int size) : _size(size), _pid(getpid()) {
        for (int i = 0; i < size; ++i) std::thread([this] { Work(); }).detach();
    }

    void Work() {
        uint64_t seen = 0;
        for (;;) {
            Frame* frame = nullptr;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _go.wait(lock, [&] { return _job != seen; });
                seen = _job;
                frame = _frame;
            }
            frame->DrawBands();
            std::lock_guard<std::mutex> lock(_mutex);
            if (--_busy == 0) _done.notify_one();
        }
    }

    const int _size;
    const pid_t _pid;
    std::mutex _mutex;
    std::condition_variable _go, _done;
    Frame* _frame = nullptr;
    uint64_t _job = 0;
    int _busy = 0;
};

// Rows a band of this height or more is worth sharing; smaller canvases draw alone.
constexpr int kMinRowsToShare = 256;
constexpr int kBandsPerThread = 6;
constexpr size_t kStretchSlots = 16;

void Place(int box[4], const Canvas& canvas, int x, int y, int w, int h) {
    box[0] = std::max(x, 0);
    box[1] = std::max(y, 0);
    box[2] = std::min(x + w, canvas.width);
    box[3] = std::min(y + h, canvas.height);
}

}  // namespace

int Frame::threads() {
#if defined(__EMSCRIPTEN__)
    return 1;
#else
    static const int n = [] {
        if (const char* asked = std::getenv("SUSHI_DRAW_THREADS")) {
            const long v = std::strtol(asked, nullptr, 10);
            if (v >= 1 && v <= 8) return static_cast<int>(v);
        }
        return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    }();
    return n;
#endif
}

Frame::Frame() {
    _cmds.reserve(kCapacity);
    _hidden.reserve(kCapacity);
    _parts.reserve(4 * kCapacity);
    _stretched.resize(kStretchSlots);
}

Frame::~Frame() {
    if (_view) SDL_FreeSurface(_view);
    for (Stretched& s : _stretched) SDL_FreeSurface(s.surface);
}

void Frame::Begin(const Canvas& canvas) {
    _cmds.clear();
    _canvas = canvas;
}

void Frame::End() {
    Flush();
    _canvas = {};
}

void Frame::Push(const Cmd& c) {
    if (c.box[2] <= c.box[0] || c.box[3] <= c.box[1]) return;
    if (_cmds.size() >= static_cast<size_t>(kCapacity)) Flush();
    _cmds.push_back(c);
}

void Frame::Clear(uint32_t argb) {
    Cmd c{};
    c.kind = Kind::Clear;
    c.covers = true;
    c.argb = argb;
    c.box[2] = _canvas.width;
    c.box[3] = _canvas.height;
    Push(c);
}

void Frame::Copy(const Image& src, int x, int y, const Paint& paint) {
    Cmd c{};
    c.kind = Kind::Copy;
    c.covers = !paint.blend && paint.Plain();
    c.paint = paint;
    c.image = src;
    c.x = x;
    c.y = y;
    c.w = src.width;
    c.h = src.height;
    Place(c.box, _canvas, x, y, src.width, src.height);
    Push(c);
}

void Frame::Stretch(const Image& src, int x, int y, int w, int h, const Paint& paint) {
    if (w > SDL_MAX_UINT16 || h > SDL_MAX_UINT16 || src.width <= 0 || src.height <= 0) return;
    Cmd c{};
    c.kind = Kind::Stretch;
    c.covers = !paint.blend && paint.Plain();
    c.paint = paint;
    c.image = src;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    Place(c.box, _canvas, x, y, w, h);
    Push(c);
}

void Frame::Quad(const Image& src, const Affine& to, const Paint& paint) {
    Cmd c{};
    c.kind = Kind::Quad;
    c.covers = false;
    c.paint = paint;
    c.image = src;
    c.affine = to;
    AffineBounds(_canvas, to, c.box);
    Push(c);
}

void Frame::Run(const Cmd& c, Rows rows) const {
    switch (c.kind) {
        case Kind::Clear:
            Fill(_canvas, 0, _canvas.width, rows, c.argb);
            break;
        case Kind::Copy:
            Blit(_canvas, c.image, c.x, c.y, c.paint, rows);
            break;
        case Kind::Quad:
            BlitAffine(_canvas, c.image, c.affine, c.paint, rows);
            break;
        case Kind::Stretch:  // stretched before the bands are drawn; one that failed draws nothing
            break;
    }
}

void Frame::Forget(const uint32_t* pixels) {
    for (Stretched& s : _stretched)
        if (s.from == pixels) s.from = nullptr;
}

void Frame::StretchAll() {
    ++_flushes;
    for (Cmd& c : _cmds) {
        if (c.kind != Kind::Stretch) continue;
        Stretched* slot = nullptr;
        for (Stretched& s : _stretched)
            if (s.from == c.image.pixels && s.fromW == c.image.width && s.fromH == c.image.height &&
                s.fromPitch == c.image.pitch && s.w == c.w && s.h == c.h) {
                slot = &s;
                break;
            }
        if (!slot) {
            // The slot drawn longest ago; one this flush uses is never taken.
            for (Stretched& s : _stretched)
                if (s.used != _flushes && (!slot || s.used < slot->used)) slot = &s;
            if (!slot) continue;  // more scaled copies than slots: the rest are not drawn
            if (!_view)
                _view = SDL_CreateRGBSurfaceWithFormatFrom(nullptr, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888);
            SDL_Surface*& buffer = slot->surface;
            if (!buffer || buffer->w < c.w || buffer->h < c.h) {
                const int w = std::max(c.w, buffer ? buffer->w : 0),
                          h = std::max(c.h, buffer ? buffer->h : 0);
                if (buffer) SDL_FreeSurface(buffer);
                buffer = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            }
            slot->from = nullptr;
            if (!_view || !buffer) continue;
            // The header shows the image's pixels to SDL's stretcher without a copy.
            _view->pixels = const_cast<uint32_t*>(c.image.pixels);
            _view->w = c.image.width;
            _view->h = c.image.height;
            _view->pitch = c.image.pitch * 4;
            SDL_SetClipRect(_view, nullptr);
            const SDL_Rect to{0, 0, c.w, c.h};
            if (SDL_SoftStretchLinear(_view, nullptr, buffer, &to) != 0) continue;
            *slot = {buffer, c.image.pixels, c.image.width, c.image.height, c.image.pitch, c.w, c.h, 0};
        }
        slot->used = _flushes;
        c.kind = Kind::Copy;
        c.image = {static_cast<const uint32_t*>(slot->surface->pixels), slot->surface->pitch / 4, c.w, c.h};
    }
}

void Frame::DrawBands() {
    for (int b = _nextBand.fetch_add(1); b < _bandCount; b = _nextBand.fetch_add(1)) {
        const int from = b * _bandHeight, to = std::min(from + _bandHeight, _canvas.height);
        for (const Part& p : _parts) {
            const Rows r{std::max(p.rows.from, from), std::min(p.rows.to, to)};
            if (r.from < r.to) Run(_cmds[p.cmd], r);
        }
    }
}

void Frame::Flush() {
    const size_t n = _cmds.size();
    if (n == 0) return;
    StretchAll();
    _parts.clear();
    for (size_t i = 0; i < n; ++i) {
        const Cmd& c = _cmds[i];
        const auto index = static_cast<uint32_t>(i);
        _rowsAsked += static_cast<uint64_t>(c.box[3] - c.box[1]);
        // Rows of this copy that later solid copies cover across its whole width.
        _hidden.clear();
        for (size_t j = i + 1; j < n; ++j) {
            const Cmd& o = _cmds[j];
            if (!o.covers || o.box[0] > c.box[0] || o.box[2] < c.box[2]) continue;
            const int from = std::max(o.box[1], c.box[1]), to = std::min(o.box[3], c.box[3]);
            if (from < to) _hidden.push_back({from, to});
        }
        std::sort(_hidden.begin(), _hidden.end(), [](Rows a, Rows b) { return a.from < b.from; });
        int y = c.box[1];
        for (const Rows& h : _hidden) {
            if (h.from > y) _parts.push_back({index, {y, h.from}});
            y = std::max(y, h.to);
        }
        if (y < c.box[3]) _parts.push_back({index, {y, c.box[3]}});
    }
    for (const Part& p : _parts) _rowsDrawn += static_cast<uint64_t>(p.rows.to - p.rows.from);
    Crew* crew = _canvas.height >= kMinRowsToShare ? Crew::Get() : nullptr;
    const int sharing = crew ? threads() : 1;
    _bandCount = sharing * kBandsPerThread;
    _bandHeight = std::max(1, (_canvas.height + _bandCount - 1) / _bandCount);
    _nextBand.store(0);
    if (crew)
        crew->Share(*this);
    else
        DrawBands();
    _cmds.clear();
}

}  // namespace eng::soft

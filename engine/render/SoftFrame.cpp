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

    // The helpers that wake in time draw bands of `frame` alongside the caller; back when the
    // bands are drawn. Bands are claimed one at a time, so a helper the system is slow to wake
    // leaves its share to the others, and one that wakes after the caller has drawn the rest
    // finds the job closed: no flush waits for a thread that has not started.
    void Share(Frame& frame) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _frame = &frame;
            _open = true;
            _busy = 0;
            ++_job;
        }
        _go.notify_all();
        frame.DrawBands();
        std::unique_lock<std::mutex> lock(_mutex);
        _open = false;
        _done.wait(lock, [this] { return _busy == 0; });
        _frame = nullptr;
    }

  private:
    explicit Crew(int size) : _pid(getpid()) {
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
                if (!_open) continue;
                ++_busy;
                frame = _frame;
            }
            frame->DrawBands();
            std::lock_guard<std::mutex> lock(_mutex);
            if (--_busy == 0) _done.notify_one();
        }
    }

    const pid_t _pid;
    std::mutex _mutex;
    std::condition_variable _go, _done;
    Frame* _frame = nullptr;
    uint64_t _job = 0;
    bool _open = false;  // helpers may still join the job
    int _busy = 0;       // helpers drawing the job
};

// Pixels a flush draws before sharing them pays for waking the helpers (a phone-sized frame of
// 540 x 960 draws about a million, and alone takes a fraction of a millisecond).
constexpr uint64_t kMinPixelsToShare = 1500000;
constexpr int kBandsPerThread = 6;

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
}

Frame::~Frame() = default;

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

Frame::Cmd Frame::Boxed(Kind kind, int x, int y, int w, int h) const {
    Cmd c{};
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.box[0] = std::max(x, 0);
    c.box[1] = std::max(y, 0);
    c.box[2] = std::min(x + w, _canvas.width);
    c.box[3] = std::min(y + h, _canvas.height);
    return c;
}

void Frame::Fill(int x, int y, int w, int h, uint32_t argb) {
    Cmd c = Boxed(Kind::Fill, x, y, w, h);
    c.covers = (argb >> 24) == 0xff;
    c.argb = argb;
    if ((argb >> 24) != 0) Push(c);
}

void Frame::Gradient(int x, int y, int w, int h, uint32_t from, uint32_t to, float fromY, float toY) {
    Cmd c = Boxed(Kind::Gradient, x, y, w, h);
    c.argb = from;
    c.argbTo = to;
    c.fromY = fromY;
    c.toY = toY;
    Push(c);
}

void Frame::Place(Kind kind, const Image& src, int x, int y, int w, int h, const Paint& paint) {
    Cmd c = Boxed(kind, x, y, w, h);
    c.covers = !paint.blend && paint.Plain();
    c.paint = paint;
    c.image = src;
    Push(c);
}

void Frame::Copy(const Image& src, int x, int y, const Paint& paint) {
    Place(Kind::Copy, src, x, y, src.width, src.height, paint);
}

void Frame::Stretch(const Image& src, int x, int y, int w, int h, const Paint& paint) {
    if (w > SDL_MAX_UINT16 || h > SDL_MAX_UINT16 || src.width <= 0 || src.height <= 0) return;
    Place(Kind::Stretch, src, x, y, w, h, paint);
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
            soft::Fill(_canvas, 0, _canvas.width, rows, c.argb);
            break;
        case Kind::Fill:
            if (c.covers)
                soft::Fill(_canvas, c.box[0], c.box[2], rows, c.argb);
            else
                FillBlend(_canvas, c.box[0], c.box[2], rows, c.argb);
            break;
        case Kind::Gradient:
            GradientRows(_canvas, c.box[0], c.box[2], rows, c.argb, c.argbTo, c.fromY, c.toY);
            break;
        case Kind::Copy:
            Blit(_canvas, c.image, c.x, c.y, c.paint, rows);
            break;
        case Kind::Quad:
            BlitAffine(_canvas, c.image, c.affine, c.paint, rows);
            break;
        case Kind::Stretch:
            if (c.image.width >= 2 && c.image.height >= 2)
                BlitScaled(_canvas, c.image, c.x, c.y, c.w, c.h, c.paint, rows);
            else  // too small for the stretch's pairs of texels
                BlitAffine(_canvas, c.image,
                           {{static_cast<float>(c.x), static_cast<float>(c.y)},
                            {static_cast<float>(c.w), 0.0f},
                            {0.0f, static_cast<float>(c.h)}},
                           c.paint, rows);
            break;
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
    uint64_t pixels = 0;
    for (const Part& p : _parts) {
        const Cmd& c = _cmds[p.cmd];
        const auto rows = static_cast<uint64_t>(p.rows.to - p.rows.from);
        _rowsDrawn += rows;
        pixels += rows * static_cast<uint64_t>(c.box[2] - c.box[0]);
    }
    Crew* crew = pixels >= kMinPixelsToShare ? Crew::Get() : nullptr;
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

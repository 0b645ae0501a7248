#include "engine/render/SoftFrame.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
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
// How far ahead the match of two lists looks for a command put in or taken out.
constexpr int kLookAhead = 16;

bool Empty(const Box& b) {
    return b.x1 <= b.x0 || b.y1 <= b.y0;
}
int64_t Area(const Box& b) {
    return static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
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
    _kept.reserve(kCapacity);
    _hidden.reserve(kCapacity);
    _parts.reserve(4 * kCapacity);
    const char* full = std::getenv("SUSHI_FULL_REDRAW");
    _keeping = !(full && *full && *full != '0');
}

Frame::~Frame() = default;

void Frame::SetKeeping(bool on) {
    _keeping = on;
}

void Frame::SetCheck(const Canvas* check) {
    _check = check;
}

void Frame::Begin(const Canvas& canvas) {
    _cmds.clear();
    _canvas = canvas;
    _whole = false;
    if (canvas.pixels != _keptCanvas.pixels || canvas.pitch != _keptCanvas.pitch ||
        canvas.width != _keptCanvas.width || canvas.height != _keptCanvas.height)
        _keptValid = false;
    // Made again only when the canvas grows.
    const size_t tiles = static_cast<size_t>((std::max(canvas.height, 0) + kTileRows - 1) / kTileRows);
    _spans.resize(tiles);
    _damage.reserve(tiles);
    _units.reserve(tiles + 8 * kBandsPerThread);
}

void Frame::End() {
    if (!active()) return;
    ++_stats.frames;
    const bool cleared = !_cmds.empty() && _cmds.front().kind == Kind::Clear;
    const bool keep = _keeping && !_whole && _keptValid && cleared;
    if (keep) {
        FindDamage();
    } else {
        for (Span& s : _spans) s = {0, _canvas.width};
        ++_stats.whole;
    }
    DamageBoxes();
    _lastWhole = !keep;
    if (_damage.empty()) ++_stats.unchanged;
    for (const Box& b : _damage) _stats.pixels += static_cast<uint64_t>(Area(b));
    Draw();
    if (_check && _whole) {
        for (int y = 0; y < _canvas.height; ++y)
            std::memcpy(_check->pixels + static_cast<ptrdiff_t>(y) * _check->pitch,
                        _canvas.pixels + static_cast<ptrdiff_t>(y) * _canvas.pitch,
                        static_cast<size_t>(_canvas.width) * sizeof(uint32_t));
    } else if (_check) {
        for (const Cmd& c : _cmds) Run(*_check, c, {}, {});
    }
    // Only a list that drew every pixel of the canvas, and alone, can stand for it next time.
    _keptValid = !_whole && cleared;
    if (_keptValid) {
        std::swap(_cmds, _kept);
        _keptCanvas = _canvas;
    }
    _cmds.clear();
    _whole = false;
    _lastCanvas = _canvas;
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

void Frame::Copy(const Image& src, int x, int y, const Paint& paint) {
    Cmd c = Boxed(Kind::Copy, x, y, src.width, src.height);
    c.covers = !paint.blend && paint.Plain();
    c.paint = paint;
    c.image = src;
    Push(c);
}

void Frame::Stretch(const Image& src, int x, int y, int w, int h, const Paint& paint) {
    if (w > SDL_MAX_UINT16 || h > SDL_MAX_UINT16 || src.width <= 0 || src.height <= 0) return;
    Cmd c = Boxed(Kind::Stretch, x, y, w, h);
    c.covers = !paint.blend && paint.Plain();
    c.paint = paint;
    c.image = src;
    if (src.width < 2 || src.height < 2) {
        // Too small for the stretch's pairs of texels: sampled as a turned copy is, which
        // blends, and fades a pixel past the edges on either side.
        c.affine = {{static_cast<float>(x), static_cast<float>(y)},
                    {static_cast<float>(w), 0.0f},
                    {0.0f, static_cast<float>(h)}};
        int bounds[4];
        AffineBounds(_canvas, c.affine, bounds);
        c.box[0] = bounds[0];
        c.box[2] = bounds[2];
        c.covers = false;
    }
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

bool Frame::Reads(uint64_t stamp) const {
    for (const Cmd& c : _cmds)
        if (c.image.pixels && c.image.stamp == stamp) return true;
    return false;
}

void Frame::Run(const Canvas& canvas, const Cmd& c, Rows rows, Columns cols) {
    // Nothing outside the box: the box is all a command may change.
    const int x0 = std::max(c.box[0], cols.from), x1 = std::min(c.box[2], cols.to);
    cols = {x0, x1};
    rows = {std::max(rows.from, c.box[1]), std::min(rows.to, c.box[3])};
    if (x1 <= x0 || rows.to <= rows.from) return;
    switch (c.kind) {
        case Kind::Clear:
            soft::Fill(canvas, x0, x1, rows, c.argb);
            break;
        case Kind::Fill:
            if (c.covers)
                soft::Fill(canvas, x0, x1, rows, c.argb);
            else
                FillBlend(canvas, x0, x1, rows, c.argb);
            break;
        case Kind::Gradient:
            GradientRows(canvas, x0, x1, rows, c.argb, c.argbTo, c.fromY, c.toY);
            break;
        case Kind::Copy:
            Blit(canvas, c.image, c.x, c.y, c.paint, rows, cols);
            break;
        case Kind::Quad:
            BlitAffine(canvas, c.image, c.affine, c.paint, rows, cols);
            break;
        case Kind::Stretch:
            if (c.image.width >= 2 && c.image.height >= 2)
                BlitScaled(canvas, c.image, c.x, c.y, c.w, c.h, c.paint, rows, cols);
            else
                BlitAffine(canvas, c.image, c.affine, c.paint, rows, cols);
            break;
    }
}

bool Frame::Same(const Cmd& a, const Cmd& b) {
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    const auto same = [&](Vec2 p, Vec2 q) { return bits(p.x) == bits(q.x) && bits(p.y) == bits(q.y); };
    if (a.kind != b.kind || a.box[0] != b.box[0] || a.box[1] != b.box[1] || a.box[2] != b.box[2] ||
        a.box[3] != b.box[3] || a.covers != b.covers || a.argb != b.argb)
        return false;
    if (a.image.pixels != b.image.pixels) return false;
    if (a.image.pixels &&
        (a.image.stamp == 0 || a.image.stamp != b.image.stamp || a.image.pitch != b.image.pitch ||
         a.image.width != b.image.width || a.image.height != b.image.height))
        return false;
    const Paint &p = a.paint, &q = b.paint;
    if (p.blend != q.blend || p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
    switch (a.kind) {
        case Kind::Clear:
        case Kind::Fill:
            return true;
        case Kind::Gradient:
            return a.argbTo == b.argbTo && bits(a.fromY) == bits(b.fromY) && bits(a.toY) == bits(b.toY);
        case Kind::Copy:
            return a.x == b.x && a.y == b.y;
        case Kind::Stretch:
            return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
        case Kind::Quad:
            return same(a.affine.origin, b.affine.origin) && same(a.affine.ex, b.affine.ex) &&
                   same(a.affine.ey, b.affine.ey);
    }
    return false;
}

void Frame::Damage(const int box[4]) {
    if (box[2] <= box[0] || box[3] <= box[1]) return;
    const int last = std::min((box[3] - 1) / kTileRows, static_cast<int>(_spans.size()) - 1);
    for (int t = box[1] / kTileRows; t <= last; ++t) {
        Span& s = _spans[static_cast<size_t>(t)];
        if (s.from >= s.to) {
            s = {box[0], box[2]};
        } else {
            s.from = std::min(s.from, box[0]);
            s.to = std::max(s.to, box[2]);
        }
    }
}

void Frame::FindDamage() {
    for (Span& s : _spans) s = {0, 0};
    const size_t n = _cmds.size(), m = _kept.size();
    size_t i = 0, j = 0;
    // In order, each command of this list against the last one's: those met in both are
    // passed over, the rest (new, gone or changed) damage their boxes.
    while (i < n && j < m) {
        if (Same(_cmds[i], _kept[j])) {
            ++i;
            ++j;
            continue;
        }
        size_t added = 0, removed = 0;
        for (size_t d = 1; d <= static_cast<size_t>(kLookAhead); ++d) {
            if (i + d < n && Same(_cmds[i + d], _kept[j])) {
                added = d;
                break;
            }
            if (j + d < m && Same(_cmds[i], _kept[j + d])) {
                removed = d;
                break;
            }
        }
        if (added == 0 && removed == 0) added = removed = 1;
        for (; added > 0; --added) Damage(_cmds[i++].box);
        for (; removed > 0; --removed) Damage(_kept[j++].box);
    }
    for (; i < n; ++i) Damage(_cmds[i].box);
    for (; j < m; ++j) Damage(_kept[j].box);
}

void Frame::DamageBoxes() {
    _damage.clear();
    const int tiles = static_cast<int>(_spans.size());
    Box cur;
    for (int t = 0; t <= tiles; ++t) {
        const Span s = t < tiles ? _spans[static_cast<size_t>(t)] : Span{0, 0};
        if (s.from >= s.to) {
            if (!Empty(cur)) _damage.push_back(cur);
            cur = {};
            continue;
        }
        const Box tile{s.from, t * kTileRows, s.to, std::min(_canvas.height, (t + 1) * kTileRows)};
        if (!Empty(cur)) {
            // Drawn together when that draws little more than apart.
            const Box both{std::min(cur.x0, tile.x0), cur.y0, std::max(cur.x1, tile.x1), tile.y1};
            const int64_t apart = Area(cur) + Area(tile);
            if (Area(both) <= apart + apart / 8) {
                cur = both;
                continue;
            }
            _damage.push_back(cur);
        }
        cur = tile;
    }
    // Every tile row of a box is drawn across all of it.
    for (const Box& b : _damage)
        for (int t = b.y0 / kTileRows; t * kTileRows < b.y1; ++t)
            _spans[static_cast<size_t>(t)] = {b.x0, b.x1};
}

void Frame::DrawBands() {
    const int units = static_cast<int>(_units.size());
    for (int b = _nextBand.fetch_add(1); b < units; b = _nextBand.fetch_add(1)) {
        const Box& u = _units[static_cast<size_t>(b)];
        for (const Part& p : _parts) {
            const Cmd& c = _cmds[p.cmd];
            if (c.box[0] >= u.x1 || c.box[2] <= u.x0) continue;
            const Rows r{std::max(p.rows.from, u.y0), std::min(p.rows.to, u.y1)};
            if (r.from < r.to) Run(_canvas, c, r, {u.x0, u.x1});
        }
    }
}

void Frame::Draw() {
    const size_t n = _cmds.size();
    _parts.clear();
    _units.clear();
    if (n == 0 || _damage.empty()) return;
    const auto touched = [&](const int box[4], int from, int to) {
        for (int t = from / kTileRows; t * kTileRows < to; ++t) {
            const Span& s = _spans[static_cast<size_t>(t)];
            if (s.from < s.to && s.from < box[2] && s.to > box[0]) return true;
        }
        return false;
    };
    for (size_t i = 0; i < n; ++i) {
        const Cmd& c = _cmds[i];
        const auto index = static_cast<uint32_t>(i);
        _rowsAsked += static_cast<uint64_t>(c.box[3] - c.box[1]);
        if (!touched(c.box, c.box[1], c.box[3])) continue;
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
            if (h.from > y && touched(c.box, y, h.from)) _parts.push_back({index, {y, h.from}});
            y = std::max(y, h.to);
        }
        if (y < c.box[3] && touched(c.box, y, c.box[3])) _parts.push_back({index, {y, c.box[3]}});
    }
    // The pixels to draw, tile row by tile row, decide whether to share them.
    uint64_t pixels = 0;
    for (const Part& p : _parts) {
        const Cmd& c = _cmds[p.cmd];
        _rowsDrawn += static_cast<uint64_t>(p.rows.to - p.rows.from);
        for (int t = p.rows.from / kTileRows; t * kTileRows < p.rows.to; ++t) {
            const Span& s = _spans[static_cast<size_t>(t)];
            const int w = std::min(s.to, c.box[2]) - std::max(s.from, c.box[0]);
            const int h = std::min(p.rows.to, (t + 1) * kTileRows) - std::max(p.rows.from, t * kTileRows);
            if (w > 0) pixels += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        }
    }
    Crew* crew = pixels >= kMinPixelsToShare ? Crew::Get() : nullptr;
    if (crew) {
        const int bands = threads() * kBandsPerThread;
        const int bandHeight = std::max(kTileRows, (_canvas.height + bands - 1) / bands);
        for (const Box& b : _damage)
            for (int y = b.y0; y < b.y1; y += bandHeight)
                _units.push_back({b.x0, y, b.x1, std::min(b.y1, y + bandHeight)});
    } else {
        _units.assign(_damage.begin(), _damage.end());
    }
    _nextBand.store(0);
    if (crew)
        crew->Share(*this);
    else
        DrawBands();
}

void Frame::Flush() {
    if (!active()) return;
    if (!_whole) ++_stats.others;
    _whole = true;
    if (_cmds.empty()) return;
    for (Span& s : _spans) s = {0, _canvas.width};
    DamageBoxes();
    Draw();
    _cmds.clear();
}

}  // namespace eng::soft

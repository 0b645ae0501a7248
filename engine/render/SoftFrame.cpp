#include "engine/render/SoftFrame.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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
        // The thread count includes the caller, so a count of four makes three helpers. In a
        // forked child the pid differs, and nullptr makes Flush draw on the calling thread.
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

// Pixels a flush draws before sharing them pays for waking the helpers (a whole phone-sized
// frame of 540 x 960 draws about a million; one that redraws a moving sprite or two, far fewer).
// At this many, a 540 x 960 frame under the pulsing hunger glow is shared and draws in less time
// (p50 and p99 both); much lower gains nothing more, and a window spends a core waking them.
constexpr uint64_t kMinPixelsToShare = 250000;
[[maybe_unused]] constexpr int kBandsPerThread = 6;  // unused where a frame draws alone
// How far ahead the match of two lists looks for a command put in or taken out.
constexpr int kLookAhead = 16;

int64_t Area(const Box& b) {
    return static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
}

}  // namespace

int Frame::threads() {
#if defined(__EMSCRIPTEN__)
    return 1;
#else
    // Read once per process. Text that is not a number gives 0 and falls through to the core
    // count, which is 0 when unknown and is then clamped to 1.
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
    _tiles.resize(tiles);
    _damage.reserve(tiles * kSpansPerTile);
    _units.reserve(tiles * kSpansPerTile);
    _tileFirst.resize(tiles + 1);
    _tileParts.reserve(tiles * 128);  // a busy frame's parts over every tile row
    // Coverage is kept for images no taller than the canvas.
    for (Coverage& c : _coverage) c.rows.reserve(static_cast<size_t>(std::max(canvas.height, 0)) * 4);
}

void Frame::End() {
    if (!active()) return;
    ++_stats.frames;
    const bool cleared = !_cmds.empty() && _cmds.front().kind == Kind::Clear;
    const bool keep = _keeping && !_whole && _keptValid && cleared;
    if (keep) {
        FindDamage();
    } else {
        DamageAll();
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
    // A full list is drawn now, so copies pushed later can no longer hide rows of these.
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
    // A parallelogram need not fill its bounding box, so it hides nothing.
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
    const auto bits = [](float f) { return FloatBits(f); };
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

void Frame::DamageAll() {
    for (Tile& t : _tiles) {
        t.count = 1;
        t.spans[0] = {0, _canvas.width};
    }
}

void Frame::Damage(const int box[4]) {
    if (box[2] <= box[0] || box[3] <= box[1]) return;
    // Spans this close are drawn as one: a few pixels more beat another pass over the copies.
    constexpr int kJoin = 16;
    const int last = std::min((box[3] - 1) / kTileRows, static_cast<int>(_tiles.size()) - 1);
    for (int row = box[1] / kTileRows; row <= last; ++row) {
        Tile& t = _tiles[static_cast<size_t>(row)];
        Span add{box[0], box[2]};
        // Those it meets join it; the rest stay in order around it.
        int kept = 0;
        Span out[kSpansPerTile + 1];
        for (int i = 0; i < t.count; ++i) {
            const Span& s = t.spans[i];
            if (s.to + kJoin < add.from || s.from > add.to + kJoin) {
                out[kept++] = s;
            } else {
                add = {std::min(add.from, s.from), std::max(add.to, s.to)};
            }
        }
        int at = 0;
        while (at < kept && out[at].from < add.from) ++at;
        for (int i = kept; i > at; --i) out[i] = out[i - 1];
        out[at] = add;
        ++kept;
        if (kept > kSpansPerTile) {
            // One too many: the two closest become one.
            int best = 0;
            for (int i = 1; i + 1 < kept; ++i)
                if (out[i + 1].from - out[i].to < out[best + 1].from - out[best].to) best = i;
            out[best].to = out[best + 1].to;
            for (int i = best + 1; i + 1 < kept; ++i) out[i] = out[i + 1];
            --kept;
        }
        t.count = kept;
        for (int i = 0; i < kept; ++i) t.spans[i] = out[i];
    }
}

void Frame::FindDamage() {
    for (Tile& t : _tiles) t.count = 0;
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
        for (; added > 0; --added) DamageCmd(_cmds[i++], true);
        for (; removed > 0; --removed) DamageCmd(_kept[j++], false);
    }
    for (; i < n; ++i) DamageCmd(_cmds[i], true);
    // The last list's images may be gone: only coverage already known is used for them.
    for (; j < m; ++j) DamageCmd(_kept[j], false);
}

const Frame::Coverage* Frame::CoverageOf(const Cmd& c, bool scan) {
    const Image& im = c.image;
    if (c.kind != Kind::Copy || !c.paint.blend || im.stamp == 0 || im.height > _canvas.height ||
        Area({c.box[0], c.box[1], c.box[2], c.box[3]}) < kCoverageArea)
        return nullptr;
    Coverage* slot = &_coverage[0];
    for (Coverage& k : _coverage) {
        if (k.stamp == im.stamp && k.width == im.width && k.height == im.height) {
            k.used = ++_coverageUse;
            return &k;
        }
        if (k.used < slot->used) slot = &k;
    }
    if (!scan) return nullptr;
    slot->stamp = im.stamp;
    slot->width = im.width;
    slot->height = im.height;
    slot->used = ++_coverageUse;
    slot->rows.resize(static_cast<size_t>(im.height) * 4);
    for (int y = 0; y < im.height; ++y) {
        const uint32_t* row = im.pixels + static_cast<ptrdiff_t>(y) * im.pitch;
        int lo = -1, hi = 0, gapLo = 0, gapHi = 0;
        for (int x = 0; x < im.width; ++x) {
            if (x + 8 <= im.width && ((row[x] | row[x + 1] | row[x + 2] | row[x + 3] | row[x + 4] |
                                       row[x + 5] | row[x + 6] | row[x + 7]) >>
                                      24) == 0) {
                x += 7;
                continue;
            }
            if ((row[x] >> 24) == 0) continue;
            if (lo < 0) {
                lo = x;
            } else if (x - hi > gapHi - gapLo) {
                gapLo = hi;
                gapHi = x;
            }
            hi = x + 1;
        }
        int* out = &slot->rows[static_cast<size_t>(y) * 4];
        if (lo < 0) lo = hi = 0;
        if (gapHi <= gapLo) gapLo = gapHi = lo;
        out[0] = lo;
        out[1] = hi;
        out[2] = gapLo;
        out[3] = gapHi;
    }
    return slot;
}

void Frame::DamageCmd(const Cmd& c, bool scan) {
    const Coverage* cover = CoverageOf(c, scan);
    if (!cover) {
        Damage(c.box);
        return;
    }
    for (int y0 = c.box[1]; y0 < c.box[3];) {
        const int y1 = std::min(c.box[3], (y0 / kTileRows + 1) * kTileRows);
        // Over this tile row's rows: the outer ends, and the clear run inside every row.
        int lo = INT_MAX, hi = INT_MIN, gapLo = INT_MIN, gapHi = INT_MAX;
        for (int y = y0; y < y1; ++y) {
            const int* r = &cover->rows[static_cast<size_t>(y - c.y) * 4];
            if (r[1] <= r[0]) continue;
            lo = std::min(lo, r[0]);
            hi = std::max(hi, r[1]);
            gapLo = std::max(gapLo, r[2]);
            gapHi = std::min(gapHi, r[3]);
        }
        if (lo < hi) {
            const auto span = [&](int from, int to) {
                const int box[4] = {std::max(c.box[0], c.x + from), y0, std::min(c.box[2], c.x + to), y1};
                Damage(box);
            };
            if (gapLo < gapHi) {
                span(lo, gapLo);
                span(gapHi, hi);
            } else {
                span(lo, hi);
            }
        }
        y0 = y1;
    }
}

void Frame::DamageBoxes() {
    _damage.clear();
    size_t above[kSpansPerTile], here[kSpansPerTile];  // the boxes reaching the last tile row, this one
    int aboveCount = 0;
    for (size_t row = 0; row < _tiles.size(); ++row) {
        const Tile& t = _tiles[row];
        const int y0 = static_cast<int>(row) * kTileRows, y1 = std::min(_canvas.height, y0 + kTileRows);
        int hereCount = 0;
        for (int i = 0; i < t.count; ++i) {
            const Span& s = t.spans[i];
            size_t box = _damage.size();
            for (int a = 0; a < aboveCount; ++a)
                if (_damage[above[a]].x0 == s.from && _damage[above[a]].x1 == s.to) box = above[a];
            if (box == _damage.size())
                _damage.push_back({s.from, y0, s.to, y1});
            else
                _damage[box].y1 = y1;
            here[hereCount++] = box;
        }
        std::copy(here, here + hereCount, above);
        aboveCount = hereCount;
    }
}

void Frame::DrawBands() {
    const int units = static_cast<int>(_units.size());
    for (int b = _nextBand.fetch_add(1); b < units; b = _nextBand.fetch_add(1)) {
        const Unit& u = _units[static_cast<size_t>(b)];
        const uint32_t end = _tileFirst[static_cast<size_t>(u.tile) + 1];
        for (uint32_t k = _tileFirst[static_cast<size_t>(u.tile)]; k < end; ++k) {
            const Part& p = _parts[_tileParts[k]];
            const Cmd& c = _cmds[p.cmd];
            if (c.box[0] >= u.box.x1 || c.box[2] <= u.box.x0) continue;
            const Rows r{std::max(p.rows.from, u.box.y0), std::min(p.rows.to, u.box.y1)};
            if (r.from < r.to) Run(_canvas, c, r, {u.box.x0, u.box.x1});
        }
    }
}

void Frame::Draw() {
    const size_t n = _cmds.size();
    _parts.clear();
    _units.clear();
    if (n == 0 || _damage.empty()) return;
    const auto touched = [&](const int box[4], int from, int to) {
        for (int row = from / kTileRows; row * kTileRows < to; ++row) {
            const Tile& t = _tiles[static_cast<size_t>(row)];
            for (int i = 0; i < t.count; ++i)
                if (t.spans[i].from < box[2] && t.spans[i].to > box[0]) return true;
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
    // Each tile row's parts, in order; and the pixels to draw, which decide whether to share them.
    const size_t tiles = _tiles.size();
    std::fill(_tileFirst.begin(), _tileFirst.end(), 0u);
    uint64_t pixels = 0;
    for (const Part& p : _parts) {
        const Cmd& c = _cmds[p.cmd];
        _rowsDrawn += static_cast<uint64_t>(p.rows.to - p.rows.from);
        for (int row = p.rows.from / kTileRows; row * kTileRows < p.rows.to; ++row) {
            const Tile& t = _tiles[static_cast<size_t>(row)];
            const int h = std::min(p.rows.to, (row + 1) * kTileRows) - std::max(p.rows.from, row * kTileRows);
            bool over = false;
            for (int i = 0; i < t.count; ++i) {
                const int w = std::min(t.spans[i].to, c.box[2]) - std::max(t.spans[i].from, c.box[0]);
                if (w <= 0) continue;
                pixels += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
                over = true;
            }
            if (over) ++_tileFirst[static_cast<size_t>(row) + 1];
        }
    }
    for (size_t t = 0; t < tiles; ++t) _tileFirst[t + 1] += _tileFirst[t];
    _tileParts.resize(_tileFirst[tiles]);  // grows only with the busiest frame yet
    for (size_t t = 0; t < tiles; ++t) {
        const Tile& tile = _tiles[t];
        for (int i = 0; i < tile.count; ++i)
            _units.push_back({{tile.spans[i].from, static_cast<int>(t) * kTileRows, tile.spans[i].to,
                               std::min(_canvas.height, static_cast<int>(t + 1) * kTileRows)},
                              static_cast<int>(t)});
    }
    // Filled in the order of the parts; _tileFirst[t] walks to where row t's parts end.
    for (size_t k = 0; k < _parts.size(); ++k) {
        const Part& p = _parts[k];
        const Cmd& c = _cmds[p.cmd];
        for (int row = p.rows.from / kTileRows; row * kTileRows < p.rows.to; ++row) {
            const Tile& t = _tiles[static_cast<size_t>(row)];
            bool over = false;
            for (int i = 0; i < t.count && !over; ++i)
                over = t.spans[i].from < c.box[2] && t.spans[i].to > c.box[0];
            if (over) _tileParts[_tileFirst[static_cast<size_t>(row)]++] = static_cast<uint32_t>(k);
        }
    }
    // Each row's start is now the next row's: step back one row.
    for (size_t t = tiles; t > 0; --t) _tileFirst[t] = _tileFirst[t - 1];
    _tileFirst[0] = 0;
    Crew* crew = pixels >= kMinPixelsToShare ? Crew::Get() : nullptr;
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
    DamageAll();
    DamageBoxes();
    Draw();
    _cmds.clear();
}

}  // namespace eng::soft

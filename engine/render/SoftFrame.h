#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/render/SoftBlit.h"

namespace eng::soft {

// A box of canvas pixels: x0, y0 inclusive, x1, y1 exclusive.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A software frame's copies, kept in order until they are run, so that the rows a later solid
// copy covers are never drawn beneath it. A run is shared out in bands of rows between a few
// threads; every pixel is drawn by one of them in the same order, so the picture does not
// depend on how many there are. Storage is made once; a full list runs early.
//
// The canvas is kept between frames, and so is the last frame's list: a frame that starts by
// clearing the canvas redraws only where its list differs from the last one. A pixel that no
// changed copy (old or new) touches is touched by the same copies in the same order, so it is
// already right. The rest is cleared and drawn again, clipped, with the pixels a whole redraw
// gives.
class Frame {
  public:
    static constexpr int kCapacity = 2048;
    // Damage is kept as a few spans of columns per this many rows.
    static constexpr int kTileRows = 16;
    static constexpr int kSpansPerTile = 4;

    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    void Begin(const Canvas& canvas);
    // Draws what changed since the last frame (or all of it) and lets go of the canvas.
    void End();
    bool active() const { return _canvas.pixels != nullptr; }
    const Canvas& canvas() const { return _canvas; }
    bool pending() const { return !_cmds.empty(); }

    // The whole canvas in one opaque colour.
    void Clear(uint32_t argb);
    // A w x h rectangle at (x, y) in one colour, blended by its alpha (the top byte of argb)
    // as SDL's blended fill is, or replacing what is there when solid.
    void Fill(int x, int y, int w, int h, uint32_t argb);
    // A w x h rectangle at (x, y) in a colour going from `from` at canvas y fromY to `to` at
    // toY, blended.
    void Gradient(int x, int y, int w, int h, uint32_t from, uint32_t to, float fromY, float toY);
    // One to one at (x, y).
    void Copy(const Image& src, int x, int y, const Paint& paint);
    // Scaled to w x h at (x, y) with the pixels SDL's linear stretch gives.
    void Stretch(const Image& src, int x, int y, int w, int h, const Paint& paint);
    void Quad(const Image& src, const Affine& to, const Paint& paint);
    // Runs every pending copy, in order, now: something else is about to draw on the canvas,
    // so this frame and the next are drawn whole.
    void Flush();
    // The canvas was written by someone else since the last frame: the next is drawn whole.
    void Invalidate() { _keptValid = false; }
    // Whether a pending copy reads the image with this stamp.
    bool Reads(uint64_t stamp) const;
    // Off: every frame is drawn whole (SUSHI_FULL_REDRAW=1 starts with it off).
    void SetKeeping(bool on);
    // For tests: every frame is also drawn whole, copy after copy, on `check` (the canvas's
    // size; a frame something else drew on is copied there), to compare. Null: not.
    void SetCheck(const Canvas* check);

    // What the last End redrew: the whole canvas, or these boxes (none: nothing changed).
    bool lastWhole() const { return _lastWhole; }
    const Canvas& lastCanvas() const { return _lastCanvas; }
    const std::vector<Box>& lastDamage() const { return _damage; }

    struct Stats {
        uint64_t frames = 0;
        uint64_t whole = 0;      // drawn whole: the first, after a change of canvas, and the rest below
        uint64_t others = 0;     // something else drew during the frame (or the list overflowed)
        uint64_t unchanged = 0;  // nothing to redraw
        uint64_t pixels = 0;     // canvas pixels redrawn
    };
    const Stats& stats() const { return _stats; }

    // Canvas rows drawn by the flushes so far against rows asked for, for benchmarks.
    uint64_t rowsDrawn() const { return _rowsDrawn; }
    uint64_t rowsAsked() const { return _rowsAsked; }
    // Threads that share a flush's rows, this one included: SUSHI_DRAW_THREADS (1 to 8) when
    // set, else up to four of the machine's cores.
    static int threads();

    // Draws the bands still unclaimed; called by every thread that shares a flush.
    void DrawBands();

  private:
    enum class Kind : uint8_t { Clear, Fill, Gradient, Copy, Stretch, Quad };
    struct Cmd {
        Kind kind;
        bool covers;  // every pixel of the box is replaced
        Paint paint;
        Image image;
        int box[4];      // x0, y0, x1, y1 on the canvas, clipped
        int x, y, w, h;  // Copy, Stretch: where the image lands and its drawn size
        Affine affine;
        uint32_t argb;
        uint32_t argbTo;  // Gradient: the colour at toY, argb's at fromY
        float fromY, toY;
    };
    // Rows of a command left to draw once the solid copies over it are taken away.
    struct Part {
        uint32_t cmd;
        Rows rows;
    };
    struct Span {
        int from, to;
    };
    // A tile row's damaged columns: apart, in order.
    struct Tile {
        int count = 0;
        Span spans[kSpansPerTile];
    };
    // A span of one tile row, as a thread claims it.
    struct Unit {
        Box box;
        int tile;
    };
    // Where a big image's texels are clear, row by row, for the image with this stamp: a blended
    // copy leaves those pixels as they are, so a change of its paint or place damages the
    // rest alone (the clear middle of a full-screen glow, most of the frame, is not redrawn).
    struct Coverage {
        uint64_t stamp = 0;  // 0: free
        int width = 0, height = 0;
        uint64_t used = 0;
        // Each image row's texels that cover something lie in [lo, gapLo) and [gapHi, hi):
        // four numbers a row.
        std::vector<int> rows;
    };
    static constexpr int kCoverages = 8;
    // A copy this big is damaged by what it covers, not its box.
    static constexpr int64_t kCoverageArea = 1 << 16;
    // The image's coverage, made when `scan` (its pixels are alive) and not known; null when
    // the copy is damaged by its box.
    const Coverage* CoverageOf(const Cmd& c, bool scan);
    // The command's box, or the parts of it its clear texels leave out.
    void DamageCmd(const Cmd& c, bool scan);
    // A command over the w x h box at (x, y), clipped to the canvas.
    Cmd Boxed(Kind kind, int x, int y, int w, int h) const;
    void Push(const Cmd& c);
    static void Run(const Canvas& canvas, const Cmd& c, Rows rows, Columns cols);
    static bool Same(const Cmd& a, const Cmd& b);
    // The spans of the last frame's list and this one's that differ, matched in order.
    void FindDamage();
    void Damage(const int box[4]);
    void DamageAll();
    // The damaged spans as boxes for showing them, those of the same columns on tile rows one
    // under the other as one.
    void DamageBoxes();
    // Runs the pending list over the damaged boxes.
    void Draw();

    Canvas _canvas;
    std::vector<Cmd> _cmds;
    std::vector<Cmd> _kept;  // the last frame's list, already on the canvas
    Canvas _keptCanvas;
    Canvas _lastCanvas;
    bool _keptValid = false;
    bool _keeping = true;
    bool _whole = false;  // this frame is drawn whole
    bool _lastWhole = true;
    const Canvas* _check = nullptr;
    std::vector<Tile> _tiles;
    std::vector<Box> _damage;
    std::vector<Unit> _units;
    std::vector<uint32_t> _tileParts;  // the parts over each tile row, in order, tile after tile
    std::vector<uint32_t> _tileFirst;  // where each tile row's parts start in _tileParts
    std::vector<Rows> _hidden;
    std::vector<Part> _parts;
    std::array<Coverage, kCoverages> _coverage;
    uint64_t _coverageUse = 0;
    std::atomic<int> _nextBand{0};
    uint64_t _rowsDrawn = 0;
    uint64_t _rowsAsked = 0;
    Stats _stats;
};

}  // namespace eng::soft

#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/render/SoftBlit.h"

namespace eng::soft {

// A software frame's copies, kept in order until they are run, so that the rows a later solid
// copy covers are never drawn beneath it. A run is shared out in bands of rows between a few
// threads; every pixel is drawn by one of them in the same order, so the picture does not
// depend on how many there are. Storage is made once; a full list runs early.
class Frame {
  public:
    static constexpr int kCapacity = 2048;

    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    void Begin(const Canvas& canvas);
    // Runs what is pending and lets go of the canvas.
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
    // Runs every pending copy, in order.
    void Flush();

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
    // A command over the w x h box at (x, y), clipped to the canvas.
    Cmd Boxed(Kind kind, int x, int y, int w, int h) const;
    void Push(const Cmd& c);
    // A copy of src drawn at w x h with its top left at (x, y).
    void Place(Kind kind, const Image& src, int x, int y, int w, int h, const Paint& paint);
    void Run(const Cmd& c, Rows rows) const;

    Canvas _canvas;
    std::vector<Cmd> _cmds;
    std::vector<Rows> _hidden;
    std::vector<Part> _parts;
    std::atomic<int> _nextBand{0};
    int _bandCount = 1;
    int _bandHeight = 1;
    uint64_t _rowsDrawn = 0;
    uint64_t _rowsAsked = 0;
};

}  // namespace eng::soft

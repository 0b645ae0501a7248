#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/SoftBlit.h"

struct SDL_Surface;

namespace eng::soft {

// A software frame's copies, kept in order until they are run, so that the rows a later solid
// copy covers are never drawn beneath it. Storage is made once; a full list runs early.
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
    // One to one at (x, y).
    void Copy(const Image& src, int x, int y, const Paint& paint);
    // Scaled to w x h at (x, y) as SDL scales a copy: stretched whole, then copied one to one.
    void Stretch(const Image& src, int x, int y, int w, int h, const Paint& paint);
    void Quad(const Image& src, const Affine& to, const Paint& paint);
    // Runs every pending copy, in order.
    void Flush();

    // Rows drawn by the last flushes against rows asked for, for benchmarks.
    uint64_t rowsDrawn() const { return _rowsDrawn; }
    uint64_t rowsAsked() const { return _rowsAsked; }

  private:
    enum class Kind : uint8_t { Clear, Copy, Stretch, Quad };
    struct Cmd {
        Kind kind;
        bool covers;  // every pixel of the box is replaced
        Paint paint;
        Image image;
        int box[4];  // x0, y0, x1, y1 on the canvas, clipped
        int x, y, w, h;  // Copy, Stretch: where the image lands and its drawn size
        Affine affine;
        uint32_t argb;
    };
    void Push(const Cmd& c);
    void Run(const Cmd& c, Rows rows);

    Canvas _canvas;
    std::vector<Cmd> _cmds;
    std::vector<Rows> _hidden;
    SDL_Surface* _view = nullptr;
    SDL_Surface* _stretched = nullptr;
    uint64_t _rowsDrawn = 0;
    uint64_t _rowsAsked = 0;
};

}  // namespace eng::soft

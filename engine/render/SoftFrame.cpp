#include "engine/render/SoftFrame.h"

#include <SDL.h>

#include <algorithm>

namespace eng::soft {

Frame::Frame() {
    _cmds.reserve(kCapacity);
    _hidden.reserve(kCapacity);
}

Frame::~Frame() {
    if (_view) SDL_FreeSurface(_view);
    if (_stretched) SDL_FreeSurface(_stretched);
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

namespace {
void Place(int box[4], const Canvas& canvas, int x, int y, int w, int h) {
    box[0] = std::max(x, 0);
    box[1] = std::max(y, 0);
    box[2] = std::min(x + w, canvas.width);
    box[3] = std::min(y + h, canvas.height);
}
}  // namespace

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

void Frame::Run(const Cmd& c, Rows rows) {
    _rowsDrawn += static_cast<uint64_t>(rows.to - rows.from);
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
    case Kind::Stretch: {
        if (!_view) _view = SDL_CreateRGBSurfaceWithFormatFrom(nullptr, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888);
        if (!_stretched || _stretched->w < c.w || _stretched->h < c.h) {
            const int w = std::max(c.w, _stretched ? _stretched->w : 0);
            const int h = std::max(c.h, _stretched ? _stretched->h : 0);
            if (_stretched) SDL_FreeSurface(_stretched);
            _stretched = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        }
        if (!_view || !_stretched) break;
        // The header shows the texture's pixels to SDL's stretcher without a copy.
        _view->pixels = const_cast<uint32_t*>(c.image.pixels);
        _view->w = c.image.width;
        _view->h = c.image.height;
        _view->pitch = c.image.pitch * 4;
        SDL_SetClipRect(_view, nullptr);
        const SDL_Rect to{0, 0, c.w, c.h};
        if (SDL_SoftStretchLinear(_view, nullptr, _stretched, &to) != 0) break;
        Blit(_canvas, {static_cast<const uint32_t*>(_stretched->pixels), _stretched->pitch / 4, c.w, c.h}, c.x, c.y,
             c.paint, rows);
        break;
    }
    }
}

void Frame::Flush() {
    const size_t n = _cmds.size();
    for (size_t i = 0; i < n; ++i) {
        const Cmd& c = _cmds[i];
        _rowsAsked += static_cast<uint64_t>(c.box[3] - c.box[1]);
        // Rows of this copy that later solid copies cover across its whole width.
        _hidden.clear();
        for (size_t j = i + 1; j < n; ++j) {
            const Cmd& o = _cmds[j];
            if (!o.covers || o.box[0] > c.box[0] || o.box[2] < c.box[2]) continue;
            const int from = std::max(o.box[1], c.box[1]), to = std::min(o.box[3], c.box[3]);
            if (from < to) _hidden.push_back({from, to});
        }
        if (_hidden.empty()) {
            Run(c, {c.box[1], c.box[3]});
            continue;
        }
        std::sort(_hidden.begin(), _hidden.end(), [](Rows a, Rows b) { return a.from < b.from; });
        int y = c.box[1];
        for (const Rows& h : _hidden) {
            if (h.from > y) Run(c, {y, h.from});
            y = std::max(y, h.to);
        }
        if (y < c.box[3]) Run(c, {y, c.box[3]});
    }
    _cmds.clear();
}

}  // namespace eng::soft

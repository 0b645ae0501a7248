/*
 * Holds the state of the one open renderer and decides whether pixels are written by the engine's
 * own software frame or by SDL. Attach takes a renderer, SetCanvas opens a frame when that
 * renderer is a software one and the output has a format the copies can write, and the Soft
 * drawing calls then hand their work to the frame, or return false so that the caller draws
 * through SDL. Copies can stay pending, so FlushSoft, BeforeTextureWrite and DestroyTexture keep
 * them in order with SDL's queue and with the textures they read. Textures from MakeTexture carry
 * a number, the stamp, which BeforeTextureWrite renews.
 */
#include "engine/render/RenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/render/RenderDeviceState.h"
#include "engine/render/SoftBlit.h"

namespace eng {

using namespace render_detail;  // the device's own state

namespace render_detail {
Device& Dev() {
    static Device d;
    return d;
}
}  // namespace render_detail

SDL_Renderer* RenderDevice::renderer() {
    return Dev().renderer;
}
uint32_t RenderDevice::generation() {
    return Dev().generation;
}

void RenderDevice::Attach(SDL_Renderer* r) {
    Detach();
    Device& d = Dev();
    d.renderer = r;
    // Replacing a live renderer raises this twice, in Detach and here, so compare it for equality
    // and do not count on steps of one.
    ++d.generation;
    SDL_RendererInfo info;
    d.software = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    d.softCanvas = false;
    d.frame.Invalidate();  // a new output may sit where the old one did
}

bool RenderDevice::software() {
    return Dev().software;
}

void RenderDevice::SetCanvas(SDL_Surface* output) {
    Device& d = Dev();
    if (d.frame.active()) {
        // What SDL queued came before every pending copy.
        SDL_RenderFlush(d.renderer);
        d.frame.End();
        for (SDL_Texture* t : d.doomed) Destroy(t);
        d.doomed.clear();
    }
    // Closing a frame leaves softCanvas as it was, because SoftDamage still reads it for the frame
    // just finished.
    if (!output) return;
    const SDL_PixelFormat* f = output->format;
    // Our own copies write SDL's results for like formats only: 32 bits, red, green and blue
    // where ARGB8888 has them.
    d.softCanvas = d.software && !SDL_MUSTLOCK(output) && f->BytesPerPixel == 4 && f->Rmask == 0x00ff0000u &&
                   f->Gmask == 0x0000ff00u && f->Bmask == 0x000000ffu && (output->pitch % 4) == 0;
    // The frame counts a row in pixels: a pitch of 2560 bytes becomes 640, hence the multiple of 4
    // asked for above.
    if (d.softCanvas)
        d.frame.Begin({static_cast<uint32_t*>(output->pixels), output->pitch / 4, output->w, output->h});
    else
        d.frame.Invalidate();  // drawn through SDL alone: the canvas is unlike the last list
}

bool RenderDevice::SoftClear(Color color) {
    Device& d = Dev();
    if (!d.frame.active()) return false;
    const SDL_Color c = ToColor({color.r, color.g, color.b, 1.0f});
    d.frame.Clear(0xff000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b);
    return true;
}

void RenderDevice::FlushSoft() {
    Device& d = Dev();
    // What SDL queued came before every pending copy.
    if (d.frame.pending()) SDL_RenderFlush(d.renderer);
    d.frame.Flush();
    // Textures put off by DestroyTexture go after the copies have run, since those copies may read
    // them.
    for (SDL_Texture* t : d.doomed) Destroy(t);
    d.doomed.clear();
}

void RenderDevice::BeforeTextureWrite(SDL_Texture* texture) {
    if (!texture) return;
    Device& d = Dev();
    // The user data is a number kept in a pointer's place, not an address to follow.
    const auto stamp = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(texture));
    // A copy still pending may read the texture's old pixels: it runs first.
    if (d.frame.active() && d.frame.Reads(stamp)) FlushSoft();
    SDL_SetTextureUserData(texture, reinterpret_cast<void*>(static_cast<uintptr_t>(++d.stamp)));
}

soft::Frame& RenderDevice::softFrame() {
    return Dev().frame;
}

int RenderDevice::SoftDamage(const SDL_Rect*& rects) {
    Device& d = Dev();
    const auto& boxes = d.frame.lastDamage();
    // -1 stands for the whole canvas and leaves rects alone, while 0 means that no box was
    // redrawn.
    if (!d.softCanvas || d.frame.lastWhole() || boxes.size() > kDamageRects) return -1;
    d.damageRects.clear();
    // Corners become sizes: a box from 10, 20 to 30, 50 is given as 10, 20, 20, 30. The array is
    // reused by the next call, so rects holds good until then.
    for (const soft::Box& b : boxes) d.damageRects.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
    rects = d.damageRects.data();
    return static_cast<int>(d.damageRects.size());
}

void RenderDevice::DestroyTexture(SDL_Texture* texture) {
    if (!texture) return;
    Device& d = Dev();
    // Pending copies may still read its pixels: it goes once they have run.
    if (d.frame.pending()) {
        // A full list is emptied by running the copies, so it holds kDoomedCapacity textures at
        // most.
        if (d.doomed.size() == kDoomedCapacity) FlushSoft();
        if (d.frame.pending()) {
            d.doomed.push_back(texture);
            return;
        }
    }
    Destroy(texture);
}

void RenderDevice::Detach() {
    Device& d = Dev();
    if (!d.renderer) return;
    FlushSpriteTextures();
    // The frame is closed while the renderer is still set, as closing flushes it, and before the
    // soft dot goes, which a pending copy may read.
    SetCanvas(nullptr);
    Destroy(d.softDot);
    d.softDot = nullptr;
    d.renderer = nullptr;
    d.software = false;
    ++d.generation;
}

SDL_Texture* RenderDevice::MakeTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    Device& d = Dev();
    SDL_Texture* t = nullptr;
    if (d.software && surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        // A software texture that can be locked is one whose pixels we can copy ourselves.
        t = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, surface->w,
                              surface->h);
        if (t && SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch) != 0) {
            SDL_DestroyTexture(t);
            t = nullptr;
        }
    }
    if (!t) t = SDL_CreateTextureFromSurface(d.renderer, surface);
    // Freed after both ways of making the texture have had their chance to read it, and on failure
    // too: the caller must not touch the surface again.
    SDL_FreeSurface(surface);
    if (!t) return nullptr;
    SDL_SetTextureUserData(t, reinterpret_cast<void*>(static_cast<uintptr_t>(++d.stamp)));
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SDL_Texture* RenderDevice::SoftDot() {
    Device& d = Dev();
    if (!d.renderer) return nullptr;
    if (d.softDot) return d.softDot;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, kSoftDotSize, kSoftDotSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    const float half = kSoftDotSize * 0.5f;
    for (int y = 0; y < kSoftDotSize; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSoftDotSize; ++x) {
            // Measured from the pixel's centre in radii: near 0 in the middle and above 1 in the
            // corners, where the alpha is clamped to 0.
            const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Solid core, soft rim.
            float a = Clamp01((1.0f - r) / 0.6f);
            // Eases both ends of the rim: at 0.7 of the radius a is 0.5 and stays 0.5, at 0.85 it
            // falls from 0.25 to about 0.16.
            a = a * a * (3.0f - 2.0f * a);
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, ToByte(a));
        }
    }
    d.softDot = MakeTexture(s);
    return d.softDot;
}

namespace {

// The pixels of a texture we can copy ourselves (src cropped to it): a software texture's lock
// is its own pixels, which stay where they are while it lives.
bool LockImage(SDL_Texture* texture, const SDL_Rect* src, soft::Image& out, SDL_Rect& from) {
    Device& d = Dev();
    if (!d.frame.active() || !texture) return false;
    Uint32 format = 0;
    int access = 0, tw = 0, th = 0;
    if (SDL_QueryTexture(texture, &format, &access, &tw, &th) != 0 || access != SDL_TEXTUREACCESS_STREAMING ||
        format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    from = src ? *src : SDL_Rect{0, 0, tw, th};
    const SDL_Rect whole{0, 0, tw, th};
    // A crop wholly outside the texture becomes empty, which SoftCopy counts as done.
    if (!SDL_IntersectRect(&whole, &from, &from)) from = {0, 0, 0, 0};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    SDL_UnlockTexture(texture);
    // Points at the first pixel of the crop: with a pitch of 256 bytes and a crop starting at 8, 2
    // that is 2 * 64 + 8 = 136 pixels in.
    out = {static_cast<const uint32_t*>(pixels) + static_cast<ptrdiff_t>(from.y) * (pitch / 4) + from.x,
           pitch / 4, from.w, from.h, reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(texture))};
    return true;
}

soft::Paint PaintOf(Color color, bool blend) {
    const SDL_Color c = ToColor(color);
    return {blend, c.r, c.g, c.b, c.a};
}

}  // namespace

bool RenderDevice::SoftCopy(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst, Color color,
                            bool blend) {
    Device& d = Dev();
    soft::Image image;
    SDL_Rect from;
    if (!LockImage(texture, src, image, from)) return false;
    // True, as there is nothing to draw: false would send the caller to SDL for it.
    if (from.w <= 0 || from.h <= 0 || dst.w <= 0 || dst.h <= 0) return true;
    const soft::Paint paint = PaintOf(color, blend);
    if (from.w == dst.w && from.h == dst.h)
        d.frame.Copy(image, dst.x, dst.y, paint);
    else
        d.frame.Stretch(image, dst.x, dst.y, dst.w, dst.h, paint);
    return true;
}

bool RenderDevice::SoftFill(const SDL_Rect& rect, Color color) {
    Device& d = Dev();
    if (!d.frame.active()) return false;
    const SDL_Color c = ToColor(color);
    d.frame.Fill(rect.x, rect.y, rect.w, rect.h,
                 (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
                     (static_cast<uint32_t>(c.g) << 8) | c.b);
    return true;
}

bool RenderDevice::SoftGradient(const SDL_Rect& rect, Color from, Color to, float fromY, float toY) {
    Device& d = Dev();
    if (!d.frame.active()) return false;
    const auto argb = [](Color color) {
        const SDL_Color c = ToColor(color);
        return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
               (static_cast<uint32_t>(c.g) << 8) | c.b;
    };
    // fromY and toY are passed apart from the rectangle, so the colours may run upwards and need
    // not begin exactly at its rounded edges.
    d.frame.Gradient(rect.x, rect.y, rect.w, rect.h, argb(from), argb(to), fromY, toY);
    return true;
}

bool RenderDevice::SoftQuad(SDL_Texture* texture, const SDL_Rect* src, const soft::Affine& to, Color color) {
    soft::Image image;
    SDL_Rect from;
    if (!LockImage(texture, src, image, from)) return false;
    // ex and ey span the whole image in pixels. A slanted turn gives them a cross part and
    // mirroring a negative length, and both cases go to Quad below.
    if (std::fabs(to.ex.y) < 1e-4f && std::fabs(to.ey.x) < 1e-4f && to.ex.x > 0.0f && to.ey.y > 0.0f) {
        // Upright (most particles): a scaled copy on whole pixels, which costs less than turning.
        const SDL_Rect r = WholePixels({to.origin.x, to.origin.y, to.ex.x, to.ey.y});
        if (r.w <= 0 || r.h <= 0 || from.w <= 0 || from.h <= 0) return true;
        if (r.w == from.w && r.h == from.h)
            Dev().frame.Copy(image, r.x, r.y, PaintOf(color, true));
        else
            Dev().frame.Stretch(image, r.x, r.y, r.w, r.h, PaintOf(color, true));
        return true;
    }
    Dev().frame.Quad(image, to, PaintOf(color, true));
    return true;
}

namespace {
GrowthProbe g_growthProbe = nullptr;
}

void SetGrowthProbe(GrowthProbe probe) {
    g_growthProbe = probe;
}

float AnimatedGrowth(const GameObject& object) {
    // Until a probe is set, or after null is set, the answer is 1, for which ForGrowthSteps gives
    // no steps.
    return g_growthProbe ? g_growthProbe(object) : 1.0f;
}

size_t RenderDevice::spriteTextureCount() {
    return Dev().sprites.size();
}
// Neither Attach nor Detach resets this count, so compare two readings to measure a stretch of
// work.
uint64_t RenderDevice::rasterCount() {
    return Dev().rasterCount;
}
uint64_t RenderDevice::quadCount() {
    return Dev().quadCount;
}

}  // namespace eng

#include "engine/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/SoftBlit.h"
#include "engine/render/SoftFrame.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {

constexpr int kBucketsPerOctave = 32;
constexpr int kMaxTextureSide = 4096;
constexpr int kSoftDotSize = 64;
constexpr size_t kDoomedCapacity = 256;

struct CachedSprite {
    SpriteTexture texture;
    uint32_t epoch = 0;  // the use epoch it was last asked for in
};

struct Device {
    SDL_Renderer* renderer = nullptr;
    uint32_t generation = 1;
    uint32_t useEpoch = 1;
    std::unordered_map<uint64_t, CachedSprite> sprites;
    SDL_Texture* softDot = nullptr;
    uint64_t rasterCount = 0;
    uint64_t quadCount = 0;
    // Drawing straight into the software renderer's output.
    bool software = false;
    soft::Frame frame;
    // Textures let go of while copies that may read them are pending: destroyed after those.
    std::vector<SDL_Texture*> doomed;
    Device() { doomed.reserve(kDoomedCapacity); }
};
Device& Dev() {
    static Device d;
    return d;
}

void Destroy(SDL_Texture* t) {
    if (t) SDL_DestroyTexture(t);
}

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f));
}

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

// Both sides on whole pixels: the image fills its texture to the edges, so copies that meet
// leave no half-covered column between them.
SpriteTexture Rasterise(const Sprite& s, int w, int h, bool mirrored) {
    SpriteTexture out;
    SDL_RWops* rw = SDL_RWFromConstMem(s.data.data(), static_cast<int>(s.data.size()));
    if (!rw) return out;
    SDL_Surface* surface = nullptr;
    if (s.vector) {
        SDL_RWclose(rw);
        const std::string sized = SizedSvg(s, w, h);
        rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
        if (!rw) return out;
        surface = IMG_LoadSizedSVG_RW(rw, 0, 0);
        SDL_RWclose(rw);
    } else {
        surface = IMG_Load_RW(rw, 1);
    }
    if (!surface) {
        Log::WarningOnce("raster:" + s.key, "Cannot rasterise sprite '%s': %s", s.key.c_str(),
                         SDL_GetError());
        return out;
    }
    surface = Prepare(surface, mirrored, out.opaque);
    if (!surface) return out;
    out.width = surface->w;
    out.height = surface->h;
    out.texture = RenderDevice::MakeTexture(surface);
    ++Dev().rasterCount;
    return out;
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

// A raster for `key`, made from its mirror image when that is at hand.
SpriteTexture MakeRaster(uint64_t key, const Sprite& s, int w, int h, bool mirrored) {
    constexpr uint64_t kMirrorBit = 1u << 31;
    const auto other = Dev().sprites.find(key ^ kMirrorBit);
    if (other != Dev().sprites.end() && other->second.texture.texture) {
        SpriteTexture t = MirrorOf(other->second.texture);
        if (t.texture) return t;
    }
    return Rasterise(s, w, h, mirrored);
}

bool AxisAligned(const PixelFrame& f) {
    return std::fabs(f.ax.y) < 1e-4f && std::fabs(f.ay.x) < 1e-4f && f.ax.x > 0.0f && f.ay.y < 0.0f;
}

// The pixel box of the local rectangle; false when it misses the output.
bool InView(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1) {
    const Vec2 p[4] = {frame.Map({x0, y0}), frame.Map({x1, y0}), frame.Map({x1, y1}), frame.Map({x0, y1})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return maxX > 0.0f && maxY > 0.0f && minX < static_cast<float>(ctx.width) &&
           minY < static_cast<float>(ctx.height);
}

SDL_Color ToColor(Color color) {
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

// Edges rounded each on its own: two quads that meet share their edge, with no gap.
SDL_Rect WholePixels(const SDL_FRect& r) {
    const int left = static_cast<int>(std::lround(r.x)), top = static_cast<int>(std::lround(r.y));
    return {left, top, static_cast<int>(std::lround(r.x + r.w)) - left,
            static_cast<int>(std::lround(r.y + r.h)) - top};
}

}  // namespace

PixelFrame DrawContext::FrameOf(const Transform& t) const {
    const Vec2 o = t.TransformPoint({0.0f, 0.0f});
    const Vec2 x = t.TransformPoint({1.0f, 0.0f}) - o;
    const Vec2 y = t.TransformPoint({0.0f, 1.0f}) - o;
    return {WorldToPixel(o), {x.x * ppu, -x.y * ppu}, {y.x * ppu, -y.y * ppu}};
}

DrawContext DrawContext::OfMainCamera() {
    const Camera& cam = Camera::main();
    DrawContext ctx;
    ctx.renderer = RenderDevice::renderer();
    ctx.width = cam.pixelWidth;
    ctx.height = cam.pixelHeight;
    ctx.ppu = cam.pixelsPerUnit();
    ctx.cameraPosition = cam.position;
    return ctx;
}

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
    ++d.generation;
    SDL_RendererInfo info;
    d.software = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

bool RenderDevice::software() {
    return Dev().software;
}

void RenderDevice::SetCanvas(SDL_Surface* output) {
    Device& d = Dev();
    if (d.frame.active()) {
        FlushSoft();
        d.frame.End();
    }
    if (!d.software || !output || SDL_MUSTLOCK(output)) return;
    const SDL_PixelFormat* f = output->format;
    // Our own copies write SDL's results for like formats only: 32 bits, red, green and blue
    // where ARGB8888 has them.
    if (f->BytesPerPixel != 4 || f->Rmask != 0x00ff0000u || f->Gmask != 0x0000ff00u ||
        f->Bmask != 0x000000ffu || (output->pitch % 4) != 0)
        return;
    d.frame.Begin({static_cast<uint32_t*>(output->pixels), output->pitch / 4, output->w, output->h});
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
    if (d.frame.pending()) {
        // What SDL queued came before every pending copy.
        SDL_RenderFlush(d.renderer);
        d.frame.Flush();
    }
    for (SDL_Texture* t : d.doomed) Destroy(t);
    d.doomed.clear();
}

void RenderDevice::DestroyTexture(SDL_Texture* texture) {
    if (!texture) return;
    Device& d = Dev();
    // Pending copies may still read its pixels: it goes once they have run.
    if (d.frame.pending()) {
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
    SetCanvas(nullptr);
    Destroy(d.softDot);
    d.softDot = nullptr;
    d.renderer = nullptr;
    d.software = false;
    ++d.generation;
}

namespace {

// One cache entry a raster size: a sprite asked for by scale and by size shares the raster
// when both come to the same pixels (a bitmap keeps its own size, 0 x 0 here).
uint64_t RasterKey(const Sprite& s, bool mirrored, uint32_t w, uint32_t h) {
    return (static_cast<uint64_t>(s.id) << 32) | (mirrored ? 1u << 31 : 0u) | (w << 13) | h;
}

SpriteTexture Cached(const Sprite& s, bool mirrored, uint32_t w, uint32_t h) {
    Device& d = Dev();
    const uint64_t key = RasterKey(s, mirrored, w, h);
    if (auto it = d.sprites.find(key); it != d.sprites.end()) {
        it->second.epoch = d.useEpoch;
        return it->second.texture;
    }
    SpriteTexture t = MakeRaster(key, s, static_cast<int>(w), static_cast<int>(h), mirrored);
    d.sprites.emplace(key,
                      CachedSprite{t, d.useEpoch});  // failures are kept too, so we do not retry every frame
    return t;
}

}  // namespace

SpriteTexture RenderDevice::Get(const Sprite& s, float rasterScale, bool mirrored, bool bucketed) {
    Device& d = Dev();
    if (!d.renderer || s.data.empty()) return {};
    if (!s.vector) return Cached(s, mirrored, 0, 0);
    if (!(rasterScale > 0.0f)) return {};
    // Keep the largest side within what every renderer can hold.
    const float maxScale = kMaxTextureSide / std::max(s.sourceSize.x, s.sourceSize.y);
    float scale = std::min(rasterScale, maxScale);
    if (bucketed) {
        const int bucket = static_cast<int>(std::ceil(std::log2(scale) * kBucketsPerOctave - 1e-3f));
        scale = std::min(maxScale, std::exp2(static_cast<float>(bucket) / kBucketsPerOctave));
    }
    const int w = std::clamp(static_cast<int>(std::ceil(s.sourceSize.x * scale - 1e-3f)), 1, kMaxTextureSide);
    const int h = std::clamp(static_cast<int>(std::ceil(s.sourceSize.y * scale - 1e-3f)), 1, kMaxTextureSide);
    return Cached(s, mirrored, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

SpriteTexture RenderDevice::GetSized(const Sprite& s, int width, int height, bool mirrored) {
    Device& d = Dev();
    if (!d.renderer || s.data.empty()) return {};
    if (!s.vector) return Cached(s, mirrored, 0, 0);
    return Cached(s, mirrored, static_cast<uint32_t>(std::clamp(width, 1, kMaxTextureSide)),
                  static_cast<uint32_t>(std::clamp(height, 1, kMaxTextureSide)));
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
    SDL_FreeSurface(surface);
    if (!t) return nullptr;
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
            const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Solid core, soft rim.
            float a = Clamp01((1.0f - r) / 0.6f);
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
    if (!SDL_IntersectRect(&whole, &from, &from)) from = {0, 0, 0, 0};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    SDL_UnlockTexture(texture);
    out = {static_cast<const uint32_t*>(pixels) + static_cast<ptrdiff_t>(from.y) * (pitch / 4) + from.x,
           pitch / 4, from.w, from.h};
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

bool RenderDevice::SoftQuad(SDL_Texture* texture, const SDL_Rect* src, const soft::Affine& to, Color color) {
    soft::Image image;
    SDL_Rect from;
    if (!LockImage(texture, src, image, from)) return false;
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

void RenderDevice::FlushSpriteTextures() {
    FlushSoft();
    for (auto& [key, c] : Dev().sprites) Destroy(c.texture.texture);
    Dev().sprites.clear();
}

void RenderDevice::BeginUseEpoch() {
    ++Dev().useEpoch;
}

size_t RenderDevice::DropSpritesUnusedThisEpoch() {
    Device& d = Dev();
    FlushSoft();
    size_t bytes = 0;
    for (auto it = d.sprites.begin(); it != d.sprites.end();) {
        if (it->second.epoch == d.useEpoch) {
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

size_t RenderDevice::spriteTextureCount() {
    return Dev().sprites.size();
}
uint64_t RenderDevice::rasterCount() {
    return Dev().rasterCount;
}
uint64_t RenderDevice::quadCount() {
    return Dev().quadCount;
}

void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              SDL_Texture* texture, const SDL_Rect* src, Color color) {
    if (!ctx.renderer || color.a <= 0.002f) return;
    if (!InView(ctx, frame, x0, y0, x1, y1)) return;
    const SDL_Color c = ToColor(color);
    if (texture) ++Dev().quadCount;
    if (!texture) {
        if (AxisAligned(frame)) {
            const Vec2 lo = frame.Map({x0, y1}), hi = frame.Map({x1, y0});
            const SDL_Rect r = WholePixels({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
            if (RenderDevice::SoftFill(r, color)) return;
            SDL_SetRenderDrawBlendMode(ctx.renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(ctx.renderer, c.r, c.g, c.b, c.a);
            RenderDevice::FlushSoft();
            SDL_RenderFillRect(ctx.renderer, &r);
            SDL_SetRenderDrawBlendMode(ctx.renderer, SDL_BLENDMODE_BLEND);
            return;
        }
        const Vec2 p[4] = {frame.Map({x0, y0}), frame.Map({x1, y0}), frame.Map({x1, y1}),
                           frame.Map({x0, y1})};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, c, {0.0f, 0.0f}};
        static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
        RenderDevice::FlushSoft();
        SDL_RenderGeometry(ctx.renderer, nullptr, v, 4, kIndices, 6);
        return;
    }
    const float lenX = std::sqrt(frame.ax.SqrLength()), lenY = std::sqrt(frame.ay.SqrLength());
    if (lenX < 1e-6f || lenY < 1e-6f) return;
    Vec2 ax = frame.ax;
    float u0 = x0 * lenX, u1 = x1 * lenX;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    // On screen (y down) an unmirrored frame turns clockwise from x to y; a mirrored one is
    // drawn as its horizontal flip.
    if (frame.ax.x * frame.ay.y - frame.ax.y * frame.ay.x > 0.0f) {
        ax = -ax;
        u0 = -x1 * lenX;
        u1 = -x0 * lenX;
        flip = SDL_FLIP_HORIZONTAL;
    }
    const float v0 = -y1 * lenY, v1 = -y0 * lenY;
    const double angle = std::atan2(ax.y, ax.x) * kRad2Deg;
    const SDL_FRect dst{frame.origin.x + u0, frame.origin.y + v0, u1 - u0, v1 - v0};
    const SDL_FPoint centre{-u0, -v0};
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    if (std::fabs(angle) < 1e-3) {
        const SDL_Rect whole = WholePixels(dst);
        if (whole.w <= 0 || whole.h <= 0) return;
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(texture, &mode);
        if (flip == SDL_FLIP_NONE && (mode == SDL_BLENDMODE_BLEND || mode == SDL_BLENDMODE_NONE) &&
            RenderDevice::SoftCopy(texture, src, whole, color, mode == SDL_BLENDMODE_BLEND))
            return;
        RenderDevice::FlushSoft();
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopy(ctx.renderer, texture, src, &whole);
        else
            SDL_RenderCopyEx(ctx.renderer, texture, src, &whole, 0.0, nullptr, flip);
        return;
    }
    // Turned: the texture's top left lands where the rectangle's does, mirrored or not.
    const Vec2 topLeft = frame.Map({x0, y1});
    if (RenderDevice::SoftQuad(
            texture, src, {topLeft, frame.Map({x1, y1}) - topLeft, frame.Map({x0, y0}) - topLeft}, color))
        return;
    RenderDevice::FlushSoft();
    SDL_RenderCopyExF(ctx.renderer, texture, src, &dst, angle, &centre, flip);
}

void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              const SpriteTexture& t, Color color) {
    if (!t.texture) return;
    if (!ctx.renderer || color.a <= 0.002f || !AxisAligned(frame)) {
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        DrawQuad(ctx, frame, x0, y0, x1, y1, t.texture, nullptr, color);
        return;
    }
    if (!InView(ctx, frame, x0, y0, x1, y1)) return;
    ++Dev().quadCount;
    const Vec2 lo = frame.Map({x0, y1}), hi = frame.Map({x1, y0});
    const SDL_FRect dst{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    SDL_Rect whole = WholePixels(dst);
    // Within a pixel of its own size it is the raster made for this size: copied one to one.
    if (std::fabs(dst.w - static_cast<float>(t.width)) < 1.0f &&
        std::fabs(dst.h - static_cast<float>(t.height)) < 1.0f) {
        whole.w = t.width;
        whole.h = t.height;
    }
    if (whole.w <= 0 || whole.h <= 0) return;
    const SDL_Color c = ToColor(color);
    SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.texture, c.a);
    const bool blend = !(t.opaque && c.a == 255);
    if (RenderDevice::SoftCopy(t.texture, nullptr, whole, color, blend)) return;
    RenderDevice::FlushSoft();
    SDL_SetTextureBlendMode(t.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderCopy(ctx.renderer, t.texture, nullptr, &whole);
}

void DrawSprite(const DrawContext& ctx, const PixelFrame& frameIn, float x0, float y0, float x1, float y1,
                const Sprite& s, float baseScale, float objectScale, Color color) {
    PixelFrame frame = frameIn;
    // A mirrored frame without a turn is the unmirrored frame over the mirrored raster.
    bool mirrored = false;
    if (std::fabs(frame.ax.y) < 1e-4f && std::fabs(frame.ay.x) < 1e-4f && frame.ax.x < 0.0f &&
        frame.ay.y < 0.0f) {
        mirrored = true;
        frame.ax = -frame.ax;
        const float t = x0;
        x0 = -x1;
        x1 = -t;
    }
    if (!ctx.prepareOnly && !InView(ctx, frame, x0, y0, x1, y1)) return;
    // Up to its own size, a sprite is rasterised for exactly the pixels it covers at full size
    // and copied one to one there (shrinking reuses that raster); one that grows is rasterised
    // in steps.
    SpriteTexture tex;
    if (objectScale < 1.0f + 1e-4f && objectScale > 1e-4f && AxisAligned(frame)) {
        const float w = (x1 - x0) * frame.ax.x / objectScale, h = (y1 - y0) * -frame.ay.y / objectScale;
        tex = RenderDevice::GetSized(s, static_cast<int>(std::ceil(w - 1e-3f)),
                                     static_cast<int>(std::ceil(h - 1e-3f)), mirrored);
    } else {
        tex = RenderDevice::Get(s, RenderDevice::RasterScale(baseScale, objectScale), mirrored,
                                objectScale > 1.0f + 1e-4f);
    }
    if (!ctx.prepareOnly) DrawQuad(ctx, frame, x0, y0, x1, y1, tex, color);
}

}  // namespace eng

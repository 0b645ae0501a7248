// Our own copies into the software renderer's output must give SDL's pixels exactly, so that
// drawing in software looks the same whichever of the two did a copy.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/SoftBlit.h"

namespace {

struct Surface {
    SDL_Surface* s = nullptr;
    Surface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    uint32_t* px() const { return static_cast<uint32_t*>(s->pixels); }
    eng::soft::Canvas canvas() const { return {px(), s->pitch / 4, s->w, s->h}; }
    eng::soft::Image image() const { return {px(), s->pitch / 4, s->w, s->h}; }
};

// Alpha mostly clear or solid, as in drawn art, with every partial value among them.
void Fill(Surface& s, std::mt19937& rng) {
    std::uniform_int_distribution<uint32_t> any(0, 0xffffffffu);
    for (int i = 0; i < s.s->w * s.s->h; ++i) {
        uint32_t p = any(rng);
        const uint32_t kind = p % 4;
        if (kind == 0) p &= 0x00ffffffu;
        if (kind == 1) p |= 0xff000000u;
        s.px()[i] = p;
    }
}

int Differences(const Surface& a, const Surface& b) {
    int n = 0;
    for (int i = 0; i < a.s->w * a.s->h; ++i) n += a.px()[i] != b.px()[i];
    return n;
}

struct PaintCase {
    const char* name;
    eng::soft::Paint paint;
};

class SoftBlitMatchesSdl : public ::testing::TestWithParam<PaintCase> {};

TEST_P(SoftBlitMatchesSdl, PixelForPixelIncludingClippedEdges) {
    const eng::soft::Paint& paint = GetParam().paint;
    std::mt19937 rng(7);
    Surface src(37, 23), sdlDst(64, 48), ourDst(64, 48);
    // Places that clip on every side, and one wholly inside.
    const SDL_Point at[] = {{5, 9}, {-11, -7}, {40, 30}, {-3, 35}, {50, -10}};
    for (const SDL_Point p : at) {
        Fill(src, rng);
        Fill(sdlDst, rng);
        std::copy(sdlDst.px(), sdlDst.px() + 64 * 48, ourDst.px());
        SDL_SetSurfaceBlendMode(src.s, paint.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetSurfaceColorMod(src.s, paint.r, paint.g, paint.b);
        SDL_SetSurfaceAlphaMod(src.s, paint.a);
        SDL_Rect to{p.x, p.y, 37, 23};
        ASSERT_EQ(SDL_BlitSurface(src.s, nullptr, sdlDst.s, &to), 0) << SDL_GetError();
        eng::soft::Blit(ourDst.canvas(), src.image(), p.x, p.y, paint);
        EXPECT_EQ(Differences(sdlDst, ourDst), 0) << "at " << p.x << "," << p.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Paints, SoftBlitMatchesSdl,
                         ::testing::Values(PaintCase{"Blend", {true, 255, 255, 255, 255}},
                                           PaintCase{"Copy", {false, 255, 255, 255, 255}},
                                           PaintCase{"TintedBlend", {true, 250, 128, 3, 255}},
                                           PaintCase{"FadedBlend", {true, 255, 255, 255, 97}},
                                           PaintCase{"TintedFadedBlend", {true, 10, 200, 255, 180}},
                                           PaintCase{"TintedCopy", {false, 90, 255, 40, 255}},
                                           PaintCase{"FadedCopy", {false, 255, 255, 255, 60}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scaled copy through the renderer: our stretch-then-copy against SDL's own, on screen and
// partly off it.
TEST(SoftCopy, ScaledCopiesMatchTheSoftwareRenderer) {
    std::mt19937 rng(11);
    Surface pattern(40, 30);
    Fill(pattern, rng);
    const SDL_Rect targets[] = {{10, 12, 61, 45}, {-20, 30, 33, 19}, {70, -9, 80, 52}, {3, 4, 40, 30}};
    const eng::Color tints[] = {{1, 1, 1, 1}, {1.0f, 0.5f, 0.25f, 0.7f}};
    for (const eng::Color& tint : tints) {
        for (const SDL_Rect& to : targets) {
            Surface ours(120, 90), theirs(120, 90);
            Fill(ours, rng);
            std::copy(ours.px(), ours.px() + 120 * 90, theirs.px());
            // SDL on its own renderer and texture.
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(theirs.s);
            ASSERT_NE(r, nullptr);
            SDL_Texture* t = SDL_CreateTextureFromSurface(r, pattern.s);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            SDL_SetTextureColorMod(t, static_cast<Uint8>(std::lround(tint.r * 255)),
                                   static_cast<Uint8>(std::lround(tint.g * 255)),
                                   static_cast<Uint8>(std::lround(tint.b * 255)));
            SDL_SetTextureAlphaMod(t, static_cast<Uint8>(std::lround(tint.a * 255)));
            SDL_RenderCopy(r, t, nullptr, &to);
            SDL_RenderFlush(r);
            SDL_DestroyTexture(t);
            SDL_DestroyRenderer(r);
            // Ours through the device.
            SDL_Renderer* mine = SDL_CreateSoftwareRenderer(ours.s);
            ASSERT_NE(mine, nullptr);
            eng::RenderDevice::Attach(mine);
            eng::RenderDevice::SetCanvas(ours.s);
            SDL_Surface* copy = SDL_ConvertSurfaceFormat(pattern.s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_Texture* mt = eng::RenderDevice::MakeTexture(copy);
            ASSERT_TRUE(eng::RenderDevice::SoftCopy(mt, nullptr, to, tint, true));
            eng::RenderDevice::FlushSoft();
            SDL_DestroyTexture(mt);
            eng::RenderDevice::Detach();
            SDL_DestroyRenderer(mine);
            EXPECT_EQ(Differences(ours, theirs), 0)
                << "to " << to.x << "," << to.y << " " << to.w << "x" << to.h;
        }
    }
}

}  // namespace

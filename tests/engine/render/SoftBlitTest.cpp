// Our own copies into the software renderer's output must give SDL's pixels exactly, so that
// drawing in software looks the same whichever of the two did a copy.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/SoftBlit.h"
#include "engine/render/SoftFrame.h"
#include "tests/engine/render/SoftSurface.h"

namespace {

using test::Differences;
using test::Fill;
using test::Surface;

// Runs `draw` at every level of vectors the machine has, each of which must give the same
// pixels, and leaves the widest set.
template <typename Draw>
void AtEverySimdLevel(Draw&& draw) {
    eng::soft::SetSimdLevel(99);
    const int most = eng::soft::SimdLevel();
    for (int level = 0; level <= most; ++level) {
        SCOPED_TRACE("vector level " + std::to_string(level));
        eng::soft::SetSimdLevel(level);
        draw();
    }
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
    AtEverySimdLevel([&] {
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
    });
}

INSTANTIATE_TEST_SUITE_P(Paints, SoftBlitMatchesSdl,
                         ::testing::Values(PaintCase{"Blend", {true, 255, 255, 255, 255}},
                                           PaintCase{"Copy", {false, 255, 255, 255, 255}},
                                           PaintCase{"TintedBlend", {true, 250, 128, 3, 255}},
                                           PaintCase{"FadedBlend", {true, 255, 255, 255, 97}},
                                           PaintCase{"BarelyFadedBlend", {true, 255, 255, 255, 254}},
                                           PaintCase{"NearlyGoneBlend", {true, 255, 255, 255, 1}},
                                           PaintCase{"TintedFadedBlend", {true, 10, 200, 255, 180}},
                                           PaintCase{"TintedCopy", {false, 90, 255, 40, 255}},
                                           PaintCase{"FadedCopy", {false, 255, 255, 255, 60}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Draws on `s` with SDL's own software renderer (blending as the game's renderer is set).
template <typename Draw>
void WithSdl(Surface& s, Draw&& draw) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s.s);
    ASSERT_NE(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    draw(r);
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
}

// Draws on `s` through the device's own copies.
template <typename Draw>
void WithDevice(Surface& s, Draw&& draw) {
    SDL_Renderer* mine = SDL_CreateSoftwareRenderer(s.s);
    ASSERT_NE(mine, nullptr);
    eng::RenderDevice::Attach(mine);
    eng::RenderDevice::SetCanvas(s.s);
    draw();
    eng::RenderDevice::FlushSoft();
    eng::RenderDevice::Detach();
    SDL_DestroyRenderer(mine);
}

// A scaled copy through the renderer: our stretch-then-copy against SDL's own, on screen and
// partly off it.
TEST(SoftCopy, ScaledCopiesMatchTheSoftwareRenderer) {
    std::mt19937 rng(11);
    Surface pattern(40, 30);
    Fill(pattern, rng);
    const SDL_Rect targets[] = {{10, 12, 61, 45}, {-20, 30, 33, 19}, {70, -9, 80, 52}, {3, 4, 40, 30}};
    const eng::Color tints[] = {{1, 1, 1, 1}, {1.0f, 0.5f, 0.25f, 0.7f}};
    AtEverySimdLevel([&] {
        for (const eng::Color& tint : tints) {
            for (const SDL_Rect& to : targets) {
                Surface ours(120, 90), theirs(120, 90);
                Fill(ours, rng);
                std::copy(ours.px(), ours.px() + 120 * 90, theirs.px());
                // SDL on its own renderer and texture.
                WithSdl(theirs, [&](SDL_Renderer* r) {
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
                });
                // Ours through the device.
                SDL_Texture* mt = nullptr;
                WithDevice(ours, [&] {
                    SDL_Surface* copy = SDL_ConvertSurfaceFormat(pattern.s, SDL_PIXELFORMAT_ARGB8888, 0);
                    mt = eng::RenderDevice::MakeTexture(copy);
                    EXPECT_TRUE(eng::RenderDevice::SoftCopy(mt, nullptr, to, tint, true));
                    eng::RenderDevice::FlushSoft();
                    SDL_DestroyTexture(mt);
                });
                EXPECT_EQ(Differences(ours, theirs), 0)
                    << "to " << to.x << "," << to.y << " " << to.w << "x" << to.h;
            }
        }
    });
}

// Flat rectangles, solid and see-through, partly off the canvas: ours through the device against
// SDL's own fill on a software renderer.
TEST(SoftFill, FillsMatchTheSoftwareRenderer) {
    std::mt19937 rng(13);
    const SDL_Rect rects[] = {
        {10, 12, 61, 45}, {-20, 30, 33, 19}, {70, -9, 80, 52}, {0, 0, 120, 90}, {5, 5, 3, 1}};
    const SDL_Color colours[] = {{0, 0, 0, 128},      {255, 255, 255, 255}, {250, 17, 99, 1},
                                 {12, 200, 255, 254}, {90, 90, 90, 77},     {255, 0, 128, 200}};
    AtEverySimdLevel([&] {
        for (const SDL_Color& c : colours) {
            for (const SDL_Rect& rect : rects) {
                Surface ours(120, 90), theirs(120, 90);
                Fill(ours, rng);
                std::copy(ours.px(), ours.px() + 120 * 90, theirs.px());
                WithSdl(theirs, [&](SDL_Renderer* r) {
                    SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
                    SDL_RenderFillRect(r, &rect);
                });
                WithDevice(ours, [&] {
                    EXPECT_TRUE(eng::RenderDevice::SoftFill(
                        rect, {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}));
                });
                EXPECT_EQ(Differences(ours, theirs), 0)
                    << "colour " << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a)
                    << " at " << rect.x << "," << rect.y;
            }
        }
    });
}

// A ray of light: an upright band whose colour goes from one end to the other. SDL's triangles
// round the colour their own way, so ours may differ by a few levels, never by where it lands.
TEST(SoftGradient, BandsLandWhereSdlsTrianglesDoWithinAFewLevels) {
    std::mt19937 rng(17);
    Surface ours(120, 90), theirs(120, 90);
    Fill(ours, rng);
    for (int i = 0; i < 120 * 90; ++i) ours.px()[i] |= 0xff000000u;  // an opaque picture, as drawn
    std::copy(ours.px(), ours.px() + 120 * 90, theirs.px());
    const SDL_Color from{255, 217, 138, 235}, to{255, 243, 196, 40};
    const float left = 30.0f, right = 70.0f, bottom = 80.0f, top = -20.0f;
    const SDL_Vertex v[4] = {{{left, bottom}, from, {0, 0}},
                             {{left, top}, to, {0, 0}},
                             {{right, top}, to, {0, 0}},
                             {{right, bottom}, from, {0, 0}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    WithSdl(theirs, [&](SDL_Renderer* r) { SDL_RenderGeometry(r, nullptr, v, 4, indices, 6); });
    const auto colour = [](SDL_Color c) {
        return eng::Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    };
    WithDevice(ours, [&] {
        EXPECT_TRUE(
            eng::RenderDevice::SoftGradient({30, -20, 40, 100}, colour(from), colour(to), bottom, top));
    });
    int worst = 0;
    for (int i = 0; i < 120 * 90; ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((ours.px()[i] >> shift) & 0xff) -
                                             static_cast<int>((theirs.px()[i] >> shift) & 0xff)));
    EXPECT_LE(worst, 3);
    // Outside the band nothing changed.
    EXPECT_EQ(ours.px()[40 * 120 + 29], theirs.px()[40 * 120 + 29]);
    EXPECT_EQ(ours.px()[40 * 120 + 70], theirs.px()[40 * 120 + 70]);
}

}  // namespace

namespace {

// A frame's copies, run late with hidden rows skipped and shared out in bands (a canvas this
// big is shared where the machine has the cores), give the same pixels as each copy drawn in
// turn over the whole canvas.
TEST(SoftFrame, HiddenRowsAndSharedBandsLeaveThePictureAsDrawnInTurn) {
    std::mt19937 rng(5);
    Surface a(64, 40), b(30, 90), wide(1200, 50), late(1200, 1400), shown(1200, 1400);
    for (Surface* s : {&a, &b, &wide}) Fill(*s, rng);
    Fill(late, rng);
    std::copy(late.px(), late.px() + 1200 * 1400, shown.px());
    const eng::soft::Paint blend{}, copy{false, 255, 255, 255, 255}, tint{true, 200, 90, 255, 160};
    const eng::soft::Affine turned{{150.0f, 20.0f}, {40.0f, 30.0f}, {-24.0f, 32.0f}};
    eng::soft::Frame frame;
    frame.Begin(late.canvas());
    frame.Clear(0xff2a1a12u);
    frame.Copy(a.image(), 10, 300, blend);
    frame.Stretch(b.image(), 200, 280, 47, 131, tint);
    frame.Quad(a.image(), turned, blend);
    frame.Copy(wide.image(), 0, 290, copy);  // hides the rows of the copies under it
    frame.Copy(b.image(), 250, 330, tint);
    frame.Fill(100, 400, 900, 700, 0x80102030u);  // a dimmed screen
    frame.Fill(-5, 1300, 2000, 40, 0xff405060u);  // hides every row under it
    frame.Stretch(a.image(), -20, 500, 130, 77, blend);
    frame.End();
    EXPECT_LT(frame.rowsDrawn(), frame.rowsAsked());

    const eng::soft::Canvas c = shown.canvas();
    eng::soft::Fill(c, 0, 1200, {0, 1400}, 0xff2a1a12u);
    eng::soft::Blit(c, a.image(), 10, 300, blend);
    eng::soft::BlitScaled(c, b.image(), 200, 280, 47, 131, tint);
    eng::soft::BlitAffine(c, a.image(), turned, blend);
    eng::soft::Blit(c, wide.image(), 0, 290, copy);
    eng::soft::Blit(c, b.image(), 250, 330, tint);
    eng::soft::FillBlend(c, 100, 1000, {400, 1100}, 0x80102030u);
    eng::soft::Fill(c, 0, 1200, {1300, 1340}, 0xff405060u);
    eng::soft::BlitScaled(c, a.image(), -20, 500, 130, 77, blend);
    EXPECT_EQ(Differences(late, shown), 0);
}

// A turned copy lands where its corners say: the top edge along ex, the left edge along ey.
TEST(SoftBlitAffine, TurnedAndMirroredCopiesLandWhereTheirCornersSay) {
    Surface two(8, 4), out(40, 40);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) two.px()[y * 8 + x] = x < 4 ? 0xffff0000u : 0xff0000ffu;
    struct Case {
        const char* name;
        eng::soft::Affine to;
        SDL_Point red, blue;  // where the middle of each half lands
    };
    const Case cases[] = {
        {"as it is", {{10, 10}, {16, 0}, {0, 8}}, {14, 14}, {22, 14}},
        {"a quarter turn", {{30, 10}, {0, 16}, {-8, 0}}, {26, 14}, {26, 22}},
        {"mirrored", {{30, 10}, {-16, 0}, {0, 8}}, {26, 14}, {18, 14}},
    };
    for (const Case& c : cases) {
        std::fill(out.px(), out.px() + 40 * 40, 0xff000000u);
        eng::soft::BlitAffine(out.canvas(), two.image(), c.to, {});
        EXPECT_EQ(out.px()[c.red.y * 40 + c.red.x], 0xffff0000u) << c.name;
        EXPECT_EQ(out.px()[c.blue.y * 40 + c.blue.x], 0xff0000ffu) << c.name;
        EXPECT_EQ(out.px()[2 * 40 + 2], 0xff000000u) << c.name << ": nothing outside it";
    }
}

}  // namespace

namespace {

// Turned, shrunk, grown and mirrored copies, partly off the canvas, plain and tinted: every level
// of vectors gives the pixels of the one sample at a time.
TEST(SoftBlitAffine, EveryLevelOfVectorsGivesThePixelsOfOneSampleAtATime) {
    std::mt19937 rng(19);
    Surface src(29, 17), start(96, 80);
    Fill(src, rng);
    Fill(start, rng);
    const eng::soft::Paint paints[] = {{}, {true, 200, 90, 255, 160}, {true, 255, 255, 255, 77}};
    std::uniform_real_distribution<float> turn(0.0f, 6.2832f), size(0.3f, 3.0f), place(-30.0f, 100.0f);
    for (int k = 0; k < 40; ++k) {
        const float a = turn(rng), sx = size(rng) * 29.0f,
                    sy = size(rng) * 17.0f * (k % 5 == 0 ? -1.0f : 1.0f);
        const eng::soft::Affine to{{place(rng), place(rng)},
                                   {std::cos(a) * sx, std::sin(a) * sx},
                                   {-std::sin(a) * sy, std::cos(a) * sy}};
        const eng::soft::Paint& paint = paints[k % 3];
        Surface want(96, 80);
        std::copy(start.px(), start.px() + 96 * 80, want.px());
        eng::soft::SetSimdLevel(0);
        eng::soft::BlitAffine(want.canvas(), src.image(), to, paint);
        AtEverySimdLevel([&] {
            Surface got(96, 80);
            std::copy(start.px(), start.px() + 96 * 80, got.px());
            eng::soft::BlitAffine(got.canvas(), src.image(), to, paint);
            EXPECT_EQ(Differences(got, want), 0) << "copy " << k;
        });
    }
}

}  // namespace

// A frame kept from the last one redraws only where its copies changed; whatever it leaves or
// redraws must be the pixels of the whole list drawn from scratch.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/SoftBlit.h"
#include "engine/render/SoftFrame.h"
#include "tests/engine/render/SoftSurface.h"

namespace {

using test::Differences;
using test::Fill;
using test::Surface;

// Things that move, turn, fade, come and go, partly off the canvas, over an opaque backdrop;
// an image rewritten in place now and then, a frame with nothing changed, a list too long to
// keep, and a canvas scribbled on by someone else.
TEST(KeptFrame, EveryFrameLeavesThePixelsOfAWholeRedraw) {
    std::mt19937 rng(3);
    constexpr int kW = 300, kH = 200;
    Surface canvas(kW, kH), check(kW, kH), back(kW, kH), a(40, 30), b(23, 17), thin(1, 9);
    Fill(back, rng, true);
    for (Surface* s : {&a, &b, &thin}) Fill(*s, rng);
    uint64_t bStamp = 2;
    const eng::soft::Canvas checkCanvas = check.canvas();
    eng::soft::Frame frame;
    frame.SetCheck(&checkCanvas);

    enum Kind { kCopy, kTintedCopy, kSolidCopy, kStretch, kThin, kTurned, kDim, kGradient, kKinds };
    struct Thing {
        Kind kind;
        int x, y;
        float turn;
        uint8_t alpha;
        bool shown;
    };
    std::uniform_int_distribution<int> pick(0, 99), step(-6, 6), xs(-30, kW), ys(-20, kH);
    std::vector<Thing> things;
    for (int i = 0; i < 24; ++i)
        things.push_back(
            {static_cast<Kind>(i % kKinds), xs(rng), ys(rng), 0.1f * static_cast<float>(i), 200, true});
    const auto draw = [&](const Thing& t) {
        const eng::soft::Paint plain{}, tint{true, 200, 120, 255, t.alpha}, solid{false, 255, 255, 255, 255};
        const float c = std::cos(t.turn) * 30.0f, s = std::sin(t.turn) * 30.0f;
        switch (t.kind) {
            case kCopy:
                frame.Copy(a.image(1), t.x, t.y, plain);
                break;
            case kTintedCopy:
                frame.Copy(b.image(bStamp), t.x, t.y, tint);
                break;
            case kSolidCopy:
                frame.Copy(b.image(bStamp), t.x, t.y, solid);
                break;
            case kStretch:
                frame.Stretch(a.image(1), t.x, t.y, 57, 21, tint);
                break;
            case kThin:
                frame.Stretch(thin.image(3), t.x, t.y, 13, 40, plain);
                break;
            case kTurned:
                frame.Quad(b.image(bStamp), {{float(t.x), float(t.y)}, {c, s}, {-s, c}}, plain);
                break;
            case kDim:
                frame.Fill(t.x, t.y, 70, 45, (uint32_t{t.alpha} << 24) | 0x203040u);
                break;
            case kGradient:
                frame.Gradient(t.x, t.y, 18, 60, 0x80ff8000u, 0x100000ffu, t.y + 5.0f, t.y + 50.0f);
                break;
            case kKinds:
                break;
        }
    };
    for (int k = 0; k < 90; ++k) {
        const bool still = k % 15 == 14;
        if (!still) {
            for (Thing& t : things) {
                const int roll = pick(rng);
                if (roll < 25) {
                    t.x += step(rng);
                    t.y += step(rng);
                } else if (roll < 32) {
                    t.shown = !t.shown;
                } else if (roll < 40) {
                    t.alpha = static_cast<uint8_t>(t.alpha + 37);
                    t.turn += 0.05f;
                }
            }
            if (k % 10 == 5) {
                Fill(b, rng);
                ++bStamp;
            }
            if (k % 20 == 9) std::swap(things[2], things[7]);  // drawn in another order
        }
        if (k == 60) {
            std::fill(canvas.px(), canvas.px() + canvas.count(), 0xffff00ffu);
            frame.Invalidate();
        }
        frame.Begin(canvas.canvas());
        frame.Clear(0xff2a1a12u);
        if (k % 30 > 20) frame.Copy(back.image(4), 0, 0, {false, 255, 255, 255, 255});
        for (const Thing& t : things)
            if (t.shown) draw(t);
        if (k == 40)  // more than a frame keeps: drawn whole, and so is the next
            for (int i = 0; i < eng::soft::Frame::kCapacity; ++i) frame.Fill(i % kW, 3, 1, 1, 0x40ffffffu);
        frame.End();
        ASSERT_EQ(Differences(canvas, check), 0) << "frame " << k;
        if (still) {
            EXPECT_TRUE(!frame.lastWhole() && frame.lastDamage().empty()) << "frame " << k;
        }
        if (k == 40 || k == 41 || k == 60) {
            EXPECT_TRUE(frame.lastWhole()) << "frame " << k;
        }
    }
    const eng::soft::Frame::Stats& s = frame.stats();
    EXPECT_EQ(s.frames, 90u);
    EXPECT_EQ(s.whole, 4u);  // the first, the long list, the one after it, after the scribbles
    EXPECT_LT(s.pixels, 90u * kW * kH / 2);
}

// A big glow over the edges, clear in the middle, fading in and out and shifting: only what
// it covers is redrawn, and a new glow that covers the middle redraws it.
TEST(KeptFrame, AFadingGlowRedrawsWhatItCoversAlone) {
    std::mt19937 rng(5);
    constexpr int kW = 320, kH = 256;
    Surface canvas(kW, kH), check(kW, kH), back(kW, kH), glow(kW, kH), dot(12, 12);
    Fill(back, rng, true);
    Fill(dot, rng);
    const auto paintGlow = [&](float clearRadius) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float dx = (x - kW / 2.0f) / (kW / 2.0f), dy = (y - kH / 2.0f) / (kH / 2.0f);
                const float d = std::sqrt(dx * dx + dy * dy);
                const auto a = static_cast<uint32_t>(std::clamp((d - clearRadius) * 400.0f, 0.0f, 255.0f));
                glow.px()[y * kW + x] = (a << 24) | 0x00c03020u;
            }
    };
    paintGlow(0.6f);
    uint64_t glowStamp = 10;
    const eng::soft::Canvas checkCanvas = check.canvas();
    eng::soft::Frame frame;
    frame.SetCheck(&checkCanvas);
    const auto redrawn = [&](int x, int y) {
        for (const eng::soft::Box& b : frame.lastDamage())
            if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return true;
        return frame.lastWhole();
    };
    for (int k = 0; k < 12; ++k) {
        if (k == 8) {
            paintGlow(0.0f);  // rewritten in place: now it covers the middle too
            ++glowStamp;
        }
        frame.Begin(canvas.canvas());
        frame.Clear(0xff000000u);
        frame.Copy(back.image(1), 0, 0, {false, 255, 255, 255, 255});
        frame.Copy(dot.image(2), 40 + 3 * k, 60, {});  // moving in the glow's clear middle
        const int shift = k % 3 == 2 ? 2 : 0;
        frame.Copy(glow.image(glowStamp), shift, -shift,
                   {true, 255, 255, 255, static_cast<uint8_t>(60 + 17 * k)});
        frame.End();
        ASSERT_EQ(Differences(canvas, check), 0) << "frame " << k;
        EXPECT_TRUE(redrawn(2, kH / 2)) << "frame " << k;
        if (k >= 2 && k < 8) {
            EXPECT_FALSE(redrawn(kW / 2, kH / 2)) << "frame " << k;
        }
        if (k == 8) {
            EXPECT_TRUE(redrawn(kW / 2, kH / 2));
        }
    }
}

// A texture written again in place is drawn again, though the frame's copies are the same; one
// written while a copy of it is pending keeps its old pixels for that copy.
TEST(KeptFrame, ATextureWrittenInPlaceIsDrawnAgain) {
    Surface out(64, 48);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(out.s);
    ASSERT_NE(r, nullptr);
    eng::RenderDevice::Attach(r);
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, 0xffff0000u);
    SDL_Texture* t = eng::RenderDevice::MakeTexture(red);
    ASSERT_NE(t, nullptr);
    const auto write = [&](uint32_t argb) {
        eng::RenderDevice::BeforeTextureWrite(t);
        void* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(SDL_LockTexture(t, nullptr, &pixels, &pitch), 0);
        for (int y = 0; y < 16; ++y) std::fill_n(static_cast<uint32_t*>(pixels) + y * (pitch / 4), 16, argb);
        SDL_UnlockTexture(t);
    };
    const auto at = [&](int x, int y) { return out.px()[y * 64 + x]; };
    const auto frame = [&](bool writeBetween) {
        eng::RenderDevice::SetCanvas(out.s);
        eng::RenderDevice::SoftClear({0, 0, 0, 1});
        EXPECT_TRUE(eng::RenderDevice::SoftCopy(t, nullptr, {4, 4, 16, 16}, {1, 1, 1, 1}, true));
        if (writeBetween) write(0xff00ff00u);
        EXPECT_TRUE(eng::RenderDevice::SoftCopy(t, nullptr, {40, 4, 16, 16}, {1, 1, 1, 1}, true));
        eng::RenderDevice::SetCanvas(nullptr);
    };
    frame(false);
    EXPECT_EQ(at(10, 10), 0xffff0000u);
    write(0xff0000ffu);
    frame(false);
    EXPECT_EQ(at(10, 10), 0xff0000ffu);
    EXPECT_EQ(at(45, 10), 0xff0000ffu);
    frame(false);
    EXPECT_TRUE(eng::RenderDevice::softFrame().lastDamage().empty());
    frame(true);
    EXPECT_EQ(at(10, 10), 0xff0000ffu);
    EXPECT_EQ(at(45, 10), 0xff00ff00u);
    eng::RenderDevice::DestroyTexture(t);
    eng::RenderDevice::Detach();
    SDL_DestroyRenderer(r);
}

}  // namespace

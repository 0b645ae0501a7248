#pragma once
// A small ARGB surface for the software copies' tests, and pixels to fill it with.
#include <SDL.h>

#include <cstdint>
#include <random>

#include "engine/render/SoftBlit.h"

namespace test {

struct Surface {
    SDL_Surface* s = nullptr;
    Surface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    uint32_t* px() const { return static_cast<uint32_t*>(s->pixels); }
    int count() const { return s->w * s->h; }
    eng::soft::Canvas canvas() const { return {px(), s->pitch / 4, s->w, s->h}; }
    eng::soft::Image image(uint64_t stamp = 0) const { return {px(), s->pitch / 4, s->w, s->h, stamp}; }
};

// Alpha mostly clear or solid, as in drawn art, with every partial value among them; or solid
// everywhere.
inline void Fill(Surface& s, std::mt19937& rng, bool opaque = false) {
    std::uniform_int_distribution<uint32_t> any(0, 0xffffffffu);
    for (int i = 0; i < s.count(); ++i) {
        uint32_t p = any(rng);
        if (opaque || p % 4 == 1) p |= 0xff000000u;
        if (!opaque && p % 4 == 0) p &= 0x00ffffffu;
        s.px()[i] = p;
    }
}

inline int Differences(const Surface& a, const Surface& b) {
    int n = 0;
    for (int i = 0; i < a.count(); ++i) n += a.px()[i] != b.px()[i];
    return n;
}

}  // namespace test

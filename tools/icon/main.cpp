// The page's icons, drawn from a sprite of the game at build time:
//   sushi-icon ART.svg OUT.png SIZE BACKGROUND SHARE
// SIZE is the square's side in pixels; BACKGROUND is #rrggbb (opaque, full bleed, as an
// installed app's mask wants) or "none"; SHARE (0.1 to 1) is the part of the side the art spans,
// centred, so a maskable icon keeps its art inside the circle every mask leaves.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int Usage() {
    std::fprintf(stderr, "usage: sushi-icon ART.svg OUT.png SIZE BACKGROUND(#rrggbb|none) SHARE\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return Usage();
    const int size = std::atoi(argv[3]);
    const double share = std::atof(argv[5]);
    const char* bg = argv[4];
    unsigned rgb = 0;
    const bool opaque = std::strcmp(bg, "none") != 0;
    if (size < 16 || size > 4096 || share < 0.1 || share > 1.0 ||
        (opaque && (std::strlen(bg) != 7 || bg[0] != '#' || std::sscanf(bg + 1, "%6x", &rgb) != 1)))
        return Usage();

    SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
    if (!rw) {
        std::fprintf(stderr, "sushi-icon: cannot read %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    // The art's longer side spans the share; the other keeps its proportion.
    SDL_Surface* probe = IMG_LoadSizedSVG_RW(rw, 0, 0);
    if (!probe) {
        std::fprintf(stderr, "sushi-icon: %s is no SVG: %s\n", argv[1], SDL_GetError());
        SDL_RWclose(rw);
        return 1;
    }
    const double scale = share * size / (probe->w > probe->h ? probe->w : probe->h);
    const int w = static_cast<int>(probe->w * scale + 0.5), h = static_cast<int>(probe->h * scale + 0.5);
    SDL_FreeSurface(probe);
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    SDL_Surface* art = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!art || !out) {
        std::fprintf(stderr, "sushi-icon: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(out, nullptr,
                 opaque ? SDL_MapRGBA(out->format, (rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, 255)
                        : SDL_MapRGBA(out->format, 0, 0, 0, 0));
    SDL_SetSurfaceBlendMode(art, opaque ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_Rect at{(size - art->w) / 2, (size - art->h) / 2, art->w, art->h};
    SDL_BlitSurface(art, nullptr, out, &at);
    const int rc = IMG_SavePNG(out, argv[2]);
    if (rc != 0) std::fprintf(stderr, "sushi-icon: cannot write %s: %s\n", argv[2], SDL_GetError());
    SDL_FreeSurface(art);
    SDL_FreeSurface(out);
    return rc == 0 ? 0 : 1;
}

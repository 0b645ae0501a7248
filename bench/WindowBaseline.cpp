// The least a window can cost on this machine: one full-screen texture presented at the
// display's rate (vsync where offered, else paced), for the given seconds. The game's window is
// measured against it (RSS, CPU) in the same run; see the README.
// Usage: bench_window_baseline [WIDTH HEIGHT SECONDS [default|software]]. "software" takes the
// game's path where OpenGL is drawn on the CPU: SDL's software renderer presenting without OpenGL.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const int width = argc > 1 ? std::atoi(argv[1]) : 540;
    const int height = argc > 2 ? std::atoi(argv[2]) : 960;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    const bool software = argc > 4 && std::strcmp(argv[4], "software") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* w =
        SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* r = nullptr;
    if (w && software) {
        // As the game does it: else SDL presents the software frame through an OpenGL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    } else if (w) {
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 2;
    }
    SDL_RendererInfo info;
    std::printf("renderer %s\n", SDL_GetRendererInfo(r, &info) == 0 && info.name ? info.name : "?");
    std::fflush(stdout);
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    std::vector<Uint32> pixels(static_cast<size_t>(width) * height, 0xff2a1a12u);
    SDL_UpdateTexture(t, nullptr, pixels.data(), width * 4);
    SDL_DisplayMode mode;
    const double period =
        1.0 / (SDL_GetWindowDisplayMode(w, &mode) == 0 && mode.refresh_rate >= 30 ? mode.refresh_rate : 60);
    using Clock = std::chrono::steady_clock;
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int frames = 0;
    while (Clock::now() < end) {
        const auto start = Clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return 0;
        }
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderPresent(r);
        ++frames;
        const auto wake =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        while (Clock::now() + std::chrono::milliseconds(1) < wake) SDL_Delay(1);
    }
    std::printf("%d frames in %.1f s\n", frames, seconds);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

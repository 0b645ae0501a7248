#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SoftFrame.h"
#include "engine/render/WorldDrawable.h"

namespace eng {

namespace {
std::vector<IScreenPass*>& Passes() {
    static std::vector<IScreenPass*> p;
    return p;
}
Uint8 ToByte(float v) {
    return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f);
}

// An "accelerated" renderer whose OpenGL is itself drawn on the CPU (a virtual display, no GPU
// driver): SDL's own software renderer draws our frame in a fraction of its time.
bool OnSoftwareOpenGl(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    return name && (SDL_strstr(name, "llvmpipe") || SDL_strstr(name, "softpipe") ||
                    SDL_strstr(name, "Software Rasterizer"));
}

// Without a GPU device node OpenGL can only be Mesa's CPU rasteriser. Knowing that before any
// context exists keeps its libraries (tens of MiB resident) out of the process altogether.
// A new scene has this many frames to ask for the sprites it shares with the last one.
constexpr int kSceneSpriteFrames = 30;
// The time a frame gives to rasterising the scene ahead.
constexpr std::chrono::microseconds kPrepareShare{3000};
// A held frame draws nothing: its pass over the scene gets the first part, the textures of
// rasters the helpers finished the rest. Kept well under a frame: the machine may be busy.
constexpr std::chrono::microseconds kHoldPassShare{2000};
constexpr std::chrono::microseconds kHoldShare{3000};

// The window's pixels may be lost or replaced (shown again, exposed, resized): the next frame is
// drawn and presented whole.
int OnWindowEvent(void* self, SDL_Event* e) {
    auto* rs = static_cast<RenderSystem*>(self);
    if (e->type != SDL_WINDOWEVENT || !rs->window() || e->window.windowID != SDL_GetWindowID(rs->window()))
        return 0;
    switch (e->window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            rs->RedrawWhole();
            break;
        default:
            break;
    }
    return 0;
}

bool g_prepareAsked = false;  // see PrepareBeforeNextPicture

bool NoGpuDevice() {
#if defined(__linux__)
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
    return !std::filesystem::exists("/dev/nvidia0", ec);
#else
    return false;
#endif
}
}  // namespace

void RenderSystem::AddScreenPass(IScreenPass* pass) {
    auto& p = Passes();
    if (std::find(p.begin(), p.end(), pass) == p.end()) p.push_back(pass);
}

void RenderSystem::RemoveScreenPass(IScreenPass* pass) {
    auto& p = Passes();
    p.erase(std::remove(p.begin(), p.end(), pass), p.end());
}

RenderSystem::~RenderSystem() {
    Close();
}

bool RenderSystem::OpenWindow(int width, int height, const char* title) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error("Cannot open the window: no video device (%s)", SDL_GetError());
        return false;
    }
    _videoInit = true;
    // SDL falls back to an invisible driver when there is no display; a window there would be a
    // game nobody can see. Only when asked for by name is it accepted.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        Log::Error("Cannot open the window: no display found (SDL fell back to its '%s' driver)", driver);
        Close();
        return false;
    }
    // Sizes are in points; a high-density screen (a phone's page) draws at its own pixels.
    _window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
        Log::Error("Cannot open the window: %s", SDL_GetError());
        Close();
        return false;
    }
    SDL_Renderer* r = nullptr;
    const bool driverAsked = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
    if (!driverAsked && NoGpuDevice()) {
        Log::Info("No GPU device here; drawing with the software renderer");
        // Else SDL presents the software frame through an OpenGL texture of its own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) r = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (r && !driverAsked && OnSoftwareOpenGl(r)) {
        Log::Info("OpenGL is drawn on the CPU here; drawing with the software renderer instead");
        SDL_DestroyRenderer(r);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        Log::Warning("No accelerated renderer (%s); drawing in software", SDL_GetError());
        r = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        Log::Error("Cannot open the window: no renderer (%s)", SDL_GetError());
        Close();
        return false;
    }
    drawEveryFrame = true;
    SDL_AddEventWatch(&OnWindowEvent, this);
    return Attach(r);
}

bool RenderSystem::OpenHeadless(int width, int height) {
    Close();
    // A software renderer on a surface needs no video subsystem and no display.
    _surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (!_surface) {
        Log::Error("Cannot make the headless surface: %s", SDL_GetError());
        return false;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(_surface);
    if (!r) {
        Log::Error("Cannot make the headless renderer: %s", SDL_GetError());
        Close();
        return false;
    }
    drawEveryFrame = false;
    return Attach(r);
}

bool RenderSystem::Attach(SDL_Renderer* r) {
    static bool imageInit = false;
    if (!imageInit) {
        IMG_Init(IMG_INIT_PNG);
        imageInit = true;
    }
    _renderer = r;
    _presentWhole = true;
    g_prepareAsked = false;  // asked of another back end
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    RenderDevice::Attach(r);
    _order.reserve(1024);
    _width = _height = 0;
    SyncOutputSize();
    return true;
}

void RenderSystem::RedrawWhole() {
    _presentWhole = true;
    RenderDevice::softFrame().Invalidate();
}

void RenderSystem::Close() {
    if (_window) SDL_DelEventWatch(&OnWindowEvent, this);
    if (_renderer && RenderDevice::renderer() == _renderer) RenderDevice::Detach();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    _renderer = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    if (_surface) SDL_FreeSurface(_surface);
    _surface = nullptr;
    if (_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _videoInit = false;
    _holding = _heldReady = false;
    RenderDevice::SetDeferRasters(false);
    _order.clear();
}

double RenderSystem::refreshRate() const {
    SDL_DisplayMode mode;
    if (_window && SDL_GetWindowDisplayMode(_window, &mode) == 0 && mode.refresh_rate >= 30)
        return mode.refresh_rate;
    return 60.0;
}

void RenderSystem::SyncOutputSize() {
    if (!_renderer) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    if (w != _width || h != _height) {
        // Another output scale: every sprite is rasterised again at its new size.
        if (_width != 0) RenderDevice::FlushSpriteTextures();
        _width = w;
        _height = h;
    }
    Camera& cam = Camera::main();
    cam.pixelWidth = w;
    cam.pixelHeight = h;
}

void RenderSystem::Render() {
    if (!_renderer) return;
    SyncOutputSize();
    if (!drawEveryFrame && !_frameRequested) return;
    // A loop that stepped through a hold: what is left is done now.
    while (_holding) HoldFrame();
    if (holdLoads && _prepareIn == 1) {
        // The scene's objects have started: its first picture waits for what they may draw.
        _prepareIn = -1;
        _holding = true;
        _prepare = {};
        _heldReady = PrepareHeld();
        return;
    }
    if (g_prepareAsked) {
        g_prepareAsked = false;
        _prepare = {};
        if (holdLoads) {
            // The work is the held frames', not this one's; the SVGs go to the helpers.
            _holding = true;
            _heldReady = false;
            if (drawEveryFrame) RenderDevice::SetDeferRasters(true);
            return;
        }
        _preparing = true;
    }
    _frameRequested = false;
    DrawFrame();
    if (_window) Present();
    if (_dropUnusedAt >= 0 && _framesDrawn >= _dropUnusedAt) DropLastScene();
}

void RenderSystem::PrepareBeforeNextPicture() {
    g_prepareAsked = true;
}

bool RenderSystem::HoldFrame() {
    if (!_holding) return false;
    if (!_heldReady) {
        _heldReady = PrepareHeld();
        return true;
    }
    if (_dropUnusedAt >= 0) {
        // Everything the scene may draw has been asked for: the rest is the last scene's. Its
        // own frame: handing the pages back takes a while.
        DropLastScene();
        return true;
    }
    _holding = false;
    _heldReady = false;
    RenderDevice::SetDeferRasters(false);
    SyncOutputSize();
    DrawFrame();
    if (_window) Present();
    return true;
}

bool RenderSystem::PrepareHeld() {
    const auto start = PrepareBudget::Clock::now();
    PrepareScene(kHoldPassShare);
    return RenderDevice::CollectRasters(start + kHoldShare) && !_preparing;
}

void RenderSystem::DropLastScene() {
    _dropUnusedAt = -1;
    const Uint64 start = SDL_GetPerformanceCounter();
    const size_t bytes = RenderDevice::DropSpritesUnusedThisEpoch();
#if defined(__GLIBC__)
    // The loads and the dropped rasters leave free pages all over the heap; hand them back.
    malloc_trim(0);
#endif
    Log::Debug("%zu KiB of sprite rasters the scene does not use dropped in %.2f ms", bytes / 1024,
               static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                   static_cast<double>(SDL_GetPerformanceFrequency()));
}

void RenderSystem::Present() {
    const SDL_Rect* rects = nullptr;
    // A frame drawn and not shown (a screenshot's) left changes of its own.
    const int n = _presentWhole || _drawnUnshown > 1 ? -1 : RenderDevice::SoftDamage(rects);
    _presentWhole = false;
    _drawnUnshown = 0;
    // A software frame shows only what it redrew, or nothing when nothing changed.
    if (n < 0 || (n > 0 && SDL_UpdateWindowSurfaceRects(_window, rects, n) != 0))
        SDL_RenderPresent(_renderer);
}

void RenderSystem::AfterSceneLoad() {
    // The same scene again (a new game) makes the same things again, the effects it builds in
    // play too: what the last one rasterised stays. Another scene's rasters go once it has asked
    // for its own.
    const std::string& scene = SceneManager::activeSceneName();
    const bool again = _sceneLoaded && scene == _lastScene;
    _sceneLoaded = true;
    _lastScene = scene;
    if (!again) RenderDevice::BeginUseEpoch();
    // The frame after the load starts the scene's objects, which build what they park.
    _prepareIn = 1;
    _preparing = false;
    _dropUnusedAt = again ? -1 : _framesDrawn + kSceneSpriteFrames;
    // What the new objects rasterise ahead as they start goes to the helpers too.
    if (holdLoads && drawEveryFrame) RenderDevice::SetDeferRasters(true);
}

void RenderSystem::PrepareScene(std::chrono::microseconds share) {
    PrepareBudget& budget = _prepare;
    _preparing = true;
    budget.StartFrame(share);
    DrawContext ctx = DrawContext::OfMainCamera();
    ctx.prepareOnly = true;
    ctx.budget = &budget;
    WorldDrawable::PrepareAll(ctx, budget);
    for (IScreenPass* p : Passes()) p->PrepareScreen(ctx, budget);
    if (budget.spent) return;
    _preparing = false;
    Log::Debug("%zu things of the scene rasterised ahead; %zu KiB of sprite rasters held", budget.done,
               RenderDevice::spriteTextureBytes() / 1024);
    // Where the memory of a scene's rasters goes.
    if (std::getenv("SUSHI_LIST_RASTERS")) RenderDevice::ListSpriteRasters();
}

void RenderSystem::DrawFrame() {
    if (!_renderer) return;
    SyncOutputSize();
    if (_prepareIn >= 0 && _prepareIn-- == 0) {
        _preparing = true;
        _prepare = {};
    }
    if (_preparing) PrepareScene(kPrepareShare);
    DrawContext ctx = DrawContext::OfMainCamera();
    // What is drawn is never left out: a raster still being made is waited for.
    const bool deferred = RenderDevice::SetDeferRasters(false);

    // A window drawn in software draws on its surface, which SDL hands out only then.
    RenderDevice::SetCanvas(_surface                              ? _surface
                            : _window && RenderDevice::software() ? SDL_GetWindowSurface(_window)
                                                                  : nullptr);
    if (!RenderDevice::SoftClear(clearColor)) {
        SDL_SetRenderDrawColor(_renderer, ToByte(clearColor.r), ToByte(clearColor.g), ToByte(clearColor.b),
                               255);
        SDL_RenderClear(_renderer);
    }
    const uint64_t quads = RenderDevice::quadCount();
    WorldDrawable::CollectVisible(_order);
    for (WorldDrawable* d : _order) d->DrawWorld(ctx);
    for (IScreenPass* p : Passes()) p->DrawScreen(ctx);
    SDL_RenderFlush(_renderer);
    RenderDevice::SetCanvas(nullptr);
    RenderDevice::SetDeferRasters(deferred);
    ++_framesDrawn;
    ++_drawnUnshown;
    if (RenderDevice::quadCount() != quads) ++_framesWithContent;
}

bool RenderSystem::Screenshot(const std::string& path) {
    if (!_renderer) {
        Log::Error("Screenshot '%s': nothing is open to draw with", path.c_str());
        return false;
    }
    DrawFrame();
    int rc = -1;
    if (_surface) {
        rc = IMG_SavePNG(_surface, path.c_str());
    } else {
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (shot && SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                         shot->pitch) == 0)
            rc = IMG_SavePNG(shot, path.c_str());
        if (shot) SDL_FreeSurface(shot);
    }
    if (rc != 0) Log::Error("Screenshot '%s' failed: %s", path.c_str(), SDL_GetError());
    return rc == 0;
}

}  // namespace eng

#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/RenderDevice.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng {

class WorldDrawable;
struct DrawContext;

// Drawn over the world after every sprite: the screen-space UI hooks in here.
class IScreenPass {
  public:
    virtual ~IScreenPass() = default;
    virtual void DrawScreen(const DrawContext& ctx) = 0;
    // Rasterises what it may draw, shown now or not (ctx.prepareOnly), as far as the budget goes.
    virtual void PrepareScreen(const DrawContext& /*ctx*/, PrepareBudget& /*budget*/) {}
};

// The drawing back end and its turn in the frame. A window back end (resizable, accelerated
// with vsync, falling back to software) or a headless one (a software renderer on a surface,
// no display needed). Only one is open at a time. The owner registers it with the world.
class RenderSystem : public ISystem {
  public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    RenderSystem() = default;
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // False (with a log line saying why) when the window cannot be opened.
    bool OpenWindow(int width = kDefaultWidth, int height = kDefaultHeight,
                    const char* title = "Sushi Counter");
    bool OpenHeadless(int width = kDefaultWidth, int height = kDefaultHeight);
    void Close();
    bool isOpen() const { return _renderer != nullptr; }
    bool headless() const { return _surface != nullptr; }
    int width() const { return _width; }
    int height() const { return _height; }
    SDL_Window* window() const { return _window; }
    // Frames a second the window's display shows (60 when it does not say).
    double refreshRate() const;

    // Behind the game's own background sprite.
    Color clearColor = Color::Hex("#2a1a12");
    // The window draws every frame; headless only when asked (RequestFrame, Screenshot).
    bool drawEveryFrame = false;
    void RequestFrame() { _frameRequested = true; }
    // Set by a loop that shows every frame (a window): a new scene's first picture waits, the
    // last one staying on screen, until everything the scene may draw is rasterised, a share
    // each frame and helper threads doing the rest; the loop does not step the game meanwhile.
    bool holdLoads = false;
    // Called by such a loop before each step: true when the frame went to the hold, and the
    // game must not step in it. Its last frame draws (and presents) the new scene.
    bool HoldFrame();
    bool holding() const { return _holding; }
    // What the game has just set up for the next picture (a screen whose texts are set as it
    // opens, at sizes not met yet) is rasterised before it is drawn: a loop that holds loads
    // holds that picture the same way, from its next frame.
    static void PrepareBeforeNextPicture();

    PhaseSet phases() const override { return PhaseBit(Phase::Render); }
    void Run(Phase) override { Render(); }
    void AfterSceneLoad() override;
    // Keeps the camera on the output's size and draws when a frame is wanted.
    void Render();
    // Draws the current state now (without presenting it).
    void DrawFrame();
    // The next frame is drawn and presented whole (the window's pixels were lost or replaced).
    void RedrawWhole();
    // Writes the current frame as PNG.
    bool Screenshot(const std::string& path);
    int framesDrawn() const { return _framesDrawn; }
    // Frames presented (window) or drawn (headless) with a sprite or a text in them (a fade over
    // nothing is not content).
    int framesWithContent() const { return _framesWithContent; }
    // The world drawables of the last frame, in the order they were drawn.
    const std::vector<WorldDrawable*>& lastDrawOrder() const { return _order; }

    static void AddScreenPass(IScreenPass* pass);
    static void RemoveScreenPass(IScreenPass* pass);

  private:
    bool Attach(SDL_Renderer* r);
    // Rasterises every sprite and text of the scene at the size it would be drawn now, hidden
    // ones too (the menus parked for later), so showing them later rasterises nothing: a few
    // milliseconds' worth a frame until all is done.
    void PrepareScene(std::chrono::microseconds share);
    // A share of the hold's work; true once all is done.
    bool PrepareHeld();
    void DropLastScene();
    void SyncOutputSize();
    void Present();

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _surface = nullptr;
    bool _videoInit = false;
    bool _frameRequested = false;
    bool _presentWhole = true;
    int _drawnUnshown = 0;  // frames drawn since the window last presented
    int _width = 0;
    int _height = 0;
    int _framesDrawn = 0;
    int _framesWithContent = 0;
    int _dropUnusedAt = -1;   // drawn frames after which the last scene's sprite rasters go
    int _prepareIn = -1;      // drawn frames until the new scene's hidden things are rasterised
    bool _preparing = false;  // rasterising the scene ahead, a share each frame
    bool _holding = false;    // the new scene's first picture waits for its rasters
    bool _heldReady = false;  // all it may draw is rasterised
    bool _sceneLoaded = false;
    std::string _lastScene;  // the scene loaded last
    PrepareBudget _prepare;
    std::vector<WorldDrawable*> _order;
};

}  // namespace eng

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

struct DrawContext;
struct PrepareBudget;

// Something drawn among the world's sprites: sprite and line renderers, particle systems, and
// texts and images placed in the world. Kept in one list, drawn in sorting order, then in the
// order they were created.
class WorldDrawable {
  public:
    WorldDrawable() = default;
    virtual ~WorldDrawable();
    WorldDrawable(const WorldDrawable&) = delete;
    WorldDrawable& operator=(const WorldDrawable&) = delete;

    virtual int drawOrder() const = 0;
    // Whether it has anything to draw this frame (active, enabled, placed in the world).
    virtual bool drawVisible() const = 0;
    virtual void DrawWorld(const DrawContext& ctx) = 0;
    // Rasterises what it would draw now, shown or not (ctx.prepareOnly): nothing by default.
    virtual void PrepareWorld(const DrawContext& /*ctx*/) {}
    uint64_t drawIndex() const { return _drawIndex; }
    // Drawn from now on as if made now (after everything made before), for objects used again.
    void RenumberDrawable();

    // The visible drawables in drawing order; `out` keeps its capacity between frames.
    static void CollectVisible(std::vector<WorldDrawable*>& out);
    static std::size_t registeredCount();
    // PrepareWorld of every drawable, hidden ones included, as far as the budget goes.
    static void PrepareAll(const DrawContext& ctx, PrepareBudget& budget);

  protected:
    // From the component's attach and detach hooks.
    void RegisterDrawable();
    void UnregisterDrawable();

  private:
    uint64_t _drawIndex = 0;
    std::size_t _slot = SIZE_MAX;
};

}  // namespace eng

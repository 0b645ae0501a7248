#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UINode.h"

namespace eng {

class GameObject;

// The root of a screen-space UI tree, laid out on a 1080 x 1920 reference and scaled to the
// output by the smaller of the two ratios: on a taller screen the canvas grows taller, on a
// wider one wider, and elements anchored to an edge stay on it. Canvases are drawn over the
// world, in sortingOrder and then creation order; within one, children over parents and later
// siblings over earlier ones.
class Canvas : public Component {
  public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    int sortingOrder = 0;

    // Output pixels per reference pixel.
    float scaleFactor() const;
    // The canvas in reference pixels: the reference, grown in one direction to the screen shape.
    Vec2 size() const;
    UINode rootNode() const;
    // A screen point (pixels, origin bottom left) in canvas units.
    Vec2 ScreenToCanvas(Vec2 screen) const { return screen / scaleFactor(); }
    uint64_t creationIndex() const { return _index; }

    // The active root canvases in drawing order.
    static void CollectActive(std::vector<Canvas*>& out);
    // Every root canvas, hidden ones included (a menu parked for later).
    static void CollectRoots(std::vector<Canvas*>& out);
    // The canvas above (or on) an object; nullptr when it is placed in the world.
    static Canvas* Above(const GameObject* obj);

  protected:
    void OnAttach() override;
    void OnDetach() override;

  private:
    uint64_t _index = 0;
    std::size_t _slot = SIZE_MAX;
};

}  // namespace eng

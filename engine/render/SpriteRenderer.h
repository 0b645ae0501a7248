#pragma once
#include "engine/core/Math.h"
#include "engine/render/Graphic.h"

namespace eng {

// A sprite in the world. Drawn in sortingOrder, then creation order; enabled = visible.
class SpriteRenderer : public Graphic {
public:
    int sortingOrder = 0;
    bool flipX = false;
    // World-space axis-aligned bounds of the drawn sprite (the object's position, rotation and
    // scale applied); a point box at the position when there is no sprite.
    Bounds bounds() const;
    uint64_t creationIndex() const { return _creationIndex; }

protected:
    void OnAttach() override;
    void OnDetach() override;

private:
    uint64_t _creationIndex = 0;
};

}  // namespace eng

#pragma once
#include "engine/physics/Collider2D.h"

namespace eng {

// A rectangle centred on the offset. A box with no area (size or scale zero) has no shape at
// all until it grows again.
class BoxCollider2D : public Collider2D {
  public:
    Vec2 size() const { return _size; }
    void SetSize(Vec2 size) { _size = size; }

    Vec2 LocalHalfExtents() const override { return _size * 0.5f; }

  private:
    Vec2 _size{1.0f, 1.0f};
};

}  // namespace eng

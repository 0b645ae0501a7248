#pragma once
#include "engine/core/Component.h"

namespace eng {

// Puts the main camera where this object is, once its animations have run, so a clip on the
// object (a shake) moves the view. The object's own position is the camera's rest position.
class CameraRig : public Behaviour {
  public:
    void LateUpdate() override;
    void OnDisable() override;
};

}  // namespace eng

#include "engine/render/CameraRig.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace eng {

void CameraRig::LateUpdate() {
    Camera::main().position = transform().position();
}

// A rig going away must not leave the view shaken off centre.
void CameraRig::OnDisable() {
    Camera::main().position = {};
}

}  // namespace eng

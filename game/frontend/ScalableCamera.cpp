/*
 * Derives the orthographic size from the camera's pixel shape at start and after each change of
 * size, and answers the table's event by playing a clip on its own object's animator.
 */
#include "game/frontend/ScalableCamera.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Motion.h"

namespace game {

// Below the reference the visible width stays fixed: an aspect of 0.45 gives 0.5625 / 0.45 * 5 =
// 6.25, and 6.25 * 0.45 is the same 2.8125 half width as 5 * 0.5625.
float ScalableCamera::SizeFor(float aspect) {
    if (aspect >= kReferenceAspect) return kReferenceSize;
    return kReferenceAspect / aspect * kReferenceSize;
}

void ScalableCamera::Fit() {
    eng::Camera& cam = eng::Camera::main();
    // Recorded before the height check, so a view of zero height is neither divided by nor fitted
    // again every frame.
    _fittedWidth = cam.pixelWidth;
    _fittedHeight = cam.pixelHeight;
    if (cam.pixelHeight <= 0) return;
    cam.orthographicSize = SizeFor(static_cast<float>(cam.pixelWidth) / static_cast<float>(cam.pixelHeight));
}

void ScalableCamera::Start() {
    Fit();
    woodenTableSpawnedAction = Listener::Of<&ScalableCamera::OnWoodenTableSpawned>(this);
    EventManager::StartListening(events::WoodenTableSpawned, woodenTableSpawnedAction);
}

// A desktop window can be resized while playing: fit again when the shape changes.
void ScalableCamera::LateUpdate() {
    const eng::Camera& cam = eng::Camera::main();
    if (cam.pixelWidth != _fittedWidth || cam.pixelHeight != _fittedHeight) Fit();
}

void ScalableCamera::OnWoodenTableSpawned() {
    if (motion::reduced) return;  // the player asked for a still screen
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->Play(states::CameraTrembling);
}

}  // namespace game

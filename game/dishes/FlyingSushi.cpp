/*
 * Waits for a plate to leave the view, moves its piece to the re-entry point and lets it be
 * tapped; once it is seen again, leaving the view can destroy it.
 */
#include "game/dishes/FlyingSushi.h"

#include "game/core/EventManager.h"

namespace game {

void FlyingSushi::OnUpdate() {
    if (!wentOutOfScreen && isInvisible()) {
        wentOutOfScreen = true;
        piece()->transform().SetPosition(kReentryPoint);
        root()->transform().SetLocalScale({1, 1});
        isTapEnabled = true;
    }
    if (wentOutOfScreen && !isInvisible()) destroyIfInvisible = true;
}

void FlyingSushi::OnSushiPress() {
    if (!touchAreaEnabled() || !isTapEnabled) return;
    VibrateIfWanted();
    EventManager::TriggerEvent(events::SushiTapped, this);
    EventManager::TriggerEvent(events::FlyingSushiDestroy, this);
    RenderParticleAndPrice();
    ResetSushi();
}

}  // namespace game

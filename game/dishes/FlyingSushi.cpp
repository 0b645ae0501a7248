/*
 * Takes a thrown plate through its two passes: untouchable on the way up, then, once out of view,
 * moved to kReentryPoint, shown and open to a press. A press on the way down does the whole job of
 * eating it.
 */
#include "game/dishes/FlyingSushi.h"

#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/dishes/FlightStandIn.h"
#include "game/dishes/PlateView.h"

namespace game {

void FlyingSushi::OnUpdate() {
    if (!wentOutOfScreen && isInvisible()) {
        wentOutOfScreen = true;
        piece()->transform().SetPosition(kReentryPoint);
        root()->transform().SetLocalScale({1, 1});
        isTapEnabled = true;
        // Seen again from here on, glow and all: its rise was shown by its picture.
        if (auto* r = piece()->GetComponent<eng::SpriteRenderer>()) r->SetEnabled(true);
        if (PlateView* v = PlateView::Of(root()); v && v->halo) v->halo->SetActive(true);
    }
    // The re-entry point may still be out of view, so being out of sight counts as the end only
    // after the plate has been seen again.
    if (wentOutOfScreen && !isInvisible()) destroyIfInvisible = true;
}

bool FlyingSushi::RiseShown() const {
    const FlightStandIn* s = standIn.Get();
    return s && s->Shows(root());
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

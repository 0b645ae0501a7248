/*
 * Tells components when their activity may have changed, and for behaviours turns that into paired
 * OnEnable and OnDisable calls after a single Awake.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"

namespace eng {

Transform& Component::transform() const {
    return _gameObject->transform();
}

void Component::SetEnabled(bool e) {
    if (_enabled == e) return;
    _enabled = e;
    OnActivityChanged();
}

void Behaviour::OnActivityChanged() {
    GameObject* go = gameObject();
    if (!_awoken) {
        if (!go->activeInHierarchy()) return;
        _awoken = true;
        Awake();
    }
    const bool now = isActiveAndEnabled() && !IsDestroying();
    if (now && !_enabledCalled) {
        // Flag first: a handler that changes the activity re-enters here and must not be called
        // twice.
        _enabledCalled = true;
        OnEnable();
    } else if (!now && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

}  // namespace eng

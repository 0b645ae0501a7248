/*
 * Moves a picture from a start point to above the top of the view over kRiseSeconds, growing and
 * turning it on the way. Launch sets the start and the clock, Update places it by elapsed time,
 * and at the end it goes back to the EffectPool.
 */
#include "game/dishes/FlightStandIn.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/Motion.h"
#include "game/dishes/EffectPool.h"

namespace game {

void FlightStandIn::Launch(const eng::Sprite* sprite, eng::Vec2 from, const eng::GameObject* plateRoot) {
    if (auto* r = gameObject()->GetComponent<eng::SpriteRenderer>()) r->sprite = sprite;
    _from = from;
    _elapsed = 0.0f;
    _plate.Reset(plateRoot);
    // Placed at once, so a reused picture does not show where its last rise ended.
    Place(0.0f);
}

bool FlightStandIn::Shows(const eng::GameObject* plateRoot) const {
    return plateRoot && _plate.Is(plateRoot) && gameObject()->activeInHierarchy();
}

eng::Vec2 FlightStandIn::PositionAt(float t, eng::Vec2 from, float top) {
    // Quick out of the hands, slowing as it climbs, and still going when it leaves the view.
    const float climb = t * (1.4f - 0.4f * t);
    return {from.x + kDrift * t, from.y + (top + kPastEdge - from.y) * climb};
}

void FlightStandIn::Place(float t) {
    const eng::Camera& cam = eng::Camera::main();
    eng::Transform& tr = gameObject()->transform();
    tr.SetPosition(PositionAt(t, _from, cam.position.y + cam.orthographicSize));
    const float s = kStartScale + (1.0f - kStartScale) * t;
    tr.SetLocalScale({s, s});
    tr.SetRotation(motion::Spin(kTurn) * t);
}

void FlightStandIn::Update() {
    _elapsed += eng::Time::deltaTime;
    if (_elapsed >= kRiseSeconds) {
        _plate.Reset();
        EffectPool::Give(gameObject());
        return;
    }
    Place(_elapsed / kRiseSeconds);
}

}  // namespace game

/*
 * Runs one serving of a plate, from its first touch to its return to the pool. A press marks the
 * serving as touched, and taps, drags and swipes count only after that and only while the touch
 * area is on. A tap goes on to the subclass through AfterTap; a swipe throws piece and plate off
 * as loose bodies and shuts the touch area. Once nothing of the plate shows, and
 * destroyIfInvisible allows it, Update calls ResetSushi, which clears the object for reuse and
 * retires this behaviour. The PlateView on the root holds the plate and the marks that ResetSushi
 * must hand back.
 */
#include "game/dishes/Sushi.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/BlockPool.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Handheld.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/core/LabelView.h"
#include "game/core/Layout.h"
#include "game/core/Motion.h"
#include "game/core/MyUtils.h"
#include "game/core/Settings.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/FlyingSushi.h"
#include "game/dishes/PlateView.h"

namespace game {

std::string_view Sushi::Intern(std::string_view s) {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
    };
    // Nodes never move, so the views handed out stay valid.
    static std::unordered_set<std::string, Hash, std::equal_to<>> texts;
    // The transparent hash and comparison let find take the view itself, so a std::string is built
    // only for a text met for the first time.
    auto it = texts.find(s);
    if (it == texts.end()) it = texts.emplace(s).first;
    return *it;
}

namespace {
// Plate behaviours: one is made each time a plate is taken from the pool, so their blocks come
// from room made with the program and are kept by size, and serving never touches the heap.
// Two kinds a plate for a frame (the last one going, the new one coming) for every pooled plate.
constexpr size_t kBehaviourRoom = size_t{128} << 10;
alignas(eng::BlockPool::kAlign) std::byte g_behaviourRegion[kBehaviourRoom];
constinit eng::BlockPool g_behaviours("plate behaviours", g_behaviourRegion, kBehaviourRoom);
}  // namespace

// Subclasses inherit this, so size is that of the kind being made. A failed Take has to throw: a
// new expression does not check this form of operator new for null and would construct there.
void* Sushi::operator new(size_t size) {
    void* p = g_behaviours.Take(size);
    if (!p) throw std::bad_alloc();
    return p;
}

// The size must be the one Take was given, since blocks are kept by size. In a delete through a
// base pointer it is the virtual destructor that supplies the real type's size.
void Sushi::operator delete(void* p, size_t size) {
    g_behaviours.Give(p, size);
}

eng::Color Sushi::DishColor(int p) {
    switch (p) {
        case 100:
            return {1.0f, 1.0f, 1.0f, 1.0f};
        case 160:
            return {1.0f, 0.89f, 0.42f, 1.0f};
        case 200:
            return {0.46f, 0.65f, 1.0f, 1.0f};
        case 250:
            return {1.0f, 0.46f, 0.467f, 1.0f};
        case 380:
            return {0.5725f, 0.5843f, 0.5254f, 1.0f};
        case 500:
            return {1.0f, 0.6754f, 0.3607f, 1.0f};
        // The same white as 100, so an unlisted price such as the initial 11 looks like a 100
        // plate.
        default:
            return {1.0f, 1.0f, 1.0f, 1.0f};
    }
}

Sushi* Sushi::LiveOn(eng::GameObject* piece) {
    if (!piece) return nullptr;
    // The first Sushi comes from the object's lookup cache; only a destroyed one needs the walk.
    if (auto* first = piece->GetComponent<Sushi>(); !first || !first->destroyed) return first;
    // A plate reset and taken again in one frame carries the old behaviour first and the new one
    // behind it: the first is destroyed, so the walk passes it and returns the second.
    for (size_t i = 0; i < piece->componentCount(); ++i)
        if (auto* s = dynamic_cast<Sushi*>(piece->GetComponentAt(i)); s && !s->destroyed) return s;
    return nullptr;
}

eng::GameObject* Sushi::plate() const {
    PlateView* v = PlateView::Of(root());
    return v ? v->plate.Get() : nullptr;
}

eng::BoxCollider2D* Sushi::touchArea() const {
    return gameObject()->GetComponent<eng::BoxCollider2D>();
}

bool Sushi::touchAreaEnabled() const {
    auto* c = touchArea();
    return c && c->enabled();
}

void Sushi::SetTouchAreaEnabled(bool e) {
    if (auto* c = touchArea()) c->SetEnabled(e);
}

// One counter serves every kind of plate. Besides telling servings apart, the number's parity
// picks the lane of an air plate's price label.
void Sushi::Start() {
    id = _idGen++;
    OnStart();
}

void Sushi::Update() {
    if (destroyIfInvisible && isInvisible()) {
        // Sent before the reset, while the plate still has its sprites, position and marks.
        if (dynamic_cast<FlyingSushi*>(this)) EventManager::TriggerEvent(events::FlyingSushiDestroy, this);
        ResetSushi();
    }
    OnUpdate();
}

void Sushi::VibrateIfWanted() {
    if (settings::Get(settings::kVibration) == 1) eng::Handheld::Vibrate(kVibrationMs);
}

// A finger that has dragged the plate no longer eats it on release. Neither pressed nor
// alreadyDragged is cleared in this class; the next serving starts with both false because it gets
// a new behaviour.
void Sushi::OnTap() {
    if (!pressed || !touchAreaEnabled() || !isTapEnabled || alreadyDragged) return;
    VibrateIfWanted();
    AfterTap();
}

void Sushi::OnPress() {
    pressed = true;
    OnSushiPress();
}

void Sushi::OnDrag(eng::Vec2 newPos, eng::Vec2, eng::Vec2) {
    if (!pressed || !touchAreaEnabled() || !isSwipeEnabled) return;
    // Moving the root carries piece and plate along together, unlike a swipe, which pushes each by
    // its own body.
    root()->transform().SetPosition(newPos);
    alreadyDragged = true;
    OnSushiDrag();
}

void Sushi::OnSwipe(float angle, float velocity, eng::Vec2) {
    if (!pressed || !touchAreaEnabled() || !isSwipeEnabled || isSwiped) return;
    if (auto* r = piece()->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = layout::kFlyingPiece;
    if (eng::GameObject* p = plate())
        if (auto* r = p->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = layout::kFlyingPlate;
    SwipeAway(angle, velocity);
    EventManager::TriggerEvent(events::SushiSwiped, this);
    // Set only after the event has gone out, so a listener called from inside TriggerEvent still
    // reads false.
    isSwiped = true;
    if (hasWasabi) StopWasabiSmoke();
}

// Only the particles are stopped. The smoke object stays in the PlateView until ResetSushi gives
// it back to its pool.
void Sushi::StopWasabiSmoke() {
    PlateView* v = PlateView::Of(root());
    eng::GameObject* smoke = v ? v->smoke.Get() : nullptr;
    if (!smoke) return;
    if (auto* ps = smoke->GetComponentInChildren<eng::ParticleSystem>()) ps->Stop();
}

// The angle is in degrees from the positive x axis: 0 pushes along (1, 0), 90 straight up. Below
// 90 the spin impulse is -3, above it +3, before motion::Spin, so at 60 and at 120 the plate turns
// opposite ways. Piece and plate get the same push but fly as separate bodies, and gravity, zero
// until now, is switched on for both.
void Sushi::SwipeAway(float angle, float velocity) {
    eng::GameObject* parts[2] = {piece(), plate()};
    if (auto* r = parts[0]->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = layout::kFlyingPiece;
    if (parts[1])
        if (auto* r = parts[1]->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = layout::kFlyingPlate;
    const float rad = angle * eng::kDeg2Rad;
    const eng::Vec2 d{std::cos(rad), std::sin(rad)};
    const float torque = -eng::Sign(90.0f - angle) * kSpinImpulse;
    for (eng::GameObject* part : parts) {
        if (!part) continue;
        auto* body = part->GetComponent<eng::Rigidbody2D>();
        if (!body) continue;
        body->SetGravityScale(1.0f);
        body->AddForce(d * velocity, eng::ForceMode2D::Force);
        body->AddTorque(motion::Spin(torque), eng::ForceMode2D::Impulse);
    }
    SetTouchAreaEnabled(false);
    if (hasWasabi) StopWasabiSmoke();
}

namespace {
const char* const kPenaltyMark = "\u2212";  // the minus sign, wider than a hyphen
constexpr float kPriceFontSize = 46.0f;     // as the label's template
constexpr float kPenaltyFontSize = 96.0f;   // one short mark: large, to read at a glance
}  // namespace

// In a view from x -3 to 3 with its top at 5, the label's centre stays within -2.45 to 2.45 and
// starts no higher than 5 - 2.05 - 0.7 = 2.25. A piece at (2.8, 3) would put it at (2.88, 3.5), so
// it starts at (2.45, 2.25).
eng::Vec2 Sushi::PriceLabelAt(eng::Vec2 piece, eng::Vec2 viewMin, eng::Vec2 viewMax) {
    eng::Vec2 at = piece + eng::Vec2{0.08f, 0.5f};
    const float left = viewMin.x + kPriceLabelHalfWidth;
    const float right = viewMax.x - kPriceLabelHalfWidth;
    // A view narrower than the label makes left exceed right, and std::clamp is undefined for such
    // bounds, so the label is centred instead.
    at.x = left > right ? 0.5f * (viewMin.x + viewMax.x) : std::clamp(at.x, left, right);
    // The whole rise stays under the score board and the hunger bar.
    at.y = std::min(at.y, viewMax.y - kPriceLabelTopMargin - kPriceLabelRise);
    return at;
}

// The piece's own x is dropped. Plate 4 gives -1.6 and plate 7 gives 1.6; PriceLabelAt then adds
// its 0.08.
eng::Vec2 Sushi::AirLabelPiece(eng::Vec2 piece, int plateNumber) {
    return {plateNumber % 2 == 0 ? -kAirLabelLane : kAirLabelLane, piece.y};
}

// Only the label moves to a lane for an air plate; the burst stays where the piece is. Each effect
// is skipped by itself when its pool has none to give.
void Sushi::RenderParticleAndPrice() {
    const eng::Vec2 at = piece()->transform().position();
    const eng::Vec2 labelFrom =
        servingSpot == ServingSpot::Air ? AirLabelPiece(at, static_cast<int>(id)) : at;
    if (eng::GameObject* label = EffectPool::Take(templates::kSushiPriceText)) {
        const eng::Camera& cam = eng::Camera::main();
        const eng::Vec2 a = cam.ScreenToWorldPoint({0.0f, 0.0f, 0.0f}).xy();
        const eng::Vec2 b = cam.ScreenToWorldPoint({static_cast<float>(cam.pixelWidth),
                                                    static_cast<float>(cam.pixelHeight), 0.0f})
                                .xy();
        // PriceLabelAt needs the lower corner and the upper one, whichever way round the two
        // screen corners come out in the world.
        const eng::Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
        const eng::Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
        label->transform().SetPosition(PriceLabelAt(labelFrom, lo, hi));
        if (eng::Text* text = LabelView::TextOf(label)) {
            // A wasabi plate costs hunger: a red minus, not the price good food shows.
            static const eng::Color kGood = eng::Color::Hex("#fbf6ec");
            static const eng::Color kPenalty = eng::Color::Hex("#c0392b");
            // The label's own alpha outlives the recolouring, which would otherwise overwrite it.
            const float alpha = text->color.a;
            text->color = hasWasabi ? kPenalty : kGood;
            text->color.a = alpha;
            // Size and text are set for both cases, as a pooled label may have served the other
            // one last.
            text->fontSize = hasWasabi ? kPenaltyFontSize : kPriceFontSize;
            if (hasWasabi)
                text->text = kPenaltyMark;
            else
                text->text = std::to_string(price);
        }
    }
    if (eng::GameObject* burst = EffectPool::Take(templates::kParticleSushiEaten)) {
        if (auto* ps = burst->GetComponentInChildren<eng::ParticleSystem>())
            ps->startColor = DishColor(price);
        burst->transform().SetPosition(at);
    }
}

// Undoes what a serving may have changed on the shared plate object: pose, sprites, physics, touch
// area and marks. Deactivating the root is what makes the plate free for
// SushiCreator::GetPooledObject.
void Sushi::ResetSushi() {
    eng::GameObject* r = root();
    eng::GameObject* pc = piece();
    eng::GameObject* pl = plate();
    r->SetActive(false);
    SetTouchAreaEnabled(false);
    if (auto* anim = r->GetComponent<eng::Animator>()) anim->Rebind();
    // The root goes to the origin before its parts, so a part placed there afterwards sits on it
    // with no offset left over from a swipe.
    r->transform().SetPosition({0, 0});
    r->transform().SetRotation(0);
    r->transform().SetLocalScale({1, 1});
    for (eng::GameObject* part : {pc, pl}) {
        if (!part) continue;
        part->transform().SetPosition({0, 0});
        part->transform().SetRotation(0);
        part->transform().SetLocalScale({1, 1});
        if (auto* sr = part->GetComponent<eng::SpriteRenderer>()) {
            sr->sprite = nullptr;
            // Flying plates have their plate renderer switched off.
            sr->SetEnabled(true);
        }
        if (auto* body = part->GetComponent<eng::Rigidbody2D>()) {
            body->SetGravityScale(0.0f);
            body->SetAngularVelocity(0.0f);
        }
    }
    // Flying plates also enlarge the touch area, so the usual box is put back.
    if (auto* box = touchArea()) {
        box->SetOffset(kTouchOffset);
        box->SetSize(kTouchSize);
    }
    // Detached at once so a plate rebuilt in this same frame starts without this serving's marks;
    // the marks go back to their pool.
    auto discard = [](eng::Ref<eng::GameObject>& mark) {
        if (eng::GameObject* g = mark.Get()) EffectPool::Give(g);
        // A reference kept here would later give back a mark that the pool may already have lent
        // to another plate.
        mark.Reset();
    };
    if (PlateView* v = PlateView::Of(r)) {
        discard(v->smoke);
        discard(v->skull);
        discard(v->halo);
    }
    // Destruction waits for the end of the frame, so the writes below still reach a living object.
    // Until then destroyed is what makes LiveOn pass over this behaviour.
    eng::Destroy(this);
    SetEnabled(false);
    destroyed = true;
}

// Both parts must be gone, as after a swipe they fly separately. A plate that is missing or not
// drawn counts as gone, so a flying sushi is judged by its piece alone.
bool Sushi::isInvisible() const {
    eng::GameObject* pl = plate();
    auto* plateRenderer = pl ? pl->GetComponent<eng::SpriteRenderer>() : nullptr;
    const bool plateGone =
        !pl || !plateRenderer || !plateRenderer->enabled() || MyUtils::isObjectOutOfScreen(pl);
    return MyUtils::isObjectOutOfScreen(piece()) && plateGone;
}

}  // namespace game

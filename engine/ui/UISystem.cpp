/*
 * Walks the canvas trees to route touches, draw the UI and prepare its graphics ahead of showing.
 * All the walks derive a child's node from its parent's in the same way, so what is touched
 * matches what is drawn. Touch routing first flattens the active trees into _targets, then matches
 * fingers to them and keeps each held widget in _presses across frames. Clicks are gathered in
 * _clicks and fired last. The walks share _canvases and fill it anew before use.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIGraphic.h"

namespace eng {

// The capacity is reserved once, on the first call, so a frame with up to 256 targets gathers them
// without allocating.
UISystem& UISystem::Get() {
    static UISystem* s = [] {
        static UISystem sys;
        sys._canvases.reserve(16);
        sys._targets.reserve(256);
        sys._presses.reserve(16);
        sys._clicks.reserve(16);
        return &sys;
    }();
    return *s;
}

void UISystem::EnsureRegistered() {
    UISystem& ui = Get();
    World& w = World::Get();
    const auto& s = w.systems();
    if (std::find(s.begin(), s.end(), &ui) == s.end()) w.AddSystem(&ui);
    RenderSystem::AddScreenPass(&ui);
}

namespace {
RectTransform* LayoutOf(GameObject* obj) {
    return obj->GetComponent<RectTransform>();
}
}  // namespace

// The first component of a type pays for the casts below; later ones of that type find the answer
// in _roles. The key is the concrete type, so a subclass of Button gets a slot of its own, also
// with the role Button.
UISystem::Role UISystem::RoleOf(Component* c) {
    const std::type_info* type = &typeid(*c);
    // Open addressing on the type's address; the low bits are alignment and the same for all.
    size_t i = (reinterpret_cast<uintptr_t>(type) >> 4) & (kRoleSlots - 1);
    // The probe ends at the type's own slot, at the first empty one, or after a full circle. In
    // the last case free stays null and the role is worked out but not kept.
    RoleSlot* free = nullptr;
    for (size_t probes = 0; probes < kRoleSlots; ++probes, i = (i + 1) & (kRoleSlots - 1)) {
        RoleSlot& slot = _roles[i];
        if (slot.type == type) return slot.role;
        if (!slot.type) {
            free = &slot;
            break;
        }
    }
    Role role = Role::None;
    // Button is tested before UIGraphic because a button is also a graphic, and would otherwise
    // count only as something that may block touches. CollectFrom's static_casts rely on the role
    // given here.
    if (dynamic_cast<Button*>(c))
        role = Role::Button;
    else if (dynamic_cast<Slider*>(c))
        role = Role::Slider;
    else if (dynamic_cast<UIGraphic*>(c))
        role = Role::Graphic;
    if (free) {
        *free = {type, role};
    } else if (!_rolesFullLogged) {
        _rolesFullLogged = true;
        Log::Warning("ui: more than %zu component types; the others are looked at every time", kRoleSlots);
    }
    return role;
}

// Adds an object before its children, the order DrawFrom draws in, so a later target lies on top
// of an earlier one. TopmostAt depends on that order.
void UISystem::CollectFrom(GameObject* obj, const UINode& node, float scale) {
    if (RectTransform* rt = LayoutOf(obj)) rt->SetLastNode(node);
    Target t;
    bool blocks = false;
    for (size_t i = 0; i < obj->componentCount(); ++i) {
        Component* c = obj->GetComponentAt(i);
        if (!c->enabled() || c->IsDestroying()) continue;
        switch (RoleOf(c)) {
            case Role::Button:
                if (auto* b = static_cast<Button*>(c); b->interactable) t.button = b;
                break;
            case Role::Slider:
                if (auto* s = static_cast<Slider*>(c); s->interactable) t.slider = s;
                break;
            case Role::Graphic:
                if (static_cast<UIGraphic*>(c)->raycastTarget) blocks = true;
                break;
            case Role::None:
                break;
        }
    }
    // An object gives at most one target. One with neither button nor slider is a plain blocker:
    // it hides what lies below it from touches. When an object has both widgets, the button wins.
    if (t.button || t.slider || blocks) {
        t.node = node;
        t.scale = scale;
        if (t.button) t.slider = nullptr;
        _targets.push_back(t);
    }
    for (size_t i = 0; i < obj->childCount(); ++i) {
        GameObject* ch = obj->GetChild(i);
        if (!ch->activeSelf() || ch->IsDestroying()) continue;
        CollectFrom(ch, node.Child(LayoutOf(ch), ch->transform()), scale);
    }
}

void UISystem::CollectTargets() {
    _targets.clear();
    Canvas::CollectActive(_canvases);
    for (Canvas* c : _canvases) CollectFrom(c->gameObject(), c->rootNode(), c->scaleFactor());
}

// Searches from the end because the last target was drawn last. Dividing by the scale turns pixels
// into canvas units: pixel (300, 200) at scale 2 is tested as (150, 100). The pointer returned
// lasts only until _targets is collected again.
const UISystem::Target* UISystem::TopmostAt(Vec2 screen) const {
    for (size_t i = _targets.size(); i-- > 0;) {
        const Target& t = _targets[i];
        if (t.node.Contains(screen / t.scale)) return &t;
    }
    return nullptr;
}

const UISystem::Target* UISystem::FindTarget(const Component* c) const {
    for (const Target& t : _targets)
        if (t.button == c || t.slider == c) return &t;
    return nullptr;
}

// The value is the point's share of the rectangle's width, measured in the slider's own axes, so a
// turned slider still follows the finger. With rectMin.x = -100 and a width of 200, local x 50
// gives 0.75. A point beyond either end is clamped, and a slider with no width or collapsed axes
// keeps its value.
void UISystem::DragSlider(Slider& s, const UINode& node, Vec2 canvasPoint) {
    Vec2 local;
    const float w = node.size().x;
    if (w <= 0.0f || !node.ToLocal(canvasPoint, local)) return;
    s.SetNormalizedValue(Clamp01((local.x - node.rectMin.x) / w));
}

Button* UISystem::ButtonAt(Vec2 screen) {
    CollectTargets();
    const Target* t = TopmostAt(screen);
    return t ? t->button : nullptr;
}

void UISystem::RouteTouches() {
    const auto& touches = Input::touches();
    // Held presses keep the routing going even without touches, so that the sweep below can
    // release the button of a vanished finger.
    if (touches.empty() && _presses.empty()) return;
    CollectTargets();
    _clicks.clear();
    for (const Touch& touch : touches) {
        auto press = std::find_if(_presses.begin(), _presses.end(),
                                  [&](const Press& p) { return p.finger == touch.fingerId; });
        if (touch.phase == TouchPhase::Began) {
            if (press != _presses.end()) _presses.erase(press);  // a lost end: start over
            if (Input::IsClaimed(touch.fingerId)) continue;
            const Target* t = TopmostAt(touch.position);
            if (!t) continue;
            // The finger is claimed before looking at what was hit: a blocking graphic takes the
            // touch too, but leaves no entry in _presses, so the rest of that touch is ignored
            // here.
            Input::Claim(touch.fingerId);
            if (t->button) {
                t->button->SetPressed(true);
                _presses.push_back({touch.fingerId, t->button, nullptr});
            } else if (t->slider) {
                DragSlider(*t->slider, t->node, touch.position / t->scale);
                _presses.push_back({touch.fingerId, nullptr, t->slider});
            }
            continue;
        }
        if (press == _presses.end()) continue;
        Button* b = press->button.Get();
        Slider* s = press->slider.Get();
        // The target is looked up again because the list was rebuilt this frame and the widget may
        // have moved. A button that is now hidden, disabled or not interactable has no target, so
        // over is false and lifting the finger does not click it.
        const Target* t = b ? FindTarget(b) : (s ? FindTarget(s) : nullptr);
        const bool over = t && t->node.Contains(touch.position / t->scale);
        switch (touch.phase) {
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (b) b->SetPressed(over);
                // A slider follows its finger even outside its rectangle, unlike a button, which
                // shows as pressed only while the finger is over it.
                if (s && t) DragSlider(*s, t->node, touch.position / t->scale);
                break;
            case TouchPhase::Ended:
                if (b) {
                    b->SetPressed(false);
                    // Copied into _clicks before the erase below invalidates press.
                    if (over) _clicks.push_back(press->button);
                }
                _presses.erase(press);
                break;
            case TouchPhase::Canceled:
                if (b) b->SetPressed(false);
                _presses.erase(press);
                break;
            case TouchPhase::Began:
                break;
        }
    }
    // A finger that vanished without ending lets go of its button.
    for (size_t i = _presses.size(); i-- > 0;) {
        const int f = _presses[i].finger;
        const bool present =
            std::any_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == f; });
        if (present) continue;
        if (Button* b = _presses[i].button.Get()) b->SetPressed(false);
        _presses.erase(_presses.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Input::RebuildGameTouches();
    // Clicks run after routing, so handlers that change the UI do not disturb it.
    for (size_t i = 0; i < _clicks.size(); ++i)
        if (Button* b = _clicks[i].Get()) b->Click();
    _clicks.clear();
}

void UISystem::DrawFrom(const DrawContext& ctx, GameObject* obj, const UINode& node, float scale) {
    if (RectTransform* rt = LayoutOf(obj)) rt->SetLastNode(node);
    const PixelFrame frame = CanvasToPixels(node, scale, ctx.height);
    for (size_t i = 0; i < obj->componentCount(); ++i) {
        Component* c = obj->GetComponentAt(i);
        if (!c->enabled()) continue;
        if (auto* s = dynamic_cast<Slider*>(c)) {
            // Done before the children are drawn, so whatever it changes in them shows in this
            // same frame.
            s->UpdateVisuals();
        } else if (auto* g = dynamic_cast<UIGraphic*>(c)) {
            // A fully transparent graphic is skipped by itself; its children are still drawn, as
            // alpha is not handed down here.
            if (g->color.a > 0.0f) g->DrawIn(ctx, frame, node.rectMin, node.rectMax, scale);
        }
    }
    for (size_t i = 0; i < obj->childCount(); ++i) {
        GameObject* ch = obj->GetChild(i);
        if (!ch->activeSelf()) continue;
        DrawFrom(ctx, ch, node.Child(LayoutOf(ch), ch->transform()), scale);
    }
}

// Runs the same DrawIn with the same frame and scale as DrawFrom, so what a graphic readies suits
// its later drawing. Once textsOnly is set it holds for the whole subtree. A spent budget ends the
// walk at the next object.
void UISystem::PrepareFrom(const DrawContext& ctx, GameObject* obj, const UINode& node, float scale,
                           PrepareBudget& budget, bool textsOnly) {
    if (obj->IsDestroying() || budget.spent) return;
    // Its pictures wait for the held picture that shows it. Its texts are small, and made
    // ahead still: their glyphs and textures are learnt with the scene.
    textsOnly = textsOnly || (obj->madeWhenShown && !obj->activeInHierarchy());
    const PixelFrame frame = CanvasToPixels(node, scale, ctx.height);
    for (size_t i = 0; i < obj->componentCount(); ++i) {
        auto* g = dynamic_cast<UIGraphic*>(obj->GetComponentAt(i));
        if (!g || (textsOnly && !dynamic_cast<Text*>(g))) continue;
        if (budget.Take()) g->DrawIn(ctx, frame, node.rectMin, node.rectMax, scale);
    }
    for (size_t i = 0; i < obj->childCount(); ++i) {
        GameObject* ch = obj->GetChild(i);
        PrepareFrom(ctx, ch, node.Child(LayoutOf(ch), ch->transform()), scale, budget, textsOnly);
    }
}

void UISystem::PrepareScreen(const DrawContext& ctx, PrepareBudget& budget) {
    Canvas::CollectRoots(_canvases);
    for (Canvas* c : _canvases) PrepareFrom(ctx, c->gameObject(), c->rootNode(), c->scaleFactor(), budget);
    _canvases.clear();
}

void UISystem::DrawScreen(const DrawContext& ctx) {
    Canvas::CollectActive(_canvases);
    for (Canvas* c : _canvases) DrawFrom(ctx, c->gameObject(), c->rootNode(), c->scaleFactor());
}

}  // namespace eng

#pragma once
#include <array>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UINode.h"

namespace eng {

class Button;
class Canvas;
class Component;
class GameObject;
class Slider;

// Lays out the canvases, routes touches to the widgets, and draws the UI over the world.
// Registers itself (with the world and the renderer) when the first canvas appears.
class UISystem : public ISystem, public IScreenPass {
  public:
    static UISystem& Get();
    static void EnsureRegistered();

    // After input is polled (and the physics callbacks ran), before any script's Update.
    PhaseSet phases() const override { return PhaseBit(Phase::RouteTouches); }
    void Run(Phase) override { RouteTouches(); }
    void DrawScreen(const DrawContext& ctx) override;
    void PrepareScreen(const DrawContext& ctx, PrepareBudget& budget) override;

    // Gives each touch that begins on a widget to the topmost one (claiming its finger), tracks
    // held buttons and dragged sliders, fires clicks on release, then rebuilds the game's touches.
    void RouteTouches();
    // The topmost touchable thing at a screen point (pixels, origin bottom left): the button
    // there, or nullptr (also when a blocking image lies on top).
    Button* ButtonAt(Vec2 screen);

  private:
    struct Target {
        UINode node;
        float scale = 1.0f;
        Button* button = nullptr;
        Slider* slider = nullptr;
    };
    struct Press {
        int finger = 0;
        Ref<Button> button;
        Ref<Slider> slider;
    };
    // What a component is to the touch router, looked up by its concrete type: three
    // dynamic_casts for every component of every touched frame were dear. The table is a fixed
    // one, so a type met for the first time mid-game costs no allocation.
    enum class Role : uint8_t { None, Button, Slider, Graphic };
    struct RoleSlot {
        const std::type_info* type = nullptr;
        Role role = Role::None;
    };
    static constexpr size_t kRoleSlots = 512;  // a power of two, well over the component types
    Role RoleOf(Component* c);
    void CollectTargets();
    void CollectFrom(GameObject* obj, const UINode& node, float scale);
    void DrawFrom(const DrawContext& ctx, GameObject* obj, const UINode& node, float scale);
    // As DrawFrom, hidden objects and components included, changing nothing; under a hidden
    // object made when shown (GameObject::madeWhenShown), only texts.
    void PrepareFrom(const DrawContext& ctx, GameObject* obj, const UINode& node, float scale,
                     PrepareBudget& budget, bool textsOnly = false);
    const Target* TopmostAt(Vec2 screen) const;
    const Target* FindTarget(const Component* c) const;
    static void DragSlider(Slider& s, const UINode& node, Vec2 canvasPoint);

    std::vector<Canvas*> _canvases;
    std::vector<Target> _targets;
    std::vector<Press> _presses;
    std::vector<Ref<Button>> _clicks;
    std::array<RoleSlot, kRoleSlots> _roles{};
    bool _rolesFullLogged = false;
};

}  // namespace eng

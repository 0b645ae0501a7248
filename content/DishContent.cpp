/*
 * Builds the templates for plates, the marks on them, the eaten burst, used dishes, the wooden
 * table and the power-up. RegisterDishContent ties each template name to a builder, and a builder
 * fills the root object it is handed with sprites, bodies, animators and scripts. It has to run
 * before any of these templates is asked for by name. Where a root has moving parts, a view
 * component on it keeps handles to the children, so game code need not search by name. Several
 * controllers are function statics shared by all copies, so they must not be altered for one
 * object.
 */
#include "content/DishContent.h"

#include "content/Build.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "game/core/AnimatorNames.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PaffeView.h"
#include "game/dishes/PlateMark.h"
#include "game/dishes/PlateView.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiAnimationControllerScript.h"
#include "game/dishes/UsedDish.h"
#include "game/dishes/WoodenTableAnimationController.h"
#include "game/frontend/AutoDestroyingParticleSystem.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

// A plate flies from the chef's hands to its spot and lands with a little overshoot. The root
// keeps its scale: the marks added while it enters are placed in world units.
ClipPtr ServeClip(const std::string& name, Vec2 to, float length) {
    // The clip sets absolute positions, starting at the chef's hands whatever place the plate had
    // before. The end event fires on the last key, when the plate is at `to` and level again.
    auto clip = Clip(name, length);
    clip->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseOutBack)
        .Key(0.0f, layout::kChefHands)
        .Key(length, to);
    clip->AddCurve("", AnimProperty::LocalRotation, Interpolation::EaseInOut)
        .Key(0.0f, 8.0f)
        .Key(length, 0.0f);
    clip->AddEvent(length, game::messages::OnAnimationEnd);
    return clip;
}

// Thrown out of the top of the screen, growing as it comes towards the player. It waits just past
// the top edge, where it is already out of sight, and leaves the screen only at the very end: the
// plate's own jump back above the screen must not be moved by the rest of the clip. It ends
// upright at full size, and before the chef's throw does, so no plate is left in the air once
// he stops.
ClipPtr AirClip() {
    const float length = 0.6f;
    // 92% of 0.6 s is 0.552 s, which leaves about 0.05 s for the wait beyond the edge.
    const float atTheEdge = length * 0.92f;
    auto clip = Clip("Air", length);
    // The Step key holds the plate at 5.3 from 0.552 s and then jumps it to 6.6 at 0.6 s; a linear
    // key would make it slide there instead.
    clip->AddCurve("", AnimProperty::LocalPosition, Interpolation::Linear)
        .Key(0.0f, layout::kChefHands)
        .Key(atTheEdge, Vec2{0.3f, 5.3f}, Interpolation::Step)
        .Key(length, Vec2{0.3f, 6.6f});
    clip->AddCurve("", AnimProperty::LocalScale, Interpolation::Linear)
        .Key(0.0f, Vec2{0.6f, 0.6f})
        .Key(atTheEdge, Vec2{1.0f, 1.0f});
    // One full turn, so -360 degrees looks the same as the upright start.
    clip->AddCurve("", AnimProperty::LocalRotation, Interpolation::Linear)
        .Key(0.0f, 0.0f)
        .Key(atTheEdge, -360.0f);
    clip->AddEvent(length, game::messages::OnAnimationEnd);
    return clip;
}

// Holds one state for each serving spot and no transitions, so a plate enters a state only when it
// is played by name.
std::shared_ptr<const eng::AnimatorController> SushiEntranceController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto c = std::make_shared<eng::AnimatorController>("SushiEntrance");
        // The resting state has no clip, so a plate waiting for use is not moved by its animator.
        c->AddState(game::states::Pooled);
        // A plate plays the state named after its spot.
        auto serve = [&](game::ServingSpot spot, Vec2 to, float length) {
            // State and clip both take their name from SpotName, so renaming a spot there carries
            // through to here. A new spot needs its own entry, or plates sent to it have no state
            // to play.
            const std::string name(game::SpotName(spot));
            c->AddState(name, ServeClip(name, to, length));
        };
        serve(game::ServingSpot::Center, layout::kCenterSpot, 0.36f);
        serve(game::ServingSpot::Left, layout::kLeftSpot, 0.4f);
        serve(game::ServingSpot::Right, layout::kRightSpot, 0.4f);
        serve(game::ServingSpot::Table, layout::kTableSpot, 0.3f);
        c->AddState(std::string(game::SpotName(game::ServingSpot::Air)), AirClip());
        c->SetDefaultState(game::states::Pooled);
        return c;
    }();
    return controller;
}

// The animator is on the root, so the entrance carries piece and dish together, while each child
// has its own weightless body and can move apart from the other later.
void BuildSushi(eng::GameObject* root) {
    auto* anim = root->AddComponent<eng::Animator>();
    anim->SetController(SushiEntranceController());
    root->AddComponent<game::SushiAnimationControllerScript>();
    eng::GameObject* piece = Child(root, "Sushi");
    AddSprite(piece, "", layout::kPiece);
    // The touch box starts disabled, so the piece cannot be touched until something enables it.
    AddBox(piece, game::Sushi::kTouchOffset, game::Sushi::kTouchSize, false);
    AddWeightlessBody(piece);
    eng::GameObject* plate = Child(root, "Dish");
    AddSprite(plate, "", layout::kPlate);
    AddWeightlessBody(plate);
    // The view must be given both children here, since the rest of the game reaches the piece and
    // the plate through it.
    auto* view = root->AddComponent<game::PlateView>();
    view->piece.Reset(piece);
    view->plate.Reset(plate);
}

// The mark's root is placed 0.9 above the plate; its picture sits on the plate's shoulder.
constexpr Vec2 kSkullOnPlate{0.16f, -0.73f};
// Measured from the mark's root, so the dab ends 0.9 - 0.5 = 0.4 above the plate's centre and the
// skull 0.9 - 0.73 = 0.17 above it.
constexpr Vec2 kDabOnPlate{0.22f, -0.5f};

// The pulse is on the child, so it swells around the skull's own centre; on the root it would also
// shift the skull, which hangs 0.73 below.
void BuildSkull(eng::GameObject* root) {
    root->AddComponent<game::PlateMark>();
    eng::GameObject* mark = Child(root, "Mark", kSkullOnPlate);
    AddSprite(mark, "Sprites/Items/DeadlySkull", layout::kPieceMark);
    // A slow pulse so the danger catches the eye.
    auto clip = Clip("SkullPulse", 0.8f, true);
    // Grows to 1.18 at 0.4 s and is back at 1 by 0.8 s.
    AddScaleBreath(*clip, "", Vec2{1.0f, 1.0f}, Vec2{1.18f, 1.18f});
    auto c = std::make_shared<eng::AnimatorController>("Skull");
    c->AddState(game::states::Pulse, clip);
    mark->AddComponent<eng::Animator>()->SetController(c);
}

// The glow behind a plate thrown into the air, turning slowly. A sprite only: a particle system
// would draw from the game's random numbers each time the pool grew.
void BuildFlyingHalo(eng::GameObject* root) {
    auto* mark = root->AddComponent<game::PlateMark>();
    mark->orderOffset = -1;  // behind the piece
    eng::GameObject* glow = Child(root, "Glow");
    AddSprite(glow, "Sprites/Effects/FlyingHalo", layout::kPiece - 1);
    // Shared by all halos, so a growing pool adds objects but no new clips.
    static const std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto clip = Clip("HaloTurn", 1.2f, true);
        AddScaleBreath(*clip, "", Vec2{1.0f, 1.0f}, Vec2{1.15f, 1.15f});
        // Each loop goes from 90 degrees straight back to 0, which stays unseen only if the
        // picture looks the same after a quarter turn.
        clip->AddCurve("", AnimProperty::LocalRotation, Interpolation::Linear)
            .Key(0.0f, 0.0f)
            .Key(1.2f, 90.0f);
        auto c = std::make_shared<eng::AnimatorController>("FlyingHalo");
        c->AddState(game::states::Turn, clip);
        return c;
    }();
    glow->AddComponent<eng::Animator>()->SetController(controller);
}

void BuildWasabiSmoke(eng::GameObject* root) {
    root->AddComponent<game::PlateMark>()->follow = true;
    eng::GameObject* dab = Child(root, "Dab", kDabOnPlate);
    AddSprite(dab, "Sprites/Items/Wasabi", layout::kPieceMark);
    // At 7 puffs a second, each living at most 1.3 s, about 9 are alive at a time, well below 24.
    auto* ps = root->AddComponent<eng::ParticleSystem>(24);
    ps->sprite = eng::Sprites::Load("Sprites/Effects/WasabiPuff");
    ps->shape = eng::ParticleSystem::Shape::Cone;
    ps->angle = 20.0f;
    ps->radius = 0.12f;
    ps->rateOverTime = 7.0f;
    ps->startLifetime = {0.9f, 1.3f};
    ps->startSpeed = {0.25f, 0.45f};
    ps->startSize = {0.16f, 0.26f};
    ps->startRotation = {0.0f, 360.0f};
    ps->startColor = {1.0f, 1.0f, 1.0f, 0.85f};
    ps->endSize = 2.0f;
    // One order below the dab, so the smoke rises from behind it.
    ps->sortingOrder = layout::kPieceMark - 1;
}

void BuildEatenBurst(eng::GameObject* root) {
    auto* ps = root->AddComponent<eng::ParticleSystem>(24);
    ps->sprite = eng::Sprites::Load("Sprites/Effects/Sparkle");
    ps->looping = false;
    ps->duration = 0.5f;
    // With no steady rate, the 16 sparks of the burst at time 0 are all there is, and without
    // looping they come once.
    ps->rateOverTime = 0.0f;
    ps->AddBurst(0.0f, 16);
    ps->radius = 0.15f;
    ps->startLifetime = {0.35f, 0.6f};
    ps->startSpeed = {1.6f, 3.2f};
    ps->startSize = {0.1f, 0.22f};
    ps->startRotation = {0.0f, 360.0f};
    ps->gravityModifier = 0.6f;
    ps->drag = 2.0f;
    ps->endSize = 0.3f;
    ps->sortingOrder = layout::kEffects;
    // Removes the object after the effect, so whoever spawns a burst need not keep track of it.
    root->AddComponent<game::AutoDestroyingParticleSystem>();
}

void BuildUsedDish(eng::GameObject* root) {
    AddSprite(root, "Sprites/Dishes/100yen", layout::kDishStack);
    AddWeightlessBody(root);
    root->AddComponent<game::UsedDish>();
}

ClipPtr TableEntrance() {
    const float length = 0.45f;
    auto clip = Clip("TableArrives", length);
    // Drops from 3.2 to the resting place, runs slightly past it and settles, while the scale does
    // the same around 1.
    clip->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseOutBack)
        .Key(0.0f, Vec2{0.0f, 3.2f})
        .Key(length, layout::kTableRest);
    clip->AddCurve("", AnimProperty::LocalScale, Interpolation::EaseOutBack)
        .Key(0.0f, Vec2{0.7f, 0.7f})
        .Key(length, Vec2{1.0f, 1.0f});
    clip->AddEvent(length, game::messages::OnAnimationEnd);
    return clip;
}

std::shared_ptr<const eng::AnimatorController> WoodenTableController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto c = std::make_shared<eng::AnimatorController>("WoodenTable");
        c->AddState(game::states::Arrive, TableEntrance());
        // Stay has no clip, so the table is left where the entrance put it.
        c->AddState(game::states::Stay);
        c->AddTransition(game::states::Arrive, game::states::Stay).WithExitTime(1.0f);
        return c;
    }();
    return controller;
}

void BuildWoodenTable(eng::GameObject* root) {
    AddSprite(root, "Sprites/Scene/WoodenTable", layout::kWoodenTable);
    root->AddComponent<eng::Animator>()->SetController(WoodenTableController());
    root->AddComponent<game::WoodenTableAnimationController>();
    // Matches the first key of the entrance, so the table does not show elsewhere before the
    // animator first runs.
    root->transform().SetPosition({0.0f, 3.2f});
}

// One for every power-up: animators only read their controller.
std::shared_ptr<const eng::AnimatorController> PaffeGlowController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto bob = Clip("PaffeGlow", 1.2f, true);
        AddScaleBreath(*bob, "", Vec2{0.9f, 0.9f}, Vec2{1.1f, 1.1f});
        auto c = std::make_shared<eng::AnimatorController>("PaffeGlow");
        c->AddState(game::states::Glow, bob);
        return c;
    }();
    return controller;
}

// Core and glow have a body each and sparkles none, so moving the power-up means moving the parts
// through PaffeView, not just one body. The orders 62, 63 and 64 put the glow behind the core and
// the sparkles in front.
void BuildPaffe(eng::GameObject* root) {
    eng::GameObject* core = Child(root, "Paffe");
    AddSprite(core, "Sprites/Items/Paffe", 63);
    // Unlike the box on a sushi piece, this one is enabled from the start.
    AddBox(core, {0, 0}, {0.72f, 0.72f});
    AddWeightlessBody(core);
    auto* view = root->AddComponent<game::PaffeView>();
    view->paffe.Reset(core->AddComponent<game::Paffe>());
    eng::GameObject* glow = Child(root, "Glow");
    AddSprite(glow, "Sprites/Items/PaffeGlow", 62);
    AddWeightlessBody(glow);
    glow->AddComponent<eng::Animator>()->SetController(PaffeGlowController());
    view->glow.Reset(glow);
    eng::GameObject* sparkle = Child(root, "Sparkles");
    auto* ps = sparkle->AddComponent<eng::ParticleSystem>(24);
    view->sparkles.Reset(ps);
    ps->sprite = eng::Sprites::Load("Sprites/Effects/Sparkle");
    ps->rateOverTime = 9.0f;
    ps->radius = 0.3f;
    ps->startLifetime = {0.5f, 0.9f};
    ps->startSpeed = {0.2f, 0.5f};
    ps->startSize = {0.08f, 0.16f};
    ps->startColor = eng::Color::Hex("#ffe27a");
    ps->sortingOrder = 64;
}

}  // namespace

// Registering only stores the builders; objects are made when a template is instantiated. The
// names come from game::templates, shared with the code that spawns them.
void RegisterDishContent() {
    // Plates and items fly through each other.
    eng::Physics2D::IgnoreLayerCollision(kItemLayer, kItemLayer);
    eng::Prefabs::Register(game::templates::kSushi, BuildSushi);
    eng::Prefabs::Register(game::templates::kDeadlySkull, BuildSkull);
    eng::Prefabs::Register(game::templates::kFlyingHalo, BuildFlyingHalo);
    eng::Prefabs::Register(game::templates::kWasabiSmokeParticles, BuildWasabiSmoke);
    eng::Prefabs::Register(game::templates::kParticleSushiEaten, BuildEatenBurst);
    eng::Prefabs::Register(game::templates::kUsedDish, BuildUsedDish);
    eng::Prefabs::Register(game::templates::kWoodenTable, BuildWoodenTable);
    eng::Prefabs::Register(game::templates::kPaffe, BuildPaffe);
}

}  // namespace content

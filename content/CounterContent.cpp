#include "content/CounterContent.h"

#include "content/Build.h"
#include "engine/anim/Animator.h"
#include "engine/render/Sprite.h"
#include "game/core/AnimatorNames.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/ConveyorBelt.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

// The rig: arms hang from shoulder joints, so a rotation of the joint swings the whole arm.
constexpr Vec2 kLeftShoulder{-0.6f, 0.44f};
constexpr Vec2 kRightShoulder{0.6f, 0.44f};
constexpr Vec2 kArmBelowShoulder{0.0f, -0.36f};
constexpr Vec2 kHead{0.0f, 1.14f};
constexpr const char* kArmLeft = "ArmLeft";
constexpr const char* kArmRight = "ArmRight";
constexpr const char* kHeadPath = "Head";

// A swing of one or both arms with a nod, and the plate asked for at the top of the gesture.
struct Gesture {
    const char* state;
    const char* request;   // nullptr: no plate
    const char* midEvent;  // another call at the top of the gesture, or nullptr
    float length;
    float leftAngle;
    float rightAngle;
};

ClipPtr GestureClip(const Gesture& g) {
    auto clip = Clip(g.state, g.length);
    const float top = g.length * 0.45f;
    clip->AddCurve(kArmLeft, AnimProperty::LocalRotation, Interpolation::EaseInOut)
        .Key(0.0f, 0.0f)
        .Key(top, g.leftAngle)
        .Key(g.length, 0.0f);
    clip->AddCurve(kArmRight, AnimProperty::LocalRotation, Interpolation::EaseInOut)
        .Key(0.0f, 0.0f)
        .Key(top, g.rightAngle)
        .Key(g.length, 0.0f);
    clip->AddCurve(kHeadPath, AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, kHead)
        .Key(top, kHead + Vec2{0.0f, -0.06f})
        .Key(g.length, kHead);
    clip->AddCurve(kHeadPath, AnimProperty::Sprite)
        .Key(0.0f, eng::Sprites::Load("Sprites/Chef/HeadHappy"))
        .Key(g.length * 0.9f, eng::Sprites::Load("Sprites/Chef/Head"));
    if (g.request) clip->AddEvent(top, game::messages::SpawnSushiRequest, g.request);
    if (g.midEvent) clip->AddEvent(top, g.midEvent);
    clip->AddEvent(g.length, game::messages::OnAnimationEnd, g.state);
    return clip;
}

ClipPtr IdleClip() {
    auto clip = Clip("Idle", 1.6f, true);
    clip->AddCurve(kHeadPath, AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, kHead)
        .Key(0.8f, kHead + Vec2{0.0f, 0.035f})
        .Key(1.6f, kHead);
    AddScaleBreath(*clip, "Body", Vec2{1.0f, 1.0f}, Vec2{1.012f, 0.99f});
    return clip;
}

std::shared_ptr<const eng::AnimatorController> ChefController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        // The table and the start of the throwing come first: their triggers are set together
        // with the first order's, and must win over it.
        const Gesture gestures[] = {
            {game::params::WoodenTable, nullptr, game::messages::SpawnWoodenTable, 0.7f, -150.0f, 150.0f},
            {game::params::ServeAirStart, nullptr, nullptr, 0.55f, -165.0f, 165.0f},
            {game::params::CenterDish, "dish;Center;CenterDish", nullptr, 0.5f, 15.0f, -38.0f},
            {game::params::LeftDish, "dish;Left;LeftDish", nullptr, 0.5f, -58.0f, -10.0f},
            {game::params::RightDish, "dish;Right;RightDish", nullptr, 0.5f, 10.0f, 58.0f},
            {game::params::TableSushi, "wooden_table;Table;TableSushi", nullptr, 0.45f, -30.0f, 30.0f},
            {game::params::AirSushi, "flying;Air;AirSushi", nullptr, 0.8f, -20.0f, 165.0f},
        };
        auto c = std::make_shared<eng::AnimatorController>("Chef");
        c->AddState(game::states::Idle, IdleClip());
        for (const Gesture& g : gestures) {
            c->AddTrigger(g.state);
            c->AddState(g.state, GestureClip(g));
            c->AddTransition(game::states::Idle, g.state).WhenTrigger(g.state);
            c->AddTransition(g.state, game::states::Idle).WhenTrigger(g.state);
        }
        c->SetDefaultState(game::states::Idle);
        return c;
    }();
    return controller;
}

eng::GameObject* Arm(eng::GameObject* chef, const char* name, Vec2 shoulder, const char* sprite) {
    eng::GameObject* joint = Child(chef, name, shoulder);
    eng::GameObject* arm = Child(joint, "Arm", kArmBelowShoulder);
    AddSprite(arm, sprite, layout::kChefArm);
    return joint;
}

}  // namespace

// The room is drawn 6.6 units wide; a window wider than the phone's shape sees it go on in
// mirrored copies on both sides, as far as the window reaches, instead of a dark edge.
constexpr float kRoomWidth = 6.6f;

void AddRoomPiece(eng::GameObject* root, const char* name, const char* sprite, float y, int order) {
    AddSprite(Child(root, name, {0.0f, y}), sprite, order)->tiling = eng::SpriteTiling::Mirror;
}

eng::GameObject* BuildBackdrop() {
    eng::GameObject* root = eng::CreateGameObject("Restaurant");
    AddRoomPiece(root, "Wall", "Sprites/Scene/Background", 0.0f, layout::kBackground);
    AddRoomPiece(root, "Counter", "Sprites/Scene/Counter", 0.5f, layout::kCounter);
    AddRoomPiece(root, "CounterFront", "Sprites/Scene/CounterFront", -3.5f, layout::kCounterFront);
    return root;
}

eng::GameObject* BuildChef() {
    eng::GameObject* chef = eng::CreateGameObject("Chef");
    chef->transform().SetPosition(layout::kChef);
    AddSprite(Child(chef, "Body"), "Sprites/Chef/Body", layout::kChefBody);
    Arm(chef, kArmLeft, kLeftShoulder, "Sprites/Chef/ArmLeft");
    Arm(chef, kArmRight, kRightShoulder, "Sprites/Chef/ArmRight");
    AddSprite(Child(chef, kHeadPath, kHead), "Sprites/Chef/Head", layout::kChefHead);
    chef->AddComponent<eng::Animator>()->SetController(ChefController());
    chef->AddComponent<game::ChefServeAnimationScript>();
    return chef;
}

eng::GameObject* BuildBelt() {
    // 30 ticks a second of -0.0207: an item crosses the screen's 5.6 units in about 9 seconds.
    constexpr int kTicksPerSecond = 30;
    constexpr float kPeriod = 0.0207f * kTicksPerSecond;  // the slats' travel in one loop
    constexpr float kSlatSpacing = kPeriod / 2.0f;
    eng::GameObject* belt = eng::CreateGameObject("ConveyorBelt");
    belt->transform().SetPosition({0.0f, layout::kBeltY});
    AddSprite(Child(belt, "Track"), "Sprites/Scene/BeltTrack", layout::kBeltTrack)->tiling =
        eng::SpriteTiling::Repeat;
    // The slats move one period to the left and jump back, so one slat repeated at the spacing
    // covers the belt at any width.
    eng::GameObject* slats = Child(belt, "Slats");
    auto* slat = AddSprite(Child(slats, "Slat", {-1.5f * kRoomWidth, 0.02f}), "Sprites/Scene/BeltSlat",
                           layout::kBeltSlat);
    slat->tiling = eng::SpriteTiling::Repeat;
    slat->tileStep = kSlatSpacing;
    auto tick = Clip("BeltTick", 1.0f, true);
    for (int i = 1; i <= kTicksPerSecond; ++i)
        tick->AddEvent(static_cast<float>(i) / kTicksPerSecond, game::messages::Move);
    tick->AddCurve("Slats", AnimProperty::LocalPositionX, Interpolation::Linear)
        .Key(0.0f, 0.0f)
        .Key(1.0f, -kPeriod);
    auto c = std::make_shared<eng::AnimatorController>("Belt");
    c->AddState(game::states::Run, tick);
    belt->AddComponent<eng::Animator>()->SetController(c);
    belt->AddComponent<game::ConveyorBelt>();
    return belt;
}

}  // namespace content

#pragma once
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"

namespace eng {
class Image;
}

// Small helpers for writing templates and scenes by hand.
namespace content {

// Where things stand in the world, and in which drawing order.
namespace layout {
constexpr eng::Vec2 kChef{0.0f, 2.15f};
constexpr eng::Vec2 kChefHands{0.0f, 1.6f};
constexpr eng::Vec2 kLeftSpot{-1.75f, 0.55f};
constexpr eng::Vec2 kCenterSpot{0.0f, 0.55f};
constexpr eng::Vec2 kRightSpot{1.75f, 0.55f};
constexpr eng::Vec2 kTableSpot{0.0f, 0.62f};
constexpr eng::Vec2 kTableRest{0.0f, 0.55f};
constexpr float kBeltY = -0.9f;
constexpr eng::Vec2 kTeaCup{2.15f, 1.6f};

constexpr int kBackground = -10;
constexpr int kChefBody = 10;
constexpr int kChefHead = 11;  // body, head, then the arms in front so the hands reach the counter
constexpr int kChefArm = 13;
constexpr int kCounter = 20;
constexpr int kCounterFront = 21;
constexpr int kBeltTrack = 22;
constexpr int kBeltSlat = 23;
constexpr int kTeaCupOrder = 40;
constexpr int kWoodenTable = 45;
constexpr int kPlate = 50;
constexpr int kPiece = 51;
constexpr int kPieceMark = 53;
constexpr int kEffects = 95;
}  // namespace layout

// Physics layer of plates and items: they never push each other.
constexpr int kItemLayer = 8;
constexpr float kItemMass = 0.3f;
constexpr float kItemInertia = 0.12f;

// The objects every scene starts with, before anything that may subscribe as it wakes: the
// event hub, the settings, the advert and the cloud save (the last two live for the whole run).
void CreateSceneHosts();
eng::GameObject* Child(eng::GameObject* parent, const char* name, eng::Vec2 localPos = {});
eng::SpriteRenderer* AddSprite(eng::GameObject* g, const std::string& key, int order);
eng::Rigidbody2D* AddWeightlessBody(eng::GameObject* g);
// Interface pieces: a child laid out by a RectTransform, and an image showing a sprite.
eng::GameObject* UiChild(eng::GameObject* parent, const char* name);
eng::Image* AddImage(eng::GameObject* g, const char* key);

eng::BoxCollider2D* AddBox(eng::GameObject* g, eng::Vec2 offset, eng::Vec2 size, bool enabled = true);

using ClipPtr = std::shared_ptr<eng::AnimationClip>;
using ControllerPtr = std::shared_ptr<eng::AnimatorController>;
inline ClipPtr Clip(const std::string& name, float length, bool loop = false) {
    return std::make_shared<eng::AnimationClip>(name, length, loop);
}

}  // namespace content

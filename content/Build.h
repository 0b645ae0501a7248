#pragma once
#include <memory>
#include <string>
#include <utility>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/Layout.h"

namespace eng {
class Image;
}

// Small helpers for writing templates and scenes by hand.
namespace content {

// The places and drawing orders the game code shares.
namespace layout = game::layout;

// The round menu buttons' sprites, each a name under this folder.
constexpr const char* kMenuButtons = "Sprites/Interface/MenuButtons/";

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
// A breath of scale over the whole clip: `rest` at its start and end, `full` halfway.
inline void AddScaleBreath(eng::AnimationClip& clip, std::string path, eng::Vec2 rest, eng::Vec2 full) {
    clip.AddCurve(std::move(path), eng::AnimProperty::LocalScale, eng::Interpolation::EaseInOut)
        .Key(0.0f, rest)
        .Key(clip.length() * 0.5f, full)
        .Key(clip.length(), rest);
}

}  // namespace content

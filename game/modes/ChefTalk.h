#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace eng {
class SpriteRenderer;
struct Sprite;
}  // namespace eng

namespace game {

// Rides on a speech box: while the box comes in and is read, the chef's mouth moves. The chef's
// own serving animation still wins over it, so he smiles while he serves.
class ChefTalk : public eng::Behaviour {
  public:
    static constexpr float kFlapSeconds = 0.14f;  // one open or closed mouth
    static constexpr float kTalkSeconds = 1.5f;   // then he waits with his mouth shut
    static constexpr const char* kHeadChild = "Head";

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Show(const eng::Sprite* face);
    eng::Ref<eng::SpriteRenderer> _head;
    const eng::Sprite* _rest = nullptr;
    const eng::Sprite* _talk = nullptr;
    double _startedAt = 0.0;
    bool _talking = false;
};

}  // namespace game

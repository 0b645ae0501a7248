#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/Listener.h"

namespace eng {
class Text;
}

namespace game {

class Sushi;

// The sum of the prices eaten, shown in yen, and the player's one life.
class ScoreTracker : public eng::Behaviour {
  public:
    eng::Ref<eng::GameObject> _scoreProp;
    eng::Ref<eng::Text> _scoreText;
    int32_t _previousScore = 0;
    int32_t _numericScore = 0;
    int32_t _remainingLives = 1;

    void Start() override;
    void LateUpdate() override;
    void OnSushiTapped(Sushi* plate);

    // The guard's check, run once a frame: true when the score was found changed behind its back
    // (and put back).
    bool GuardScore();

  private:
    // A second copy of the score, kept scrambled, so that a write that did not come through
    // eating is noticed and undone.
    static constexpr uint32_t kGuardMask = 0x5A17C0DEu;
    uint32_t _guardCopy = kGuardMask;
    void Seal() { _guardCopy = static_cast<uint32_t>(_numericScore) ^ kGuardMask; }
};

}  // namespace game

#pragma once
#include "engine/core/Component.h"
#include "game/core/Listener.h"
#include "game/persistence/TextTable.h"

namespace game {

// Shows a short banner each time the level goes up, and the frenzy's call when the table comes;
// each banner takes itself away at its end.
class LevelUpBanner : public eng::Behaviour {
  public:
    void Awake() override;
    void Start() override;
    void OnLevelIncremented();
    void OnFrenzyMode();

  private:
    TextTable _uiText;
};

}  // namespace game

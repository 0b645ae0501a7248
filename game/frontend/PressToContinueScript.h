#pragma once
#include "engine/core/Component.h"
#include "game/persistence/TextTable.h"

namespace game {

// The death screen's tap prompt, in the player's language.
class PressToContinueScript : public eng::Behaviour {
  public:
    static constexpr const char* kTextId = "go_continue";
    TextTable uiText;

    void Start() override;
    void ParseDialogues();
};

}  // namespace game

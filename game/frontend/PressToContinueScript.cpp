/*
 * Loads the UI text table on start, then writes the prompt's line into the Text component beside
 * it, if any.
 */
#include "game/frontend/PressToContinueScript.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace game {

void PressToContinueScript::ParseDialogues() {
    uiText.ParseDialogues("Text/UI_Text", "UI_ID");
}

void PressToContinueScript::Start() {
    ParseDialogues();
    if (auto* t = gameObject()->GetComponent<eng::Text>()) t->text = uiText.Get(kTextId);
}

}  // namespace game

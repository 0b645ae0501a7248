#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace eng {
class Text;
}

namespace game {

// The text of a floating label (a plate's price, the score, the cup's request), handed over by
// its template wherever the text sits under the animated root.
class LabelView : public eng::Component {
  public:
    eng::Ref<eng::Text> text;

    static eng::Text* TextOf(const eng::GameObject* root) {
        auto* v = root ? root->GetComponent<LabelView>() : nullptr;
        return v ? v->text.Get() : nullptr;
    }
};

}  // namespace game

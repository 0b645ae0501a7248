#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace game {

// The parts of a plate object, handed over by its template so the game never counts children.
// The template keeps them in order under the root: 0 the piece, 1 the plate, 2 the wasabi smoke
// while a serving has one. The marks of a serving are made and dropped by the game.
class PlateView : public eng::Component {
  public:
    eng::Ref<eng::GameObject> piece;  // sprite, touch area, body and the serving's behaviour
    eng::Ref<eng::GameObject> plate;  // sprite and body
    eng::Ref<eng::GameObject> smoke;  // this serving's wasabi smoke, under the root
    eng::Ref<eng::GameObject> skull;  // this serving's fugu skull, under the piece
    eng::Ref<eng::GameObject> halo;   // the glow of a plate thrown into the air, under the piece

    static PlateView* Of(const eng::GameObject* root) {
        return root ? root->GetComponent<PlateView>() : nullptr;
    }
    static eng::GameObject* PieceOf(const eng::GameObject* root) {
        PlateView* v = Of(root);
        return v ? v->piece.Get() : nullptr;
    }
};

}  // namespace game

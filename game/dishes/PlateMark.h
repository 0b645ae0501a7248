#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

// A plate's mark (wasabi dab and smoke, the fugu skull): drawn just above the sushi piece at
// whatever order the piece has (counter, belt, flying off), and, when `follow` is set, kept where
// it was put relative to the piece so it leaves with the piece when the plate is thrown.
class PlateMark : public eng::Behaviour {
  public:
    static constexpr int kAbovePiece = 2;
    // Drawing order relative to the piece: above it for the marks, under the plate for a glow.
    int orderOffset = kAbovePiece;
    bool follow = false;
    void Start() override;
    void LateUpdate() override;
    // Used again on another plate: takes its place relative to the piece anew, as Start does.
    void Recapture() {
        _captured = false;
        _capturePending = true;
    }

  private:
    eng::GameObject* Piece() const;
    eng::Vec2 _offset{};
    bool _captured = false;
    bool _capturePending = false;
    void Capture();
};

}  // namespace game

/*
 * Ties a mark to the sushi piece it belongs to, setting its drawing order every frame and, if
 * follow is set, its position. The offset is measured at Start, or in the first LateUpdate after
 * Recapture.
 */
#include "game/dishes/PlateMark.h"

#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/dishes/PlateView.h"

namespace game {

eng::GameObject* PlateMark::Piece() const {
    // The skull hangs under the piece; the wasabi under the plate's root.
    for (eng::GameObject* g = gameObject()->parent(); g; g = g->parent())
        if (g->GetComponent<eng::SpriteRenderer>()) return g;
    return PlateView::PieceOf(gameObject()->parent());
}

void PlateMark::Start() {
    Capture();
}

void PlateMark::Capture() {
    _capturePending = false;
    if (eng::GameObject* piece = Piece()) {
        _offset = gameObject()->transform().position() - piece->transform().position();
        _captured = true;
    }
}

void PlateMark::LateUpdate() {
    // EffectPool calls Recapture before its caller has placed the mark, so measuring has to wait
    // until now.
    if (_capturePending) Capture();
    eng::GameObject* piece = Piece();
    if (!piece) return;
    if (follow && _captured) gameObject()->transform().SetPosition(piece->transform().position() + _offset);
    const auto* pieceSprite = piece->GetComponent<eng::SpriteRenderer>();
    if (!pieceSprite) return;
    // With the piece at 10 and an offset of 2, the child sprites are drawn at 12 and the mark's
    // own particles at 11.
    const int order = pieceSprite->sortingOrder + orderOffset;
    for (size_t i = 0; i < gameObject()->childCount(); ++i)
        if (auto* r = gameObject()->GetChild(i)->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = order;
    if (auto* ps = gameObject()->GetComponent<eng::ParticleSystem>()) ps->sortingOrder = order - 1;
}

}  // namespace game

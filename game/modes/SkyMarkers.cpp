/*
 * Once a frame, walks the game's list of thrown plates and hands this object's children, from
 * index 0 up, to the plates that are above the view. LateUpdate finds each plate's moving piece
 * and Place works out where its marker goes and how big it is. Children past the last one handed
 * out are switched off at the end, which with no game running is all of them.
 */
#include "game/modes/SkyMarkers.h"

#include <algorithm>
#include <array>

#include "engine/render/Camera.h"
#include "game/dishes/FlyingSushi.h"
#include "game/dishes/PlateView.h"
#include "game/gamestate/GameManager.h"

namespace game {

bool SkyMarkers::Place(eng::Vec2 piece, eng::Vec2 viewCentre, float halfWidth, float halfHeight,
                       eng::Vec2& at, float& scale) {
    const float top = viewCentre.y + halfHeight;
    if (piece.y <= top) return false;
    const float left = viewCentre.x - halfWidth + kSideMargin, right = viewCentre.x + halfWidth - kSideMargin;
    // A view centred at y 0 with half height 5 has its top at 5: a piece at y 8 gets its marker at
    // 3.65, and t is 3 / 6 = 0.5, so the scale is 0.775. std::clamp needs left <= right, so the
    // half width must be at least kSideMargin.
    at = {std::clamp(piece.x, left, right), top - kInset};
    const float t = std::clamp((piece.y - top) / kFar, 0.0f, 1.0f);
    scale = kNearScale + (kFarScale - kNearScale) * t;
    return true;
}

void SkyMarkers::LateUpdate() {
    const GameManager* gm = GameManager::current;
    const eng::Camera& cam = eng::Camera::main();
    size_t shown = 0;
    // The list keeps every plate thrown in the game, and a pooled plate thrown again is in it twice.
    std::array<const eng::GameObject*, kMarkers> marked{};
    if (gm) {
        for (const eng::Ref<eng::GameObject>& ref : gm->sushiFalling()) {
            // The lower of the two limits keeps both GetChild and the marked array in range.
            if (shown >= std::min(gameObject()->childCount(), kMarkers)) break;
            const eng::GameObject* root = ref.Get();
            if (!root || std::find(marked.begin(), marked.begin() + shown, root) != marked.begin() + shown)
                continue;
            eng::GameObject* piece = PlateView::PieceOf(root);
            const auto* plate = piece ? piece->GetComponent<FlyingSushi>() : nullptr;
            if (!plate || plate->destroyed || !piece->activeInHierarchy()) continue;
            eng::Vec2 at;
            float scale = 1.0f;
            if (!Place(piece->transform().position(), cam.position, cam.halfWidth(), cam.orthographicSize, at,
                       scale))
                continue;
            marked[shown] = root;
            eng::GameObject* marker = gameObject()->GetChild(shown++);
            marker->transform().SetPosition(at);
            marker->transform().SetLocalScale({scale, scale});
            if (!marker->activeSelf()) marker->SetActive(true);
        }
    }
    for (size_t i = shown; i < gameObject()->childCount(); ++i)
        if (eng::GameObject* m = gameObject()->GetChild(i); m->activeSelf()) m->SetActive(false);
}

}  // namespace game

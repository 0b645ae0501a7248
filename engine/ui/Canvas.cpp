/*
 * Lists the attached canvases and picks the root ones from that list, while scale and size are
 * worked out from the main camera's pixels. Attaching and detaching maintain the list, which both
 * collectors filter afresh. No screen measure is stored, so each call follows the camera.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SlotList.h"
#include "engine/render/Camera.h"
#include "engine/ui/UISystem.h"

namespace eng {

namespace {
SlotList<Canvas>& All() {
    static SlotList<Canvas> v;
    return v;
}
uint64_t g_nextIndex = 1;
}  // namespace

void Canvas::OnAttach() {
    _index = g_nextIndex++;
    All().Add(this, _slot);
    UISystem::EnsureRegistered();
}

void Canvas::OnDetach() {
    All().Remove(_slot);
}

float Canvas::scaleFactor() const {
    const Camera& cam = Camera::main();
    // At 1440 x 1920 the ratios are 1.33 and 1: the scale is 1 and size() gives 1440 x 1920.
    const float s = std::min(cam.pixelWidth / kReferenceWidth, cam.pixelHeight / kReferenceHeight);
    // size() and ScreenToCanvas divide by this, so it must not be 0.
    return s > 0.0f ? s : 1.0f;
}

Vec2 Canvas::size() const {
    const Camera& cam = Camera::main();
    const float s = scaleFactor();
    return {cam.pixelWidth / s, cam.pixelHeight / s};
}

UINode Canvas::rootNode() const {
    UINode n;
    n.rectMax = size();
    return n;
}

void Canvas::CollectActive(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : All().items()) {
        if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
        // The search starts at the parent because Above would find c itself.
        if (c->gameObject()->parent() && Above(c->gameObject()->parent()))
            continue;  // nested: drawn by its root
        out.push_back(c);
    }
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        // Unique indices settle ties, which std::sort alone may reorder.
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->_index < b->_index;
    });
}

void Canvas::CollectRoots(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : All().items())
        if (!c->IsDestroying() && !(c->gameObject()->parent() && Above(c->gameObject()->parent())))
            out.push_back(c);
}

Canvas* Canvas::Above(const GameObject* obj) {
    for (const GameObject* g = obj; g; g = g->parent())
        if (Canvas* c = g->GetComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace eng

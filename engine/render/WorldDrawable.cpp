/*
 * Keeps the shared list of drawables and gives each a rising index on registration. CollectVisible
 * filters that list and sorts it for drawing, while PrepareAll walks it unsorted and unfiltered.
 */
#include "engine/render/WorldDrawable.h"

#include <algorithm>

#include "engine/core/SlotList.h"
#include "engine/render/RenderDevice.h"

namespace eng {

namespace {
SlotList<WorldDrawable>& All() {
    static SlotList<WorldDrawable> v(1024);
    return v;
}
uint64_t g_nextIndex = 1;
}  // namespace

WorldDrawable::~WorldDrawable() {
    UnregisterDrawable();
}

void WorldDrawable::RegisterDrawable() {
    // A slot other than SIZE_MAX means already listed; a repeated call keeps the index and so the
    // place in the drawing order.
    if (_slot != SIZE_MAX) return;
    _drawIndex = g_nextIndex++;
    All().Add(this, _slot);
}

void WorldDrawable::RenumberDrawable() {
    if (_slot != SIZE_MAX) _drawIndex = g_nextIndex++;
}

void WorldDrawable::UnregisterDrawable() {
    // The drawing order comes from the sort, not from the list.
    All().Remove(_slot);
}

void WorldDrawable::PrepareAll(const DrawContext& ctx, PrepareBudget& budget) {
    for (WorldDrawable* d : All().items())
        if (budget.Take()) d->PrepareWorld(ctx);
}

void WorldDrawable::CollectVisible(std::vector<WorldDrawable*>& out) {
    out.clear();
    for (WorldDrawable* d : All().items())
        if (d->drawVisible()) out.push_back(d);
    std::sort(out.begin(), out.end(), [](const WorldDrawable* a, const WorldDrawable* b) {
        const int oa = a->drawOrder(), ob = b->drawOrder();
        // Indices of listed drawables are unique, so ties in drawOrder fall the same way every
        // frame although std::sort is not stable.
        return oa != ob ? oa < ob : a->_drawIndex < b->_drawIndex;
    });
}

size_t WorldDrawable::registeredCount() {
    return All().size();
}

}  // namespace eng

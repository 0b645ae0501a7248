#include "engine/render/WorldDrawable.h"

#include <algorithm>

namespace eng {

namespace {
std::vector<WorldDrawable*>& All() {
    static std::vector<WorldDrawable*> v = [] {
        std::vector<WorldDrawable*> r;
        r.reserve(1024);
        return r;
    }();
    return v;
}
uint64_t g_nextIndex = 1;
}  // namespace

WorldDrawable::~WorldDrawable() {
    UnregisterDrawable();
}

void WorldDrawable::RegisterDrawable() {
    if (_slot != SIZE_MAX) return;
    _drawIndex = g_nextIndex++;
    _slot = All().size();
    All().push_back(this);
}

void WorldDrawable::RenumberDrawable() {
    if (_slot != SIZE_MAX) _drawIndex = g_nextIndex++;
}

void WorldDrawable::UnregisterDrawable() {
    if (_slot == SIZE_MAX) return;
    auto& all = All();
    // Swap-remove; the drawing order comes from the sort, not from the list.
    all[_slot] = all.back();
    all[_slot]->_slot = _slot;
    all.pop_back();
    _slot = SIZE_MAX;
}

void WorldDrawable::PrepareAll(const DrawContext& ctx) {
    for (WorldDrawable* d : All()) d->PrepareWorld(ctx);
}

void WorldDrawable::CollectVisible(std::vector<WorldDrawable*>& out) {
    out.clear();
    for (WorldDrawable* d : All())
        if (d->drawVisible()) out.push_back(d);
    std::sort(out.begin(), out.end(), [](const WorldDrawable* a, const WorldDrawable* b) {
        const int oa = a->drawOrder(), ob = b->drawOrder();
        return oa != ob ? oa < ob : a->_drawIndex < b->_drawIndex;
    });
}

size_t WorldDrawable::registeredCount() {
    return All().size();
}

}  // namespace eng

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// A list of live objects that each know their place in it, so leaving is a swap with the last: no
// search and no shifting. The order is not kept; whoever needs one sorts.
template <typename T>
class SlotList {
  public:
    static constexpr std::size_t kNone = SIZE_MAX;

    explicit SlotList(std::size_t reserve = 0) {
        _items.reserve(reserve);
        _slots.reserve(reserve);
    }
    // `slot` is the item's own record of its place; kNone while it is not in the list.
    void Add(T* item, std::size_t& slot) {
        if (slot != kNone) return;
        slot = _items.size();
        _items.push_back(item);
        _slots.push_back(&slot);
    }
    void Remove(std::size_t& slot) {
        if (slot == kNone) return;
        _items[slot] = _items.back();
        _slots[slot] = _slots.back();
        *_slots[slot] = slot;
        _items.pop_back();
        _slots.pop_back();
        slot = kNone;
    }
    const std::vector<T*>& items() const { return _items; }
    std::size_t size() const { return _items.size(); }

  private:
    std::vector<T*> _items;
    std::vector<std::size_t*> _slots;
};

}  // namespace eng

#include "engine/core/MainThreadQueue.h"

namespace eng {

namespace {
// The two lists trade places at every drain; both have room for a busy frame's answers.
constexpr size_t kRoom = 32;

std::vector<MainThreadQueue::Call> WithRoom() {
    std::vector<MainThreadQueue::Call> v;
    v.reserve(kRoom);
    return v;
}
}  // namespace

std::mutex& MainThreadQueue::Mutex() {
    static std::mutex m;
    return m;
}
std::vector<MainThreadQueue::Call>& MainThreadQueue::Items() {
    static std::vector<MainThreadQueue::Call> items = WithRoom();
    return items;
}

void MainThreadQueue::Post(Call fn) {
    std::lock_guard<std::mutex> lock(Mutex());
    Items().push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
    static std::vector<MainThreadQueue::Call> running = WithRoom();
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Items().empty()) return;
        running.swap(Items());
    }
    // Posted while draining: next frame.
    for (auto& fn : running) fn();
    running.clear();
}

size_t MainThreadQueue::pending() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Items().size();
}

void MainThreadQueue::Clear() {
    std::lock_guard<std::mutex> lock(Mutex());
    Items().clear();
}

}  // namespace eng

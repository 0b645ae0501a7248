#include "engine/core/MainThreadQueue.h"

namespace eng {

std::mutex& MainThreadQueue::Mutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& MainThreadQueue::Items() {
    static std::vector<std::function<void()>> items;
    return items;
}

void MainThreadQueue::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(Mutex());
    Items().push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
    static std::vector<std::function<void()>> running;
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

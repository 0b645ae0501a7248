/*
 * Keeps one shared list of handlers, each known by its token, and tells them when the away flag
 * changes; a repeated value is dropped.
 */
#include "engine/app/AppLifecycle.h"

#include <algorithm>

namespace eng {

std::vector<AppLifecycle::Entry>& AppLifecycle::Handlers() {
    static std::vector<Entry> h;
    return h;
}

int AppLifecycle::Add(Handler h) {
    const int t = _next++;
    Handlers().push_back({t, std::move(h)});
    return t;
}

void AppLifecycle::Remove(int token) {
    auto& h = Handlers();
    h.erase(std::remove_if(h.begin(), h.end(), [&](const Entry& e) { return e.token == token; }), h.end());
}

void AppLifecycle::Notify(bool away) {
    if (away == _away) return;
    _away = away;
    // A copy: a handler may add or remove handlers.
    auto handlers = Handlers();
    for (auto& e : handlers) e.fn(away);
}

// Token numbers carry on, so an old token cannot remove a handler added later.
void AppLifecycle::Reset() {
    Handlers().clear();
    _away = false;
}

}  // namespace eng

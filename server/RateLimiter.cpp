/*
 * Decides whether a key's request may go on by refilling its bucket for the time passed, then
 * charging the cost.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace server {

int RateLimiter::Take(const std::string& key, double cost) {
    if (_rate <= 0) return 0;
    const Clock::time_point now = _now();
    std::lock_guard lock(_mutex);
    if (_buckets.size() > kPruneAbove) {
        // Buckets that have filled up again say nothing a fresh one would not.
        std::erase_if(_buckets, [&](const auto& kv) {
            const double idle = std::chrono::duration<double>(now - kv.second.at).count();
            return kv.second.tokens + idle * _rate >= _burst;
        });
    }
    auto [it, fresh] = _buckets.try_emplace(key, Bucket{_burst, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double idle = std::chrono::duration<double>(now - b.at).count();
        // `now` is read before the lock, so another thread may have stored a later time: negative
        // idle adds nothing.
        b.tokens = std::min(_burst, b.tokens + std::max(0.0, idle) * _rate);
        b.at = now;
    }
    if (b.tokens >= cost) {
        b.tokens -= cost;
        return 0;
    }
    // At rate 0.5, 0.2 tokens against cost 1 waits ceil(1.6) = 2 seconds.
    return std::max(1, static_cast<int>(std::ceil((cost - b.tokens) / _rate)));
}

}  // namespace server

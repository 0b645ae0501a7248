#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Token buckets by key (an address, an account). Kept in this process only: with several
// servers on one database each counts its own requests, so the limit a client meets is
// approximate (up to the number of servers times the rate). A write to the database for every
// request, board reads included, would cost far more than the abuse it stops.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    // `perSecond` tokens come back each second, up to `burst`; 0 per second: no limit.
    RateLimiter(double perSecond, double burst) : _rate(perSecond), _burst(burst) {}

    // 0 when the request may go on (a token is taken); else the whole seconds to wait.
    int Take(const std::string& key, double cost = 1.0);
    // Tests move time by hand.
    void SetNow(std::function<Clock::time_point()> now) { _now = std::move(now); }

  private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    static constexpr size_t kPruneAbove = 100000;

    double _rate;
    double _burst;
    std::function<Clock::time_point()> _now = [] { return Clock::now(); };
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

}  // namespace server

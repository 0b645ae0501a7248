/*
 * Tests the token bucket by itself on a clock the test moves, then the HTTP service's limits per
 * address, per account and for sign-ups. A call over a limit is answered with 429. The service
 * tests use a rate of 0.01 a second, one token in 100 seconds, so a quick test sees no refill and
 * can count exactly.
 */
#include "server/RateLimiter.h"
#include "tests/server/ServerFixture.h"

namespace test {
namespace {

TEST(RateLimiter, ABucketRefillsAtItsRate) {
    // Two tokens a second, at most three held. The fourth take needs half a second, rounded up to
    // 1. After 500 ms one token is back, which also shows that the refused take cost nothing. A
    // cost of 5 then needs 2.5 seconds, answered as 3.
    server::RateLimiter limiter(2, 3);
    auto t = server::RateLimiter::Clock::now();
    limiter.SetNow([&] { return t; });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("a"), 0);
    EXPECT_EQ(limiter.Take("a"), 1);
    EXPECT_EQ(limiter.Take("b"), 0);  // each key its own
    t += std::chrono::milliseconds(500);
    EXPECT_EQ(limiter.Take("a"), 0);
    EXPECT_EQ(limiter.Take("a", 5), 3);  // more than the burst waits for what it costs
    t += std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("a"), 0);  // never above the burst
    EXPECT_GT(limiter.Take("a"), 0);
}

TEST_F(ServerTest, TooManyRequestsFromOneAddressAre429WithRetryAfter) {
    server::ServiceOptions o = Defaults();
    o.addressRate = 0.01;
    o.addressBurst = 5;
    Start(o);
    int limited = 0;
    for (int i = 0; i < 8; ++i) {
        const Reply r = Call("GET", "/v1/boards/leaderboard_score");
        if (r.status == 429) {
            ++limited;
            EXPECT_GE(std::stoi(r.retryAfter), 1);
            EXPECT_TRUE(r.body.contains("error"));
        }
    }
    // Eight calls less the burst of 5. The health polls in Start spend nothing, or more would be
    // refused.
    EXPECT_EQ(limited, 3);
    EXPECT_EQ(Call("GET", "/v1/health").status, 200);  // a load balancer's probe is never limited
}

TEST_F(ServerTest, TooManyRequestsFromOneAccountAre429) {
    server::ServiceOptions o = Defaults();
    o.accountRate = 0.01;
    o.accountBurst = 4;
    o.scoreCost = 3;
    Start(o);
    const Player a = NewPlayer();
    const Player b = NewPlayer();
    EXPECT_EQ(Call("GET", "/v1/me", a.token).status, 200);
    const Reply r =
        Call("POST", "/v1/scores", a.token, Json{{"replay", "score=1"}});  // costs 3 of the 3 left
    EXPECT_EQ(r.status, 200);
    const Reply limited = Call("GET", "/v1/me", a.token);
    EXPECT_EQ(limited.status, 429);
    EXPECT_FALSE(limited.retryAfter.empty());
    // Same address, other account: the 429 belonged to a's bucket alone.
    EXPECT_EQ(Call("GET", "/v1/me", b.token).status, 200);
}

TEST_F(ServerTest, AccountsAreMadeAtAFewPerAddress) {
    server::ServiceOptions o = Defaults();
    o.signupRate = 0.01;
    o.signupBurst = 2;
    Start(o);
    EXPECT_EQ(Call("POST", "/v1/accounts", std::string(), std::string()).status, 201);
    EXPECT_EQ(Call("POST", "/v1/accounts", std::string(), std::string()).status, 201);
    EXPECT_EQ(Call("POST", "/v1/accounts", std::string(), std::string()).status, 429);
}

}  // namespace
}  // namespace test

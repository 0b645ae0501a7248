/*
 * Checks a store opened on a test database against answers worked out in the test itself. The
 * ranking test records random games, keeps each account's best in memory, and uses the sorted list
 * to judge pages, single ranks and neighbourhoods. The others check the ranges that cover the
 * values above a given one, the two back ends' migration lists, and reopening a database.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "server/Migrations.h"
#include "server/RankCounts.h"
#include "server/SqliteStore.h"
#include "tests/server/ServerFixture.h"

namespace test {
namespace {

using server::BoardEntry;
using server::StoreResult;

// Gives null when opening fails: ASSERT can't be used in a function that returns a value, so
// callers assert the pointer themselves.
std::unique_ptr<server::Store> Open(const TestDatabase& db) {
    std::string error;
    auto store = server::OpenStore(db.address(), error);
    EXPECT_TRUE(store) << error;
    return store;
}

TEST(ServerStore, RanksFromTheCountsMatchTheBoardsOrder) {
    TempDir dir;
    TestDatabase db(dir);
    auto store = Open(db);
    ASSERT_TRUE(store);
    // Values with many ties and a wide spread, so every level of the counts takes part.
    std::mt19937_64 rng(7);
    struct Best {
        std::string account;
        int64_t value;
        int64_t at;
    };
    std::vector<Best> bests;
    for (int i = 0; i < 300; ++i) {
        const std::string id = "acct" + std::to_string(1000 + i);
        ASSERT_EQ(store->CreateAccount({id, "n"}, "digest" + id, 0), StoreResult::Ok);
        // -1 is below any drawn value, so the first game replaces it even with a 0.
        Best b{id, -1, 0};
        for (int g = 0; g < 3; ++g) {
            // About one game in four draws 0, 100, 200, 300 or 400 to force ties. The shift by 1
            // to 63 bits keeps the others non-negative in an int64_t.
            const int64_t v = rng() % 4 == 0 ? static_cast<int64_t>(rng() % 5) * 100
                                             : static_cast<int64_t>(rng() >> (rng() % 63 + 1));
            const int64_t at = 1000 + static_cast<int64_t>(rng() % 50);
            server::GameRecord game{id, id + "/" + std::to_string(g), at, v, 0, {{"b", v}}};
            ASSERT_EQ(store->RecordGame(game), StoreResult::Ok);
            // Strictly greater, so an equal later game leaves the time of the first; the store is
            // held to this by the check of me.at.
            if (v > b.value) b = Best{id, v, at};
        }
        bests.push_back(b);
    }
    // The swapped value puts high scores first; ties go to the earlier time, then the smaller
    // account: (400, 1010, acct1007) comes before (400, 1020, acct1002).
    std::sort(bests.begin(), bests.end(), [](const Best& x, const Best& y) {
        return std::tie(y.value, x.at, x.account) < std::tie(x.value, y.at, y.account);
    });
    std::vector<BoardEntry> top;
    int64_t total = 0;
    ASSERT_EQ(store->Top("b", server::kAllTime, 100, 150, top, total), StoreResult::Ok);
    EXPECT_EQ(total, 300);
    ASSERT_EQ(top.size(), 100u);
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].account, bests[150 + i].account);
        EXPECT_EQ(top[i].rank, static_cast<int64_t>(151 + i));
    }
    for (size_t i = 0; i < bests.size(); ++i) {
        BoardEntry me;
        ASSERT_EQ(store->Rank("b", server::kAllTime, bests[i].account, me), StoreResult::Ok);
        ASSERT_EQ(me.rank, static_cast<int64_t>(i + 1)) << bests[i].account << " value " << bests[i].value;
        EXPECT_EQ(me.value, bests[i].value);
        EXPECT_EQ(me.at, bests[i].at);
    }
    for (const size_t i : {size_t(0), size_t(1), size_t(150), size_t(298), size_t(299)}) {
        std::vector<BoardEntry> around;
        BoardEntry me;
        ASSERT_EQ(store->Around("b", server::kAllTime, bests[i].account, 7, around, me, total),
                  StoreResult::Ok);
        ASSERT_EQ(around.size(), 7u);
        // The account sits in the middle of seven unless an end of the board is near: 150 starts
        // at 147, 1 starts at 0, and 299 starts at 293 instead of 296. Testing i >= 3 first keeps
        // the unsigned subtraction from wrapping.
        const size_t first = std::min(i >= 3 ? i - 3 : 0, bests.size() - 7);
        for (size_t k = 0; k < around.size(); ++k) {
            EXPECT_EQ(around[k].account, bests[first + k].account) << i;
            EXPECT_EQ(around[k].rank, static_cast<int64_t>(first + k + 1)) << i;
        }
    }
}

TEST(ServerStore, CountsAboveAValueCoverEveryHigherBucketOnce) {
    for (const int64_t v :
         {int64_t(0), int64_t(15), int64_t(16), int64_t(255), int64_t(1) << 40, INT64_MAX}) {
        // Every value above v lands in exactly one range; v itself and below in none.
        for (const int64_t w : {v - 1, v, v + 1, v + 17, v * 2 + 1, INT64_MAX}) {
            // Drops the -1 that v - 1 gives for v = 0.
            if (w < 0) continue;
            int hits = 0;
            for (const auto& r : server::RankCounts::Above(v)) {
                const int64_t b = server::RankCounts::Bucket(r.level, w);
                // Both ends of a range are inclusive. Summing the hits shows an overlap as 2 and a
                // gap as 0.
                hits += b >= r.lo && b <= r.hi;
            }
            EXPECT_EQ(hits, w > v ? 1 : 0) << v << " " << w;
        }
    }
}

TEST(ServerStore, BothBackEndsHaveTheSameMigrations) {
    const auto sqlite = server::SqliteMigrations();
    const auto pg = server::PgMigrations();
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of one.
    ASSERT_EQ(sqlite.size(), pg.size());
    for (size_t i = 0; i < sqlite.size(); ++i) {
        EXPECT_EQ(sqlite[i].version, static_cast<int>(i + 1));
        EXPECT_EQ(pg[i].version, sqlite[i].version);
        EXPECT_STREQ(pg[i].what, sqlite[i].what);
    }
}

TEST(ServerStore, MigrationsRunOnceAndANewerDatabaseIsRefused) {
    TempDir dir;
    TestDatabase db(dir);
    const int latest = server::SqliteMigrations().back().version;
    {
        // The block closes this store before the database is opened again.
        auto store = Open(db);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->SchemaVersion(), latest);
        ASSERT_EQ(store->CreateAccount({"kept", "n"}, "d", 0), StoreResult::Ok);
    }
    {
        auto store = Open(db);  // again: nothing is run twice, nothing is lost
        ASSERT_TRUE(store);
        server::Account a;
        std::string digest;
        EXPECT_EQ(store->FindAccount("d", a, digest), StoreResult::Ok);
        EXPECT_EQ(a.id, "kept");
    }
    // A version above the latest known one stands for a database written by a newer server.
    ASSERT_TRUE(db.Exec("INSERT INTO schema_migrations VALUES(999, 'from the future', 0)"));
    std::string error;
    EXPECT_FALSE(server::OpenStore(db.address(), error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_FALSE(server::OpenStore("mysql://x", error));
}

}  // namespace
}  // namespace test

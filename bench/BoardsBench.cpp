// Leaderboard reads at scale on either back end of sushi-server's store: fills one board with N
// entries (accounts and rank counts as the store keeps them, written in bulk), then times the
// top 50, "around me" and a report that raises a best, printing p50, p99 and the worst in ms.
//   bench_boards [ENTRIES] [sqlite:PATH | postgresql://...]   (default 1000000, a temporary SQLite file)
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "server/RankCounts.h"
#include "server/Store.h"

namespace {

// Per level, the counts the store would have made entry by entry.
std::string CountsSql(const char* shift) {
    std::string sql;
    for (int level = 0; level < server::RankCounts::kLevels; ++level) {
        const std::string bits = std::to_string(level * server::RankCounts::kBits);
        sql += "INSERT INTO rank_counts(board, period, level, bucket, n) SELECT 'b', 0, " +
               std::to_string(level) + ", value " + shift + " " + bits +
               ", COUNT(*) FROM entries GROUP BY 2, 3, 4;";
    }
    return sql;
}

// Writes straight to the database, past the store, in one transaction. It creates no tables, so
// the store must have been opened on the same address first. Account ids are the numbers 1 to n as
// 16 hex digits, for instance 255 as 00000000000000ff, which is the form that main rebuilds to
// pick an account.
bool Fill(const std::string& address, long entries) {
    const std::string n = std::to_string(entries);
    if (address.rfind("sqlite:", 0) == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(address.substr(7).c_str(), &db) != SQLITE_OK) return false;
        // Values fall between 0 and 199999 here, and between 0 and 200000 in the PostgreSQL text,
        // where the cast rounds. The timed reports rely on that ceiling.
        const std::string sql =
            "BEGIN;"
            "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
            n +
            ") "
            "INSERT INTO accounts(id, name, token_digest, created) SELECT printf('%016x', i), 'Player ' || "
            "i, "
            "randomblob(32), 0 FROM s;"
            "INSERT INTO entries(board, period, account, value, at) SELECT 'b', 0, id, abs(random()) % "
            "200000, "
            "abs(random()) % 1000000 FROM accounts;" +
            CountsSql(">>") + "COMMIT;";
        char* err = nullptr;
        // sqlite3_exec runs the statements in turn and stops at the first error; closing the
        // connection then rolls back the open transaction.
        const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK;
        if (!ok) std::fprintf(stderr, "fill: %s\n", err);
        sqlite3_free(err);
        sqlite3_close(db);
        return ok;
    }
    // A failed connection needs no test of its own: PQexec gives no result on it, PQresultStatus
    // reads that as a fatal error, and the message below explains it.
    PGconn* db = PQconnectdb(address.c_str());
    const std::string sql =
        "BEGIN;"
        "INSERT INTO accounts(id, name, token_digest, created) SELECT lpad(to_hex(i), 16, '0'), 'Player ' || "
        "i, "
        "sha256(i::text::bytea), 0 FROM generate_series(1, " +
        n +
        ") i;"
        "INSERT INTO entries(board, period, account, value, at) SELECT 'b', 0, id, (random() * "
        "200000)::bigint, "
        "(random() * 1000000)::bigint FROM accounts;" +
        CountsSql(">>") + "COMMIT; ANALYZE;";
    // For a text of several statements PQexec returns the last result, or the error where it
    // stopped, so one status covers them all. ANALYZE comes last to give the planner statistics on
    // the new rows.
    PGresult* r = PQexec(db, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) std::fprintf(stderr, "fill: %s\n", PQerrorMessage(db));
    PQclear(r);
    PQfinish(db);
    return ok;
}

// Times each call on its own and passes it the run's index. `runs` must be at least 1, as the
// percentiles index the sorted list: 1000 runs read places 500 and 990.
template <class F>
void Time(const char* what, int runs, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f(i);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms  (%d runs)\n", what, ms[ms.size() / 2],
                ms[ms.size() * 99 / 100], ms.back(), runs);
}

}  // namespace

int main(int argc, char** argv) {
    const long entries = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string address = argc > 2 ? argv[2] : "";
    // Stays empty when an address was given, so the cleanup at the end removes only a folder made
    // here.
    std::filesystem::path temp;
    if (address.empty()) {
        temp = std::filesystem::temp_directory_path() / ("bench-boards-" + std::to_string(::getpid()));
        std::filesystem::create_directories(temp);
        address = "sqlite:" + (temp / "boards.sqlite").string();
    }
    std::string error;
    auto store = server::OpenStore(address, error);
    if (!store) {
        std::fprintf(stderr, "bench_boards: %s\n", error.c_str());
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (!Fill(address, entries)) return 1;
    std::printf("%s: %ld entries filled in %.1f s\n",
                address.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL", entries,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    // A fixed seed picks the same accounts in the same order for the same number of entries.
    std::mt19937 rng(7);
    const auto someone = [&] {
        char id[17];
        // The remainder plus one lies in 1 to `entries`, matching the filled ids. The buffer holds
        // 16 digits and the terminator.
        std::snprintf(id, sizeof id, "%016lx", static_cast<unsigned long>(rng() % entries + 1));
        return std::string(id);
    };
    std::vector<server::BoardEntry> out;
    server::BoardEntry me;
    int64_t total = 0;
    Time("top 50", 1000, [&](int) { store->Top("b", server::kAllTime, 50, 0, out, total); });
    Time("around me (11)", 1000,
         [&](int) { store->Around("b", server::kAllTime, someone(), 11, out, me, total); });
    Time("rank of one", 1000, [&](int) { store->Rank("b", server::kAllTime, someone(), me); });
    // Scores start at 250000, above any filled value, and grow by one each run, so a report raises
    // the best even when an account is drawn twice. It comes last because it changes the board
    // that the reads measure.
    Time("a report raising a best", 300, [&](int i) {
        server::GameRecord g{someone(), "bench-" + std::to_string(i), 2000000, 250000 + i,
                             1,         {{"b", 250000 + i}}};
        store->RecordGame(g);
    });
    // The store is let go before its folder is deleted, so the database file is no longer in use.
    store.reset();
    if (!temp.empty()) std::filesystem::remove_all(temp);
    return 0;
}

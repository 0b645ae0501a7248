/*
 * Keeps accounts, saved games, replay digests and leaderboards in PostgreSQL through libpq. Open
 * must succeed first: it stores the connection string, brings the schema up to date and gives the
 * pool its first connection. Request methods then lease a connection, bind their values through
 * Run or Params and turn the outcome into a StoreResult. Those that read before they write open a
 * transaction and lock the account's row, so one account's changes follow one another. Recording a
 * game changes entries and rank counts in one transaction, and the ranking methods rely on the two
 * agreeing.
 */
#include "server/PgStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/CloudStore.h"
#include "server/Migrations.h"
#include "server/RankCounts.h"
#include "server/Transaction.h"

namespace server {

namespace {

// Bytes sent as binary (bytea) rather than as text.
struct Bytes {
    // A reference, so the string must live until the Run call it is passed to; Params::Push then
    // makes its own copy.
    const std::string& bytes;
};

// One statement's outcome, cleared when it goes.
class Result {
  public:
    // Takes ownership. The pointer may be null when libpq is out of memory: ok() is then false and
    // PQclear does nothing.
    explicit Result(PGresult* r) : _r(r) {}
    ~Result() { PQclear(_r); }
    // The source is left null, so the result is freed only once.
    Result(Result&& o) noexcept : _r(o._r) { o._r = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const {
        const ExecStatusType s = PQresultStatus(_r);
        // TUPLES_OK also covers an empty result set, so a SELECT that finds nothing is still ok.
        return _r && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
    }
    // A failed statement also gives 0. For a query that must return one row, such as a COUNT,
    // testing rows() alone catches failure; where no row means "not found", ok() has to be tested
    // first.
    int rows() const { return ok() ? PQntuples(_r) : 0; }
    int64_t affected() const { return ok() ? std::atoll(PQcmdTuples(_r)) : 0; }
    // Neither this nor Int and Blob checks the indexes: the caller must know from rows() that the
    // row exists.
    std::string Text(int row, int col) const { return std::string(PQgetvalue(_r, row, col), PQgetlength(_r, row, col)); }
    int64_t Int(int row, int col) const { return std::atoll(PQgetvalue(_r, row, col)); }
    // Results arrive as text, in which a bytea value is escaped, so it is decoded back to the
    // stored bytes. The decoded buffer belongs to libpq and must be released with PQfreemem.
    std::string Blob(int row, int col) const {
        size_t n = 0;
        unsigned char* p = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(_r, row, col)), &n);
        if (!p) return {};
        std::string out(reinterpret_cast<const char*>(p), n);
        PQfreemem(p);
        return out;
    }

  private:
    PGresult* _r;
};

// Collects the values for $1, $2 and so on, in the order of the Add calls. The three vectors run
// in step, one element for each parameter.
class Params {
  public:
    void Add(const std::string& text) { Push(text, 0); }
    void Add(const Bytes& b) { Push(b.bytes, 1); }
    void Add(int64_t v) { Push(std::to_string(v), 0); }
    void Add(int v) { Push(std::to_string(v), 0); }
    Result Run(PGconn* db, const char* sql) {
        // The pointers are taken only now that all values are in: growing _values earlier could
        // have moved the strings and left them dangling.
        std::vector<const char*> values;
        for (const std::string& v : _values) values.push_back(v.data());
        // With no types given, the server infers them from the statement. The final 0 asks for
        // results as text, which Int and Blob depend on.
        return Result(PQexecParams(db, sql, static_cast<int>(_values.size()), nullptr, values.data(), _lengths.data(),
                                   _formats.data(), 0));
    }

  private:
    // Format 0 is text, which libpq reads up to the terminating zero, ignoring the length. Format
    // 1 is binary, where the length counts and zero bytes survive, so digests and save data must
    // go in as Bytes.
    void Push(std::string v, int format) {
        _lengths.push_back(static_cast<int>(v.size()));
        _formats.push_back(format);
        _values.push_back(std::move(v));
    }
    std::vector<std::string> _values;
    std::vector<int> _lengths;
    std::vector<int> _formats;
};

// Every parameter bound, never spliced into the text.
template <class... Args>
Result Run(PGconn* db, const char* sql, const Args&... args) {
    Params p;
    (p.Add(args), ...);
    return p.Run(db, sql);
}

// PQexec accepts several statements separated by semicolons, as the migrations need; PQexecParams
// takes only one. Nothing is bound here, so this is for fixed SQL.
bool Exec(PGconn* db, const char* sql) {
    return Result(PQexec(db, sql)).ok();
}

// Locks are taken row by row inside, the account's row first.
struct Tx : Transaction<PGconn, Exec> {
    // At PostgreSQL's default isolation level each statement sees what was committed before it
    // began, so a read made after waiting in LockAccount sees the previous holder's changes.
    explicit Tx(PGconn* db) : Transaction(db, "BEGIN") {}
};

// Must stay in ascending order, as Open takes the last element's version for the latest. The "C"
// collation compares ids byte by byte, whatever the database's locale, which settles the final tie
// between equal entries. entries_order has the same order as the leaderboard queries: higher
// value, then earlier time, then account.
constexpr Migration kMigrations[] = {
    {1, "accounts, saved games, replays and leaderboards with rank counts",
     "CREATE TABLE accounts(id TEXT COLLATE \"C\" PRIMARY KEY, name TEXT NOT NULL,"
     " token_digest BYTEA NOT NULL UNIQUE, created BIGINT NOT NULL);"
     "CREATE TABLE saves(account TEXT COLLATE \"C\" NOT NULL REFERENCES accounts(id), name TEXT COLLATE \"C\" NOT NULL,"
     " version BIGINT NOT NULL, data BYTEA NOT NULL, updated BIGINT NOT NULL, PRIMARY KEY(account, name));"
     "CREATE TABLE replays(digest BYTEA PRIMARY KEY, account TEXT COLLATE \"C\" NOT NULL, at BIGINT NOT NULL,"
     " score BIGINT NOT NULL, plates BIGINT NOT NULL);"
     "CREATE TABLE entries(board TEXT COLLATE \"C\" NOT NULL, period BIGINT NOT NULL,"
     " account TEXT COLLATE \"C\" NOT NULL, value BIGINT NOT NULL, at BIGINT NOT NULL,"
     " PRIMARY KEY(board, period, account));"
     "CREATE INDEX entries_order ON entries(board, period, value DESC, at, account);"
     "CREATE TABLE rank_counts(board TEXT COLLATE \"C\" NOT NULL, period BIGINT NOT NULL, level INTEGER NOT NULL,"
     " bucket BIGINT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY(board, period, level, bucket));"},
};

// The column order is what EntryAt reads. $1 and $2 are taken by board and period, so text
// appended by callers continues at $3.
constexpr const char* kEntryColumns =
    "SELECT e.account, a.name, e.value, e.at FROM entries e JOIN accounts a ON a.id = e.account "
    "WHERE e.board = $1 AND e.period = $2 ";

// The rank is not stored in the table; callers that do not know it yet pass 0 and fill it in
// later.
BoardEntry EntryAt(const Result& r, int row, int64_t rank) {
    return BoardEntry{rank, r.Text(row, 0), r.Text(row, 1), r.Int(row, 2), r.Int(row, 3)};
}

// Counts the entries with a value higher than the given one by adding up buckets, without walking
// through the entries themselves. Equal values are left to the caller.
bool CountAbove(PGconn* db, const std::string& board, int64_t period, int64_t value, int64_t& out) {
    // All the buckets in one statement: one round trip whatever the number of levels.
    std::string sql = "SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = $1 AND period = $2 AND (false";
    Params p;
    p.Add(board);
    p.Add(period);
    // Each range takes three placeholders: the first uses $3 to $5, the second $6 to $8. The
    // leading "false" lets every range start with OR and keeps the statement valid with no range
    // at all, when the sum is 0.
    int i = 3;
    for (const RankCounts::Range& r : RankCounts::Above(value)) {
        sql += " OR (level = $" + std::to_string(i) + " AND bucket BETWEEN $" + std::to_string(i + 1) + " AND $" +
               std::to_string(i + 2) + ")";
        p.Add(r.level);
        p.Add(r.lo);
        p.Add(r.hi);
        i += 3;
    }
    sql += ")";
    const Result r = p.Run(db, sql.c_str());
    if (r.rows() != 1) return false;
    out = r.Int(0, 0);
    return true;
}

// Sums a single level, because adding up several would count the same entry more than once.
// COALESCE turns the null sum of an empty board into 0.
bool CountAll(PGconn* db, const std::string& board, int64_t period, int64_t& out) {
    const Result r = Run(db, "SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = $1 AND period = $2 AND level = $3",
                         board, period, RankCounts::kTop);
    if (r.rows() != 1) return false;
    out = r.Int(0, 0);
    return true;
}

// Locks the account's row for the rest of the transaction; false when it is not there.
bool LockAccount(PGconn* db, const std::string& account) {
    return Run(db, "SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", account).rows() == 1;
}

}  // namespace

std::span<const Migration> PgMigrations() {
    return kMigrations;
}

// No connection is made here. The opener reads _conninfo when a lease finds no idle connection, so
// Open has to set it first.
PgStore::PgStore()
    : _pool([this] {
          // The reason is dropped here: a failed connection reaches the request as a null lease,
          // which it reports as Failed.
          std::string error;
          return Connect(error);
      },
            [](PGconn* db) { PQfinish(db); },
            // A broken connection, or one left inside a transaction, is not handed out again: the
            // next lease opens a new one.
            [](PGconn* db) { return PQstatus(db) == CONNECTION_OK && PQtransactionStatus(db) == PQTRANS_IDLE; }) {}

// Every connection, the first and those the pool opens later, is made here, because the two
// timeouts belong to a session and must be set on each one. They are in milliseconds, so 5
// seconds, and they hold for Open's migrations as well.
PGconn* PgStore::Connect(std::string& error) {
    PGconn* db = PQconnectdb(_conninfo.c_str());
    if (PQstatus(db) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the message along with the connection. Even a failed
        // attempt returns an object that must be finished.
        error = PQerrorMessage(db);
        while (!error.empty() && error.back() == '\n') error.pop_back();
        PQfinish(db);
        return nullptr;
    }
    // No statement may hold a request thread for long, whatever the database is doing.
    if (!Exec(db, "SET statement_timeout = 5000") || !Exec(db, "SET lock_timeout = 5000")) {
        error = PQerrorMessage(db);
        PQfinish(db);
        return nullptr;
    }
    return db;
}

// Connects and migrates in one transaction. On failure the connection is closed, error says why
// and the pool stays empty; on success the same connection becomes the pool's first.
bool PgStore::Open(const std::string& conninfo, std::string& error) {
    _conninfo = conninfo;
    PGconn* db = Connect(error);
    if (!db) {
        error = "cannot connect to PostgreSQL: " + error;
        return false;
    }
    const auto fail = [&](const std::string& what) {
        // The message is read before the ROLLBACK, which would replace it with its own outcome.
        error = what + ": " + PQerrorMessage(db);
        while (!error.empty() && error.back() == '\n') error.pop_back();
        Exec(db, "ROLLBACK");
        PQfinish(db);
        return false;
    };
    // One server at a time migrates; the others wait on the lock and find it done.
    if (!Exec(db, "BEGIN") || !Exec(db, "SELECT pg_advisory_xact_lock(8787)") ||
        !Exec(db, "CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, what TEXT NOT NULL,"
                  " applied BIGINT NOT NULL)"))
        return fail("cannot prepare the database");
    // A new database has no rows here, so the version is 0 and every migration runs. The read
    // comes after the lock, so it includes what another server has just applied.
    const Result v = Run(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    if (v.rows() != 1) return fail("cannot read the schema version");
    int current = static_cast<int>(v.Int(0, 0));
    const int latest = kMigrations[std::size(kMigrations) - 1].version;
    // Does not go through fail: no statement went wrong, so libpq has no message to add.
    if (current > latest) {
        Exec(db, "ROLLBACK");
        PQfinish(db);
        error = "the database has schema version " + std::to_string(current) + ", newer than this server's " +
                std::to_string(latest);
        return false;
    }
    // PostgreSQL can roll back schema changes, so if one migration fails, none of this run's
    // remain. Each is recorded in the transaction that applies it; with current at 1, version 1 is
    // skipped and a version 2 would run.
    for (const Migration& m : kMigrations) {
        if (m.version <= current) continue;
        if (!Exec(db, m.sql) || !Run(db, "INSERT INTO schema_migrations(version, what, applied) VALUES($1, $2, $3)",
                                     m.version, std::string(m.what), platform::CloudStore::Now())
                                     .ok())
            return fail("migration " + std::to_string(m.version) + " failed");
        current = m.version;
    }
    // The commit also releases the advisory lock, letting a waiting server go on.
    if (!Exec(db, "COMMIT")) return fail("cannot commit the migrations");
    _schema = current;
    _pool.Add(db);
    return true;
}

int PgStore::SchemaVersion() {
    return _schema;
}

// COUNT returns one row even for an empty table, so anything else means that the connection or the
// query failed.
bool PgStore::Healthy() {
    Lease db(_pool);
    return db.get() && Run(db.get(), "SELECT COUNT(*) FROM schema_migrations").rows() == 1;
}

// ON CONFLICT names no column, so a taken id and a taken token digest both insert nothing and give
// Conflict; the caller cannot tell which it was.
StoreResult PgStore::CreateAccount(const Account& account, const std::string& tokenDigest, int64_t now) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    const Result r = Run(db.get(),
                         "INSERT INTO accounts(id, name, token_digest, created) VALUES($1, $2, $3, $4) "
                         "ON CONFLICT DO NOTHING",
                         account.id, account.name, Bytes{tokenDigest}, now);
    if (!r.ok()) return StoreResult::Failed;
    return r.affected() == 1 ? StoreResult::Ok : StoreResult::Conflict;
}

// out and storedDigest are written only when the result is Ok. The digest column is unique, so at
// most one row can match.
StoreResult PgStore::FindAccount(const std::string& tokenDigest, Account& out, std::string& storedDigest) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    const Result r = Run(db.get(), "SELECT id, name, token_digest FROM accounts WHERE token_digest = $1",
                         Bytes{tokenDigest});
    if (!r.ok()) return StoreResult::Failed;
    if (r.rows() == 0) return StoreResult::NotFound;
    out = Account{r.Text(0, 0), r.Text(0, 1)};
    storedDigest = r.Blob(0, 2);
    return StoreResult::Ok;
}

StoreResult PgStore::Rename(const std::string& account, const std::string& name) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    const Result r = Run(db.get(), "UPDATE accounts SET name = $2 WHERE id = $1", account, name);
    if (!r.ok()) return StoreResult::Failed;
    // PostgreSQL counts the rows matched, changed or not, so setting the same name again is Ok and
    // 0 means there is no such account.
    return r.affected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

StoreResult PgStore::ReadSave(const std::string& account, const std::string& name, SaveRecord& out) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    const Result r = Run(db.get(), "SELECT version, data FROM saves WHERE account = $1 AND name = $2", account, name);
    if (!r.ok()) return StoreResult::Failed;
    if (r.rows() == 0) return StoreResult::NotFound;
    out = SaveRecord{r.Int(0, 0), r.Blob(0, 1)};
    return StoreResult::Ok;
}

// Writes only if the caller's base is still the stored version. With version 3 stored, base 3
// writes version 4, while base 2 gives Conflict and leaves version 3 and its data in current for
// the caller to resolve.
StoreResult PgStore::WriteSave(const std::string& account, const std::string& name, int64_t base,
                               const std::string& data, int maxSaves, SaveRecord& current, int64_t now) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    // Declared after the lease, so it is destroyed first, before the pool checks whether the
    // connection is idle.
    Tx tx(db.get());
    // The row lock makes writes for one account take turns. Without it two requests could both
    // pass the version check, or both see room for one more save.
    if (!tx.open() || !LockAccount(db.get(), account)) return StoreResult::Failed;
    current = SaveRecord{};
    const Result read = Run(db.get(), "SELECT version, data FROM saves WHERE account = $1 AND name = $2", account, name);
    if (!read.ok()) return StoreResult::Failed;
    const bool found = read.rows() == 1;
    if (found) current = SaveRecord{read.Int(0, 0), read.Blob(0, 1)};
    // When there is no row, current is still a default SaveRecord, so base must equal its version
    // for a first write.
    if (current.version != base) return StoreResult::Conflict;
    // Only a new name counts towards the limit; an existing save can be replaced even when the
    // account is full.
    if (!found) {
        const Result count = Run(db.get(), "SELECT COUNT(*) FROM saves WHERE account = $1", account);
        if (count.rows() != 1) return StoreResult::Failed;
        if (count.Int(0, 0) >= maxSaves) return StoreResult::Full;
    }
    const Result write = Run(db.get(),
                             "INSERT INTO saves(account, name, version, data, updated) VALUES($1, $2, $3, $4, $5) "
                             "ON CONFLICT(account, name) DO UPDATE SET version = excluded.version, "
                             "data = excluded.data, updated = excluded.updated",
                             account, name, base + 1, Bytes{data}, now);
    if (!write.ok() || !tx.Commit()) return StoreResult::Failed;
    // Set after the commit, so on Ok the caller holds the version that is stored, ready to be the
    // next base.
    current = SaveRecord{base + 1, data};
    return StoreResult::Ok;
}

// known is set only on Ok. An answer of false may be outdated by the time the game is recorded;
// the insert in RecordGame decides.
StoreResult PgStore::ReplayKnown(const std::string& replayDigest, bool& known) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    const Result r = Run(db.get(), "SELECT 1 FROM replays WHERE digest = $1", Bytes{replayDigest});
    if (!r.ok()) return StoreResult::Failed;
    known = r.rows() == 1;
    return StoreResult::Ok;
}

// Stores a replay once and raises the account's bests on each board, for all time and for the week
// of game.at. The digest, entries and counts are committed together, so a report that failed
// before the commit can be sent again in full.
StoreResult PgStore::RecordGame(const GameRecord& game) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Tx tx(db.get());
    if (!tx.open() || !LockAccount(db.get(), game.account)) return StoreResult::Failed;
    const Result keep = Run(db.get(),
                            "INSERT INTO replays(digest, account, at, score, plates) VALUES($1, $2, $3, $4, $5) "
                            "ON CONFLICT DO NOTHING",
                            Bytes{game.replayDigest}, game.account, game.at, game.score, game.plates);
    if (!keep.ok()) return StoreResult::Failed;
    // The digest is already there, from this account or another, so the game must not count twice.
    if (keep.affected() == 0) return StoreResult::Conflict;
    // The counts are shared by every account: changed in one order by every transaction, so
    // two servers' reports never wait on each other in a circle.
    std::map<std::tuple<std::string, int64_t, int, int64_t>, int64_t> counts;
    for (const auto& [board, value] : game.values) {
        for (const int64_t period : {kAllTime, platform::CloudStore::WeekStart(game.at)}) {
            const Result old = Run(db.get(), "SELECT value FROM entries WHERE board = $1 AND period = $2 AND account = $3",
                                   board, period, game.account);
            if (!old.ok()) return StoreResult::Failed;
            // -1 stands for no entry yet, so a first score of 0 is still above it and gets
            // recorded.
            const int64_t before = old.rows() == 1 ? old.Int(0, 0) : -1;
            if (value <= before) continue;  // a best is never lowered, and keeps when it was reached
            const Result put = Run(db.get(),
                                   "INSERT INTO entries(board, period, account, value, at) VALUES($1, $2, $3, $4, $5) "
                                   "ON CONFLICT(board, period, account) DO UPDATE SET value = excluded.value, "
                                   "at = excluded.at",
                                   board, period, game.account, value, game.at);
            if (!put.ok()) return StoreResult::Failed;
            for (const RankCounts::Change& c : RankCounts::Move(before, value))
                counts[{board, period, c.level, c.bucket}] += c.delta;
        }
    }
    // A std::map iterates in key order, which gives the fixed locking order. Changes to the same
    // bucket have been summed, and those that cancel out are skipped, so their shared rows are not
    // locked for nothing.
    for (const auto& [key, delta] : counts) {
        if (delta == 0) continue;
        const auto& [board, period, level, bucket] = key;
        const Result r = Run(db.get(),
                             "INSERT INTO rank_counts(board, period, level, bucket, n) VALUES($1, $2, $3, $4, $5) "
                             "ON CONFLICT(board, period, level, bucket) DO UPDATE SET n = rank_counts.n + excluded.n",
                             board, period, level, bucket, delta);
        if (!r.ok()) return StoreResult::Failed;
    }
    return tx.Commit() ? StoreResult::Ok : StoreResult::Failed;
}

// total is the size of the whole board, not of the page, and is set even when the page is empty.
StoreResult PgStore::Top(const std::string& board, int64_t period, int64_t limit, int64_t offset,
                         std::vector<BoardEntry>& out, int64_t& total) {
    out.clear();
    Lease db(_pool);
    if (!db.get() || !CountAll(db.get(), board, period, total)) return StoreResult::Failed;
    // A page past the end, or an empty board, is an Ok result with no entries.
    if (offset >= total) return StoreResult::Ok;
    const Result r = Run(db.get(),
                         (std::string(kEntryColumns) + "ORDER BY e.value DESC, e.at, e.account LIMIT $3 OFFSET $4").c_str(),
                         board, period, limit, offset);
    if (!r.ok()) return StoreResult::Failed;
    // Ranks start at 1: with offset 20, the first row gets rank 21.
    for (int i = 0; i < r.rows(); ++i) out.push_back(EntryAt(r, i, offset + i + 1));
    return StoreResult::Ok;
}

// Finds the rank by counting who stands ahead: all higher values from the buckets, then equal
// values reached earlier, or at the same time with a smaller account id. With 7 higher and 2 such
// ties the rank is 10. NotFound means that the account has no entry for this period.
StoreResult PgStore::Rank(const std::string& board, int64_t period, const std::string& account, BoardEntry& me) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    const Result r = Run(db.get(), (std::string(kEntryColumns) + "AND e.account = $3").c_str(), board, period, account);
    if (!r.ok()) return StoreResult::Failed;
    if (r.rows() == 0) return StoreResult::NotFound;
    me = EntryAt(r, 0, 0);
    int64_t above = 0;
    if (!CountAbove(db.get(), board, period, me.value, above)) return StoreResult::Failed;
    const Result ties = Run(db.get(),
                            "SELECT COUNT(*) FROM entries WHERE board = $1 AND period = $2 AND value = $3 "
                            "AND (at, account) < ($4, $5)",
                            board, period, me.value, me.at, me.account);
    if (ties.rows() != 1) return StoreResult::Failed;
    me.rank = above + ties.Int(0, 0) + 1;
    return StoreResult::Ok;
}

// Lists the account's neighbours, best first, with the account between them.
StoreResult PgStore::Around(const std::string& board, int64_t period, const std::string& account, int64_t limit,
                            std::vector<BoardEntry>& out, BoardEntry& me, int64_t& total) {
    out.clear();
    // Called before this method takes its own lease: Rank has handed its connection back by then,
    // so a request never holds two at once.
    const StoreResult rank = Rank(board, period, account, me);
    if (rank != StoreResult::Ok) return rank;
    Lease db(_pool);
    if (!db.get() || !CountAll(db.get(), board, period, total)) return StoreResult::Failed;
    // Decides how many entries to show on each side, from the rank, the board's size and the
    // limit.
    const AroundWindow window(me.rank, total, limit);
    const int64_t ahead = window.ahead;
    const int64_t behind = window.behind;
    const std::string cols = kEntryColumns;
    // Ahead: equal values reached earlier, then higher ones, nearest first; each one index range.
    const Result tiesAhead = Run(db.get(),
                                 (cols + "AND e.value = $3 AND (e.at, e.account) < ($4, $5) "
                                         "ORDER BY e.at DESC, e.account DESC LIMIT $6")
                                     .c_str(),
                                 board, period, me.value, me.at, me.account, ahead);
    // Equal values stand nearer, so higher ones fill only the places left: with ahead at 3 and 2
    // ties found, the limit is 1. The max keeps the limit from going negative, which PostgreSQL
    // rejects.
    const Result higher = Run(db.get(),
                              (cols + "AND e.value > $3 ORDER BY e.value, e.at DESC, e.account DESC LIMIT $4").c_str(),
                              board, period, me.value, std::max<int64_t>(0, ahead - tiesAhead.rows()));
    const Result tiesBehind =
        Run(db.get(), (cols + "AND e.value = $3 AND (e.at, e.account) > ($4, $5) ORDER BY e.at, e.account LIMIT $6").c_str(),
            board, period, me.value, me.at, me.account, behind);
    // Behind works the same way: later ties come first, then lower values in the places that
    // remain.
    const Result lower = Run(db.get(), (cols + "AND e.value < $3 ORDER BY e.value DESC, e.at, e.account LIMIT $4").c_str(),
                             board, period, me.value, std::max<int64_t>(0, behind - tiesBehind.rows()));
    if (!tiesAhead.ok() || !higher.ok() || !tiesBehind.ok() || !lower.ok()) return StoreResult::Failed;
    const int64_t nAhead = tiesAhead.rows() + higher.rows();
    // Both queries for the places ahead return the nearest entry first, so they are appended
    // backwards, the higher values before the ties.
    for (int i = higher.rows() - 1; i >= 0; --i) out.push_back(EntryAt(higher, i, 0));
    for (int i = tiesAhead.rows() - 1; i >= 0; --i) out.push_back(EntryAt(tiesAhead, i, 0));
    out.push_back(me);
    for (int i = 0; i < tiesBehind.rows(); ++i) out.push_back(EntryAt(tiesBehind, i, 0));
    for (int i = 0; i < lower.rows(); ++i) out.push_back(EntryAt(lower, i, 0));
    // The account sits at index nAhead and keeps its rank, and the others are numbered from there.
    // With rank 10 and 3 entries ahead, the list starts at 7.
    for (size_t i = 0; i < out.size(); ++i) out[i].rank = me.rank - nAhead + static_cast<int64_t>(i);
    return StoreResult::Ok;
}

}  // namespace server

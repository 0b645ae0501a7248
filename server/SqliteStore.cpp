/*
 * Keeps accounts, saved games, replay digests and leaderboards in one SQLite file. Open must come
 * first: it sets the path that the pool's opener reads, migrates the schema and gives its
 * connection to the pool. After that, a database call leases a connection, runs prepared
 * statements through Query and turns the outcome into a StoreResult. Writers take the process-wide
 * mutex before the lease, and those that need several statements to agree wrap them in Tx.
 * RecordGame updates entries and rank_counts in the same transaction; Top, Rank and Around rely on
 * this, as they take totals and ranks from the counts instead of scanning a board.
 */
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "platform/CloudStore.h"
#include "server/Migrations.h"
#include "server/RankCounts.h"
#include "server/Transaction.h"

namespace server {

namespace {

// Bytes bound as a blob rather than as text.
struct Blob {
    // A reference, so the string must outlive the Bind call. Digests need this wrapper in lookups
    // as well as inserts, since SQLite never treats a TEXT value as equal to a BLOB with the same
    // bytes.
    const std::string& bytes;
};

// One prepared statement with its parameters bound in order from ?1.
class Query {
  public:
    // A failed prepare is not reported here: it leaves _s null, which makes Row() return false and
    // failed() return true, so callers need just one check after running.
    Query(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK) _s = nullptr;
    }
    ~Query() { sqlite3_finalize(_s); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    template <class... Args>
    Query& Bind(const Args&... args) {
        // The comma fold runs left to right, so the first argument gets ?1, the second ?2, and so
        // on. Argument order must follow the numbers in the SQL.
        int i = 1;
        (One(i++, args), ...);
        return *this;
    }
    // True for a row; false at the end or on an error (see failed()).
    bool Row() {
        if (!_s) return false;
        const int rc = sqlite3_step(_s);
        if (rc == SQLITE_ROW) return true;
        // Anything but a row or a normal end, such as a busy lock or a broken constraint, is
        // remembered until Reset(), so a loop over Row() can check once after it ends.
        if (rc != SQLITE_DONE) _failed = true;
        return false;
    }
    // Runs a statement that returns no rows; false on an error.
    bool Run() {
        // Row() gives false for a write that succeeded, as it ends without a row, so its result is
        // dropped and failed() decides.
        Row();
        return !failed();
    }
    bool failed() const { return _failed || !_s; }
    // Ready to run again with new parameters.
    void Reset() {
        // SQLite refuses new parameters on a statement that has been stepped and not reset, so
        // this must come before the next Bind. On a fresh statement it does no harm.
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
        _failed = false;
    }
    // Columns count from 0, though parameters count from 1. Valid only after Row() returned true.
    int64_t Int(int col) { return sqlite3_column_int64(_s, col); }
    std::string Text(int col) {
        // Reading by pointer and byte count keeps embedded zero bytes, so this serves text and
        // blob columns alike. A zero-length blob comes back as a null pointer and becomes an empty
        // string.
        const void* p = sqlite3_column_blob(_s, col);
        const int n = sqlite3_column_bytes(_s, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }
    // The count belongs to the connection's latest completed write, so read it before running
    // another one. An insert skipped by ON CONFLICT DO NOTHING gives 0.
    int Changes() { return sqlite3_changes(_db); }

  private:
    void One(int i, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes now, so the argument need not live until
        // the statement is stepped.
        sqlite3_bind_text(_s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void One(int i, const Blob& b) {
        // An empty string still has a non-null data(), so it is stored as a zero-length blob and
        // not as NULL, which the NOT NULL columns would refuse.
        sqlite3_bind_blob(_s, i, b.bytes.data(), static_cast<int>(b.bytes.size()), SQLITE_TRANSIENT);
    }
    void One(int i, int64_t v) { sqlite3_bind_int64(_s, i, v); }
    void One(int i, int v) { sqlite3_bind_int64(_s, i, v); }

    sqlite3* _db;
    sqlite3_stmt* _s = nullptr;
    bool _failed = false;
};

// Runs several statements separated by semicolons, as the migrations need, and stops at the first
// that fails. The message stays in sqlite3_errmsg until the next call on the connection.
bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes take the lock at their start (a reader turned writer could not take it later).
struct Tx : Transaction<sqlite3, Exec> {
    // WriteSave reads the version before it writes; holding the write lock from the start means no
    // other process can change the row in between.
    explicit Tx(sqlite3* db) : Transaction(db, "BEGIN IMMEDIATE") {}
};

// Keep versions ascending: Open takes the last element as the latest and skips those up to the
// file's version. A change to the schema therefore needs a new element at the end, since an edit
// to an applied one would not reach existing files. The entries_order index has the same order as
// the board queries below, so change them together.
constexpr Migration kMigrations[] = {
    {1, "accounts, saved games, replays and leaderboards with rank counts",
     "CREATE TABLE accounts(id TEXT PRIMARY KEY, name TEXT NOT NULL, token_digest BLOB NOT NULL UNIQUE,"
     " created INTEGER NOT NULL);"
     "CREATE TABLE saves(account TEXT NOT NULL REFERENCES accounts(id), name TEXT NOT NULL,"
     " version INTEGER NOT NULL, data BLOB NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY(account, name));"
     "CREATE TABLE replays(digest BLOB PRIMARY KEY, account TEXT NOT NULL, at INTEGER NOT NULL,"
     " score INTEGER NOT NULL, plates INTEGER NOT NULL);"
     "CREATE TABLE entries(board TEXT NOT NULL, period INTEGER NOT NULL, account TEXT NOT NULL,"
     " value INTEGER NOT NULL, at INTEGER NOT NULL, PRIMARY KEY(board, period, account)) WITHOUT ROWID;"
     "CREATE INDEX entries_order ON entries(board, period, value DESC, at, account);"
     "CREATE TABLE rank_counts(board TEXT NOT NULL, period INTEGER NOT NULL, level INTEGER NOT NULL,"
     " bucket INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY(board, period, level, bucket)) WITHOUT ROWID;"},
};

// Callers append their own conditions from ?3 on. Names are joined in at read time, so a renamed
// account shows its new name on its old entries. EntryAt depends on this column order.
constexpr const char* kEntryColumns =
    "SELECT e.account, a.name, e.value, e.at FROM entries e JOIN accounts a ON a.id = e.account "
    "WHERE e.board = ?1 AND e.period = ?2 ";

BoardEntry EntryAt(Query& q, int64_t rank) {
    return BoardEntry{rank, q.Text(0), q.Text(1), q.Int(2), q.Int(3)};
}

// Entries with a value above `value`, from the rank counts.
bool CountAbove(sqlite3* db, const std::string& board, int64_t period, int64_t value, int64_t& out) {
    out = 0;
    Query q(db,
            "SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?1 AND period = ?2 AND level = ?3 "
            "AND bucket BETWEEN ?4 AND ?5");
    // The ranges must not overlap, or entries would be counted twice.
    for (const RankCounts::Range& r : RankCounts::Above(value)) {
        q.Reset();
        // A SUM without GROUP BY yields one row even when nothing matches, and COALESCE makes that
        // 0, so a missing row here can only be an error.
        if (!q.Bind(board, period, r.level, r.lo, r.hi).Row()) return false;
        out += q.Int(0);
    }
    return true;
}

bool CountAll(sqlite3* db, const std::string& board, int64_t period, int64_t& out) {
    Query q(db, "SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = ?1 AND period = ?2 AND level = ?3");
    // Keeps to one level, because the table holds counts at more than one and adding them together
    // would count an entry repeatedly.
    q.Bind(board, period, RankCounts::kTop);
    if (!q.Row()) return false;
    out = q.Int(0);
    return true;
}

}  // namespace

std::span<const Migration> SqliteMigrations() {
    return kMigrations;
}

// The opener reads _path when the pool calls it, not at construction. Its error text is dropped,
// so the methods see just a null connection and answer Failed.
SqliteStore::SqliteStore()
    : _pool([this] {
          std::string error;
          return OpenConnection(error);
      },
            [](sqlite3* db) { sqlite3_close(db); }) {}

// Returns a connection the caller owns, or null with `error` set. The busy timeout, synchronous
// and foreign_keys settings belong to a connection and not to the file, so each new one must get
// them here.
sqlite3* SqliteStore::OpenConnection(std::string& error) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one at
    // the same time; the leases keep them apart.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(_path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It carries the message and
        // still has to be closed; it is null only when memory ran out.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // FULL: a write the server acknowledged survives a crash of the machine too.
    if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=FULL") ||
        !Exec(db, "PRAGMA foreign_keys=ON")) {
        // Copied before the close, which frees the message.
        error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool SqliteStore::Open(const std::string& path, std::string& error) {
    _path = path;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A failure here is ignored because opening the file then fails as well and reports the
    // reason.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    sqlite3* db = OpenConnection(error);
    if (!db) {
        error = "cannot open " + path + ": " + error;
        return false;
    }
    // Several servers may start at once: the write lock makes one of them migrate.
    bool ok = Exec(db, "BEGIN IMMEDIATE") &&
              Exec(db, "CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY,"
                       " what TEXT NOT NULL, applied INTEGER NOT NULL)");
    int current = 0;
    // The braces finalize the query before any sqlite3_close below, which refuses a connection
    // that still has statements. On a new file MAX gives NULL, so the version reads as 0 and each
    // migration runs.
    if (ok) {
        Query q(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        ok = q.Row();
        current = ok ? static_cast<int>(q.Int(0)) : 0;
    }
    const int latest = kMigrations[std::size(kMigrations) - 1].version;
    // A file written by a newer server is refused untouched: with 1 as the latest version here, a
    // file at 2 stops the start.
    if (ok && current > latest) {
        error = path + " has schema version " + std::to_string(current) + ", newer than this server's " +
                std::to_string(latest);
        Exec(db, "ROLLBACK");
        sqlite3_close(db);
        return false;
    }
    for (const Migration& m : kMigrations) {
        if (!ok || m.version <= current) continue;
        // Schema changes are transactional in SQLite, so the steps and their schema_migrations
        // rows are committed together or not at all.
        ok = Exec(db, m.sql);
        if (ok) {
            Query q(db, "INSERT INTO schema_migrations(version, what, applied) VALUES(?1, ?2, ?3)");
            ok = q.Bind(m.version, std::string(m.what), platform::CloudStore::Now()).Run();
        }
        if (ok) current = m.version;
    }
    ok = ok && Exec(db, "COMMIT");
    if (!ok) {
        // Read the message before the rollback, which would replace it.
        error = "cannot prepare " + path + ": " + sqlite3_errmsg(db);
        Exec(db, "ROLLBACK");
        sqlite3_close(db);
        return false;
    }
    _schema = current;
    _pool.Add(db);
    return true;
}

int SqliteStore::SchemaVersion() {
    return _schema;
}

bool SqliteStore::Healthy() {
    Lease db(_pool);
    if (!db.get()) return false;
    Query q(db.get(), "SELECT COUNT(*) FROM schema_migrations");
    return q.Row();
}

StoreResult SqliteStore::CreateAccount(const Account& account, const std::string& tokenDigest, int64_t now) {
    // Taken before the lease, so that writers waiting their turn do not hold connections that
    // readers could use.
    std::lock_guard oneWriter(_writer);
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Query q(db.get(),
            "INSERT INTO accounts(id, name, token_digest, created) VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING");
    if (!q.Bind(account.id, account.name, Blob{tokenDigest}, now).Run()) return StoreResult::Failed;
    // The insert is skipped when either the id or the token digest is already taken, and 0 changes
    // then means Conflict.
    return q.Changes() == 1 ? StoreResult::Ok : StoreResult::Conflict;
}

StoreResult SqliteStore::FindAccount(const std::string& tokenDigest, Account& out, std::string& storedDigest) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Query q(db.get(), "SELECT id, name, token_digest FROM accounts WHERE token_digest = ?1");
    // No row can mean an absent account or an error, and failed() tells them apart. The outputs
    // are left as they were in both cases.
    if (!q.Bind(Blob{tokenDigest}).Row()) return q.failed() ? StoreResult::Failed : StoreResult::NotFound;
    out = Account{q.Text(0), q.Text(1)};
    storedDigest = q.Text(2);
    return StoreResult::Ok;
}

StoreResult SqliteStore::Rename(const std::string& account, const std::string& name) {
    std::lock_guard oneWriter(_writer);
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Query q(db.get(), "UPDATE accounts SET name = ?2 WHERE id = ?1");
    if (!q.Bind(account, name).Run()) return StoreResult::Failed;
    // SQLite counts a matched row as changed even if the name is the same, so 0 means that the
    // account does not exist.
    return q.Changes() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

StoreResult SqliteStore::ReadSave(const std::string& account, const std::string& name, SaveRecord& out) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Query q(db.get(), "SELECT version, data FROM saves WHERE account = ?1 AND name = ?2");
    if (!q.Bind(account, name).Row()) return q.failed() ? StoreResult::Failed : StoreResult::NotFound;
    out = SaveRecord{q.Int(0), q.Text(1)};
    return StoreResult::Ok;
}

StoreResult SqliteStore::WriteSave(const std::string& account, const std::string& name, int64_t base,
                                   const std::string& data, int maxSaves, SaveRecord& current, int64_t now) {
    std::lock_guard oneWriter(_writer);
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    // Declared after the lease and before the queries, so on return the statements are finalized
    // first, then tx goes, then the connection returns to the pool.
    Tx tx(db.get());
    if (!tx.open()) return StoreResult::Failed;
    current = SaveRecord{};
    Query read(db.get(), "SELECT version, data FROM saves WHERE account = ?1 AND name = ?2");
    const bool found = read.Bind(account, name).Row();
    if (read.failed()) return StoreResult::Failed;
    if (found) current = SaveRecord{read.Int(0), read.Text(1)};
    // `base` is the version the caller last saw. With version 3 stored, base 3 writes version 4,
    // while base 2 gets Conflict with version 3 and its data in `current`.
    if (current.version != base) return StoreResult::Conflict;
    // Only a new name counts against the limit: with 8 saves and a limit of 8, a ninth is Full but
    // the existing ones can still be overwritten.
    if (!found) {
        Query count(db.get(), "SELECT COUNT(*) FROM saves WHERE account = ?1");
        if (!count.Bind(account).Row()) return StoreResult::Failed;
        if (count.Int(0) >= maxSaves) return StoreResult::Full;
    }
    Query write(db.get(),
                "INSERT INTO saves(account, name, version, data, updated) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(account, name) DO UPDATE SET version = excluded.version, data = excluded.data, "
                "updated = excluded.updated");
    if (!write.Bind(account, name, base + 1, Blob{data}, now).Run()) return StoreResult::Failed;
    if (!tx.Commit()) return StoreResult::Failed;
    current = SaveRecord{base + 1, data};
    return StoreResult::Ok;
}

StoreResult SqliteStore::ReplayKnown(const std::string& replayDigest, bool& known) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Query q(db.get(), "SELECT 1 FROM replays WHERE digest = ?1");
    // An early answer only: another request may record the same replay right after it. The insert
    // in RecordGame decides.
    known = q.Bind(Blob{replayDigest}).Row();
    return q.failed() ? StoreResult::Failed : StoreResult::Ok;
}

StoreResult SqliteStore::RecordGame(const GameRecord& game) {
    std::lock_guard oneWriter(_writer);
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Tx tx(db.get());
    if (!tx.open()) return StoreResult::Failed;
    Query keep(db.get(),
               "INSERT INTO replays(digest, account, at, score, plates) VALUES(?1, ?2, ?3, ?4, ?5) "
               "ON CONFLICT DO NOTHING");
    if (!keep.Bind(Blob{game.replayDigest}, game.account, game.at, game.score, game.plates).Run())
        return StoreResult::Failed;
    // The digest is the primary key, so a replay counts once, whichever account sends it. This
    // comes before any board is touched.
    if (keep.Changes() == 0) return StoreResult::Conflict;
    for (const auto& [board, value] : game.values) {
        // Each value competes on two boards, all time and the week of the game's own time, so it
        // can miss the first and still be a best in the second.
        for (const int64_t period : {kAllTime, platform::CloudStore::WeekStart(game.at)}) {
            Query old(db.get(), "SELECT value FROM entries WHERE board = ?1 AND period = ?2 AND account = ?3");
            const bool had = old.Bind(board, period, game.account).Row();
            if (old.failed()) return StoreResult::Failed;
            // -1 stands for no entry, so that a first result of 0 still passes the test below and
            // is stored.
            const int64_t before = had ? old.Int(0) : -1;
            if (value <= before) continue;  // a best is never lowered, and keeps when it was reached
            Query put(db.get(),
                      "INSERT INTO entries(board, period, account, value, at) VALUES(?1, ?2, ?3, ?4, ?5) "
                      "ON CONFLICT(board, period, account) DO UPDATE SET value = excluded.value, at = excluded.at");
            if (!put.Bind(board, period, game.account, value, game.at).Run()) return StoreResult::Failed;
            Query count(db.get(),
                        "INSERT INTO rank_counts(board, period, level, bucket, n) VALUES(?1, ?2, ?3, ?4, ?5) "
                        "ON CONFLICT(board, period, level, bucket) DO UPDATE SET n = n + excluded.n");
            // Applies the counts' side of the same change, adding each delta to its bucket or
            // creating the bucket. Skipping this for any write to entries would make later ranks
            // and totals wrong.
            for (const RankCounts::Change& c : RankCounts::Move(before, value)) {
                count.Reset();
                if (!count.Bind(board, period, c.level, c.bucket, c.delta).Run()) return StoreResult::Failed;
            }
        }
    }
    return tx.Commit() ? StoreResult::Ok : StoreResult::Failed;
}

StoreResult SqliteStore::Top(const std::string& board, int64_t period, int64_t limit, int64_t offset,
                             std::vector<BoardEntry>& out, int64_t& total) {
    out.clear();
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    if (!CountAll(db.get(), board, period, total)) return StoreResult::Failed;
    // A page past the end is an empty list, not an error, and `total` is still set.
    if (offset >= total) return StoreResult::Ok;
    // The account id breaks ties of value and time, so pages have a fixed order. It must agree
    // with the comparison in Rank.
    Query q(db.get(), (std::string(kEntryColumns) + "ORDER BY e.value DESC, e.at, e.account LIMIT ?3 OFFSET ?4").c_str());
    q.Bind(board, period, limit, offset);
    while (q.Row()) out.push_back(EntryAt(q, offset + static_cast<int64_t>(out.size()) + 1));
    return q.failed() ? StoreResult::Failed : StoreResult::Ok;
}

StoreResult SqliteStore::Rank(const std::string& board, int64_t period, const std::string& account,
                              BoardEntry& me) {
    Lease db(_pool);
    if (!db.get()) return StoreResult::Failed;
    Query q(db.get(), (std::string(kEntryColumns) + "AND e.account = ?3").c_str());
    if (!q.Bind(board, period, account).Row()) return q.failed() ? StoreResult::Failed : StoreResult::NotFound;
    // Rank 0 is a placeholder until the counts below are in.
    me = EntryAt(q, 0);
    int64_t above = 0;
    if (!CountAbove(db.get(), board, period, me.value, above)) return StoreResult::Failed;
    // Equal values are few next to a whole board: those reached earlier are counted from the index.
    Query ties(db.get(),
               "SELECT COUNT(*) FROM entries WHERE board = ?1 AND period = ?2 AND value = ?3 "
               "AND (at, account) < (?4, ?5)");
    if (!ties.Bind(board, period, me.value, me.at, me.account).Row()) return StoreResult::Failed;
    // With 12 higher values and 2 equal ones reached earlier, the rank is 15. Equal times fall
    // back to the account id, so two entries do not share a rank.
    me.rank = above + ties.Int(0) + 1;
    return StoreResult::Ok;
}

StoreResult SqliteStore::Around(const std::string& board, int64_t period, const std::string& account,
                                int64_t limit, std::vector<BoardEntry>& out, BoardEntry& me, int64_t& total) {
    out.clear();
    const StoreResult r = Rank(board, period, account, me);
    if (r != StoreResult::Ok) return r;
    // Rank has already returned its own lease, so this call holds one connection at a time.
    Lease db(_pool);
    if (!db.get() || !CountAll(db.get(), board, period, total)) return StoreResult::Failed;
    const AroundWindow window(me.rank, total, limit);
    const int64_t ahead = window.ahead;
    const int64_t behind = window.behind;

    const std::string cols = kEntryColumns;
    std::vector<BoardEntry> before;
    // Ahead: equal values reached earlier, then the higher values, nearest first.
    Query tiesAhead(db.get(), (cols + "AND e.value = ?3 AND (e.at, e.account) < (?4, ?5) "
                                      "ORDER BY e.at DESC, e.account DESC LIMIT ?6")
                                  .c_str());
    // Sorted backwards from the player, so the limit keeps the nearest. For rank 10 the first row
    // gets 9 and the next 8.
    tiesAhead.Bind(board, period, me.value, me.at, me.account, ahead);
    while (tiesAhead.Row()) before.push_back(EntryAt(tiesAhead, me.rank - 1 - static_cast<int64_t>(before.size())));
    if (tiesAhead.failed()) return StoreResult::Failed;
    // Higher values are needed only if the ties did not fill the places ahead.
    if (static_cast<int64_t>(before.size()) < ahead) {
        Query higher(db.get(), (cols + "AND e.value > ?3 ORDER BY e.value, e.at DESC, e.account DESC LIMIT ?4").c_str());
        higher.Bind(board, period, me.value, ahead - static_cast<int64_t>(before.size()));
        while (higher.Row()) before.push_back(EntryAt(higher, me.rank - 1 - static_cast<int64_t>(before.size())));
        if (higher.failed()) return StoreResult::Failed;
    }
    // `before` runs nearest first, so it is reversed to put the best rank at the front.
    out.assign(before.rbegin(), before.rend());
    out.push_back(me);
    // Behind: equal values reached later, then the lower values.
    const auto next = [&] { return me.rank + static_cast<int64_t>(out.size()) - static_cast<int64_t>(before.size()); };
    Query tiesBehind(db.get(), (cols + "AND e.value = ?3 AND (e.at, e.account) > (?4, ?5) "
                                       "ORDER BY e.at, e.account LIMIT ?6")
                                   .c_str());
    tiesBehind.Bind(board, period, me.value, me.at, me.account, behind);
    while (tiesBehind.Row()) out.push_back(EntryAt(tiesBehind, next()));
    if (tiesBehind.failed()) return StoreResult::Failed;
    // Leaves out the entries ahead and the player, so that the lower values fill just the places
    // the later ties left.
    const int64_t got = static_cast<int64_t>(out.size()) - static_cast<int64_t>(before.size()) - 1;
    if (got < behind) {
        Query lower(db.get(), (cols + "AND e.value < ?3 ORDER BY e.value DESC, e.at, e.account LIMIT ?4").c_str());
        lower.Bind(board, period, me.value, behind - got);
        while (lower.Row()) out.push_back(EntryAt(lower, next()));
        if (lower.failed()) return StoreResult::Failed;
    }
    return StoreResult::Ok;
}

}  // namespace server

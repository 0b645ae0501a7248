/*
 * Keeps accounts, saved games, their conflicts, scores and names in one SQLite file. Open checks
 * the file, moves a damaged one aside and prepares the tables; the other calls need the connection
 * it leaves behind and fail, or fall back, without it. Writes run between Begin and End, so each
 * takes effect whole or not at all. Saves carry a version number: a commit based on an older
 * version becomes a conflict, ResolveConflict settles it, and the next commit clears it away.
 */
#include "platform/CloudStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/WebStorage.h"
#include "platform/CloudGames.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// The primary keys are what the upserts below rely on to find the row to replace. In conflicts,
// AUTOINCREMENT never reuses an id, so id order is age order; settled is NULL until the game has
// chosen, then holds the save's version at that moment.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS accounts(id TEXT PRIMARY KEY, created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS saves(account TEXT NOT NULL, name TEXT NOT NULL, version INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY(account, name));"
    "CREATE TABLE IF NOT EXISTS conflicts(id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL,"
    " name TEXT NOT NULL, base_version INTEGER NOT NULL, data BLOB NOT NULL, settled INTEGER);"
    "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, account TEXT NOT NULL, value INTEGER NOT NULL,"
    " at INTEGER NOT NULL, PRIMARY KEY(board, account));"
    "CREATE TABLE IF NOT EXISTS weekly(board TEXT NOT NULL, week INTEGER NOT NULL, account TEXT NOT NULL,"
    " value INTEGER NOT NULL, at INTEGER NOT NULL, PRIMARY KEY(board, week, account));"
    "CREATE TABLE IF NOT EXISTS names(account TEXT PRIMARY KEY, name TEXT NOT NULL);";

// One prepared statement, finalised when it goes.
class Stmt {
  public:
    // A query that cannot be prepared leaves a null statement. Step then answers SQLITE_ERROR, so
    // callers need only look at the result of Step.
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK) {
            eng::Log::Error("cloud: cannot prepare a query: %s", sqlite3_errmsg(db));
            _s = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(_s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return _s != nullptr; }
    Stmt& Bind(int i, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be
        // bound.
        sqlite3_bind_text(_s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Blob(int i, const std::string& bytes) {
        // An empty string still gives a non-null pointer, so it is stored as a blob of length zero
        // and not as NULL, which the data columns refuse.
        sqlite3_bind_blob(_s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Bind(int i, int64_t v) {
        sqlite3_bind_int64(_s, i, v);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return _s ? sqlite3_step(_s) : SQLITE_ERROR; }
    int64_t Int(int col) { return sqlite3_column_int64(_s, col); }
    int Type(int col) { return sqlite3_column_type(_s, col); }
    std::string Text(int col) {
        // Read as a blob with its length, so zero bytes inside a save survive. NULL and an empty
        // value both come back as an empty string.
        const void* p = sqlite3_column_blob(_s, col);
        const int n = sqlite3_column_bytes(_s, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

  private:
    sqlite3_stmt* _s = nullptr;
};

// The bytes of a saved game, as far as they may be read: past kMaxSaveBytes SQLite is not even
// asked for them (length() reads only the row's header).
constexpr const char* kBoundedData = "length(data), CASE WHEN length(data) <= ?9 THEN data END";

bool Damaged(int code) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 255 is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

CloudStore::~CloudStore() {
    Close();
}

void CloudStore::Close() {
    // sqlite3_close refuses while statements are still open, so every Stmt has to be gone first;
    // they are locals of the methods that use them.
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

int64_t CloudStore::Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gives the Monday, 00:00 UTC, of the week that holds `t`; it is the key of the weekly table, so
// scores already stored depend on this rule.
int64_t CloudStore::WeekStart(int64_t t) {
    constexpr int64_t kDay = 86400;
    int64_t day = t / kDay;
    // Division rounds toward zero, so times before 1970 need one day less: t = -1 falls on day -1,
    // not day 0.
    if (t < 0 && t % kDay) --day;
    // 1 January 1970 was a Thursday: (day + 3) mod 7 counts the days since Monday.
    const int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
    // For t = 0, day 0 lies 3 days after Monday, giving -3 * 86400 = -259200. For t = -1, day -1
    // lies 2 days after it and gives the same week.
    return (day - sinceMonday) * kDay;
}

bool CloudStore::Exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        eng::Log::Error("cloud: %s (%s)", err ? err : sqlite3_errstr(rc), _path.c_str());
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool CloudStore::Begin() {
    // IMMEDIATE takes the write lock at the start, so a version read inside the transaction cannot
    // change before the write that depends on it.
    return _db && Exec("BEGIN IMMEDIATE");
}

// Commits when `ok` holds and the commit itself succeeds; otherwise rolls back and returns false,
// so callers can pass the outcome of their last step straight through.
bool CloudStore::End(bool ok) {
    if (ok && Exec("COMMIT")) {
        eng::WebStorage::Flush();  // in the browser, a committed write reaches its storage now
        return true;
    }
    Exec("ROLLBACK");
    return false;
}

CloudStore::Readiness CloudStore::Prepare(bool create) {
    sqlite3_busy_timeout(_db, busyTimeoutMs);
    const auto failed = [this](int rc) {
        return Damaged(rc) || Damaged(sqlite3_extended_errcode(_db)) ? Readiness::Damaged : Readiness::Failed;
    };
    // The check reads every page, so a damaged file is found here and not halfway through a save.
    {
        Stmt check(_db, "PRAGMA quick_check");
        const int rc = check.Step();
        if (rc != SQLITE_ROW) return failed(rc);
        // quick_check reports problems as rows of text, so a row alone is no good sign; only "ok"
        // is.
        if (check.Text(0) != "ok") return Readiness::Damaged;
    }
    if (!create) return Readiness::Ready;  // looked into as it is
    {
        Stmt wal(_db, "PRAGMA journal_mode=WAL");
        const int rc = wal.Step();
        if (rc != SQLITE_ROW) return failed(rc);
        if (wal.Text(0) != "wal") return Readiness::Failed;
    }
    // The synchronous setting belongs to the connection, not the file, so it is made at every
    // opening for writing.
    if (!Exec("PRAGMA synchronous=FULL") || !Exec(kSchema)) return failed(sqlite3_extended_errcode(_db));
    // Databases made before conflicts were kept once settled.
    bool hasSettled = false;
    {
        Stmt cols(_db, "SELECT COUNT(*) FROM pragma_table_info('conflicts') WHERE name = 'settled'");
        if (cols.Step() != SQLITE_ROW) return failed(sqlite3_extended_errcode(_db));
        hasSettled = cols.Int(0) > 0;
    }
    // Rows from before the column existed get NULL here, which reads as not yet settled.
    if (!hasSettled && !Exec("ALTER TABLE conflicts ADD COLUMN settled INTEGER"))
        return failed(sqlite3_extended_errcode(_db));
    return Readiness::Ready;
}

bool CloudStore::Open(const std::string& folder, bool create) {
    Close();
    std::error_code ec;
    _path = (fs::path(folder) / kFileName).string();
    if (!create) {
        // Without `create` an absent file is simply a failure: neither the folder nor the database
        // is made.
        if (!fs::is_regular_file(_path, ec)) return false;
    } else {
        fs::create_directories(folder, ec);
        // A FIFO or a device under the database's name is nothing to open, nor to move aside.
        const auto st = fs::status(_path, ec);
        if (fs::exists(st) && !fs::is_regular_file(st)) {
            eng::Log::Error("cloud: %s is not a regular file; the cloud is off", _path.c_str());
            return false;
        }
    }
    bool movedAside = false;
    const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
    // A passing failure uses up an attempt and tries the same file again. Damage moves the file
    // aside once, and the next attempt makes a new one; damage in that one too ends the loop.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const int rc = sqlite3_open_v2(_path.c_str(), &_db, flags, nullptr);
        const Readiness r = rc == SQLITE_OK ? Prepare(create)
                            : Damaged(rc)   ? Readiness::Damaged
                                            : Readiness::Failed;
        if (r == Readiness::Ready) return true;
        // The code is taken from the handle before Close discards it. SQLite usually hands out a
        // handle even when opening fails, which is also why Close follows in that case.
        const int code = _db ? sqlite3_extended_errcode(_db) : rc;
        eng::Log::Error("cloud: cannot use the database %s: %s", _path.c_str(),
                        r == Readiness::Damaged ? "it is damaged" : sqlite3_errstr(code));
        Close();
        if (!create) return false;
        if (r == Readiness::Failed) continue;  // busy or unreadable for now: try again, move nothing
        if (movedAside) break;
        // Kept beside, for whoever wants to look into it; the cloud starts afresh.
        const std::string aside = _path + ".damaged-" + std::to_string(Now());
        // The side files belong to the database they were written for, so they go with it and
        // cannot meet the new one. Either may be absent; the error code then takes the failed
        // rename.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::rename(_path + suffix, aside + suffix, ec);
        eng::Log::Warning("cloud: the damaged database was moved to %s; starting a new one", aside.c_str());
        movedAside = true;
    }
    return false;
}

bool CloudStore::EnsureAccount(const std::string& account) {
    if (!Begin()) return false;
    // An account that exists already is left as it is, with its first creation time, and still
    // counts as success.
    Stmt s(_db, "INSERT OR IGNORE INTO accounts(id, created) VALUES(?1, ?2)");
    return End(s.Bind(1, account).Bind(2, Now()).Step() == SQLITE_DONE);
}

// No such save is a success with `found` false; false is kept for a store that cannot be read or a
// row that must not be used. Commit relies on the difference, since it would otherwise write over
// a save it could not read.
bool CloudStore::ReadSave(const std::string& account, const std::string& name, Save& out, bool& found) {
    found = false;
    if (!_db) return false;
    Stmt s(_db,
           (std::string("SELECT version, ") + kBoundedData + " FROM saves WHERE account = ?1 AND name = ?2")
               .c_str());
    const int rc = s.Bind(1, account).Bind(2, name).Bind(9, static_cast<int64_t>(kMaxSaveBytes)).Step();
    if (rc == SQLITE_ROW) {
        // SQLite columns accept values of other types, so the version's type is checked before its
        // number is used. A blob over the limit arrives as NULL, and its length tells it from an
        // empty save.
        if (s.Type(0) != SQLITE_INTEGER || s.Int(0) < 0 || s.Int(1) > static_cast<int64_t>(kMaxSaveBytes)) {
            eng::Log::Warning(
                "cloud: the saved game '%s' of %s is not one this game writes (version %s, %lld bytes); "
                "left as it is, and not read",
                name.c_str(), account.c_str(), s.Type(0) == SQLITE_INTEGER ? "a number" : "not a number",
                static_cast<long long>(s.Int(1)));
            return false;
        }
        found = true;
        out = Save{account, name, s.Int(0), s.Text(2)};
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

CloudStore::CommitResult CloudStore::Commit(const std::string& account, const std::string& name,
                                            int64_t baseVersion, const std::string& data,
                                            int64_t& newVersion) {
    // The same limit that ReadSave applies, so nothing is stored that could not be read back.
    if (data.size() > kMaxSaveBytes) {
        eng::Log::Warning("cloud: a saved game of %zu bytes was refused", data.size());
        return CommitResult::Failed;
    }
    if (!Begin()) return CommitResult::Failed;
    Save current;
    bool found = false;
    if (!ReadSave(account, name, current, found)) {
        End(false);
        return CommitResult::Failed;
    }
    // A save that does not exist counts as version 0, so a first commit based on 0 succeeds and
    // stores version 1.
    const int64_t stored = found ? current.version : 0;
    // With version 4 stored, a commit based on 3 leaves the save alone, adds a conflict row with
    // base 3 and reports 4; one based on 4 writes version 5.
    if (stored != baseVersion) {
        // Someone else committed since this handle was opened: both versions wait for the game.
        Stmt s(_db, "INSERT INTO conflicts(account, name, base_version, data) VALUES(?1, ?2, ?3, ?4)");
        const bool ok =
            s.Bind(1, account).Bind(2, name).Bind(3, baseVersion).Blob(4, data).Step() == SQLITE_DONE;
        newVersion = stored;
        return End(ok) ? CommitResult::Conflict : CommitResult::Failed;
    }
    // Adding one to the largest number would overflow, so the save is refused at that point.
    if (stored == INT64_MAX) {
        eng::Log::Warning("cloud: the saved game '%s' of %s has no version number left; not written",
                          name.c_str(), account.c_str());
        End(false);
        return CommitResult::Failed;
    }
    Stmt s(_db, "INSERT OR REPLACE INTO saves(account, name, version, data) VALUES(?1, ?2, ?3, ?4)");
    bool ok = s.Bind(1, account).Bind(2, name).Bind(3, stored + 1).Blob(4, data).Step() == SQLITE_DONE;
    // This commit was made after those were settled, so it carries what the game merged of them.
    Stmt merged(
        _db,
        "DELETE FROM conflicts WHERE account = ?1 AND name = ?2 AND settled IS NOT NULL AND settled <= ?3");
    // Based on version 5, this clears conflicts settled at 5 or before. Those settled later, or
    // not at all, stay for the game to see.
    ok = ok && merged.Bind(1, account).Bind(2, name).Bind(3, baseVersion).Step() == SQLITE_DONE;
    if (!End(ok)) return CommitResult::Failed;
    // Set only after the transaction has gone through, so the caller never holds a version number
    // that was rolled back.
    newVersion = stored + 1;
    return CommitResult::Written;
}

// Finds the first usable conflict with an id above `afterId`, so passing the last id seen walks
// through them in order of age. Settled ones are included and marked, as their data may still
// await merging.
bool CloudStore::OldestConflict(const std::string& account, const std::string& name, Conflict& out,
                                bool& found, int64_t afterId) {
    found = false;
    if (!_db) return false;
    Stmt s(_db, (std::string("SELECT id, base_version, settled IS NOT NULL, ") + kBoundedData +
                 " FROM conflicts WHERE account = ?1 AND name = ?2 AND id > ?3 ORDER BY id")
                    .c_str());
    s.Bind(1, account).Bind(2, name).Bind(3, afterId).Bind(9, static_cast<int64_t>(kMaxSaveBytes));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        if (s.Type(1) != SQLITE_INTEGER || s.Int(3) > static_cast<int64_t>(kMaxSaveBytes)) {
            eng::Log::Warning("cloud: conflict %lld of saved game '%s' is not one this game writes; skipped",
                              static_cast<long long>(s.Int(0)), name.c_str());
            // A row that cannot be used is passed over, so it does not hide the younger conflicts
            // behind it.
            continue;
        }
        found = true;
        out = Conflict{s.Int(0), s.Int(1), s.Text(4), s.Int(2) != 0};
        return true;
    }
    // Running out of rows is a success with `found` false; another code means the query broke off.
    return rc == SQLITE_DONE;
}

// Settles one conflict in a single transaction, with `version` taking the number of the save that
// then stands. Keeping the stored side leaves that number as it is; taking the conflict's side
// raises it by one.
bool CloudStore::ResolveConflict(const std::string& account, const std::string& name, int64_t conflictId,
                                 bool takeConflict, int64_t& version) {
    if (!Begin()) return false;
    Save current;
    bool found = false;
    bool ok = ReadSave(account, name, current, found);
    version = found ? current.version : 0;
    Stmt get(_db, (std::string("SELECT ") + kBoundedData + " FROM conflicts WHERE id = ?1").c_str());
    const int rc =
        ok ? get.Bind(1, conflictId).Bind(9, static_cast<int64_t>(kMaxSaveBytes)).Step() : SQLITE_ERROR;
    // Another device may have settled it first: nothing left to do then.
    if (rc == SQLITE_ROW && takeConflict) {
        // Both refusals come before anything is written, so the save and the conflict stay as they
        // were.
        if (version == INT64_MAX || get.Int(0) > static_cast<int64_t>(kMaxSaveBytes)) return End(false);
        Stmt put(_db, "INSERT OR REPLACE INTO saves(account, name, version, data) VALUES(?1, ?2, ?3, ?4)");
        ok = put.Bind(1, account).Bind(2, name).Bind(3, version + 1).Blob(4, get.Text(1)).Step() ==
             SQLITE_DONE;
        if (ok) ++version;
        // The version given up is kept in the conflict's place until the merged one is committed.
        if (ok && found) {
            // With version 4 stored, taking the conflict makes its data version 5, while the bytes
            // of 4 move into the conflict row with settled = 5. The next commit, based on 5,
            // deletes that row.
            Stmt keep(_db, "UPDATE conflicts SET data = ?2, settled = ?3 WHERE id = ?1");
            ok = keep.Bind(1, conflictId).Blob(2, current.data).Bind(3, version).Step() == SQLITE_DONE;
        } else if (ok) {
            Stmt del(_db, "DELETE FROM conflicts WHERE id = ?1");  // nothing was stored to give up
            ok = del.Bind(1, conflictId).Step() == SQLITE_DONE;
        }
    } else if (rc == SQLITE_ROW) {
        // The stored save wins and its version stays. The losing bytes are in this row already, so
        // it only needs the mark that lets the next commit clear it.
        Stmt keep(_db, "UPDATE conflicts SET settled = ?2 WHERE id = ?1");
        ok = keep.Bind(1, conflictId).Bind(2, version).Step() == SQLITE_DONE;
    } else if (rc != SQLITE_DONE) {
        ok = false;
    }
    return End(ok);
}

bool CloudStore::ReportScore(const std::string& board, const std::string& account, int64_t value,
                             int64_t at) {
    if (value < 0) {
        eng::Log::Warning("cloud: a negative score (%lld) for %s was refused", static_cast<long long>(value),
                          board.c_str());
        return false;
    }
    // The all-time and the weekly best share one transaction, so a failure in either leaves both
    // as they were.
    if (!Begin()) return false;
    // A score only replaces a smaller best, which keeps the time it was first reached.
    Stmt all(_db,
             "INSERT INTO scores(board, account, value, at) VALUES(?1, ?2, ?3, ?4) "
             "ON CONFLICT(board, account) DO UPDATE SET value = excluded.value, at = excluded.at "
             "WHERE excluded.value > scores.value");
    // An equal score changes nothing: a second 500 keeps the time of the first, and that earlier
    // time wins ties in Top.
    bool ok = all.Bind(1, board).Bind(2, account).Bind(3, value).Bind(4, at).Step() == SQLITE_DONE;
    Stmt week(_db,
              "INSERT INTO weekly(board, week, account, value, at) VALUES(?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT(board, week, account) DO UPDATE SET value = excluded.value, at = excluded.at "
              "WHERE excluded.value > weekly.value");
    // The week comes from `at`, not from the present time, so a score reported late counts for the
    // week it was made in.
    ok =
        ok && week.Bind(1, board).Bind(2, WeekStart(at)).Bind(3, account).Bind(4, value).Bind(5, at).Step() ==
                  SQLITE_DONE;
    return End(ok);
}

// `weekOf` is a time within the wanted week, or 0 for the all-time board. Ties go to the earlier
// time and then to the account id, so the order is the same at every call.
bool CloudStore::Top(const std::string& board, int64_t weekOf, int limit, std::vector<Ranked>& out) {
    out.clear();
    if (!_db) return false;
    // Rows this store never writes (a value that is not a number, an account id no service
    // hands out) are not shown.
    Stmt s(_db, weekOf ? "SELECT account, value FROM weekly WHERE board = ?1 AND week = ?2 "
                         "AND typeof(value) = 'integer' AND length(account) <= 64 "
                         "ORDER BY value DESC, at ASC, account ASC LIMIT ?3"
                       : "SELECT account, value FROM scores WHERE board = ?1 AND ?2 = ?2 "
                         "AND typeof(value) = 'integer' AND length(account) <= 64 "
                         "ORDER BY value DESC, at ASC, account ASC LIMIT ?3");
    // The condition ?2 = ?2 in the all-time query is true for the 0 bound here; it lets both
    // queries take the same three values.
    s.Bind(1, board).Bind(2, weekOf ? WeekStart(weekOf) : 0).Bind(3, static_cast<int64_t>(limit));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        out.push_back(Ranked{static_cast<int>(out.size()) + 1, s.Text(0), s.Int(1)});
    return rc == SQLITE_DONE;
}

// Counts the rows ahead instead of listing the board. With 90, 70 and a later 70, the last has one
// higher value and one earlier tie ahead of it, so its rank is 3. An account without a score is a
// success with `found` false.
bool CloudStore::RankOf(const std::string& board, int64_t weekOf, const std::string& account, Ranked& out,
                        bool& found) {
    found = false;
    if (!_db) return false;
    // Rank in the same order as Top: the entries ahead of this one, plus one.
    Stmt s(_db, weekOf
                    ? "SELECT me.value, 1 + (SELECT COUNT(*) FROM weekly o WHERE o.board = me.board AND "
                      "o.week = me.week AND (o.value > me.value OR (o.value = me.value AND (o.at < me.at OR "
                      "(o.at = me.at AND o.account < me.account))))) FROM weekly me "
                      "WHERE me.board = ?1 AND me.week = ?2 AND me.account = ?3"
                    : "SELECT me.value, 1 + (SELECT COUNT(*) FROM scores o WHERE o.board = me.board AND "
                      "(o.value > me.value OR (o.value = me.value AND (o.at < me.at OR "
                      "(o.at = me.at AND o.account < me.account))))) FROM scores me "
                      "WHERE me.board = ?1 AND ?2 = ?2 AND me.account = ?3");
    const int rc = s.Bind(1, board).Bind(2, weekOf ? WeekStart(weekOf) : 0).Bind(3, account).Step();
    if (rc == SQLITE_ROW) {
        found = true;
        out = Ranked{static_cast<int>(s.Int(1)), account, s.Int(0)};
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Lists oversized saves too: their data comes back empty, but the size beside it is the true
// length, which tells them from empty ones.
bool CloudStore::AllSaves(std::vector<Listed>& out) {
    out.clear();
    if (!_db) return false;
    Stmt s(_db, (std::string("SELECT account, name, version, ") + kBoundedData +
                 " FROM saves ORDER BY account, name")
                    .c_str());
    s.Bind(9, static_cast<int64_t>(kMaxSaveBytes));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        out.push_back(Listed{Save{s.Text(0), s.Text(1), s.Int(2), s.Text(4)}, s.Int(3)});
    return rc == SQLITE_DONE;
}

// The Save of each pair only names the account and the game; its version is 0 and its data empty.
// The conflicting bytes are in the Conflict, and are empty when over the limit.
bool CloudStore::AllConflicts(std::vector<std::pair<Save, Conflict>>& out) {
    out.clear();
    if (!_db) return false;
    Stmt s(_db, (std::string("SELECT account, name, id, base_version, settled IS NOT NULL, ") + kBoundedData +
                 " FROM conflicts ORDER BY id")
                    .c_str());
    s.Bind(9, static_cast<int64_t>(kMaxSaveBytes));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        out.emplace_back(Save{s.Text(0), s.Text(1), 0, {}},
                         Conflict{s.Int(2), s.Int(3), s.Text(6), s.Int(4) != 0});
    return rc == SQLITE_DONE;
}

// Reads the all-time table alone. Within a board the rows come in the same order as Top gives
// them.
bool CloudStore::AllScores(std::vector<Score>& out) {
    out.clear();
    if (!_db) return false;
    Stmt s(_db,
           "SELECT board, account, value, at FROM scores WHERE typeof(value) = 'integer' AND length(account) "
           "<= 64 "
           "AND length(board) <= 64 ORDER BY board, value DESC, at, account");
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) out.push_back(Score{s.Text(0), s.Text(1), s.Int(2), s.Int(3)});
    return rc == SQLITE_DONE;
}

bool CloudStore::SetName(const std::string& account, const std::string& name) {
    if (!Begin()) return false;
    // An account has one name, so a new one replaces the old. It is stored as given; NameOf judges
    // it when it is read.
    Stmt s(_db,
           "INSERT INTO names(account, name) VALUES(?1, ?2) ON CONFLICT(account) DO UPDATE SET name = ?2");
    return End(s.Bind(1, account).Bind(2, name).Step() == SQLITE_DONE);
}

std::string CloudStore::NameOf(const std::string& account) {
    if (!_db) return account;
    // A row the game never wrote is read no further than a name can be, and shown as the account.
    Stmt s(_db,
           "SELECT CASE WHEN length(CAST(name AS BLOB)) <= 200 THEN name END FROM names WHERE account = ?1");
    if (s.Bind(1, account).Step() != SQLITE_ROW) return account;
    const std::string name = s.Text(0);
    return ValidPlayerName(name) ? name : account;
}

}  // namespace platform

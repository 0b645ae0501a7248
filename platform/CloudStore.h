#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

// The local cloud's database: accounts, one saved game per account and name with a version
// number, commits that lost a race (conflicts), and for each leaderboard every account's best
// score with the time it was set, all time and per week. Several processes may share one
// database file, as several devices share one account: WAL mode, a busy timeout, and every
// change in its own immediate transaction.
class CloudStore {
  public:
    static constexpr const char* kFileName = "cloud.sqlite";
    static constexpr int kBusyTimeoutMs = 5000;
    // Opening waits for other processes up to this many times the busy timeout.
    static constexpr int kOpenAttempts = 3;
    // How long a call waits for another process's lock (tests shorten it).
    static inline int busyTimeoutMs = kBusyTimeoutMs;
    // A real service refuses larger saved games too.
    static constexpr size_t kMaxSaveBytes = 3 * 1024 * 1024;

    struct Save {
        std::string account;
        std::string name;
        int64_t version = 0;
        std::string data;
    };
    struct Score {
        std::string board;
        std::string account;
        int64_t value = 0;
        int64_t at = 0;  // seconds since 1970
    };
    // A commit that lost a race. Once the game has chosen between it and the stored game, the
    // version it did not choose stays here (settled) until a later commit, which carries what
    // the game merged from both, replaces the stored game.
    struct Conflict {
        int64_t id = 0;
        int64_t baseVersion = 0;
        std::string data;
        bool settled = false;
    };
    struct Ranked {
        int rank = 0;
        std::string account;
        int64_t value = 0;
    };
    enum class CommitResult { Written, Conflict, Failed };

    CloudStore() = default;
    ~CloudStore();
    CloudStore(const CloudStore&) = delete;
    CloudStore& operator=(const CloudStore&) = delete;

    // Opens (and creates) the database in `folder`. A file that is not a sound database is moved
    // aside, never deleted, and a fresh one started. False when no database could be opened.
    // `create` false: only an existing database is opened, and nothing is made.
    bool Open(const std::string& folder, bool create = true);
    void Close();
    bool ok() const { return _db != nullptr; }
    const std::string& path() const { return _path; }

    bool EnsureAccount(const std::string& account);
    // `found` false (and true returned) when the account has no game of that name. A row that is
    // not one this store writes (a version that is not a number, data past kMaxSaveBytes) is
    // left as it is and reads as an error, with a log line.
    bool ReadSave(const std::string& account, const std::string& name, Save& out, bool& found);
    // Written as version base + 1 when the stored version is still `baseVersion`; otherwise kept
    // as a conflict for the next open. `newVersion` is the stored version afterwards.
    CommitResult Commit(const std::string& account, const std::string& name, int64_t baseVersion,
                        const std::string& data, int64_t& newVersion);
    // The first conflict after `afterId`, settled or not. Rows this store never writes are
    // skipped (and kept) with a log line.
    bool OldestConflict(const std::string& account, const std::string& name, Conflict& out, bool& found,
                        int64_t afterId = 0);
    // Keeps the stored game (takeConflict false) or replaces it by the conflict's data as a new
    // version; the version not chosen stays as a settled conflict until the next commit.
    // `version` is the stored version afterwards.
    bool ResolveConflict(const std::string& account, const std::string& name, int64_t conflictId,
                         bool takeConflict, int64_t& version);
    // Keeps the better of the stored best and `value` (negative values are refused).
    bool ReportScore(const std::string& board, const std::string& account, int64_t value, int64_t at);
    // Best first (then the earlier, then by account); `weekOf` non-zero: that week's bests only.
    bool Top(const std::string& board, int64_t weekOf, int limit, std::vector<Ranked>& out);
    bool RankOf(const std::string& board, int64_t weekOf, const std::string& account, Ranked& out,
                bool& found);

    // The name others see; the account id until one is chosen.
    bool SetName(const std::string& account, const std::string& name);
    std::string NameOf(const std::string& account);

    // Data past kMaxSaveBytes is left out (`data` empty, `bytes` its size).
    struct Listed {
        Save save;
        int64_t bytes = 0;
    };
    bool AllSaves(std::vector<Listed>& out);
    bool AllConflicts(std::vector<std::pair<Save, Conflict>>& out);
    bool AllScores(std::vector<Score>& out);

    // The Monday 00:00 UTC that starts the week of `t`.
    static int64_t WeekStart(int64_t t);
    static int64_t Now();

  private:
    bool Exec(const char* sql);
    bool Begin();
    bool End(bool ok);
    enum class Readiness { Ready, Damaged, Failed };
    // Ready, Damaged (the file is not a sound database) or Failed for another reason (another
    // process held it too long, an I/O error): only a damaged file may be put aside.
    Readiness Prepare(bool create);

    sqlite3* _db = nullptr;
    std::string _path;
};

}  // namespace platform

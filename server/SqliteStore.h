#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "server/ConnectionPool.h"

#include "server/Store.h"

struct sqlite3;

namespace server {

// The embedded back end: one SQLite file in WAL mode, a connection per request thread at a
// time (readers run side by side; writers queue on the file's lock within the busy timeout).
class SqliteStore final : public Store {
  public:
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (creating the folder and file) and migrates; false with `error` set otherwise.
    bool Open(const std::string& path, std::string& error);

    int SchemaVersion() override;
    bool Healthy() override;
    StoreResult CreateAccount(const Account& account, const std::string& tokenDigest, int64_t now) override;
    StoreResult FindAccount(const std::string& tokenDigest, Account& out, std::string& storedDigest) override;
    StoreResult Rename(const std::string& account, const std::string& name) override;
    StoreResult ReadSave(const std::string& account, const std::string& name, SaveRecord& out) override;
    StoreResult WriteSave(const std::string& account, const std::string& name, int64_t base,
                          const std::string& data, int maxSaves, SaveRecord& current, int64_t now) override;
    StoreResult ReplayKnown(const std::string& replayDigest, bool& known) override;
    StoreResult RecordGame(const GameRecord& game) override;
    StoreResult Top(const std::string& board, int64_t period, int64_t limit, int64_t offset,
                    std::vector<BoardEntry>& out, int64_t& total) override;
    StoreResult Rank(const std::string& board, int64_t period, const std::string& account,
                     BoardEntry& me) override;
    StoreResult Around(const std::string& board, int64_t period, const std::string& account, int64_t limit,
                       std::vector<BoardEntry>& out, BoardEntry& me, int64_t& total) override;

    SqliteStore();

  private:
    using Lease = ConnectionPool<sqlite3>::Lease;
    sqlite3* OpenConnection(std::string& error);

    std::string _path;
    ConnectionPool<sqlite3> _pool;
    // One writer at a time in this process: the file's lock would make the others sleep and
    // poll for it (its busy handler), which is slow and unfair under load. Other processes on
    // the same file still meet the file's lock.
    std::mutex _writer;
    int _schema = 0;
};

}  // namespace server

#pragma once
#include <string>
#include <vector>

#include "server/ConnectionPool.h"

#include "server/Store.h"

struct pg_conn;

namespace server {

// The back end for several servers on one database: PostgreSQL through libpq, a connection per
// request thread at a time. Writes that must not race take the account's row lock first, so one
// account's saves and bests are changed one transaction at a time whichever server runs them;
// a connection that broke is opened again on its next use.
class PgStore final : public Store {
  public:
    // `conninfo`: a libpq connection string or postgresql:// address. Migrates; false with
    // `error` otherwise.
    bool Open(const std::string& conninfo, std::string& error);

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

    PgStore();

  private:
    using Lease = ConnectionPool<pg_conn>::Lease;
    pg_conn* Connect(std::string& error);

    std::string _conninfo;
    ConnectionPool<pg_conn> _pool;
    int _schema = 0;
};

}  // namespace server

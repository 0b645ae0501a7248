#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

// The service's whole state, behind one interface so that every server sharing a database sees
// the same thing and the back end can change. Each call is one transaction; a result says what
// happened, and Failed means the database did not answer (the caller answers 503).

enum class StoreResult { Ok, NotFound, Conflict, Full, Failed };

struct Account {
    std::string id;
    std::string name;
};

struct SaveRecord {
    int64_t version = 0;  // 0: nothing stored
    std::string data;
};

struct BoardEntry {
    int64_t rank = 0;
    std::string account;
    std::string name;
    int64_t value = 0;
    int64_t at = 0;  // seconds since 1970, when the value was first reached
};

// A verified game, to be kept once: the replay's digest, and the value for each board that the
// bill shows (none for a game that ended in a death).
struct GameRecord {
    std::string account;
    std::string replayDigest;
    int64_t at = 0;
    int64_t score = 0;
    int64_t plates = 0;
    std::vector<std::pair<std::string, int64_t>> values;
};

// Of a window of `limit` entries around rank `rank` (of `total`), how many stand ahead of it and
// behind it: as many ahead as behind, the rest on the side that has them.
struct AroundWindow {
    int64_t ahead = 0;
    int64_t behind = 0;
    AroundWindow(int64_t rank, int64_t total, int64_t limit) {
        const int64_t room = limit > 1 ? limit - 1 : 0;
        const int64_t half = rank - 1 < room / 2 ? rank - 1 : room / 2;
        behind = total - rank < room - half ? total - rank : room - half;
        ahead = rank - 1 < room - behind ? rank - 1 : room - behind;
    }
};

// A board's period: all time, or the week that starts at this Monday 00:00 UTC (seconds).
constexpr int64_t kAllTime = 0;

class Store {
  public:
    virtual ~Store() = default;

    // The schema version the database is at after the migrations ran.
    virtual int SchemaVersion() = 0;
    virtual bool Healthy() = 0;

    // Conflict when the id (or the token's digest) is taken already.
    virtual StoreResult CreateAccount(const Account& account, const std::string& tokenDigest, int64_t now) = 0;
    // The account whose token has this digest; `storedDigest` is the digest as kept, for the
    // caller's constant-time comparison.
    virtual StoreResult FindAccount(const std::string& tokenDigest, Account& out, std::string& storedDigest) = 0;
    virtual StoreResult Rename(const std::string& account, const std::string& name) = 0;

    virtual StoreResult ReadSave(const std::string& account, const std::string& name, SaveRecord& out) = 0;
    // Stored as version base + 1 when the stored version is `base` (0: none yet). Conflict, with
    // `current` the stored one, otherwise; Full when the account already keeps `maxSaves` other
    // saved games.
    virtual StoreResult WriteSave(const std::string& account, const std::string& name, int64_t base,
                                  const std::string& data, int maxSaves, SaveRecord& current, int64_t now) = 0;

    virtual StoreResult ReplayKnown(const std::string& replayDigest, bool& known) = 0;
    // Keeps the replay's digest and raises the account's best on each board, all time and in the
    // week of `at`; a best is never lowered. Conflict (and nothing changed) when the digest was
    // kept before.
    virtual StoreResult RecordGame(const GameRecord& game) = 0;

    // Best first, then the earlier time, then the account; ranks count from 1 in that order.
    virtual StoreResult Top(const std::string& board, int64_t period, int64_t limit, int64_t offset,
                            std::vector<BoardEntry>& out, int64_t& total) = 0;
    // NotFound when the account has no entry on that board and period.
    virtual StoreResult Rank(const std::string& board, int64_t period, const std::string& account,
                             BoardEntry& me) = 0;
    // Up to `limit` entries around the account's own, in board order; `me` is its own entry.
    virtual StoreResult Around(const std::string& board, int64_t period, const std::string& account,
                               int64_t limit, std::vector<BoardEntry>& out, BoardEntry& me, int64_t& total) = 0;
};

// Opens a store from its address: "sqlite:PATH" or "postgresql://..." (libpq's form). Runs the migrations; nothing, with the reason in
// `error`, when the database cannot be opened or is newer than this server.
std::unique_ptr<Store> OpenStore(const std::string& address, std::string& error);

}  // namespace server

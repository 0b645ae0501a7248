#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "platform/CloudGames.h"
#include "platform/CloudStore.h"

namespace eng {
class GameObject;
}

namespace platform {

// How the local stand-in behaves (the command line's cloud options).
struct LocalCloudOptions {
    std::string account;    // empty: the device's stored account; "none": nobody signs in
    std::string cloudDir;   // empty: no cloud folder, every call fails
    std::string deviceDir;  // where the device keeps its account; empty: nowhere
    int latencyMs = 0;
    bool failSignIn = false;
    bool failOpen = false;
    bool failRead = false;
    bool failCommit = false;
    bool failReport = false;
};

// Stands in for a real cloud game service on a desktop. Its cloud is a SQLite database in a
// cloud folder that several game processes may share, as several devices share one account.
// Each device (data folder) remembers the account that last signed in. Every call is answered
// through the main-thread queue after the configured latency, so never inside the call; failures
// can be asked for per kind of call, and an offline device fails them all.
class LocalCloudGames final : public ICloudGames {
  public:
    static constexpr const char* kNoAccount = "none";
    static constexpr const char* kDeviceAccountFile = "cloud-account.txt";
    static constexpr size_t kMaxAccountFileBytes = 256;
    static constexpr int kTopEntries = 50;

    using Options = LocalCloudOptions;
    static inline Options options;

    // "signin,open,read,commit,report" in any order and number; false (with the bad word) otherwise.
    static bool ParseFailList(std::string_view list, Options& out, std::string& bad);
    // Letters, digits and . _ - @, 1 to 64 of them: an id that can stand in a saved-game text.
    static bool ValidAccountId(std::string_view id);
    // Texts of the leaderboard screen in the player's language; the game supplies them.
    static inline std::function<std::string(const std::string& textId)> localise;
    // The cloud folder as JSON lines (saves, then leaderboard entries); false when unreadable.
    static bool Dump(const std::string& cloudDir, std::string& out);

    LocalCloudGames();
    ~LocalCloudGames() override;
    LocalCloudGames(const LocalCloudGames&) = delete;
    LocalCloudGames& operator=(const LocalCloudGames&) = delete;

    void Activate(const CloudGamesConfig& config) override;
    bool IsAuthenticated() const override { return !_account.empty(); }
    std::string LocalUserId() const override { return _account; }
    void Authenticate(std::function<void(bool success)> done) override;
    void ShowLeaderboardUI() override;
    void ReportScore(int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> done) override;
    void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                          bool prefetchDataOnConflict, ConflictCallback onConflict,
                                          OpenCallback done) override;
    void ReadBinaryData(const SavedGameHandle& game, ReadCallback done) override;
    void CommitUpdate(const SavedGameHandle& game, const SavedGameMetadataUpdate& update,
                      std::vector<uint8_t> data, OpenCallback done) override;
    bool DrainPending(std::chrono::milliseconds budget) override;

    void LoadBoard(const std::string& leaderboardId, BoardPeriod period, int offset, int limit,
                   BoardCallback done) override;
    void LoadBoardAroundMe(const std::string& leaderboardId, BoardPeriod period, int limit,
                           AroundCallback done) override;
    std::string PlayerName() const override { return _name; }
    void SetPlayerName(const std::string& name,
                       std::function<void(bool ok, const std::string& why)> done) override;

    bool activated() const { return _activated; }
    const CloudGamesConfig& config() const { return _config; }
    // The database, opened on first use; null when it cannot be.
    CloudStore* store();
    // The account signed-in players go back to on this device ("" when none).
    static std::string StoredDeviceAccount();

  private:
    class Resolver;
    // Runs `fn` on the main thread after the latency, unless this service is gone by then.
    void Later(std::function<void()> fn);
    // Answers waiting out their latency, so a quit can still give them (DrainPending).
    struct Waiting {
        uint64_t id = 0;
        double due = 0;  // on WaitClock()
        std::function<void()> fn;
    };
    // Real time as the engine counts it, going on with the wall clock while a quit drains.
    double WaitClock() const;
    void PostWaiting(uint64_t id);
    bool Reachable(bool failThisKind, const char* what) const;
    // `afterId`: the last conflict this open offered; each is offered once an open.
    void FinishOpen(std::string name, ConflictCallback onConflict, OpenCallback done, int round,
                    int64_t afterId);
    eng::GameObject* Host();
    // Score reports wait in slots made once, so reporting at the end of a game builds nothing.
    struct PendingReport {
        int64_t score = 0;
        std::string leaderboardId;
        std::function<void(bool)> done;
    };
    static constexpr size_t kReportSlots = 8;
    static constexpr size_t kIdRoom = 64;
    void AnswerReport();
    // Whether the service a queued answer was for is still there (an address may be reused).
    static std::vector<std::pair<const LocalCloudGames*, uint64_t>>& Live();
    static bool IsLive(const LocalCloudGames* c, uint64_t serial);

    std::vector<Waiting> _waiting;
    uint64_t _lastWaiting = 0;
    bool _draining = false;
    double _drainEngineStart = 0;
    std::chrono::steady_clock::time_point _drainWallStart;
    std::shared_ptr<bool> _alive;
    uint64_t _serial = 0;
    std::vector<PendingReport> _reports;  // a ring of kReportSlots
    size_t _reportHead = 0;
    size_t _reportCount = 0;
    eng::Ref<eng::GameObject> _host;
    CloudStore _store;
    bool _storeTried = false;
    std::string _account;
    std::string _name;
    CloudGamesConfig _config;
    bool _activated = false;
    bool _signingIn = false;
};

}  // namespace platform

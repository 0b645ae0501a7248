#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/CloudGames.h"

namespace platform {

struct HttpCloudOptions {
    std::string url;      // the service's base address, e.g. http://127.0.0.1:8787
    std::string dataDir;  // where the device keeps its token and the games not yet reported
    int connectTimeoutMs = 3000;
    int timeoutMs = 10000;
};

// The online service over HTTP. Every call is handed to one worker thread and returns at once;
// its completion comes back through the main-thread queue, so in a later frame. A service that
// does not answer fails the call, as an offline device's would.
//
// The device's account is made on first sign-in; its token is kept in the data folder in a file
// only the user can read, and nowhere else (no log line, no trace). Once a device has an
// account it signs in with it even while the service cannot be reached, so a best reached
// offline stays this account's.
//
// Each finished game is written to a queue folder at once and sent with its replay when the
// service answers; the service proves the score by replaying it. A file leaves the queue only
// when the service has recorded it or refused it for good. A bare score report proves nothing
// here: it is answered true when a game of this device that reaches the score is on its way, or
// the service already holds that best for the account; false otherwise (the game keeps it and
// asks again later).
class HttpCloudGames final : public ICloudGames {
  public:
    static constexpr const char* kTokenFile = "cloud-token.json";
    static constexpr const char* kQueueDir = "score-queue";
    // Bigger answers are not ones this service gives.
    static constexpr size_t kMaxAnswerBytes = 4 * 1024 * 1024;

    explicit HttpCloudGames(HttpCloudOptions options);
    ~HttpCloudGames() override;
    HttpCloudGames(const HttpCloudGames&) = delete;
    HttpCloudGames& operator=(const HttpCloudGames&) = delete;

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
    void LoadBoard(const std::string& leaderboardId, BoardPeriod period, int offset, int limit,
                   BoardCallback done) override;
    void LoadBoardAroundMe(const std::string& leaderboardId, BoardPeriod period, int limit,
                           AroundCallback done) override;
    std::string PlayerName() const override { return _name; }
    void SetPlayerName(const std::string& name,
                       std::function<void(bool ok, const std::string& why)> done) override;
    bool DrainPending(std::chrono::milliseconds budget) override;

    // A finished game: its replay and what its bill showed. Written to the queue at once, sent
    // when the service answers.
    void QueueFinishedGame(const std::string& replay, int64_t score, int64_t plates);
    // Games in the queue folder, not yet recorded by the service.
    size_t queuedGames() const;
    const std::string& queueDir() const { return _queueDir; }

    // Reads the base64 text; false on anything else.
    static bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);
    static std::string EncodeBase64(const std::vector<uint8_t>& bytes);
    // Written beside, readable by the user alone, then renamed over: never half a file. `sync`:
    // on the disk before it returns.
    static bool WritePrivateFile(const std::string& path, const std::string& text, bool sync = true);

    struct Response {
        long status = 0;  // 0: the service was not reached
        std::string body;
    };

  private:
    class Worker;
    struct Shared;
    struct Conflict {
        std::vector<uint8_t> data;  // the version that lost the race
    };
    static constexpr int kCallsLane = 0;
    static constexpr int kScoresLane = 1;
    // Runs `fn` on a worker; its main-thread part is handed back through Finish.
    void Submit(std::function<void(Worker&)> fn, int lane = kCallsLane);
    void OpenRound(const std::string& name, ConflictCallback onConflict, OpenCallback done, int round);
    void FinishOpen(std::string name, int64_t version, std::vector<uint8_t> data, ConflictCallback onConflict,
                    OpenCallback done, int round);
    void ScheduleFlush();
    void LoadQueuedBests();

    HttpCloudOptions _options;
    std::string _queueDir;
    std::shared_ptr<Shared> _shared;
    std::unique_ptr<Worker> _workers[2];
    std::thread _threads[2];
    std::thread::id _mainThread;
    CloudGamesConfig _config;
    std::string _account;
    std::string _name;
    bool _signingIn = false;
    std::vector<std::function<void(bool)>> _signInWaiters;
    std::map<std::string, std::deque<Conflict>> _conflicts;  // by saved-game name
    // Best values this account has reported with a replay, by board: acknowledged or queued.
    std::map<std::string, int64_t> _proven;
};

}  // namespace platform

#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Outcome of a saved-game request.
enum class SavedGameRequestStatus {
    Success,
    TimeoutError,
    AuthenticationError,
    InternalError,
    BadInputError
};

enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };

// One version of a named saved game of one account, as the service handed it out. A commit made
// with this handle is based on `version`; if the stored game has moved on since, the commit
// becomes a conflict that the next open offers to the game.
struct SavedGame {
    std::string name;
    std::string account;
    int64_t version = 0;       // 0: nothing stored yet
    bool conflicting = false;  // the unmerged side of a conflict
};
using SavedGameHandle = std::shared_ptr<const SavedGame>;

// What a commit changes besides the bytes; the game sends it empty.
struct SavedGameMetadataUpdate {
    std::string description;
    bool hasImage = false;
    int64_t playedTimeMs = -1;  // -1: unchanged
};

// The game chooses one of the two versions of a conflict; the open then goes on.
class IConflictResolver {
  public:
    virtual ~IConflictResolver() = default;
    virtual void ChooseMetadata(const SavedGameHandle& chosen) = 0;
};

using ConflictCallback = std::function<void(
    IConflictResolver& resolver, const SavedGameHandle& original, const std::vector<uint8_t>& originalData,
    const SavedGameHandle& unmerged, const std::vector<uint8_t>& unmergedData)>;
using OpenCallback = std::function<void(SavedGameRequestStatus, const SavedGameHandle&)>;
using ReadCallback = std::function<void(SavedGameRequestStatus, const std::vector<uint8_t>&)>;

// The identity of the game with the service, supplied with the build.
struct CloudGamesConfig {
    std::string applicationId;
    bool enableSavedGames = true;
    bool debugLogging = false;
};

// Leaderboard reads for the game's own leaderboard screen.
enum class BoardPeriod { AllTime, Week };
struct BoardEntry {
    int64_t rank = 0;  // 1, 2, 3...; 0: not on the board
    std::string account;
    std::string name;  // as the player chose it, any script
    int64_t value = 0;
    int64_t at = 0;  // seconds since 1970 when the value was reached; 0 when unknown
};
struct BoardPage {
    std::vector<BoardEntry> entries;
    int64_t total = 0;  // entries on the whole board
};
using BoardCallback = std::function<void(bool ok, const BoardPage& page)>;
// `own` is the caller's entry (rank 0 when the caller is not on the board).
using AroundCallback = std::function<void(bool ok, const BoardPage& page, const BoardEntry& own)>;

// A name others may see: 1 to 20 characters of any script, valid UTF-8, no control or format
// characters. `why` says what is wrong.
bool ValidPlayerName(const std::string& name, std::string* why = nullptr);
constexpr int kMaxPlayerNameChars = 20;

// A cloud game service: sign-in, the local player, saved games and leaderboards. Every
// completion arrives once, on the main thread, in a later frame than the call that asked.
class ICloudGames {
  public:
    virtual ~ICloudGames() = default;
    // Configures the service and makes it the active social platform.
    virtual void Activate(const CloudGamesConfig& config) = 0;
    virtual bool IsAuthenticated() const = 0;
    // Non-empty while signed in, stable per account; empty otherwise.
    virtual std::string LocalUserId() const = 0;
    virtual void Authenticate(std::function<void(bool success)> done) = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> done) = 0;
    virtual void OpenWithManualConflictResolution(const std::string& name, DataSource source,
                                                  bool prefetchDataOnConflict, ConflictCallback onConflict,
                                                  OpenCallback done) = 0;
    virtual void ReadBinaryData(const SavedGameHandle& game, ReadCallback done) = 0;
    virtual void CommitUpdate(const SavedGameHandle& game, const SavedGameMetadataUpdate& update,
                              std::vector<uint8_t> data, OpenCallback done) = 0;

    // The board's entries from `offset` on, best first. A service without boards fails, later.
    virtual void LoadBoard(const std::string& leaderboardId, BoardPeriod period, int offset, int limit,
                           BoardCallback done);
    // Up to `limit` entries around the signed-in player, with the player's own.
    virtual void LoadBoardAroundMe(const std::string& leaderboardId, BoardPeriod period, int limit,
                                   AroundCallback done);
    // The name others see; empty while nobody is signed in.
    virtual std::string PlayerName() const { return LocalUserId(); }
    // `why` is the service's reason when it refuses the name.
    virtual void SetPlayerName(const std::string& name,
                               std::function<void(bool ok, const std::string& why)> done);
    // Blocks up to `budget` for queued work to finish (running completions on the main thread as
    // they arrive); whether everything finished. Called when the game quits.
    virtual bool DrainPending(std::chrono::milliseconds budget) {
        (void)budget;
        return true;
    }
};

// The cloud service the game talks to: the local stand-in unless another is installed.
class CloudGames {
  public:
    static ICloudGames& service();
    static void Install(std::unique_ptr<ICloudGames> service);
    // A fresh local stand-in with the current options (tests, between runs).
    static void Reset();
};

}  // namespace platform

#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "platform/CloudGames.h"

namespace game {

// The saved game and the leaderboards. Keeps the two best values of CloudVariables in a cloud
// saved game and in a local copy (the setting "SavedGame"), both as "account;score;plates",
// merges the two when the cloud copy has been read, and reports both values to the two
// leaderboards. Lives for the whole run; a later copy removes itself. Every completion of the
// service arrives on the main thread, in a later frame.
class PlayConsoleManager : public eng::Behaviour {
  public:
    static inline PlayConsoleManager* Instance = nullptr;
    static constexpr const char* SAVE_NAME = "SavedGame";
    static constexpr const char* kInitialText = ";0;0";
    // Score reports that failed are kept (settings::kPendingScoreReports) until a retry at the next
    // start or sign-in lands: lines of "board<TAB>account<TAB>score", one per board and account,
    // the best that failed.
    static constexpr size_t kMaxPendingReports = 16;

    bool isSaving = false;
    bool isCloudDataLoaded = false;

    // One saved-game text read apart. A field that is not a plain decimal number from 0 to
    // 2^31-1 reads as 0 and clears `readable`.
    struct GameData {
        std::string account;
        int highscore = 0;
        int highEatenDishes = 0;
        bool readable = true;
    };
    // The local copy in its current form: the two older forms gain the account field (and the
    // plate count); `changed` says whether it was an older form.
    static std::string LocalInForm(const std::string& text, bool* changed = nullptr);
    // The cloud text in its current form; a bare score belongs to the signed-in player.
    static std::string CloudInForm(const std::string& text, const std::string& playerId);
    static GameData Read(const std::string& formed, const char* which);
    static std::string Write(const std::string& account, int highscore, int highEatenDishes);

    static PlayConsoleManager* CreateHost();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SignIn();
    void LoadData();
    void SavedData();
    void SaveLocal();
    void LoadLocal();
    std::string GameDataToString() const;
    void ResetScoreIfSignedOut();
    static void AddScoreToLeaderboard(const std::string& leaderboardId, long score);
    // Reports again what failed before for the signed-in player.
    static void RetryScoreReports();
    struct PendingReport {
        std::string board, account;
        int64_t score = 0;
    };
    static std::vector<PendingReport> PendingReports();
    // The service's own leaderboard screen.
    static void ShowLeaderboards();

    void StringToGameData(const std::string& cloudData, const std::string& localData);
    void StringToGameData(const std::string& localData);

    void OnSavedGameOpened(platform::SavedGameRequestStatus status, const platform::SavedGameHandle& game);
    void OnSavedGameDataRead(platform::SavedGameRequestStatus status, const std::vector<uint8_t>& data);
    void OnSavedGameDataWritten(platform::SavedGameRequestStatus status,
                                const platform::SavedGameHandle& game);
    void ResolveConflict(platform::IConflictResolver& resolver, const platform::SavedGameHandle& original,
                         const std::vector<uint8_t>& originalData, const platform::SavedGameHandle& unmerged,
                         const std::vector<uint8_t>& unmergedData);
    void LoadGame(const platform::SavedGameHandle& game);
    void SaveGame(const platform::SavedGameHandle& game);

    static std::string LocalCopy();
    static bool SignedIn();
    static std::string PlayerId();

  private:
    static void StorePendingReports(const std::vector<PendingReport>& reports);
    // One answer to a report: a failure is kept, a success forgets what it covers.
    static void ReportAnswered(const std::string& board, const std::string& account, int64_t score, bool ok);
    void Merge(const std::string& cloudData, const std::string& localData);
    void StoreLocal(const std::string& text);
    void OpenSavedGame();
    // Best values of this account seen in a conflict's versions, folded into the next write
    // or merge so that choosing one version never drops the other's best.
    void RaiseToConflictFloor();
    int _floorScore = 0;
    int _floorDishes = 0;
    bool _floorPending = false;
    bool _merging = false;
};

}  // namespace game

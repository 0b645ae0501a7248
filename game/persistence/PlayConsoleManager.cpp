#include "game/persistence/PlayConsoleManager.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/persistence/CloudVariables.h"
#include "game/persistence/GPGSIds.h"
#include "game/persistence/PrefsManager.h"

namespace game {

using eng::PlayerPrefs;
using platform::CloudGames;
using platform::SavedGameRequestStatus;

namespace {

// An account id longer than any service hands out is not one.
constexpr size_t kMaxAccountLength = 64;

// Into `fields`, whose strings are written over: leaving a bill reads the local copy, and a
// list kept from the last read builds nothing.
void Split(const std::string& text, std::vector<std::string>& fields) {
    size_t n = 0, start = 0;
    for (;;) {
        const size_t end = text.find(';', start);
        if (n == fields.size()) fields.emplace_back();
        fields[n++].assign(text, start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    fields.resize(n);
}

// Plain decimal digits, no sign or blanks, at most 2^31-1.
bool ReadNumber(const std::string& s, int& out) {
    if (s.empty() || s.size() > 10) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

bool PrintableAccount(const std::string& s) {
    if (s.size() > kMaxAccountLength) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 127 && c != ';'; });
}

// The older forms: a bare score, or "score;plates". In the cloud both belong to the signed-in
// player, whose saved game it is; locally they were made by nobody in particular.
std::string InForm(const std::string& text, const std::string& account, bool* changed) {
    const bool hasSeparator = text.find(';') != std::string::npos;
    std::string formed = text;
    if (!hasSeparator)
        formed = account + ";" + text + ";0";
    else if (std::count(text.begin(), text.end(), ';') <= 1)  // two fields at most
        formed = account + ";" + text;
    if (changed) *changed = formed != text;
    return formed;
}

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string PlayConsoleManager::LocalInForm(const std::string& text, bool* changed) {
    return InForm(text, "", changed);
}

std::string PlayConsoleManager::CloudInForm(const std::string& text, const std::string& playerId) {
    return InForm(text, playerId, nullptr);
}

PlayConsoleManager::GameData PlayConsoleManager::Read(const std::string& formed, const char* which) {
    GameData d;
    static std::vector<std::string> f;
    Split(formed, f);
    if (f.size() == 3) {
        d.account = f[0];
        if (!PrintableAccount(d.account)) {
            d.account.clear();
            d.readable = false;
        }
        if (!ReadNumber(f[1], d.highscore)) d.readable = false;
        if (!ReadNumber(f[2], d.highEatenDishes)) d.readable = false;
    } else {
        d.readable = false;
    }
    if (!d.readable)
        eng::Log::Warning(
            "cloud: the %s saved game (%zu bytes) is not account;score;plates; its bad fields read as 0",
            which, formed.size());
    return d;
}

std::string PlayConsoleManager::Write(const std::string& account, int highscore, int highEatenDishes) {
    return account + ";" + std::to_string(highscore) + ";" + std::to_string(highEatenDishes);
}

PlayConsoleManager* PlayConsoleManager::CreateHost() {
    return eng::CreateGameObject("PlayConsoleManager")->AddComponent<PlayConsoleManager>();
}

void PlayConsoleManager::Awake() {
    if (Instance && Instance != this) {
        eng::Destroy(gameObject());
        return;
    }
    Instance = this;
    eng::DontDestroyOnLoad(gameObject());
}

void PlayConsoleManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void PlayConsoleManager::Start() {
    if (Instance != this) return;
    if (!settings::Has(settings::kSavedGame)) {
        StoreLocal(kInitialText);
    } else {
        bool changed = false;
        const std::string formed = LocalInForm(LocalCopy(), &changed);
        if (changed) StoreLocal(formed);
    }
    if (!settings::Has(settings::kIsFirstTime)) {
        settings::Set(settings::kIsFirstTime, 1);
        PlayerPrefs::Save();
    }
    GPGSIds::Load();
    CloudGames::service().Activate(platform::CloudGamesConfig{GPGSIds::applicationId, true, true});
    SignIn();
}

bool PlayConsoleManager::SignedIn() {
    return CloudGames::service().IsAuthenticated();
}

std::string PlayConsoleManager::PlayerId() {
    return SignedIn() ? CloudGames::service().LocalUserId() : "";
}

std::string PlayConsoleManager::LocalCopy() {
    return settings::Get(settings::kSavedGame, kInitialText);
}

void PlayConsoleManager::StoreLocal(const std::string& text) {
    settings::Set(settings::kSavedGame, text);
    PlayerPrefs::Save();
}

void PlayConsoleManager::SignIn() {
    if (SignedIn()) return;
    eng::Ref<PlayConsoleManager> self(this);
    CloudGames::service().Authenticate([self](bool) {
        if (PlayConsoleManager* m = self.Get()) m->LoadData();
    });
}

void PlayConsoleManager::OpenSavedGame() {
    eng::Ref<PlayConsoleManager> self(this);
    CloudGames::service().OpenWithManualConflictResolution(
        SAVE_NAME, platform::DataSource::ReadCacheOrNetwork, true,
        [self](platform::IConflictResolver& r, const platform::SavedGameHandle& o,
               const std::vector<uint8_t>& od, const platform::SavedGameHandle& u,
               const std::vector<uint8_t>& ud) {
            if (PlayConsoleManager* m = self.Get())
                m->ResolveConflict(r, o, od, u, ud);
            else
                r.ChooseMetadata(o);
        },
        [self](SavedGameRequestStatus status, const platform::SavedGameHandle& game) {
            if (PlayConsoleManager* m = self.Get()) m->OnSavedGameOpened(status, game);
        });
}

void PlayConsoleManager::LoadData() {
    if (!SignedIn()) {
        LoadLocal();
        return;
    }
    isSaving = false;
    OpenSavedGame();
}

void PlayConsoleManager::SavedData() {
    if (isCloudDataLoaded && SignedIn()) {
        isSaving = true;
        OpenSavedGame();
        return;
    }
    SaveLocal();
}

void PlayConsoleManager::SaveLocal() {
    StoreLocal(GameDataToString());
}

void PlayConsoleManager::LoadLocal() {
    StringToGameData(LocalCopy());
}

std::string PlayConsoleManager::GameDataToString() const {
    return Write(PlayerId(), CloudVariables::highscore, CloudVariables::highEatenDishes);
}

void PlayConsoleManager::ResetScoreIfSignedOut() {
    if (SignedIn()) return;
    // Values made while nobody was signed in stay; another player's go.
    if (Read(LocalInForm(LocalCopy()), "local").account.empty()) return;
    StoreLocal(kInitialText);
    CloudVariables::highscore = 0;
    CloudVariables::highEatenDishes = 0;
}

void PlayConsoleManager::AddScoreToLeaderboard(const std::string& leaderboardId, long score) {
    if (leaderboardId.empty()) return;
    CloudGames::service().ReportScore(score, leaderboardId, [](bool) {});
}

void PlayConsoleManager::ShowLeaderboards() {
    CloudGames::service().ShowLeaderboardUI();
}

void PlayConsoleManager::OnSavedGameOpened(SavedGameRequestStatus status,
                                           const platform::SavedGameHandle& game) {
    if (status == SavedGameRequestStatus::Success && game) {
        if (isSaving)
            SaveGame(game);
        else
            LoadGame(game);
        return;
    }
    if (isSaving)
        SaveLocal();
    else
        LoadLocal();
}

void PlayConsoleManager::LoadGame(const platform::SavedGameHandle& game) {
    eng::Ref<PlayConsoleManager> self(this);
    CloudGames::service().ReadBinaryData(
        game, [self](SavedGameRequestStatus status, const std::vector<uint8_t>& d) {
            if (PlayConsoleManager* m = self.Get()) m->OnSavedGameDataRead(status, d);
        });
    AddScoreToLeaderboard(GPGSIds::leaderboard_score, CloudVariables::highscore);
    AddScoreToLeaderboard(GPGSIds::leaderboard_sushi_eaten, CloudVariables::highEatenDishes);
}

void PlayConsoleManager::SaveGame(const platform::SavedGameHandle& game) {
    RaiseToConflictFloor();
    const std::string text = GameDataToString();
    StoreLocal(text);
    eng::Ref<PlayConsoleManager> self(this);
    CloudGames::service().CommitUpdate(
        game, platform::SavedGameMetadataUpdate{}, std::vector<uint8_t>(text.begin(), text.end()),
        [self](SavedGameRequestStatus status, const platform::SavedGameHandle& g) {
            if (PlayConsoleManager* m = self.Get()) m->OnSavedGameDataWritten(status, g);
        });
}

void PlayConsoleManager::OnSavedGameDataWritten(SavedGameRequestStatus, const platform::SavedGameHandle&) {}

void PlayConsoleManager::OnSavedGameDataRead(SavedGameRequestStatus status,
                                             const std::vector<uint8_t>& data) {
    if (status != SavedGameRequestStatus::Success) return;
    const std::string cloud = data.empty() ? "0" : AsText(data);
    StringToGameData(cloud, LocalCopy());
    if (_floorPending) {
        const bool higher =
            _floorScore > CloudVariables::highscore || _floorDishes > CloudVariables::highEatenDishes;
        if (higher)
            SavedData();  // the write folds the floor in
        else
            _floorPending = false;
    }
}

void PlayConsoleManager::RaiseToConflictFloor() {
    if (!_floorPending) return;
    _floorPending = false;
    CloudVariables::highscore = std::max(CloudVariables::highscore, _floorScore);
    CloudVariables::highEatenDishes = std::max(CloudVariables::highEatenDishes, _floorDishes);
}

void PlayConsoleManager::StringToGameData(const std::string& cloudData, const std::string& localData) {
    const std::string id = PlayerId();
    GameData c = Read(CloudInForm(cloudData, id), "cloud");
    // An unreadable cloud copy holds nothing we can trust: it counts as empty for this player.
    if (!c.readable) c = GameData{id, c.highscore, c.highEatenDishes, false};
    const GameData l = Read(LocalInForm(localData), "local");
    const int L1 = l.highscore, L2 = l.highEatenDishes, C1 = c.highscore, C2 = c.highEatenDishes;

    if (l.account.empty()) {
        // Made while nobody was signed in: they join this player's values.
        CloudVariables::highscore = std::max(L1, C1);
        CloudVariables::highEatenDishes = std::max(L2, C2);
        StoreLocal(Write(id, CloudVariables::highscore, CloudVariables::highEatenDishes));
        isCloudDataLoaded = true;
        SavedData();
        return;
    }
    if (l.account != c.account) {
        // Another account's values: this one's come from the cloud.
        StoreLocal(Write(c.account, C1, C2));
        CloudVariables::highscore = C1;
        CloudVariables::highEatenDishes = C2;
        isCloudDataLoaded = true;
        return;
    }
    if (settings::Get(settings::kIsFirstTime) == 1) {
        // First time on this device: the larger of each, and a best only this copy holds goes up.
        settings::Set(settings::kIsFirstTime, 0);
        CloudVariables::highscore = std::max(L1, C1);
        CloudVariables::highEatenDishes = std::max(L2, C2);
        StoreLocal(Write(c.account, CloudVariables::highscore, CloudVariables::highEatenDishes));
        isCloudDataLoaded = true;
        if (L1 > C1) AddScoreToLeaderboard(GPGSIds::leaderboard_score, CloudVariables::highscore);
        if (L2 > C2) AddScoreToLeaderboard(GPGSIds::leaderboard_sushi_eaten, CloudVariables::highEatenDishes);
        if (L1 > C1 || L2 > C2) SavedData();
        return;
    }
    if (C1 < L1) {
        CloudVariables::highscore = L1;
        AddScoreToLeaderboard(GPGSIds::leaderboard_score, CloudVariables::highscore);
        isCloudDataLoaded = true;
        SavedData();
    } else {
        CloudVariables::highscore = C1;
        isCloudDataLoaded = true;
    }
    if (C2 >= L2) {
        CloudVariables::highEatenDishes = C2;
    } else {
        CloudVariables::highEatenDishes = L2;
        AddScoreToLeaderboard(GPGSIds::leaderboard_sushi_eaten, CloudVariables::highEatenDishes);
        isCloudDataLoaded = true;
        SavedData();
    }
}

void PlayConsoleManager::StringToGameData(const std::string& localData) {
    GameData l = Read(LocalInForm(localData), "local");
    // Another account's values are not shown to whoever plays now; but when the signed-in player's
    // own read failed, the local copy may hold a best the cloud never got, and it stays.
    if (!l.account.empty() && l.account != PlayerId()) {
        StoreLocal(kInitialText);
        l = GameData{};
    }
    CloudVariables::highscore = l.highscore;
    CloudVariables::highEatenDishes = l.highEatenDishes;
}

void PlayConsoleManager::ResolveConflict(platform::IConflictResolver& resolver,
                                         const platform::SavedGameHandle& original,
                                         const std::vector<uint8_t>& originalData,
                                         const platform::SavedGameHandle& unmerged,
                                         const std::vector<uint8_t>& unmergedData) {
    if (originalData.empty()) {
        resolver.ChooseMetadata(unmerged);
        return;
    }
    if (unmergedData.empty()) {
        resolver.ChooseMetadata(original);
        return;
    }
    const std::string id = PlayerId();
    const GameData o = Read(CloudInForm(AsText(originalData), id), "base version of the");
    const GameData u = Read(CloudInForm(AsText(unmergedData), id), "conflicting version of the");
    // Whatever this account held in either version survives the choice.
    for (const GameData* d : {&o, &u}) {
        if (!d->readable || d->account != id) continue;
        _floorScore = std::max(_floorScore, d->highscore);
        _floorDishes = std::max(_floorDishes, d->highEatenDishes);
        _floorPending = true;
    }
    bool takeUnmerged = false;
    if (o.readable != u.readable)
        takeUnmerged = u.readable;
    else if (o.readable)
        takeUnmerged = u.highscore > o.highscore ||
                       (u.highscore == o.highscore && u.highEatenDishes > o.highEatenDishes);
    resolver.ChooseMetadata(takeUnmerged ? unmerged : original);
}

}  // namespace game

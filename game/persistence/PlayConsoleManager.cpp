/*
 * Keeps the best score and plate count in step between CloudVariables, the device's copy and the
 * cloud's saved game; both copies are texts of the form account;score;plates. Start puts the
 * device copy in form and signs in; the answer leads through LoadData, OpenSavedGame and
 * OnSavedGameOpened to a read, whose bytes Merge weighs against the device copy. SavedData takes
 * the same road to a write. A version conflict met during the open leaves a floor that the next
 * write must reach. Scores that could not be reported are kept in settings and sent again after a
 * later sign-in.
 */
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
    // A text with k separators gives k + 1 fields, empty ones included: ";120;45" gives an empty
    // string, "120" and "45", and an empty text gives one empty field. The resize at the end drops
    // what a longer earlier text left behind.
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
    // Ten digits is the length of 2147483647, and ten digits fit in the 64-bit sum, so it cannot
    // overflow before the range test. 2147483648 is refused there, and a refusal leaves out as it
    // was.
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

// An empty account passes, and must: it marks values made while nobody was signed in. Blanks,
// control characters and bytes beyond ASCII do not.
bool PrintableAccount(const std::string& s) {
    if (s.size() > kMaxAccountLength) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 127 && c != ';'; });
}

// The older forms: a bare score, or "score;plates". In the cloud both belong to the signed-in
// player, whose saved game it is; locally they were made by nobody in particular.
std::string InForm(const std::string& text, const std::string& account, bool* changed) {
    // For account p1, "350" becomes "p1;350;0" and "350;40" becomes "p1;350;40"; a text with two
    // or more separators is left alone, whatever account it names.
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

// A bad field makes the whole result unreadable but good ones keep their values, so "p1;350;x"
// still gives 350 with readable false. The field list is static to reuse its strings, so calls
// must not overlap.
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
    // One manager holds the place for the whole run. A second one destroys itself here, and the
    // checks against Instance in Start and OnDestroy keep it from signing in or from clearing the
    // first one's place.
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
    // Must come before Activate, which is given the applicationId that Load fills in. A false
    // result does not stop the start: reports to an empty board id are dropped.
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
    // The result is ignored because both calls ask SignedIn themselves: after a refusal
    // RetryScoreReports does nothing and LoadData falls back to the device copy. The Ref covers a
    // manager destroyed before the answer comes.
    CloudGames::service().Authenticate([self](bool) {
        if (PlayConsoleManager* m = self.Get()) {
            RetryScoreReports();
            m->LoadData();
        }
    });
}

// One open serves both reading and writing; isSaving must be set before it, since the answer picks
// by that flag. A conflict needs a choice even when the manager is gone, so the original version
// is then taken.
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
    // Nothing goes to the cloud until its copy has been read and merged once: a write before that
    // could replace better values not seen here yet.
    const bool toCloud = isCloudDataLoaded && SignedIn();
    // The device keeps a new best at once: the cloud answers later, or never if the game is
    // closed first. A merge's writes wait for the open, which makes one text of both values.
    if (!toCloud || !_merging) SaveLocal();
    if (toCloud) {
        isSaving = true;
        OpenSavedGame();
    }
}

void PlayConsoleManager::SaveLocal() {
    StoreLocal(GameDataToString());
}

void PlayConsoleManager::LoadLocal() {
    StringToGameData(LocalCopy());
}

// Signed out, PlayerId is empty and the text reads ";350;40", which Merge later gives to the
// player who signs in.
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
    // The board by its place, so the answer's call stays small: reports at a bill build nothing.
    const int board = leaderboardId == GPGSIds::leaderboard_score         ? 0
                      : leaderboardId == GPGSIds::leaderboard_sushi_eaten ? 1
                                                                          : -1;
    const int64_t value = score;
    CloudGames::service().ReportScore(score, leaderboardId, [board, value](bool ok) {
        const std::string* id = board == 0   ? &GPGSIds::leaderboard_score
                                : board == 1 ? &GPGSIds::leaderboard_sushi_eaten
                                             : nullptr;
        if (id) ReportAnswered(*id, PlayerId(), value, ok);
    });
}

// Keeps one pending score for a board and account, the highest that failed. With 300 waiting, a
// failed 400 replaces it and a failed 200 changes nothing; a reported 250 leaves it waiting, while
// 300 or more clears it.
void PlayConsoleManager::ReportAnswered(const std::string& board, const std::string& account, int64_t score,
                                        bool ok) {
    std::vector<PendingReport> pending = PendingReports();
    auto it = std::find_if(pending.begin(), pending.end(),
                           [&](const PendingReport& r) { return r.board == board && r.account == account; });
    if (ok) {
        eng::Log::Debug("cloud: score %lld reported to %s", static_cast<long long>(score), board.c_str());
        if (it == pending.end() || it->score > score) return;
        pending.erase(it);
    } else {
        if (score <= 0) return;  // a board holds nothing less
        eng::Log::Info("cloud: score %lld could not be reported to %s; it is tried again at the next start",
                       static_cast<long long>(score), board.c_str());
        if (it != pending.end()) {
            if (it->score >= score) return;
            it->score = score;
        } else {
            if (pending.size() >= kMaxPendingReports) pending.erase(pending.begin());
            pending.push_back(PendingReport{board, account, score});
        }
    }
    StorePendingReports(pending);
}

std::vector<PlayConsoleManager::PendingReport> PlayConsoleManager::PendingReports() {
    std::vector<PendingReport> out;
    const std::string text = settings::Get(settings::kPendingScoreReports);
    size_t start = 0;
    bool damaged = false;
    while (start < text.size() && out.size() < kMaxPendingReports) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // With no first tab t2 is npos too, so the test below on t2 covers both. An empty board is
        // refused but an empty account is allowed, for scores made signed out: board, tab, tab,
        // 500 is a good line.
        const size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        int score = 0;
        if (t2 == std::string::npos || t1 == 0 || t1 > kMaxAccountLength || t2 - t1 - 1 > kMaxAccountLength ||
            !ReadNumber(line.substr(t2 + 1), score)) {
            damaged = true;
            continue;
        }
        out.push_back(PendingReport{line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), score});
    }
    if (damaged) eng::Log::Warning("cloud: a kept score report is not board, account and score; dropped");
    return out;
}

void PlayConsoleManager::StorePendingReports(const std::vector<PendingReport>& reports) {
    if (reports.empty()) {
        if (settings::Has(settings::kPendingScoreReports)) {
            settings::Delete(settings::kPendingScoreReports);
            PlayerPrefs::Save();
        }
        return;
    }
    std::string text;
    for (const PendingReport& r : reports) {
        if (!text.empty()) text += '\n';
        text += r.board + '\t' + r.account + '\t' + std::to_string(r.score);
    }
    settings::Set(settings::kPendingScoreReports, text);
    PlayerPrefs::Save();
}

void PlayConsoleManager::RetryScoreReports() {
    if (!SignedIn()) return;
    const std::string id = PlayerId();
    // PendingReports returns a fresh list that lives for the loop, so an answer that arrives
    // during the call can rewrite the stored one without disturbing this walk. The lambda copies
    // board, id and score, as the list is gone when a later answer comes.
    for (const PendingReport& r : PendingReports()) {
        if (r.account != id) continue;
        CloudGames::service().ReportScore(r.score, r.board, [board = r.board, id, score = r.score](bool ok) {
            ReportAnswered(board, id, score, ok);
        });
    }
}

void PlayConsoleManager::ShowLeaderboards() {
    CloudGames::service().ShowLeaderboardUI();
}

void PlayConsoleManager::OnSavedGameOpened(SavedGameRequestStatus status,
                                           const platform::SavedGameHandle& game) {
    // Without an open saved game the device stands in: a save still lands there, and a load reads
    // from there.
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
    // First, so that the text written here and on the device already has the best of both
    // conflicting versions.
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

void PlayConsoleManager::OnSavedGameDataWritten(SavedGameRequestStatus status,
                                                const platform::SavedGameHandle& game) {
    if (status == SavedGameRequestStatus::Success)
        eng::Log::Debug("cloud: saved game written (version %lld)",
                        static_cast<long long>(game ? game->version : 0));
    else
        eng::Log::Info(
            "cloud: the saved game could not be written (status %d); the device keeps it and the next start "
            "writes it",
            static_cast<int>(status));
}

void PlayConsoleManager::OnSavedGameDataRead(SavedGameRequestStatus status,
                                             const std::vector<uint8_t>& data) {
    if (status != SavedGameRequestStatus::Success) return;
    // An empty saved game holds no values yet. Read as "0" it becomes id;0;0, which is readable;
    // the empty text would become id;;0 and be logged as damaged.
    const std::string cloud = data.empty() ? "0" : AsText(data);
    StringToGameData(cloud, LocalCopy());
    // The write folds the conflict's values in, and only once it is committed does the cloud let
    // go of the version it did not keep.
    if (_floorPending) SavedData();
}

void PlayConsoleManager::RaiseToConflictFloor() {
    if (!_floorPending) return;
    _floorPending = false;
    CloudVariables::highscore = std::max(CloudVariables::highscore, _floorScore);
    CloudVariables::highEatenDishes = std::max(CloudVariables::highEatenDishes, _floorDishes);
}

void PlayConsoleManager::StringToGameData(const std::string& cloudData, const std::string& localData) {
    // While this is set a cloud-bound SavedData leaves the device copy alone, because Merge may
    // ask for a save after settling only one of the two values.
    _merging = true;
    Merge(cloudData, localData);
    _merging = false;
}

// The order of the cases matters: a device copy with no account is joined, one of another account
// is dropped, and only then can the two be compared as one player's. The first-time flag is
// therefore spent only on a copy that has the same account.
void PlayConsoleManager::Merge(const std::string& cloudData, const std::string& localData) {
    const std::string id = PlayerId();
    GameData c = Read(CloudInForm(cloudData, id), "cloud");
    // An unreadable cloud copy holds nothing we can trust: it counts as empty for this player.
    if (!c.readable) c = GameData{id, c.highscore, c.highEatenDishes, false};
    const GameData l = Read(LocalInForm(localData), "local");
    const int L1 = l.highscore, L2 = l.highEatenDishes, C1 = c.highscore, C2 = c.highEatenDishes;

    if (l.account.empty()) {
        // Made while nobody was signed in: they join this player's values, and so do the scores
        // that could not be reported then.
        std::vector<PendingReport> pending = PendingReports();
        bool joined = false;
        for (PendingReport& r : pending)
            if (r.account.empty() && !id.empty()) {
                r.account = id;
                joined = true;
            }
        if (joined) {
            StorePendingReports(pending);
            RetryScoreReports();
        }
        // Device ";300;40" and cloud "p1;250;60" give 300 and 60, kept as "p1;300;60". With the
        // account filled in, the next merge for p1 no longer comes this way.
        CloudVariables::highscore = std::max(L1, C1);
        CloudVariables::highEatenDishes = std::max(L2, C2);
        StoreLocal(Write(id, CloudVariables::highscore, CloudVariables::highEatenDishes));
        isCloudDataLoaded = true;
        SavedData();
        return;
    }
    // Device "p2;900;80" against cloud "p1;100;10" leaves 100 and 10; nothing of p2's is reported
    // or saved to p1's game.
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
    // The values are settled one by one, so they may come from different sides: device 300 and 40
    // against cloud 200 and 50 gives 300 and 50. Only a value the device wins is reported and
    // saved; a tie goes to the cloud.
    if (C1 < L1) {
        CloudVariables::highscore = L1;
        AddScoreToLeaderboard(GPGSIds::leaderboard_score, CloudVariables::highscore);
        // Before SavedData, which keeps to the device while this is false.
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

// The path taken when signed out or when the open fails. It leaves isCloudDataLoaded as it was, so
// until a cloud copy has been merged, saves stay on the device.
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
        // With 300 and 40 in the original and 250 and 90 in the other, the original is chosen and
        // the floor is 300 and 90, which the save after the read writes back. Taking the maximum
        // also lets several conflicts add up.
        _floorScore = std::max(_floorScore, d->highscore);
        _floorDishes = std::max(_floorDishes, d->highEatenDishes);
        _floorPending = true;
    }
    // A readable version beats an unreadable one; between two readable ones the higher score wins,
    // then more plates. A full tie, or two unreadable versions, keeps the original.
    bool takeUnmerged = false;
    if (o.readable != u.readable)
        takeUnmerged = u.readable;
    else if (o.readable)
        takeUnmerged = u.highscore > o.highscore ||
                       (u.highscore == o.highscore && u.highEatenDishes > o.highEatenDishes);
    resolver.ChooseMetadata(takeUnmerged ? unmerged : original);
}

}  // namespace game

/*
 * Acts as a cloud games service on the local machine, keeping accounts, saved games, conflicts,
 * scores and names in a CloudStore. Requests do not answer inside the call: they go through Later,
 * or for quick score reports through a ring of slots, and are answered on the main thread from the
 * queue. Network, account and the failures asked for in the options are checked when the answer
 * runs, not when the request is made. Saves, reports and renames need an earlier successful
 * Authenticate, which sets _account. An answer whose service has been destroyed is dropped, and
 * DrainPending works off what still waits at quit. The functions at the end hold the one installed
 * service.
 */
#include "platform/LocalCloudGames.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/BoundedFile.h"
#include "platform/LeaderboardOverlay.h"
#include "platform/Network.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Conflicts settled in one open before it gives up (each round settles one).
constexpr int kMaxConflictRounds = 16;

// Goes by length, so zero bytes in a save survive; AsBytes turns the text back into the same
// bytes.
std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
std::vector<uint8_t> AsBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Takes fn by value on purpose: the coroutine keeps its own copy across the wait, where a
// reference would be left dangling.
eng::Routine AfterRealtime(float seconds, std::function<void()> fn) {
    co_await eng::WaitForSecondsRealtime(seconds);
    fn();
}

}  // namespace

// Handed to the game's conflict handler; the open goes on once it has chosen.
class LocalCloudGames::Resolver final : public IConflictResolver {
  public:
    // Lives on FinishOpen's stack for one conflict, so the handler has to choose before it returns
    // and must not keep the resolver.
    Resolver(LocalCloudGames& cloud, SavedGameHandle original, SavedGameHandle unmerged, int64_t conflictId)
        : _cloud(cloud),
          _original(std::move(original)),
          _unmerged(std::move(unmerged)),
          _conflictId(conflictId) {}
    void ChooseMetadata(const SavedGameHandle& chosen) override {
        // The first choice counts; later ones are ignored.
        if (_chosen) return;
        // Handles are compared as pointers, not by content. An equal copy of the unmerged version
        // counts as not offered, and the stored version is kept.
        if (chosen != _original && chosen != _unmerged) {
            eng::Log::Warning(
                "cloud: the conflict was resolved with a version it did not offer; keeping the stored one");
        }
        _chosen = true;
        _takeConflict = chosen == _unmerged;
    }
    bool chosen() const { return _chosen; }
    // The new version number is not used here, since the next round of FinishOpen reads the save
    // again and finds it there.
    bool Apply(const std::string& name) {
        CloudStore* store = _cloud.store();
        int64_t version = 0;
        return store && store->ResolveConflict(_original->account, name, _conflictId, _takeConflict, version);
    }

  private:
    LocalCloudGames& _cloud;
    SavedGameHandle _original, _unmerged;
    int64_t _conflictId;
    bool _chosen = false;
    bool _takeConflict = false;
};

// Works on a copy, so an unknown word leaves out as it was and is named in bad. Flags already set
// in out stay set. Empty words are skipped: "open,,read" sets failOpen and failRead. Spaces are
// not trimmed, so " read" is refused.
bool LocalCloudGames::ParseFailList(std::string_view list, Options& out, std::string& bad) {
    Options o = out;
    size_t start = 0;
    // Start may equal the size: "open," gives one last empty word at position 5, and then start
    // becomes 6 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view word = list.substr(start, end - start);
        if (word == "signin")
            o.failSignIn = true;
        else if (word == "open")
            o.failOpen = true;
        else if (word == "read")
            o.failRead = true;
        else if (word == "commit")
            o.failCommit = true;
        else if (word == "report")
            o.failReport = true;
        else if (!word.empty()) {
            bad = std::string(word);
            return false;
        }
        start = end + 1;
    }
    out = o;
    return true;
}

// From 1 to 64 plain ASCII characters. Spaces, slashes and line breaks are refused, so an id
// always fits on the one line of the device's account file.
bool LocalCloudGames::ValidAccountId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-' || c == '@';
        if (!ok) return false;
    }
    return true;
}

// Writes one JSON object to a line, saves first, then conflicts, then scores. The text is set only
// when all three lists could be read; on failure it is left untouched.
bool LocalCloudGames::Dump(const std::string& cloudDir, std::string& out) {
    CloudStore store;
    // Only looked into: a folder without a database stays as it is.
    if (!store.Open(cloudDir, false)) return false;
    std::vector<CloudStore::Listed> saves;
    std::vector<std::pair<CloudStore::Save, CloudStore::Conflict>> conflicts;
    std::vector<CloudStore::Score> scores;
    if (!store.AllSaves(saves) || !store.AllConflicts(conflicts) || !store.AllScores(scores)) return false;
    std::ostringstream os;
    // Saves may hold bytes that are not UTF-8, on which dump would throw by default. They come out
    // as the replacement character, so the text shown need not match the save byte for byte.
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    for (const auto& [s, bytes] : saves) {
        nlohmann::ordered_json j;
        j["kind"] = "save";
        j["account"] = s.account;
        j["name"] = s.name;
        j["version"] = s.version;
        if (bytes > static_cast<int64_t>(CloudStore::kMaxSaveBytes))
            j["bytes"] = bytes;  // too large to be one of ours
        else
            j["text"] = s.data;
        // No indent keeps a record on one line, and line breaks inside the text are escaped.
        os << j.dump(-1, ' ', false, kReplace) << '\n';
    }
    for (const auto& [s, c] : conflicts) {
        nlohmann::ordered_json j;
        j["kind"] = "conflict";
        j["account"] = s.account;
        j["name"] = s.name;
        j["base"] = c.baseVersion;
        // Settled conflicts can be in the list too; this flag tells them from open ones.
        j["settled"] = c.settled;
        j["text"] = c.data;
        os << j.dump(-1, ' ', false, kReplace) << '\n';
    }
    for (const auto& s : scores) {
        nlohmann::ordered_json j;
        j["kind"] = "score";
        j["board"] = s.board;
        j["account"] = s.account;
        j["value"] = s.value;
        j["at"] = s.at;
        os << j.dump(-1, ' ', false, kReplace) << '\n';
    }
    out = os.str();
    return true;
}

LocalCloudGames::LocalCloudGames() : _alive(std::make_shared<bool>(true)), _reports(kReportSlots) {
    // Serials are not reused, so a new service that lands at the address of a destroyed one can
    // still be told from it.
    static uint64_t serials = 0;
    _serial = ++serials;
    Live().emplace_back(this, _serial);
    // Reserved now, so a quick report can copy its board id into the slot without allocating.
    for (PendingReport& r : _reports) r.leaderboardId.reserve(kIdRoom);
}

LocalCloudGames::~LocalCloudGames() {
    // Taken off the live list and its token dropped, the service looks gone both to queued reports
    // and to guarded answers. Their callbacks are never called.
    std::erase(Live(), std::pair<const LocalCloudGames*, uint64_t>(this, _serial));
    _alive.reset();
    if (eng::GameObject* h = _host.Get()) eng::Destroy(h);
}

// Made at the first delayed answer and again if it has been destroyed since; with no latency,
// Later does not ask for it.
eng::GameObject* LocalCloudGames::Host() {
    if (eng::GameObject* h = _host.Get()) return h;
    eng::GameObject* h = eng::CreateGameObject("LocalCloudGames");
    eng::DontDestroyOnLoad(h);
    _host.Reset(h);
    return h;
}

// The function runs from the main-thread queue and never inside this call, so a request has
// returned before its callback comes. With a latency of 250 ms it falls due 0.25 seconds from now.
void LocalCloudGames::Later(std::function<void()> fn) {
    auto guarded = [alive = std::weak_ptr<bool>(_alive), fn = std::move(fn)] {
        if (alive.lock()) fn();
    };
    if (options.latencyMs <= 0) {
        eng::MainThreadQueue::Post(std::move(guarded));
        return;
    }
    // The function is stored in the list and the routine carries only the id, because DrainPending
    // may post it first. Whoever comes second finds no such id and does nothing.
    const uint64_t id = ++_lastWaiting;
    _waiting.push_back(Waiting{id, WaitClock() + options.latencyMs / 1000.0, std::move(guarded)});
    // The wait keeps the answer for a later frame; the queue then hands it to the main thread.
    Host()->StartRoutine(
        AfterRealtime(options.latencyMs / 1000.0f, [this, id, alive = std::weak_ptr<bool>(_alive)] {
            if (alive.lock()) PostWaiting(id);
        }));
}

// No frames pass during a drain, so the engine's time stands still. The wall time since the drain
// began is added instead: begun at 100.0 and running for 0.3 seconds, it reads 100.3. Due times
// set before and during a drain thus share one scale.
double LocalCloudGames::WaitClock() const {
    if (!_draining) return eng::Time::unscaledTime;
    return _drainEngineStart +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - _drainWallStart).count();
}

// Moves an answer from the waiting list to the queue. It is found by id, as positions shift when
// others are erased, and an id already posted is no error.
void LocalCloudGames::PostWaiting(uint64_t id) {
    for (size_t i = 0; i < _waiting.size(); ++i) {
        if (_waiting[i].id != id) continue;
        std::function<void()> fn = std::move(_waiting[i].fn);
        _waiting.erase(_waiting.begin() + static_cast<std::ptrdiff_t>(i));
        eng::MainThreadQueue::Post(std::move(fn));
        return;
    }
}

// Blocks the main thread until all is answered or the budget is spent, and says whether all was
// answered. Each round empties the queue, then sleeps to the earliest due answer and posts it.
bool LocalCloudGames::DrainPending(std::chrono::milliseconds budget) {
    using Clock = std::chrono::steady_clock;
#ifdef __EMSCRIPTEN__
    budget = std::chrono::milliseconds(0);  // a page cannot sleep; the next start finishes the rest
#endif
    // Set before anything runs, so requests made by the answers get their due times on the drain's
    // clock.
    _draining = true;
    _drainEngineStart = eng::Time::unscaledTime;
    _drainWallStart = Clock::now();
    const auto end = _drainWallStart + budget;
    bool done = false;
    for (;;) {
        // What is due now, and whatever those answers ask in turn.
        eng::MainThreadQueue::Drain();
        const bool queued = eng::MainThreadQueue::pending() > 0;
        if (!queued && _waiting.empty()) {
            done = true;
            break;
        }
        // Tested after the queue was emptied, so even a budget of zero answers what was ready.
        if (Clock::now() >= end) break;
        // Calls still queued need no sleep; go round and run them first.
        if (queued) continue;
        const auto next = std::min_element(_waiting.begin(), _waiting.end(),
                                           [](const Waiting& a, const Waiting& b) { return a.due < b.due; });
        const double wait = next->due - WaitClock();
        // An overdue answer has a negative wait; held at zero, it is posted at once.
        const auto dueAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(std::max(0.0, wait)));
        // An answer that cannot come in time is not waited for: with 500 ms left and the earliest
        // due in 800, the drain stops now instead of sleeping out the rest.
        if (dueAt > end) break;
#ifndef __EMSCRIPTEN__
        std::this_thread::sleep_until(dueAt);
#endif
        PostWaiting(next->id);
    }
    _draining = false;
    if (!done)
        eng::Log::Warning("cloud: %zu cloud call(s) still unanswered at quit; the next start finishes them",
                          _waiting.size() + eng::MainThreadQueue::pending());
    return done;
}

// Opened at first need and tried once, so options.cloudDir has to be set before the first request
// runs. Null means the request fails.
CloudStore* LocalCloudGames::store() {
    if (!_storeTried) {
        _storeTried = true;
        if (options.cloudDir.empty())
            eng::Log::Warning("cloud: no cloud folder; every cloud call fails");
        else
            _store.Open(options.cloudDir);
    }
    return _store.ok() ? &_store : nullptr;
}

// Callers ask this before store(), so a request that is to fail does not open the database. Both
// reasons look alike to the caller; only the debug log tells them apart.
bool LocalCloudGames::Reachable(bool failThisKind, const char* what) const {
    if (!Network::IsReachable()) {
        if (_config.debugLogging) eng::Log::Info("cloud: %s failed: offline", what);
        return false;
    }
    if (failThisKind) {
        if (_config.debugLogging) eng::Log::Info("cloud: %s failed, as asked", what);
        return false;
    }
    return true;
}

// Keeps the settings only; signing in is a separate call.
void LocalCloudGames::Activate(const CloudGamesConfig& config) {
    _config = config;
    _activated = true;
}

// Empty when there is no device folder, the file cannot be read within its size limit or the id is
// not valid. Only the first line counts, less a trailing carriage return: "player7\r\nmore" gives
// "player7".
std::string LocalCloudGames::StoredDeviceAccount() {
    if (options.deviceDir.empty()) return "";
    std::string id;
    if (eng::ReadBoundedFile((fs::path(options.deviceDir) / kDeviceAccountFile).string(),
                             kMaxAccountFileBytes, id, "device account file") != eng::BoundedRead::Ok)
        return "";
    id = id.substr(0, id.find('\n'));
    if (!id.empty() && id.back() == '\r') id.pop_back();
    if (!ValidAccountId(id)) {
        eng::Log::Warning("cloud: the stored account of this device is not a valid id; ignored");
        return "";
    }
    return id;
}

// An account given in the options wins over the one this device stored. A failed sign-in leaves
// _account and _name alone, so an earlier one still stands.
void LocalCloudGames::Authenticate(std::function<void(bool)> done) {
    _signingIn = true;
    Later([this, done = std::move(done)] {
        _signingIn = false;
        std::string id = options.account.empty() ? StoredDeviceAccount() : options.account;
        // An id equal to kNoAccount stands for nobody and fails, as does an empty one through
        // ValidAccountId.
        bool ok = Reachable(options.failSignIn, "sign-in") && id != kNoAccount && ValidAccountId(id);
        CloudStore* db = ok ? store() : nullptr;
        ok = db && db->EnsureAccount(id);
        if (ok) {
            _account = id;
            _name = db->NameOf(id);
            if (!options.deviceDir.empty()) {
                // Written beside and renamed, so the device never keeps half an id.
                const fs::path file = fs::path(options.deviceDir) / kDeviceAccountFile;
                const fs::path tmp = file.string() + ".tmp";
                std::error_code ec;
                fs::remove(tmp, ec);  // whatever stands there (a FIFO would block the write)
                const std::string line = id + '\n';
                // O_EXCL insists on a fresh file, and with O_NOFOLLOW a link standing there is not
                // written through.
                const int fd =
                    ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
                // A short write counts as a failure, so a cut id is not renamed into place.
                const bool written =
                    fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
                if (fd >= 0) ::close(fd);
                if (written) fs::rename(tmp, file, ec);
                // Only a warning: the sign-in still succeeds, but the device does not remember it.
                // The leftover is removed.
                if (!written || ec) {
                    eng::Log::Warning("cloud: this device could not keep its account in %s", file.c_str());
                    fs::remove(tmp, ec);
                }
            }
            if (_config.debugLogging) eng::Log::Info("cloud: signed in as %s", id.c_str());
            // A leaderboard already on screen learns of the account before the caller's callback
            // runs.
            if (LeaderboardOverlay* board = LeaderboardOverlay::current()) board->SetAccount(id);
        } else if (_config.debugLogging) {
            eng::Log::Info("cloud: sign-in failed");
        }
        if (done) done(ok);
    });
}

// With nobody signed in _account is empty, and the screen opens without a player; Authenticate
// passes the account on later.
void LocalCloudGames::ShowLeaderboardUI() {
    LeaderboardOverlay::Open(_account);
}

namespace {
// The whole board is read at once: the local cloud holds a few devices' accounts.
constexpr int kMaxBoardRead = 10000;

// The name is looked up for each entry, so callers convert only the rows they return and not the
// whole board.
BoardEntry Entry(CloudStore& db, const CloudStore::Ranked& r) {
    return BoardEntry{r.rank, r.account, db.NameOf(r.account), r.value, 0};
}
}  // namespace

// Needs no sign-in. Offset 10 with limit 10 gives the 11th to 20th entries. An offset past the end
// is a success with an empty page, and negative numbers count as zero.
void LocalCloudGames::LoadBoard(const std::string& leaderboardId, BoardPeriod period, int offset, int limit,
                                BoardCallback done) {
    Later([this, leaderboardId, period, offset, limit, done = std::move(done)] {
        CloudStore* db = Reachable(false, "board") ? store() : nullptr;
        std::vector<CloudStore::Ranked> all;
        BoardPage page;
        // The store is given the present time for the weekly board and 0 for all time.
        const int64_t week = period == BoardPeriod::Week ? CloudStore::Now() : 0;
        const bool ok = db && db->Top(leaderboardId, week, kMaxBoardRead, all);
        if (ok) {
            // Counts the entries read, so it does not go above kMaxBoardRead.
            page.total = static_cast<int64_t>(all.size());
            for (size_t i = static_cast<size_t>(std::max(0, offset));
                 i < all.size() && page.entries.size() < static_cast<size_t>(std::max(0, limit)); ++i)
                page.entries.push_back(Entry(*db, all[i]));
        }
        if (done) done(ok, page);
    });
}

void LocalCloudGames::LoadBoardAroundMe(const std::string& leaderboardId, BoardPeriod period, int limit,
                                        AroundCallback done) {
    Later([this, leaderboardId, period, limit, done = std::move(done)] {
        CloudStore* db = Reachable(false, "board") && !_account.empty() ? store() : nullptr;
        const int64_t week = period == BoardPeriod::Week ? CloudStore::Now() : 0;
        std::vector<CloudStore::Ranked> all;
        CloudStore::Ranked mine;
        bool found = false;
        BoardPage page;
        // Stands as it is, with rank 0, when the player has no score on this board and period.
        BoardEntry own{0, _account, _name, 0, 0};
        const bool ok = db && db->Top(leaderboardId, week, kMaxBoardRead, all) &&
                        db->RankOf(leaderboardId, week, _account, mine, found);
        if (ok) {
            page.total = static_cast<int64_t>(all.size());
            if (found) own = Entry(*db, mine);
            const int half = std::max(0, limit) / 2;
            // Starts half a page above the player: rank 27 with limit 10 starts at index 21, which
            // puts index 26 sixth on the page. Rank 3 would start below zero and is held at the
            // top. Without a rank the page is the first one.
            const int from = found ? std::max(0, mine.rank - 1 - half) : 0;
            for (size_t i = static_cast<size_t>(from);
                 i < all.size() && page.entries.size() < static_cast<size_t>(std::max(0, limit)); ++i)
                page.entries.push_back(Entry(*db, all[i]));
        }
        if (done) done(ok, page, own);
    });
}

// The reason is filled only for a name that breaks the rules; with a good name, a failure for lack
// of network, account or store gives an empty one.
void LocalCloudGames::SetPlayerName(const std::string& name,
                                    std::function<void(bool ok, const std::string& why)> done) {
    Later([this, name, done = std::move(done)] {
        std::string why;
        CloudStore* db = Reachable(false, "name") && !_account.empty() ? store() : nullptr;
        const bool valid = ValidPlayerName(name, &why);
        const bool ok = db && valid && db->SetName(_account, name);
        // Changed only once the store has taken the name, so the two stay in step.
        if (ok) _name = name;
        if (done) done(ok, valid ? "" : why);
    });
}

std::vector<std::pair<const LocalCloudGames*, uint64_t>>& LocalCloudGames::Live() {
    static std::vector<std::pair<const LocalCloudGames*, uint64_t>> live;
    return live;
}

// Only compares the pointer and never reads through it, so it may be asked about a service that is
// already destroyed.
bool LocalCloudGames::IsLive(const LocalCloudGames* c, uint64_t serial) {
    for (const auto& [p, s] : Live())
        if (p == c && s == serial) return true;
    return false;
}

// Answers the oldest slot, one for each queued call. The account is read now, so a sign-in since
// the report was made counts.
void LocalCloudGames::AnswerReport() {
    if (_reportCount == 0) return;
    PendingReport& r = _reports[_reportHead];
    const std::string& account = _account;
    CloudStore* db = Reachable(options.failReport, "report") && !account.empty() ? store() : nullptr;
    const bool ok = db && db->ReportScore(r.leaderboardId, account, r.score, CloudStore::Now());
    std::function<void(bool)> done = std::move(r.done);
    // A moved-from function may still hold something, so the slot is cleared outright; its id
    // string keeps its room for the next report.
    r.done = nullptr;
    // Freed before the answer: the answer may report again.
    _reportHead = (_reportHead + 1) % _reports.size();
    --_reportCount;
    if (done) done(ok);
}

void LocalCloudGames::ReportScore(int64_t score, const std::string& leaderboardId,
                                  std::function<void(bool)> done) {
    // Without latency the answer only waits for the queue: a slot and a two-word call will do.
    // Answers keep their order either way, as each queued call answers the oldest slot.
    if (options.latencyMs <= 0 && _reportCount < _reports.size() && leaderboardId.size() <= kIdRoom) {
        // The first free slot after the waiting ones, wrapping round: with 8 slots, head 6 and 3
        // waiting, it is slot 1.
        PendingReport& r = _reports[(_reportHead + _reportCount) % _reports.size()];
        ++_reportCount;
        r.score = score;
        r.leaderboardId.assign(leaderboardId);
        r.done = std::move(done);
        // Carries the serial and not the token, so the service may be gone when this runs; IsLive
        // has to come before any member is touched.
        eng::MainThreadQueue::Post([this, serial = _serial] {
            if (IsLive(this, serial)) AnswerReport();
        });
        return;
    }
    // The same work by the longer way, for when there is latency, the slots are full or the id is
    // longer than kIdRoom.
    Later([this, score, leaderboardId, done = std::move(done)] {
        const std::string account = _account;
        CloudStore* db = Reachable(options.failReport, "report") && !account.empty() ? store() : nullptr;
        const bool ok = db && db->ReportScore(leaderboardId, account, score, CloudStore::Now());
        if (done) done(ok);
    });
}

// The source and the flag are not used: both versions' data go to the handler in any case. The
// lambda is mutable so that its captures can be moved on.
void LocalCloudGames::OpenWithManualConflictResolution(const std::string& name, DataSource, bool,
                                                       ConflictCallback onConflict, OpenCallback done) {
    Later([this, name, onConflict = std::move(onConflict), done = std::move(done)]() mutable {
        FinishOpen(std::move(name), std::move(onConflict), std::move(done), 0, 0);
    });
}

// One round of an open: reads the save and its oldest conflict after afterId, has the handler
// settle it, then asks for itself again with that conflict's id. It ends in success when none is
// left. Moving afterId forward means a conflict is not met twice in one open.
void LocalCloudGames::FinishOpen(std::string name, ConflictCallback onConflict, OpenCallback done, int round,
                                 int64_t afterId) {
    const std::string account = _account;
    CloudStore* db = Reachable(options.failOpen, "open") && !account.empty() ? store() : nullptr;
    // Having no account is told apart from other failures, even when the network is down as well.
    if (!db) {
        if (done)
            done(account.empty() ? SavedGameRequestStatus::AuthenticationError
                                 : SavedGameRequestStatus::InternalError,
                 nullptr);
        return;
    }
    CloudStore::Save current;
    CloudStore::Conflict conflict;
    bool haveSave = false, haveConflict = false;
    if (!db->ReadSave(account, name, current, haveSave) ||
        !db->OldestConflict(account, name, conflict, haveConflict, afterId)) {
        if (done) done(SavedGameRequestStatus::InternalError, nullptr);
        return;
    }
    // A game never saved still opens, as version 0, and its first commit names 0 as the version it
    // builds on.
    const int64_t version = haveSave ? current.version : 0;
    auto original = std::make_shared<const SavedGame>(SavedGame{name, account, version, false});
    // Rounds 0 to 15 settle one conflict each; the next round opens the game even if more remain.
    if (haveConflict && round >= kMaxConflictRounds) {
        // The stored game is sound: it opens, and later opens settle the rest a few at a time.
        eng::Log::Info(
            "cloud: saved game '%s' has more conflicts than one open settles; the next opens go on",
            name.c_str());
        haveConflict = false;
    }
    if (!haveConflict) {
        if (done) done(SavedGameRequestStatus::Success, original);
        return;
    }
    if (!onConflict) {
        eng::Log::Warning("cloud: saved game '%s' has conflicts nobody resolved", name.c_str());
        if (done) done(SavedGameRequestStatus::InternalError, nullptr);
        return;
    }
    // Carries the version the conflicting data was based on. The last flag marks the handle as
    // conflicting, and CommitUpdate refuses such a handle.
    auto unmerged = std::make_shared<const SavedGame>(SavedGame{name, account, conflict.baseVersion, true});
    Resolver resolver(*this, original, unmerged, conflict.id);
    // Runs the handler to its end before going on; the stored data is empty if the game was never
    // saved.
    onConflict(resolver, original, AsBytes(current.data), unmerged, AsBytes(conflict.data));
    if (!resolver.chosen()) {
        eng::Log::Warning("cloud: the game chose no version of saved game '%s'; the open failed",
                          name.c_str());
        if (done) done(SavedGameRequestStatus::InternalError, nullptr);
        return;
    }
    // Written before the next round is asked for, so that round reads the settled save under its
    // new version.
    if (!resolver.Apply(name)) {
        if (done) done(SavedGameRequestStatus::InternalError, nullptr);
        return;
    }
    // More conflicts may wait: the next one in a later frame, as a real service would.
    Later([this, name = std::move(name), onConflict = std::move(onConflict), done = std::move(done), round,
           id = conflict.id]() mutable {
        FinishOpen(std::move(name), std::move(onConflict), std::move(done), round + 1, id);
    });
}

// The handle must belong to the account signed in now. It reads what is stored under the name at
// this moment, whatever version the handle carries. A game never saved is a success with no bytes.
void LocalCloudGames::ReadBinaryData(const SavedGameHandle& game, ReadCallback done) {
    Later([this, game, done = std::move(done)] {
        CloudStore* db =
            game && game->account == _account && Reachable(options.failRead, "read") ? store() : nullptr;
        CloudStore::Save save;
        bool found = false;
        if (!db || !db->ReadSave(game->account, game->name, save, found)) {
            if (done) done(SavedGameRequestStatus::InternalError, {});
            return;
        }
        if (done) done(SavedGameRequestStatus::Success, found ? AsBytes(save.data) : std::vector<uint8_t>{});
    });
}

// The handle's version goes along as the base, from which the store tells whether the save has
// moved on. A null handle, a conflicting one or one of another account fails without touching the
// store.
void LocalCloudGames::CommitUpdate(const SavedGameHandle& game, const SavedGameMetadataUpdate&,
                                   std::vector<uint8_t> data, OpenCallback done) {
    Later([this, game, data = std::move(data), done = std::move(done)] {
        CloudStore* db =
            game && !game->conflicting && game->account == _account && Reachable(options.failCommit, "commit")
                ? store()
                : nullptr;
        int64_t version = 0;
        const auto result = db ? db->Commit(game->account, game->name, game->version, AsText(data), version)
                               : CloudStore::CommitResult::Failed;
        if (result == CloudStore::CommitResult::Conflict && _config.debugLogging)
            eng::Log::Info("cloud: saved game '%s' moved on since it was opened; kept as a conflict",
                           game->name.c_str());
        // The commit is already made by now; without a callback there is just nobody to tell.
        if (!done) return;
        if (result == CloudStore::CommitResult::Failed) {
            done(SavedGameRequestStatus::InternalError, nullptr);
            return;
        }
        // A conflict is answered as a success too: the data is kept, and a later open offers it to
        // the handler. The new handle carries the version the store filled in, for the next commit
        // to build on.
        done(SavedGameRequestStatus::Success,
             std::make_shared<const SavedGame>(SavedGame{game->name, game->account, version, false}));
    });
}

// ---------------------------------------------------------------------------------------------

namespace {
std::unique_ptr<ICloudGames>& Current() {
    static std::unique_ptr<ICloudGames> service;
    return service;
}
}  // namespace

// Makes a local service if none is installed. The reference holds until the next Install or Reset,
// so callers should ask again rather than keep it.
ICloudGames& CloudGames::service() {
    auto& s = Current();
    if (!s) s = std::make_unique<LocalCloudGames>();
    return *s;
}

// Destroys the service before it. Installing null is allowed: the next call to service() makes a
// local one.
void CloudGames::Install(std::unique_ptr<ICloudGames> service) {
    Current() = std::move(service);
}

// Starts over at once with a fresh local service that has default options and nobody signed in.
void CloudGames::Reset() {
    Current() = std::make_unique<LocalCloudGames>();
}

}  // namespace platform

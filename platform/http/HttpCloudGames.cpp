/*
 * Talks to a cloud game service over HTTP with libcurl: sign-in, saved games with their conflicts,
 * leaderboards, and a folder of finished games that wait until the service settles them. A call on
 * the main thread copies what it needs into a job and Submits it; one of two worker threads makes
 * the blocking request and passes the answer to Shared::Finish, which has the main thread run it
 * in a later turn. The account, name, conflicts and proven bests belong to the main thread, while
 * Shared holds what crosses threads: job lanes and answers under one mutex, token and account
 * under another. Saves need a sign-in first, and so does sending the queue. Destruction stops and
 * joins both workers before the shared state goes.
 */
#include "platform/http/HttpCloudGames.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Base64.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/LeaderboardOverlay.h"
#include "platform/Network.h"

namespace platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Conflicts settled in one open before it gives up (each round settles one).
constexpr int kMaxConflictRounds = 16;
// A token file bigger than this is not one we wrote.
constexpr uintmax_t kMaxTokenFileBytes = 64 * 1024;
// A queued game bigger than this is not one the game wrote.
constexpr uintmax_t kMaxQueuedBytes = 8 * 1024 * 1024;

// Parsing runs with exceptions off; text that is not JSON becomes a null value, which Str and Int
// then read as having no fields.
Json Parse(const std::string& body) {
    Json j = Json::parse(body, nullptr, false);
    return j.is_discarded() ? Json() : j;
}

// A missing key, a value of another type and a non-object all give "", so callers test for empty
// instead of checking the shape of an answer.
std::string Str(const Json& j, const char* key) {
    if (!j.is_object()) return "";
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// On failure `out` keeps its value, so a default set by the caller stands. A number written with a
// fraction, such as 3.0, is not an integer here and is refused.
bool Int(const Json& j, const char* key, int64_t& out) {
    if (!j.is_object()) return false;
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
}

// The service's one-line reason, for the log.
std::string Reason(const HttpCloudGames::Response& r) {
    // Status 0 marks a request that got no HTTP answer, so there is no body to look into for a
    // reason.
    if (r.status == 0) return "not reached";
    std::string why = Str(Parse(r.body), "error");
    if (why.size() > 200) why.resize(200);
    return "HTTP " + std::to_string(r.status) + (why.empty() ? "" : ": " + why);
}

// The size is checked before anything is allocated, so an oversized file costs no memory. When
// this returns false, `out` may hold partial contents and must not be used.
bool ReadSmallFile(const fs::path& path, uintmax_t limit, std::string& out) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size > limit) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    // A file that shrank or failed partway is refused here; otherwise its tail would be the zero
    // bytes `out` was filled with.
    return static_cast<uintmax_t>(in.gcount()) == size;
}

// Lenient on purpose of display: a field the service left out keeps its BoardEntry default, and an
// entry without a name shows its account instead.
void ParseEntries(const Json& j, BoardPage& page) {
    int64_t total = 0;
    if (Int(j, "total", total)) page.total = std::max<int64_t>(0, total);
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) return;
    for (const Json& e : j["entries"]) {
        BoardEntry b;
        Int(e, "rank", b.rank);
        Int(e, "value", b.value);
        Int(e, "at", b.at);
        b.account = Str(e, "account");
        b.name = Str(e, "name");
        if (b.name.empty()) b.name = b.account;
        page.entries.push_back(std::move(b));
    }
    // The total can't be less than what is on the page: a stated total of 3 with 10 entries
    // becomes 10, and so does a missing one.
    if (page.total < static_cast<int64_t>(page.entries.size()))
        page.total = static_cast<int64_t>(page.entries.size());
}

const char* PeriodName(BoardPeriod p) {
    return p == BoardPeriod::Week ? "week" : "all";
}

}  // namespace

// What the main thread and the worker share; the main-thread side owns it alone, so a
// completion posted after the service is gone finds nothing and does nothing.
struct HttpCloudGames::Shared {
    // Guards the lanes and `finished`. `wake` tells workers of a new job or the stop; `idle` tells
    // DrainPending that a job ended or an answer came in.
    std::mutex m;
    std::condition_variable wake, idle;
    // Two lanes, each a worker of its own: the game's calls, and the finished games (whose proof
    // takes the service a while) so a saved game never waits behind one.
    struct Lane {
        std::deque<std::function<void(Worker&)>> jobs;
        // Set from the moment a job is taken until it returns, since an empty deque alone would
        // look like finished work.
        bool running = false;
    };
    Lane lanes[2];
    // Call with `m` held; it reads both lanes as one moment.
    bool Quiet() const {
        return lanes[0].jobs.empty() && !lanes[0].running && lanes[1].jobs.empty() && !lanes[1].running;
    }
    // Atomic because a transfer's progress callback and Call read it without taking `m`.
    std::atomic<bool> stop{false};
    // The device's offline switch as the main thread last saw it (it is the main thread's).
    std::atomic<bool> offline{false};
    // True while a flush job waits in its lane, so many requests for a flush make one job.
    std::atomic<bool> flushQueued{false};
    // Set by Flush and by an offline sign-in. Call clears it with an exchange on a 2xx answer, so
    // when both lanes succeed together just one of them schedules the flush.
    std::atomic<bool> stalled{false};  // the queue last stopped on a failure
    // Set before the worker threads start and left alone afterwards, which is why the workers read
    // it without a lock.
    std::function<void()> scheduleFlush;
    // The signed-in account's, set by the sign-in, read by both lanes.
    std::mutex credentials;
    std::string token, account;
    std::vector<std::function<void()>> finished;

    // Hands `fn` to the main thread, for the next frame.
    void Finish(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(m);
            finished.push_back(std::move(fn));
        }
        idle.notify_all();
        // Each answer posts once, but the first post to run takes the whole list, and the posts
        // after it find it empty.
        eng::MainThreadQueue::Post([self = _self] {
            if (auto s = self.lock()) s->RunFinished();
        });
    }
    void RunFinished() {
        // The list is swapped out and run outside the lock, because an answer may Submit or Finish
        // again, and both take `m`; running them under it would deadlock.
        std::vector<std::function<void()>> now;
        {
            std::lock_guard<std::mutex> lock(m);
            now.swap(finished);
        }
        for (auto& fn : now) fn();
    }
    // Weak, or Shared would keep itself alive and posts arriving after the service is gone would
    // still find it.
    std::weak_ptr<Shared> _self;
};

// The worker's side: one connection handle, the token, the queue folder.
class HttpCloudGames::Worker {
  public:
    // Keeps references to the options and to Shared, so a worker must be destroyed before either
    // of them.
    Worker(const HttpCloudOptions& o, Shared& shared, std::string queueDir)
        : _o(o), _shared(shared), _queueDir(std::move(queueDir)) {
        // One handle per worker, since an easy handle must not be used by two threads at once. It
        // may be null, in which case Call reports every request as not reached.
        _curl = curl_easy_init();
    }
    ~Worker() {
        if (_curl) curl_easy_cleanup(_curl);
    }

    // Returns a copy made under the lock, because a sign-in on one lane may replace the token
    // while the other lane is building a request.
    std::string Token() {
        std::lock_guard<std::mutex> lock(_shared.credentials);
        return _shared.token;
    }
    std::string Account() {
        std::lock_guard<std::mutex> lock(_shared.credentials);
        return _shared.account;
    }
    void SignedIn(const std::string& token, const std::string& account) {
        std::lock_guard<std::mutex> lock(_shared.credentials);
        _shared.token = token;
        _shared.account = account;
    }

    // Blocks until the exchange is over. A response with its status unset means no usable answer:
    // offline, stopping, a transport error or an answer over the size limit. `body` is sent for
    // every method but GET.
    Response Call(const char* method, const std::string& path, const std::string& body, bool auth) {
        Response r;
        if (!_curl || _shared.offline || _shared.stop) return r;
        // Clears the options of the previous request but keeps its open connection, so calls in a
        // row to the service can reuse it.
        curl_easy_reset(_curl);
        const std::string url = _o.url + path;
        std::string answer;
        bool tooBig = false;
        struct Sink {
            std::string* out;
            bool* tooBig;
        } sink{&answer, &tooBig};
        curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
        // Limits curl to these two protocols, whatever scheme the configured address carries.
        curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Without this, curl may use signals for timeouts during name lookup, which does not work
        // in a program with several threads.
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_o.connectTimeoutMs));
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(_o.timeoutMs));
        // A redirect comes back as its own 3xx status, which callers treat as a failure, and the
        // request is not repeated at another address.
        curl_easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Changes only the verb; whether a body goes along is decided by POSTFIELDS further down.
        curl_easy_setopt(_curl, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(
            _curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* user) -> size_t {
                auto* s = static_cast<Sink*>(user);
                // Checked before appending, so the answer in memory stays within the limit.
                // Returning 0 for a non-empty chunk makes curl abort, and `tooBig` lets the log
                // tell this from a network error.
                if (s->out->size() + size * n > kMaxAnswerBytes) {
                    *s->tooBig = true;
                    return 0;
                }
                s->out->append(data, size * n);
                return size * n;
            });
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &sink);
        // Progress is off by default in curl, and the callback below, which ends a transfer at
        // quitting time, would not be called.
        curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(
            _curl, CURLOPT_XFERINFOFUNCTION,
            +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return static_cast<Shared*>(user)->stop ? 1 : 0;  // quitting: give up at once
            });
        curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, &_shared);
        curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
        headers = curl_slist_append(headers, "Expect:");  // no wait for a go-ahead before the body
        std::string authorization;
        if (auth) authorization = "Authorization: Bearer " + Token();
        // "Authorization: Bearer " is 22 characters, so a longer text means there is a token; with
        // an empty one the header is left out.
        if (auth && authorization.size() > 22) {
            headers = curl_slist_append(headers, authorization.c_str());
        }
        if (std::strcmp(method, "GET") != 0) {
            headers = curl_slist_append(headers, "Content-Type: application/json");
            // Curl does not copy these bytes. `body` is the caller's and outlives the transfer
            // below, which is what makes passing its pointer valid.
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
        const CURLcode rc = curl_easy_perform(_curl);
        // The list has to live through the transfer, so it is freed only now.
        curl_slist_free_all(headers);
        std::fill(authorization.begin(), authorization.end(), '\0');
        if (rc != CURLE_OK || tooBig) {
            eng::Log::Debug("cloud: %s %s: %s", method, path.c_str(),
                            tooBig ? "the answer is too big" : curl_easy_strerror(rc));
            return r;
        }
        // Reached only after a complete exchange, so a status is set together with a whole body
        // and never with a partial one.
        curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(answer);
        eng::Log::Debug("cloud: %s %s: %ld", method, path.c_str(), r.status);
        // The service answers again: whatever waits in the queue goes now.
        if (r.status >= 200 && r.status < 300 && _shared.stalled.exchange(false) && _shared.scheduleFlush)
            _shared.scheduleFlush();
        return r;
    }

    // Sends the queued games, oldest first, until one fails for a reason that may pass.
    void Flush() {
        // Sending needs a token, so a flush before sign-in does nothing and the games stay in the
        // folder; a successful sign-in schedules another.
        if (Token().empty() || _flushing) return;
        _flushing = true;
        // Cleared before the first game goes out; otherwise the success of that very game would
        // make Call schedule a second flush.
        _shared.stalled = false;
        std::vector<fs::path> files;
        std::error_code ec;
        // The paths are collected before any game is sent, because sending removes and renames
        // files in the folder being walked. A folder that can't be read gives an empty list.
        for (fs::directory_iterator it(_queueDir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".json") files.push_back(it->path());
        // File names begin with the time in milliseconds padded to 14 digits, so sorting by name
        // sorts by age: 01700000000000 comes before 01700000000001.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (_shared.stop) break;
            std::string text;
            Json item;
            // A file that can't be read or is over the limit leaves `item` null, and so takes the
            // same way out as one with no replay in it.
            if (ReadSmallFile(file, kMaxQueuedBytes, text)) item = Parse(text);
            const std::string replay = Str(item, "replay");
            if (replay.empty()) {
                // Kept aside, not removed: it may still be read by hand.
                eng::Log::Warning("cloud: the queued game %s is damaged; put aside",
                                  file.filename().string().c_str());
                // With the new extension, later flushes and queuedGames pass over it, and the
                // games behind it can go.
                fs::rename(file, fs::path(file).replace_extension(".damaged"), ec);
                continue;
            }
            // One failure ends the round: the file stays, later games keep their place behind it,
            // and the next successful call brings a new flush.
            if (!Send(replay, file)) {
                _shared.stalled = true;
                break;
            }
        }
        _flushing = false;
    }

    // One game to the service; false when it should be tried again later.
    bool Send(const std::string& replay, const fs::path& file) {
        Json body;
        body["replay"] = replay;
        // Invalid UTF-8 in the text is replaced while dumping; by default the library would throw,
        // here on a worker thread.
        const Response r =
            Call("POST", "/v1/scores", body.dump(-1, ' ', false, Json::error_handler_t::replace), true);
        if (r.status == 400) {
            // The service cannot read what we sent: sending it again would stop every later game
            // behind it. Put aside, not removed.
            eng::Log::Warning("cloud: the service cannot read a queued game (%s); put aside",
                              Reason(r).c_str());
            std::error_code ec;
            // `file` is empty for a game sent straight from memory, which has nothing to rename.
            if (!file.empty()) fs::rename(file, fs::path(file).replace_extension(".refused"), ec);
            return true;
        }
        // These answers settle a game: recorded, already there, or refused for good. Anything
        // else, such as no answer, 401 or 500, returns false and leaves the file for another try.
        const bool final = r.status == 200 || r.status == 409 || r.status == 413 || r.status == 422;
        if (!final) {
            eng::Log::Debug("cloud: a finished game waits for the service (%s)", Reason(r).c_str());
            return false;
        }
        if (r.status == 200) {
            const Json j = Parse(r.body);
            int64_t score = 0, plates = 0;
            Int(j, "score", score);
            Int(j, "plates", plates);
            eng::Log::Info("cloud: the service recorded a game of %lld points and %lld plates",
                           static_cast<long long>(score), static_cast<long long>(plates));
        } else if (r.status == 409) {
            eng::Log::Info("cloud: the service had this game already");
        } else {
            eng::Log::Warning("cloud: the service refused a finished game for good (%s)", Reason(r).c_str());
        }
        std::error_code ec;
        // Removed only after the service has settled the game. If the program ends just before
        // this, the game is sent again, and a 409 for it counts as settled too.
        if (!file.empty()) fs::remove(file, ec);
        return true;
    }

  private:
    const HttpCloudOptions& _o;
    Shared& _shared;
    std::string _queueDir;
    CURL* _curl = nullptr;
    // Belongs to this worker's thread alone, so it needs no lock.
    bool _flushing = false;
};

// ---------------------------------------------------------------------------------------------

bool HttpCloudGames::DecodeBase64(const std::string& text, std::vector<uint8_t>& out) {
    // `out` is emptied before the result is looked at, so a failed decode leaves no bytes of an
    // earlier one.
    const std::optional<std::string> bytes = eng::Base64Decode(text);
    out.clear();
    if (!bytes) return false;
    out.assign(bytes->begin(), bytes->end());
    return true;
}

std::string HttpCloudGames::EncodeBase64(const std::vector<uint8_t>& bytes) {
    return eng::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {
// The file's bytes and its name in the folder reach the disk.
void SyncToDisk(int fd, const std::string& path) {
    // A negative descriptor means the contents need no syncing here and only the folder is left to
    // do.
    if (fd >= 0) ::fsync(fd);
    // Syncing a file does not cover its entry in the folder, so after a rename or creation the
    // folder is synced as well. A bare file name has no parent path and uses the current folder.
    const std::string dir = fs::path(path).parent_path().string();
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
}  // namespace

// Writes a temporary file beside the target and renames it over, so a reader finds the old
// contents or the whole new ones. On failure the target is untouched and the temporary file is
// removed.
bool HttpCloudGames::WritePrivateFile(const std::string& path, const std::string& text, bool sync) {
    // The process id keeps two running games from writing the same temporary file. A leftover from
    // an earlier process with the same id is unlinked first, because O_EXCL refuses an existing
    // name.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    // The owner-only mode is given at creation, so there is no moment when others could open the
    // file.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    // One write may take fewer bytes than asked, so the loop goes on from `done`. Empty text skips
    // it and makes an empty file.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, since repeating it could loop for ever.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // Contents are synced before the rename; the other way round, a power cut could leave the
    // final name on an incomplete file.
    ok = ok && (!sync || ::fsync(fd) == 0);
    // close stands first in the expression so the descriptor is closed even when an earlier step
    // failed, and its own error counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (sync) SyncToDisk(-1, path);
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The device's accounts, one per service address: {"URL": {"account", "token", "name"}}.
struct TokenEntry {
    std::string account, token, name;
};

// The result is an object in every case, so callers can look up and assign keys directly. Reading
// can also change the disk: it tightens the file's mode and moves a damaged file aside.
Json ReadTokens(const std::string& file) {
    std::string text;
    if (!fs::exists(file)) return Json::object();
    struct stat st {};
    // The mask keeps the group and other bits: 0644 & 077 is 044, so the mode is corrected, while
    // 0600 & 077 is 0 and nothing happens.
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        eng::Log::Warning("cloud: the token file was readable by others; it is the user's alone now");
        ::chmod(file.c_str(), 0600);
    }
    Json j;
    if (ReadSmallFile(file, kMaxTokenFileBytes, text)) j = Parse(text);
    // A file over the size limit or unreadable ends here as well, because `j` is then still null.
    // Moving it aside keeps the next StoreToken from overwriting it.
    if (!j.is_object()) {
        eng::Log::Warning("cloud: the token file is damaged; this device signs in as a new account");
        std::error_code ec;
        fs::rename(file, file + ".damaged", ec);
        return Json::object();
    }
    return j;
}

TokenEntry FindToken(const std::string& file, const std::string& url) {
    const Json all = ReadTokens(file);
    auto it = all.find(url);
    if (it == all.end()) return {};
    return {Str(*it, "account"), Str(*it, "token"), Str(*it, "name")};
}

// Reads the whole file and writes it back with one entry replaced, so accounts at other service
// addresses are kept.
bool StoreToken(const std::string& file, const std::string& url, const TokenEntry& e) {
    Json all = ReadTokens(file);
    all[url] = Json{{"account", e.account}, {"token", e.token}, {"name", e.name}};
    return HttpCloudGames::WritePrivateFile(file,
                                            all.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// Percent-encodes a name so that it stays one piece of the path: "a/b" becomes "a%2Fb" instead of
// two segments.
std::string Escape(const std::string& s) {
    std::string out;
    char* e = curl_easy_escape(nullptr, s.c_str(), static_cast<int>(s.size()));
    if (e) {
        out = e;
        curl_free(e);
    }
    return out;
}

}  // namespace

// The thread that constructs the service counts as its main thread from then on. Trailing slashes
// are cut before the address is used, so spellings with and without one share a queue folder and a
// token entry.
HttpCloudGames::HttpCloudGames(HttpCloudOptions options)
    : _options(std::move(options)), _shared(std::make_shared<Shared>()) {
    // Curl's global setup must happen once and before other threads use the library, so it comes
    // ahead of the workers however many services are made.
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    while (!_options.url.empty() && _options.url.back() == '/') _options.url.pop_back();
    _shared->_self = _shared;
    _mainThread = std::this_thread::get_id();
    _shared->offline = Network::offline();
    // One queue per service: a game is proven where it was meant to be.
    // FNV-1a, the same on every build, so a queue outlives an update of the program.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : _options.url) h = (h ^ c) * 1099511628211ull;
    // 64 bits make 16 hex digits, plus the closing zero.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(h));
    // Without a data folder `_queueDir` stays empty: finished games are then sent from memory, and
    // no token is kept between runs.
    if (!_options.dataDir.empty()) {
        _queueDir = (fs::path(_options.dataDir) / kQueueDir / key).string();
        std::error_code ec;
        fs::create_directories(_queueDir, ec);
        if (ec)
            eng::Log::Warning("cloud: cannot make the queue folder %s: %s", _queueDir.c_str(),
                              ec.message().c_str());
    }
    // Assigned before the threads start, since a worker may call it from its first request. The
    // captured `this` holds because the destructor joins the workers.
    _shared->scheduleFlush = [this] { ScheduleFlush(); };
    for (int lane = 0; lane < 2; ++lane) {
        _workers[lane] = std::make_unique<Worker>(_options, *_shared, _queueDir);
        _threads[lane] = std::thread([s = _shared.get(), w = _workers[lane].get(), lane] {
            Shared::Lane& mine = s->lanes[lane];
            for (;;) {
                std::function<void(Worker&)> job;
                {
                    std::unique_lock<std::mutex> lock(s->m);
                    // The condition is tested under the lock, before sleeping and after each
                    // wake-up, so a false wake-up or a job for the other lane sends this worker
                    // back to sleep.
                    s->wake.wait(lock, [&] { return s->stop || !mine.jobs.empty(); });
                    if (s->stop) {
                        // Jobs not yet begun are dropped without an answer when the service stops.
                        // Finished games lose nothing by it if their files are in the queue
                        // folder.
                        mine.jobs.clear();
                        mine.running = false;
                        s->idle.notify_all();
                        return;
                    }
                    job = std::move(mine.jobs.front());
                    mine.jobs.pop_front();
                    // Set under the same lock as the pop; between the two, Quiet would see an
                    // empty lane with a job still to run.
                    mine.running = true;
                }
                // Run without the lock, because jobs call Finish and ScheduleFlush, which take it.
                job(*w);
                {
                    std::lock_guard<std::mutex> lock(s->m);
                    mine.running = false;
                }
                s->idle.notify_all();
            }
        });
    }
    LoadQueuedBests();
}

HttpCloudGames::~HttpCloudGames() {
    {
        std::lock_guard<std::mutex> lock(_shared->m);
        // Set under the lock, so a worker that has just found nothing to do can't slip into its
        // wait and miss the notification. A transfer in progress sees the flag in its progress
        // callback and gives up.
        _shared->stop = true;
    }
    _shared->wake.notify_all();
    for (std::thread& t : _threads)
        if (t.joinable()) t.join();
    // After the join, as the threads use the workers, and before Shared is released, as the
    // workers refer to it.
    for (auto& w : _workers) w.reset();
    _shared.reset();
}

void HttpCloudGames::Submit(std::function<void(Worker&)> fn, int lane) {
    // The network switch is read on the main thread alone. A job submitted from a worker, such as
    // a flush, goes by the value last seen here.
    if (std::this_thread::get_id() == _mainThread) _shared->offline = Network::offline();
    {
        std::lock_guard<std::mutex> lock(_shared->m);
        _shared->lanes[lane].jobs.push_back(std::move(fn));
    }
    // Both lanes wait on one condition, so waking a single thread might wake the wrong one and
    // leave the job lying.
    _shared->wake.notify_all();
}

// Returns true once no job, answer or main-thread post is left, and false when the budget ends
// first. Posts are run before the time is checked, so a budget of 0 still delivers the answers
// already queued.
bool HttpCloudGames::DrainPending(std::chrono::milliseconds budget) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + budget;
    for (;;) {
        // Answers run as they come, and may ask more (an open's answer commits).
        eng::MainThreadQueue::Drain();
        {
            std::unique_lock<std::mutex> lock(_shared->m);
            const auto quiet = [&] { return _shared->Quiet(); };
            if (quiet() && _shared->finished.empty() && eng::MainThreadQueue::pending() == 0) return true;
            if (Clock::now() >= end) return false;
            // The wait is at most 20 ms at a time, because a post to the main-thread queue from
            // elsewhere does not signal `idle`. If an answer is already in, the loop goes straight
            // round to run it.
            if (_shared->finished.empty())
                _shared->idle.wait_until(lock, std::min(end, Clock::now() + std::chrono::milliseconds(20)),
                                         [&] { return quiet() || !_shared->finished.empty(); });
        }
    }
}

void HttpCloudGames::Activate(const CloudGamesConfig& config) {
    _config = config;
}

// Tries the account kept for this service address and makes a new one when there is none or the
// service rejects it. If the service can't be reached, a kept account still counts as signed in,
// while a device without one fails.
void HttpCloudGames::Authenticate(std::function<void(bool)> done) {
    // A second ask while one is on its way is answered with it: a "no" would read as signed out.
    _signInWaiters.push_back(std::move(done));
    if (_signingIn) return;
    _signingIn = true;
    const std::string tokenFile =
        _options.dataDir.empty() ? "" : (fs::path(_options.dataDir) / kTokenFile).string();
    Submit([this, tokenFile](Worker& w) mutable {
        const std::string& url = _options.url;
        TokenEntry t = tokenFile.empty() ? TokenEntry{} : FindToken(tokenFile, url);
        bool ok = false, online = false;
        if (!t.token.empty() && !t.account.empty()) {
            // Call takes the token from Shared, so it goes in before the check; the account stays
            // empty until the service has confirmed it.
            w.SignedIn(t.token, "");
            const Response r = w.Call("GET", "/v1/me", "", true);
            const Json me = Parse(r.body);
            // The answer must name the same account: a 200 for a different one falls into the
            // branch below and counts as not known.
            if (r.status == 200 && Str(me, "account") == t.account) {
                online = ok = true;
                const std::string name = Str(me, "name");
                if (!name.empty() && name != t.name) {
                    t.name = name;
                    StoreToken(tokenFile, url, t);
                }
            } else if (r.status == 401 || r.status == 403 || r.status == 200) {
                eng::Log::Warning(
                    "cloud: the service no longer knows this device's account; a new one is made");
                w.SignedIn("", "");
            } else {
                // Known on this device: signed in, the service will hear from it later.
                ok = true;
                eng::Log::Info("cloud: the service cannot be reached; signed in as this device's account");
            }
        }
        if (!ok) {
            const Response r = w.Call("POST", "/v1/accounts", "{}", false);
            const Json j = Parse(r.body);
            TokenEntry made{Str(j, "account"), Str(j, "token"), Str(j, "name")};
            // An account without a token could not be used for any later call, so both must be
            // present.
            if ((r.status == 201 || r.status == 200) && !made.account.empty() && !made.token.empty()) {
                // Failing to keep the token does not fail the sign-in; the account works for this
                // run.
                if (!tokenFile.empty() && !StoreToken(tokenFile, url, made))
                    eng::Log::Warning("cloud: cannot keep this device's token; it signs in afresh next time");
                t = made;
                online = ok = true;
                eng::Log::Info("cloud: a new account was made for this device");
            } else {
                eng::Log::Info("cloud: sign-in failed (%s)", Reason(r).c_str());
            }
        }
        // Published to both lanes before a flush is scheduled, because Flush returns at once when
        // it finds no token.
        w.SignedIn(ok ? t.token : "", ok ? t.account : "");
        std::fill(t.token.begin(), t.token.end(), '\0');
        if (ok && online) ScheduleFlush();
        // Nothing can be sent yet; marking the queue as stalled makes the first successful call of
        // either lane start the flush.
        if (ok && !online) _shared->stalled = true;
        // Only the account and name cross to the main thread; the token stays on the workers'
        // side.
        _shared->Finish([this, ok, account = t.account, name = t.name] {
            _signingIn = false;
            if (ok) {
                _account = account;
                _name = name.empty() ? account : name;
                if (_config.debugLogging) eng::Log::Info("cloud: signed in");
                if (LeaderboardOverlay* board = LeaderboardOverlay::current()) board->SetAccount(_account);
            }
            std::vector<std::function<void(bool)>> waiters;
            // The flag is down and the list is empty before the callbacks run, so one that calls
            // Authenticate again starts a new sign-in instead of joining the one just ended.
            waiters.swap(_signInWaiters);
            for (auto& done : waiters)
                if (done) done(ok);
        });
    });
}

void HttpCloudGames::ShowLeaderboardUI() {
    LeaderboardOverlay::Open(_account);
}

// Restores the bests of games still waiting from an earlier run, so a score reported after a
// restart is recognised as having its game on the way. A damaged file counts as 0 and changes
// nothing.
void HttpCloudGames::LoadQueuedBests() {
    if (_queueDir.empty()) return;
    std::error_code ec;
    for (fs::directory_iterator it(_queueDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string text;
        if (it->path().extension() != ".json" || !ReadSmallFile(it->path(), kMaxQueuedBytes, text)) continue;
        const Json j = Parse(text);
        int64_t score = 0, plates = 0;
        Int(j, "score", score);
        Int(j, "plates", plates);
        int64_t& s = _proven[LeaderboardOverlay::kBoards[0]];
        int64_t& p = _proven[LeaderboardOverlay::kBoards[1]];
        s = std::max(s, score);
        p = std::max(p, plates);
    }
}

void HttpCloudGames::ReportScore(int64_t score, const std::string& leaderboardId,
                                 std::function<void(bool)> done) {
    // A score counts on this service only with the game that made it, which its replay carries
    // there. A report is answered by whether such a game is on its way or the service already
    // holds this best.
    auto it = _proven.find(leaderboardId);
    // Answered without asking the service: false when signed out, true when there is nothing to
    // prove. With a proven best of 500, a report of 400 is already covered, and so is a score of
    // 0.
    if (_account.empty() || score <= 0 || (it != _proven.end() && it->second >= score)) {
        _shared->Finish([ok = !_account.empty(), done = std::move(done)] {
            if (done) done(ok);
        });
        return;
    }
    LoadBoardAroundMe(leaderboardId, BoardPeriod::AllTime, 1,
                      [this, score, leaderboardId, done = std::move(done)](bool ok, const BoardPage&,
                                                                           const BoardEntry& own) {
                          // The game that made this best is queued at the end of its bill's
                          // frame, so by this later frame it has been seen if it was played here.
                          const int64_t queued = _proven.count(leaderboardId) ? _proven[leaderboardId] : 0;
                          // Either proof will do. For a report of 900, a queued game of 900 is
                          // enough even if the request failed, and so is an entry of 950 on the
                          // board; rank 0 means the player has no entry.
                          const bool held = queued >= score || (ok && own.rank > 0 && own.value >= score);
                          if (held) {
                              int64_t& best = _proven[leaderboardId];
                              // Remembers the service's value if it is higher, so the next report
                              // up to it needs no request.
                              best = std::max(best, own.value);
                          } else if (ok && _config.debugLogging) {
                              eng::Log::Info(
                                  "cloud: a best of %lld on %s has no game of its own on the service",
                                  static_cast<long long>(score), leaderboardId.c_str());
                          }
                          if (done) done(held);
                      });
}

// For the main thread only: the bests and the sequence number have no lock.
void HttpCloudGames::QueueFinishedGame(const std::string& replay, int64_t score, int64_t plates) {
    int64_t& s = _proven[LeaderboardOverlay::kBoards[0]];
    int64_t& p = _proven[LeaderboardOverlay::kBoards[1]];
    // Raised before anything is sent, so the report of this same score, answered in a later frame,
    // finds its game on the way.
    s = std::max(s, score);
    p = std::max(p, plates);
    // Score and plates are stored for LoadQueuedBests; Send passes on the replay alone.
    Json item{{"score", score}, {"plates", plates}, {"replay", replay}};
    const std::string text = item.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Tells apart games finished in the same millisecond. It wraps to stay four digits wide: after
    // 9999 comes 0000.
    static int sequence = 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    char name[96];
    // Gives names like 01700000000000-4242-0001.json. The time leads because Flush sorts by name
    // to send the oldest first, and the process id separates games that share the folder.
    std::snprintf(name, sizeof name, "%014lld-%d-%04d.json", static_cast<long long>(ms),
                  static_cast<int>(::getpid()), ++sequence % 10000);
    const std::string file = _queueDir.empty() ? "" : (fs::path(_queueDir) / name).string();
    // Written now, whole or not at all; made durable on a worker, so the bill's frame does not wait
    // for the disk.
    if (file.empty() || !WritePrivateFile(file, text, false)) {
        // Sent once from memory: a game lost on the way is better than one never tried.
        eng::Log::Error("cloud: cannot keep the finished game in %s; it is sent without a copy",
                        _queueDir.c_str());
        // The empty path tells Send there is no file to remove or rename. Its result is dropped,
        // so this game gets one try.
        Submit([replay](Worker& w) { w.Send(replay, {}); }, kScoresLane);
        return;
    }
    Submit([file](Worker&) {
        // A read-only descriptor is enough for fsync. If the other lane has already sent the game
        // and removed its file, the open fails and only the folder is synced.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        SyncToDisk(fd, file);
        if (fd >= 0) ::close(fd);
    });
    ScheduleFlush();
}

void HttpCloudGames::ScheduleFlush() {
    // Called from the main thread and from both workers; the exchange lets one caller through
    // until the waiting job begins.
    if (_shared->flushQueued.exchange(true)) return;
    Submit(
        [s = _shared.get()](Worker& w) {
            // Cleared before the flush and not after: Flush lists the folder once at its start, so
            // a game queued during it needs a flush of its own.
            s->flushQueued = false;
            w.Flush();
        },
        kScoresLane);
}

// Files put aside as damaged or refused have other extensions and are not counted. With no queue
// folder the walk fails at once and the count is 0.
size_t HttpCloudGames::queuedGames() const {
    size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(_queueDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") ++n;
    return n;
}

void HttpCloudGames::OpenWithManualConflictResolution(const std::string& name, DataSource, bool,
                                                      ConflictCallback onConflict, OpenCallback done) {
    // The source and prefetch arguments change nothing here: each open asks the service, and a
    // conflict handler gets the data of both versions.
    OpenRound(name, std::move(onConflict), std::move(done), 0);
}

// One round of an open: fetch what is stored, then let FinishOpen settle a waiting conflict
// against it. FinishOpen comes back here with a higher `round` when the stored version has
// changed.
void HttpCloudGames::OpenRound(const std::string& name, ConflictCallback onConflict, OpenCallback done,
                               int round) {
    // Copied for the worker, which must not read `_account`, and compared again when the answer
    // arrives.
    const std::string account = _account;
    Submit([this, name, account, onConflict = std::move(onConflict), done = std::move(done),
            round](Worker& w) mutable {
        const Response r =
            account.empty() ? Response{} : w.Call("GET", "/v1/saves/" + Escape(name), "", true);
        int64_t version = 0;
        std::vector<uint8_t> data;
        // 404 means nothing is saved under this name: the open succeeds with version 0 and empty
        // data, and a first commit is then based on 0.
        bool ok = r.status == 404;
        if (r.status == 200) {
            const Json j = Parse(r.body);
            // A malformed copy fails the open; passed on as empty data, it would look to the game
            // like a save that was never made.
            ok = Int(j, "version", version) && version >= 0 && DecodeBase64(Str(j, "data"), data);
            if (!ok)
                eng::Log::Warning("cloud: the service's copy of saved game '%s' is malformed", name.c_str());
        } else if (!ok) {
            eng::Log::Debug("cloud: open of '%s' failed (%s)", name.c_str(), Reason(r).c_str());
        }
        _shared->Finish([this, ok, account, name = std::move(name), version, data = std::move(data),
                         onConflict = std::move(onConflict), done = std::move(done), round]() mutable {
            // If the account changed while the request was out, the answer belongs to someone else
            // and the open fails. AuthenticationError is kept for opens asked while signed out.
            if (!ok || account != _account) {
                if (done)
                    done(account.empty() ? SavedGameRequestStatus::AuthenticationError
                                         : SavedGameRequestStatus::InternalError,
                         nullptr);
                return;
            }
            FinishOpen(std::move(name), version, std::move(data), std::move(onConflict), std::move(done),
                       round);
        });
    });
}

// Handed to the game's conflict handler; remembers what it chose.
namespace {
// Lives on FinishOpen's stack, so the handler has to choose before it returns and must not keep a
// reference to it.
class ChoiceResolver final : public IConflictResolver {
  public:
    ChoiceResolver(SavedGameHandle original, SavedGameHandle unmerged)
        : _original(std::move(original)), _unmerged(std::move(unmerged)) {}
    void ChooseMetadata(const SavedGameHandle& chosen) override {
        // The first choice stands; later ones are ignored.
        if (_chosen) return;
        if (chosen != _original && chosen != _unmerged)
            eng::Log::Warning(
                "cloud: the conflict was resolved with a version it did not offer; keeping the stored one");
        _chosen = true;
        // Handles are compared by identity, so one that was not offered equals neither and leaves
        // this false, which keeps the stored version.
        _takeUnmerged = chosen == _unmerged;
    }
    bool chosen() const { return _chosen; }
    bool takeUnmerged() const { return _takeUnmerged; }

  private:
    SavedGameHandle _original, _unmerged;
    bool _chosen = false;
    bool _takeUnmerged = false;
};
}  // namespace

// Runs on the main thread with what the service holds. Each waiting conflict is offered to the
// game in turn, and the open succeeds once none is left.
void HttpCloudGames::FinishOpen(std::string name, int64_t version, std::vector<uint8_t> data,
                                ConflictCallback onConflict, OpenCallback done, int round) {
    // The version goes into the handle because a later commit names it as its base, which is how
    // the service can tell that another device wrote in between.
    auto original = std::make_shared<const SavedGame>(SavedGame{name, _account, version, false});
    auto pending = _conflicts.find(name);
    if (pending == _conflicts.end() || pending->second.empty()) {
        if (done) done(SavedGameRequestStatus::Success, original);
        return;
    }
    // The round limit ends an open that keeps losing races to another device. The conflicts stay
    // queued and are offered again at the next open.
    if (!onConflict || round >= kMaxConflictRounds) {
        eng::Log::Warning("cloud: saved game '%s' has conflicts nobody resolved", name.c_str());
        if (done) done(SavedGameRequestStatus::InternalError, nullptr);
        return;
    }
    // Oldest first, and taken as a copy: the entry leaves the queue only when it is settled, so a
    // failed upload does not lose it.
    const Conflict conflict = pending->second.front();
    auto unmerged = std::make_shared<const SavedGame>(SavedGame{name, _account, version, true});
    ChoiceResolver resolver(original, unmerged);
    onConflict(resolver, original, data, unmerged, conflict.data);
    if (!resolver.chosen()) {
        eng::Log::Warning("cloud: the game chose no version of saved game '%s'; the open failed",
                          name.c_str());
        if (done) done(SavedGameRequestStatus::InternalError, nullptr);
        return;
    }
    if (!resolver.takeUnmerged()) {
        // The stored version won, so nothing has to be sent: this conflict is dropped and the next
        // one is held against the same stored data.
        pending->second.pop_front();
        FinishOpen(std::move(name), version, std::move(data), std::move(onConflict), std::move(done),
                   round + 1);
        return;
    }
    // The version that lost the race goes up, based on the stored one.
    const std::string account = _account;
    Json body{{"base", version}, {"data", EncodeBase64(conflict.data)}};
    Submit([this, account, name = std::move(name), body = body.dump(), onConflict = std::move(onConflict),
            done = std::move(done), round](Worker& w) mutable {
        const Response r = w.Call("PUT", "/v1/saves/" + Escape(name), body, true);
        const Json j = Parse(r.body);
        int64_t stored = 0;
        // A 200 that does not name the new version is no success, since the next commit would have
        // no base.
        const bool written = r.status == 200 && Int(j, "version", stored);
        const bool raced = r.status == 409;
        _shared->Finish([this, account, written, raced, stored, name = std::move(name),
                         onConflict = std::move(onConflict), done = std::move(done), round]() mutable {
            if (account != _account || (!written && !raced)) {
                if (done) done(SavedGameRequestStatus::InternalError, nullptr);
                return;
            }
            if (written) {
                // Looked up again by name, because the queue may have changed while the request
                // was out.
                auto& queue = _conflicts[name];
                if (!queue.empty()) queue.pop_front();
                // The last conflict is settled. If version 7 was stored and the upload made it 8,
                // the game gets a handle on 8 and can commit from there.
                if (queue.empty()) {
                    if (done)
                        done(SavedGameRequestStatus::Success,
                             std::make_shared<const SavedGame>(SavedGame{name, _account, stored, false}));
                    return;
                }
            }
            // Another device wrote meanwhile, or more conflicts wait: the next round on what is stored.
            OpenRound(name, std::move(onConflict), std::move(done), round + 1);
        });
    });
}

// Fetches what the service holds under this name at the moment of the call; the handle supplies
// the name and the account, not a version.
void HttpCloudGames::ReadBinaryData(const SavedGameHandle& game, ReadCallback done) {
    // A handle opened under another account is refused, as the request would otherwise read the
    // current account's save of the same name.
    if (!game || game->account != _account || _account.empty()) {
        _shared->Finish([done = std::move(done)] {
            if (done) done(SavedGameRequestStatus::InternalError, {});
        });
        return;
    }
    Submit([this, name = game->name, done = std::move(done)](Worker& w) mutable {
        const Response r = w.Call("GET", "/v1/saves/" + Escape(name), "", true);
        std::vector<uint8_t> data;
        // A game not yet saved reads as success with no bytes.
        bool ok = r.status == 404;
        if (r.status == 200) {
            ok = DecodeBase64(Str(Parse(r.body), "data"), data);
            if (!ok)
                eng::Log::Warning("cloud: the service's copy of saved game '%s' is malformed", name.c_str());
        }
        _shared->Finish([ok, data = std::move(data), done = std::move(done)] {
            if (done)
                done(ok ? SavedGameRequestStatus::Success : SavedGameRequestStatus::InternalError, data);
        });
    });
}

// Writes only on top of the version that was opened. The metadata update is not sent.
void HttpCloudGames::CommitUpdate(const SavedGameHandle& game, const SavedGameMetadataUpdate&,
                                  std::vector<uint8_t> data, OpenCallback done) {
    // A handle marked as conflicting stands for the losing side and can't be committed; only a
    // handle given by a successful open or commit can.
    if (!game || game->conflicting || game->account != _account || _account.empty()) {
        _shared->Finish([done = std::move(done)] {
            if (done) done(SavedGameRequestStatus::InternalError, nullptr);
        });
        return;
    }
    Json body{{"base", game->version}, {"data", EncodeBase64(data)}};
    Submit([this, game, body = body.dump(), data = std::move(data),
            done = std::move(done)](Worker& w) mutable {
        const Response r = w.Call("PUT", "/v1/saves/" + Escape(game->name), body, true);
        const Json j = Parse(r.body);
        int64_t stored = 0;
        const bool written = r.status == 200 && Int(j, "version", stored);
        // Example: opened at version 4 while another device has since written 5. The service
        // answers 409 and names 5, and the bytes sent here become a conflict for the next open. A
        // 409 without a version is a plain failure.
        const bool raced = r.status == 409 && Int(j, "version", stored);
        if (!written && !raced)
            eng::Log::Debug("cloud: commit of '%s' failed (%s)", game->name.c_str(), Reason(r).c_str());
        _shared->Finish([this, game, written, raced, stored, data = std::move(data),
                         done = std::move(done)]() mutable {
            if (raced) {
                // As a phone's service does: the losing version waits for the next open to settle it.
                if (_config.debugLogging)
                    eng::Log::Info("cloud: saved game '%s' moved on since it was opened; kept as a conflict",
                                   game->name.c_str());
                // Stored before `done` is looked at, so the losing data is kept even when the
                // caller passed no callback.
                _conflicts[game->name].push_back(Conflict{std::move(data)});
            }
            if (!done) return;
            if (!written && !raced) {
                done(SavedGameRequestStatus::InternalError, nullptr);
                return;
            }
            // A lost race is reported as success too, with a handle on the version the service
            // holds; the game hears of the conflict when it opens the save again.
            done(SavedGameRequestStatus::Success,
                 std::make_shared<const SavedGame>(SavedGame{game->name, game->account, stored, false}));
        });
    });
}

void HttpCloudGames::LoadBoard(const std::string& leaderboardId, BoardPeriod period, int offset, int limit,
                               BoardCallback done) {
    // Out-of-range arguments are clamped: a limit of 0 asks for 1 entry, and an offset of -5
    // starts at 0.
    const std::string path = "/v1/boards/" + Escape(leaderboardId) + "?period=" + PeriodName(period) +
                             "&limit=" + std::to_string(std::max(1, limit)) +
                             "&offset=" + std::to_string(std::max(0, offset));
    Submit([this, path, done = std::move(done)](Worker& w) mutable {
        // Sent without the token, so boards can be read before signing in.
        const Response r = w.Call("GET", path, "", false);
        BoardPage page;
        const bool ok = r.status == 200;
        if (ok) ParseEntries(Parse(r.body), page);
        _shared->Finish([ok, page = std::move(page), done = std::move(done)] {
            if (done) done(ok, page);
        });
    });
}

// Gives the entries around the player and the player's own entry. An `own.rank` of 0 with `ok`
// true means the player is not on this board.
void HttpCloudGames::LoadBoardAroundMe(const std::string& leaderboardId, BoardPeriod period, int limit,
                                       AroundCallback done) {
    const std::string path = "/v1/boards/" + Escape(leaderboardId) + "/me?period=" + PeriodName(period) +
                             "&limit=" + std::to_string(std::max(1, limit));
    const bool signedIn = !_account.empty();
    Submit([this, path, signedIn, done = std::move(done)](Worker& w) mutable {
        const Response r = signedIn ? w.Call("GET", path, "", true) : Response{};
        BoardPage page;
        BoardEntry own;
        // 404: the caller has no entry on this board yet.
        const bool ok = r.status == 200 || r.status == 404;
        if (r.status == 200) {
            const Json j = Parse(r.body);
            ParseEntries(j, page);
            // The player's own row is found by account. When the page lacks it, the rank is looked
            // for in a "me" object and then beside the entries.
            for (const BoardEntry& e : page.entries)
                if (e.account == w.Account()) own = e;
            // The caller's rank may come on its own too.
            if (own.rank == 0 && j.is_object() && j.contains("me") && j["me"].is_object()) {
                Int(j["me"], "rank", own.rank);
                Int(j["me"], "value", own.value);
            }
            if (own.rank == 0) Int(j, "rank", own.rank);
        }
        // Filled in even when no entry was found, so the caller has the account in either case.
        own.account = w.Account();
        _shared->Finish([ok, page = std::move(page), own = std::move(own), done = std::move(done)] {
            if (done) done(ok, page, own);
        });
    });
}

// The name shown on this device changes only after the service has accepted it, and a refusal
// passes the service's own words to the caller.
void HttpCloudGames::SetPlayerName(const std::string& name,
                                   std::function<void(bool, const std::string&)> done) {
    const std::string tokenFile =
        _options.dataDir.empty() ? "" : (fs::path(_options.dataDir) / kTokenFile).string();
    const bool signedIn = !_account.empty();
    Submit([this, name, tokenFile, signedIn, done = std::move(done)](Worker& w) mutable {
        const Response r =
            signedIn ? w.Call("PUT", "/v1/me",
                              Json{{"name", name}}.dump(-1, ' ', false, Json::error_handler_t::replace), true)
                     : Response{};
        const bool ok = r.status == 200;
        std::string stored = name;
        if (ok) {
            // The service may store the name in another form; what it returns is then used here
            // and in the token file.
            const std::string given = Str(Parse(r.body), "name");
            if (!given.empty()) stored = given;
            TokenEntry t = tokenFile.empty() ? TokenEntry{} : FindToken(tokenFile, _options.url);
            // Updates an entry that exists but makes none, since an entry without a token would be
            // of no use at the next sign-in.
            if (!t.token.empty()) {
                t.name = stored;
                StoreToken(tokenFile, _options.url, t);
            }
        }
        // Stays empty when the service could not be reached, as there is then no body to take a
        // reason from.
        const std::string why = ok ? "" : Str(Parse(r.body), "error");
        _shared->Finish([this, ok, stored, why, done = std::move(done)] {
            if (ok) _name = stored;
            if (done) done(ok, why);
        });
    });
}

}  // namespace platform

// The calls go through pointers filled by dlsym: no checking macros around them.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/Log.h"
#include "platform/http/HttpTransport.h"

namespace platform {

namespace {

// libcurl and the TLS, Kerberos and LDAP libraries it brings weigh about 5 MiB of a process's
// memory, so they are loaded only when the game talks to a service, not in every offline game.
struct CurlApi {
    // Taking each type from curl's own header with decltype keeps the pointers in step with its
    // declarations. The operand is not evaluated, so nothing here needs libcurl at link time.
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// F is deduced from the field being filled. dlsym knows only the name, so each name must be paired
// with the field of the same function.
template <typename F>
bool Find(void* lib, const char* name, F& to) {
    to = reinterpret_cast<F>(dlsym(lib, name));
    if (!to) eng::Log::Error("cloud: libcurl has no %s: the service cannot be reached", name);
    return to != nullptr;
}

// Null when libcurl cannot be loaded: every request then fails as an unreachable service does.
const CurlApi* Curl() {
    // The initialiser runs once, even if several threads arrive together, and its outcome is kept:
    // after a failed load, later calls get null without another try.
    static const CurlApi* const api = []() -> const CurlApi* {
        // RTLD_NOW resolves the library's symbols at load, so an unusable library fails here and
        // not in the middle of a request.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            eng::Log::Error("cloud: cannot load libcurl (%s): the service cannot be reached",
                            why ? why : "unknown error");
            return nullptr;
        }
        // Static, because the returned pointer must outlive this lambda. The lookups below are
        // joined with & and not &&, so each one runs and every missing name is logged.
        static CurlApi a{};
        const bool all =
            Find(lib, "curl_global_init", a.global_init) & Find(lib, "curl_easy_init", a.easy_init) &
            Find(lib, "curl_easy_cleanup", a.easy_cleanup) & Find(lib, "curl_easy_reset", a.easy_reset) &
            Find(lib, "curl_easy_setopt", a.easy_setopt) & Find(lib, "curl_easy_perform", a.easy_perform) &
            Find(lib, "curl_easy_getinfo", a.easy_getinfo) &
            Find(lib, "curl_easy_strerror", a.easy_strerror) &
            Find(lib, "curl_slist_append", a.slist_append) &
            Find(lib, "curl_slist_free_all", a.slist_free_all);
        if (!all) return nullptr;  // the library stays loaded: unloading TLS libraries is unsafe
        // Global setup has to come before the first easy_init; here it is done before any caller
        // can get the table.
        a.global_init(CURL_GLOBAL_DEFAULT);
        return &a;
    }();
    return api;
}

// One connection handle, used by one worker thread at a time; it answers before Send returns.
class CurlTransport final : public IHttpTransport {
  public:
    // _curl stays null if either the library or the handle is missing. A non-null _curl therefore
    // implies a non-null _api, and the other methods test only _curl.
    CurlTransport() : _api(Curl()) {
        if (_api) _curl = _api->easy_init();
    }
    ~CurlTransport() override {
        if (_curl) _api->easy_cleanup(_curl);
    }
    bool Blocking() const override { return true; }
    // The flag is never cleared: a running transfer is given up at its next progress callback, and
    // later calls to Send fail at once.
    void Stop() override { _stop = true; }

    // Calls done exactly once on the calling thread, whatever happens. Status 0 with an empty body
    // stands for every failure: no library, stopped, timed out or too big.
    void Send(const HttpRequest& q, std::function<void(HttpResponse)> done) override {
        HttpResponse r;
        if (!_curl || _stop) {
            done(std::move(r));
            return;
        }
        const CurlApi& c = *_api;
        // Clears the previous request's options, such as a POST body that a following GET must not
        // send, but keeps open connections for reuse.
        c.easy_reset(_curl);
        std::string answer;
        // Captureless lambdas can serve as C callbacks, so their state travels through this
        // struct. A limit of 0 means no limit.
        struct Sink {
            std::string* out;
            size_t limit;
            bool tooBig;
        } sink{&answer, q.maxAnswerBytes, false};
        c.easy_setopt(_curl, CURLOPT_URL, q.url.c_str());
        c.easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a
        // process with several threads.
        c.easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        c.easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(q.connectTimeoutMs));
        c.easy_setopt(_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(q.timeoutMs));
        // A redirect is not followed; its 3xx status goes to the caller like any other answer.
        c.easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 0L);
        c.easy_setopt(_curl, CURLOPT_CUSTOMREQUEST, q.method);
        c.easy_setopt(
            _curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* user) -> size_t {
                auto* s = static_cast<Sink*>(user);
                // With a limit of 10 and 8 bytes held, a chunk of 4 would make 12, so it is
                // refused; exactly 10 passes. Returning fewer bytes than were offered makes
                // libcurl abort the transfer.
                if (s->limit && s->out->size() + size * n > s->limit) {
                    s->tooBig = true;
                    return 0;
                }
                s->out->append(data, size * n);
                return size * n;
            });
        c.easy_setopt(_curl, CURLOPT_WRITEDATA, &sink);
        // Without this libcurl never calls the progress function, and Stop could not interrupt a
        // transfer.
        c.easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
        c.easy_setopt(
            _curl, CURLOPT_XFERINFOFUNCTION,
            +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;  // quitting: give up at once
            });
        c.easy_setopt(_curl, CURLOPT_XFERINFODATA, &_stop);
        curl_slist* headers = c.slist_append(nullptr, "Accept: application/json");
        headers = c.slist_append(headers, "Expect:");  // no wait for a go-ahead before the body
        std::string authorization;
        if (!q.bearer.empty()) {
            authorization = "Authorization: Bearer " + q.bearer;
            headers = c.slist_append(headers, authorization.c_str());
        }
        if (std::strcmp(q.method, "GET") != 0) {
            headers = c.slist_append(headers, "Content-Type: application/json");
            // libcurl keeps only the pointer, so q.body must stay unchanged until easy_perform
            // returns. The explicit size lets the body contain zero bytes.
            c.easy_setopt(_curl, CURLOPT_POSTFIELDS, q.body.c_str());
            c.easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
        }
        c.easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
        const CURLcode rc = c.easy_perform(_curl);
        c.slist_free_all(headers);
        std::fill(authorization.begin(), authorization.end(), '\0');
        if (rc != CURLE_OK || sink.tooBig) {
            eng::Log::Debug("cloud: %s: %s", q.method,
                            sink.tooBig ? "the answer is too big" : c.easy_strerror(rc));
        } else {
            // Any HTTP status counts as an answer, 404 and 500 included; judging it is left to the
            // caller.
            c.easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &r.status);
            r.body = std::move(answer);
        }
        done(std::move(r));
    }

  private:
    const CurlApi* _api;
    CURL* _curl = nullptr;
    std::atomic<bool> _stop{false};
};

}  // namespace

std::unique_ptr<IHttpTransport> MakeHttpTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace platform

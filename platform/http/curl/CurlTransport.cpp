#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/core/Log.h"
#include "platform/http/HttpTransport.h"

namespace platform {

namespace {

// One connection handle, used by one worker thread at a time; it answers before Send returns.
class CurlTransport final : public IHttpTransport {
  public:
    CurlTransport() {
        static std::once_flag curlInit;
        std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        _curl = curl_easy_init();
    }
    ~CurlTransport() override {
        if (_curl) curl_easy_cleanup(_curl);
    }
    bool Blocking() const override { return true; }
    void Stop() override { _stop = true; }

    void Send(const HttpRequest& q, std::function<void(HttpResponse)> done) override {
        HttpResponse r;
        if (!_curl || _stop) {
            done(std::move(r));
            return;
        }
        curl_easy_reset(_curl);
        std::string answer;
        struct Sink {
            std::string* out;
            size_t limit;
            bool tooBig;
        } sink{&answer, q.maxAnswerBytes, false};
        curl_easy_setopt(_curl, CURLOPT_URL, q.url.c_str());
        curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(q.connectTimeoutMs));
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(q.timeoutMs));
        curl_easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(_curl, CURLOPT_CUSTOMREQUEST, q.method);
        curl_easy_setopt(
            _curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* user) -> size_t {
                auto* s = static_cast<Sink*>(user);
                if (s->limit && s->out->size() + size * n > s->limit) {
                    s->tooBig = true;
                    return 0;
                }
                s->out->append(data, size * n);
                return size * n;
            });
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(
            _curl, CURLOPT_XFERINFOFUNCTION,
            +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;  // quitting: give up at once
            });
        curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, &_stop);
        curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
        headers = curl_slist_append(headers, "Expect:");  // no wait for a go-ahead before the body
        std::string authorization;
        if (!q.bearer.empty()) {
            authorization = "Authorization: Bearer " + q.bearer;
            headers = curl_slist_append(headers, authorization.c_str());
        }
        if (std::strcmp(q.method, "GET") != 0) {
            headers = curl_slist_append(headers, "Content-Type: application/json");
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, q.body.c_str());
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
        }
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
        const CURLcode rc = curl_easy_perform(_curl);
        curl_slist_free_all(headers);
        std::fill(authorization.begin(), authorization.end(), '\0');
        if (rc != CURLE_OK || sink.tooBig) {
            eng::Log::Debug("cloud: %s: %s", q.method,
                            sink.tooBig ? "the answer is too big" : curl_easy_strerror(rc));
        } else {
            curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &r.status);
            r.body = std::move(answer);
        }
        done(std::move(r));
    }

  private:
    CURL* _curl = nullptr;
    std::atomic<bool> _stop{false};
};

}  // namespace

std::unique_ptr<IHttpTransport> MakeHttpTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace platform

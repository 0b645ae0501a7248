#include <emscripten/emscripten.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/http/HttpTransport.h"

// The browser's fetch(), through a few lines of JavaScript: it answers with the status and body
// of any answer (emscripten_fetch takes a non-2xx answer for a failure) and knows nothing of
// caches or storage. The answer comes back from the browser's event loop on the main thread.
// clang-format off
EM_JS(void, sushi_fetch_start, (int id, const char* method, const char* url, const char* body, int bodyLength,
                                const char* bearer, int timeoutMs, int maxBytes), {
    const verb = UTF8ToString(method);
    const token = UTF8ToString(bearer);
    const options = { method: verb, headers: { 'Accept': 'application/json' }, cache: 'no-store',
                      credentials: 'same-origin', redirect: 'error' };
    if (token) options.headers['Authorization'] = 'Bearer ' + token;
    if (verb !== 'GET') {
        options.headers['Content-Type'] = 'application/json';
        options.body = HEAPU8.slice(body, body + bodyLength);
    }
    const abort = typeof AbortController === 'function' ? new AbortController() : null;
    if (abort) options.signal = abort.signal;
    const timer = setTimeout(() => { if (abort) abort.abort(); }, timeoutMs);
    const finish = (status, bytes) => {
        clearTimeout(timer);
        const at = _sushi_fetch_buffer(id, bytes ? bytes.length : 0);
        if (at && bytes) HEAPU8.set(bytes, at);
        _sushi_fetch_done(id, status);
    };
    fetch(UTF8ToString(url), options)
        .then((r) => r.arrayBuffer().then((b) => {
            const bytes = new Uint8Array(b);
            if (maxBytes > 0 && bytes.length > maxBytes) finish(0, null);
            else finish(r.status, bytes);
        }))
        .catch(() => finish(0, null));
});
// clang-format on

namespace platform {

namespace {

struct Pending {
    const void* owner;
    std::function<void(HttpResponse)> done;
    HttpResponse response;
};
std::map<int, Pending>& InFlight() {
    static std::map<int, Pending> calls;
    return calls;
}

class FetchTransport final : public IHttpTransport {
  public:
    ~FetchTransport() override { Stop(); }
    bool Blocking() const override { return false; }
    // Answers still on their way find nobody.
    void Stop() override {
        for (auto it = InFlight().begin(); it != InFlight().end();)
            it = it->second.owner == this ? InFlight().erase(it) : std::next(it);
    }
    void Send(const HttpRequest& q, std::function<void(HttpResponse)> done) override {
        static int next = 0;
        const int id = ++next;
        InFlight()[id] = Pending{this, std::move(done), {}};
        sushi_fetch_start(id, q.method, q.url.c_str(), q.body.data(), static_cast<int>(q.body.size()),
                          q.bearer.c_str(), q.timeoutMs, static_cast<int>(q.maxAnswerBytes));
    }
};

}  // namespace

std::unique_ptr<IHttpTransport> MakeHttpTransport() {
    return std::make_unique<FetchTransport>();
}

}  // namespace platform

extern "C" {

// Room for an answer's body; null when the call was given up.
EMSCRIPTEN_KEEPALIVE uint8_t* sushi_fetch_buffer(int id, int length) {
    auto it = platform::InFlight().find(id);
    if (it == platform::InFlight().end()) return nullptr;
    it->second.response.body.assign(static_cast<size_t>(length > 0 ? length : 0), '\0');
    return length > 0 ? reinterpret_cast<uint8_t*>(it->second.response.body.data()) : nullptr;
}

EMSCRIPTEN_KEEPALIVE void sushi_fetch_done(int id, int status) {
    auto it = platform::InFlight().find(id);
    if (it == platform::InFlight().end()) return;
    platform::Pending call = std::move(it->second);
    platform::InFlight().erase(it);
    call.response.status = status;
    if (status == 0) call.response.body.clear();
    call.done(std::move(call.response));
}
}

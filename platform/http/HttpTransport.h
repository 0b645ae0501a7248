#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct HttpResponse {
    long status = 0;  // 0: the service was not reached
    std::string body;
};

struct HttpRequest {
    const char* method = "GET";
    std::string url;
    std::string body;    // sent as JSON when the method is not GET
    std::string bearer;  // the account's token; empty: none
    int connectTimeoutMs = 3000;
    int timeoutMs = 10000;
    size_t maxAnswerBytes = 0;  // a bigger answer counts as not reached
};

// How a request reaches the service. A blocking transport (libcurl on the desktop) answers
// before Send returns, on the worker thread that asked; the browser's answers later, on the main
// thread, from the browser's own event loop.
class IHttpTransport {
  public:
    virtual ~IHttpTransport() = default;
    virtual bool Blocking() const = 0;
    virtual void Send(const HttpRequest& request, std::function<void(HttpResponse)> done) = 0;
    // Quitting: what is on its way is given up as soon as possible.
    virtual void Stop() {}
};

// The build's own transport.
std::unique_ptr<IHttpTransport> MakeHttpTransport();

}  // namespace platform

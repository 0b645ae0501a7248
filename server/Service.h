#pragma once
#include <functional>
#include <memory>
#include <string>

#include "server/RateLimiter.h"
#include "server/StaticFiles.h"
#include "server/Store.h"
#include "server/VerifierPool.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0: any free port (see Service::port())
    // The two boards (their identifiers from the game's service configuration): the bill's total
    // and the plates it counts.
    std::string scoreBoard = "leaderboard_score";
    std::string platesBoard = "leaderboard_sushi_eaten";

    int threads = 128;  // a kept-alive connection holds one while it lasts
    int readTimeoutS = 5;   // a client that sends nothing for this long is dropped
    int writeTimeoutS = 5;  // and one that reads nothing
    size_t maxBodyBytes = 1024 * 1024;
    size_t maxSaveBytes = 64 * 1024;
    int maxSavesPerAccount = 8;

    // Requests per second and bursts; 0 per second: no limit.
    double addressRate = 50, addressBurst = 200;
    double accountRate = 10, accountBurst = 60;
    double signupRate = 0.5, signupBurst = 20;  // new accounts per address
    // A score report costs this many of the account's requests: it takes a replay's worth of CPU.
    double scoreCost = 5;

    VerifierPool::Options verify;
    // The built browser page to serve beside the API (--web); empty: none.
    std::string webDir;
    // Seconds since 1970; tests move it.
    std::function<int64_t()> now;
};

// The HTTP service over a store: accounts, saved games, score reports proven by replay, boards.
// Nothing is kept between requests but in the store (and the rate limiters' counts).
class Service {
  public:
    Service(ServiceOptions options, std::unique_ptr<Store> store);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds the address; false with `error` when it cannot.
    bool Bind(std::string& error);
    int port() const { return _port; }
    // Serves until Stop() (from another thread or a signal's watcher).
    void Run();
    void Stop();

  private:
    struct Caller;
    void Routes();
    void ServePage(const httplib::Request& req, httplib::Response& res);
    bool Authorize(const httplib::Request& req, httplib::Response& res, Caller& caller);
    bool Limit(RateLimiter& limiter, const std::string& key, httplib::Response& res, double cost = 1);
    void ReadAccount(const Caller& caller, httplib::Response& res);
    void RenameAccount(const Caller& caller, const std::string& body, httplib::Response& res);
    void ReadSave(const Caller& caller, const std::string& name, httplib::Response& res);
    void WriteSave(const Caller& caller, const std::string& name, const std::string& body,
                   httplib::Response& res);
    void ReportScore(const Caller& caller, const std::string& body, httplib::Response& res);
    bool BoardQuery(const httplib::Request& req, httplib::Response& res, std::string& board, int64_t& period,
                    int64_t& limit, int64_t defaultLimit);
    int64_t Now() const;

    ServiceOptions _options;
    std::unique_ptr<Store> _store;
    std::unique_ptr<VerifierPool> _verifier;
    std::unique_ptr<httplib::Server> _http;
    StaticFiles _web;
    RateLimiter _byAddress;
    RateLimiter _byAccount;
    RateLimiter _signups;
    int _port = 0;
    int _listenSocket = -1;
};

}  // namespace server

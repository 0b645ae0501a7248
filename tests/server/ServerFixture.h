#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/Service.h"
#include "tests/support/TempDir.h"

namespace test {

using Json = nlohmann::json;

// A service of the test's own on a free loopback port, its database in a fresh folder, its
// replays verified by the stand-in worker (whose "replays" say what to answer).
class ServerTest : public ::testing::Test {
  protected:
    static server::ServiceOptions Defaults() {
        server::ServiceOptions o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.threads = 16;
        o.addressRate = o.accountRate = o.signupRate = 0;
        o.verify.command = {SUSHI_FAKE_VERIFIER};
        o.verify.workers = 2;
        o.verify.timeoutMs = 3000;
        return o;
    }

    void Start(server::ServiceOptions options = Defaults()) {
        options.now = [this] { return now.load(); };
        std::string error;
        auto store = server::OpenStore("sqlite:" + (dir / "server.sqlite").string(), error);
        ASSERT_TRUE(store) << error;
        service = std::make_unique<server::Service>(std::move(options), std::move(store));
        ASSERT_TRUE(service->Bind(error)) << error;
        port = service->port();
        thread = std::thread([this] { service->Run(); });
        // Serving once the health check answers (Stop() before that would not reach it).
        for (int i = 0; i < 500 && Call("GET", "/v1/health").status != 200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void TearDown() override {
        if (!service) return;
        service->Stop();
        thread.join();
        service.reset();
    }

    struct Reply {
        int status = 0;  // 0: no answer
        Json body;
        std::string retryAfter;
    };

    Reply Call(const std::string& method, const std::string& path, const std::string& token = {},
               const std::string& body = {}) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30, 0);
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result r = method == "GET"    ? client.Get(path, headers)
                            : method == "PUT"  ? client.Put(path, headers, body, "application/json")
                            : method == "POST" ? client.Post(path, headers, body, "application/json")
                                               : client.Delete(path, headers);
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.body = Json::parse(r->body, nullptr, false);
        out.retryAfter = r->get_header_value("Retry-After");
        return out;
    }
    Reply Call(const std::string& method, const std::string& path, const std::string& token,
               const Json& body) {
        return Call(method, path, token, body.dump());
    }

    struct Player {
        std::string id;
        std::string token;
        std::string name;
    };
    Player NewPlayer() {
        const Reply r = Call("POST", "/v1/accounts", std::string(), std::string());
        EXPECT_EQ(r.status, 201);
        if (r.status != 201) return {};
        return Player{r.body["account"], r.body["token"], r.body["name"]};
    }

    // A request written byte for byte, for what a well-behaved client would never send; the
    // status line's code, 0 when the server closed without one.
    int Raw(const std::string& request) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return 0;
        }
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buf[64] = {};
        const ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
        ::close(fd);
        if (n < 12 || std::string(buf, 9) != "HTTP/1.1 ") return 0;
        return std::atoi(buf + 9);
    }

    TempDir dir{"sushi-server"};
    std::atomic<int64_t> now{1798761600};  // Friday 1 January 2027, 00:00 UTC
    std::unique_ptr<server::Service> service;
    std::thread thread;
    int port = 0;
};

}  // namespace test

#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/Service.h"
#include "tests/support/TempDir.h"

namespace test {

using Json = nlohmann::json;

// Runs fn(0) ... fn(n - 1) on n threads let go at the same moment.
template <class F>
void Concurrently(int n, F&& fn) {
    std::barrier start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            fn(i);
        });
    }
    for (auto& t : threads) t.join();
}

// The database a test's service keeps: SQLite in the test's folder, or, when the tests run
// against PostgreSQL (SUSHI_SERVER_TEST_PG names the socket folder of the tests' own cluster), a
// fresh database of this test's own there.
class TestDatabase {
  public:
    explicit TestDatabase(const TempDir& dir) {
        const char* pg = std::getenv("SUSHI_SERVER_TEST_PG");
        if (!pg || !*pg) {
            _sqlite = (dir / "server.sqlite").string();
            _address = "sqlite:" + _sqlite;
            return;
        }
        static std::atomic<int> serial{0};
        const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
        _admin = std::string("host=") + pg + " port=5432 user=sushi dbname=postgres";
        EXPECT_TRUE(ExecIn(_admin, "CREATE DATABASE " + name));
        _pg = std::string("host=") + pg + " port=5432 user=sushi dbname=" + name;
        _address = "postgresql:///" + name + "?host=" + pg + "&port=5432&user=sushi";
    }
    ~TestDatabase() {
        if (!_admin.empty())
            ExecIn(_admin, "DROP DATABASE IF EXISTS " + _pg.substr(_pg.rfind('=') + 1) + " WITH (FORCE)");
    }
    const std::string& address() const { return _address; }
    bool postgres() const { return !_pg.empty(); }
    // SQL of the test's own, for what the service itself would never do.
    bool Exec(const std::string& sql) {
        if (postgres()) return ExecIn(_pg, sql);
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open(_sqlite.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

  private:
    static bool ExecIn(const std::string& conninfo, const std::string& sql) {
        PGconn* c = PQconnectdb(conninfo.c_str());
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return ok;
    }
    std::string _address;
    std::string _sqlite;
    std::string _pg;
    std::string _admin;
};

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
        auto store = server::OpenStore(database.address(), error);
        ASSERT_TRUE(store) << error;
        service = std::make_unique<server::Service>(std::move(options), std::move(store));
        ASSERT_TRUE(service->Bind(error)) << error;
        port = service->port();
        thread = std::thread([this] { service->Run(); });
        // Serving once the health check answers (Stop() before that would not reach it).
        for (int i = 0; i < 500 && Call("GET", "/v1/health").status != 200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Another server on the same database, as several behind one address would be; its port.
    int StartAnother(server::ServiceOptions options = Defaults()) {
        options.now = [this] { return now.load(); };
        std::string error;
        auto store = server::OpenStore(database.address(), error);
        EXPECT_TRUE(store) << error;
        others.push_back(std::make_unique<server::Service>(std::move(options), std::move(store)));
        server::Service& s = *others.back();
        EXPECT_TRUE(s.Bind(error)) << error;
        otherThreads.emplace_back([&s] { s.Run(); });
        const int mine = port;
        port = s.port();
        for (int i = 0; i < 500 && Call("GET", "/v1/health").status != 200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = mine;
        return s.port();
    }

    void TearDown() override {
        for (auto& s : others) s->Stop();
        for (auto& t : otherThreads) t.join();
        others.clear();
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
        if (!r) {
            out.body = Json{{"client_error", static_cast<int>(r.error())}};
            return out;
        }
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
    TestDatabase database{dir};
    std::atomic<int64_t> now{1798761600};  // Friday 1 January 2027, 00:00 UTC
    std::unique_ptr<server::Service> service;
    std::thread thread;
    int port = 0;
    std::vector<std::unique_ptr<server::Service>> others;
    std::vector<std::thread> otherThreads;
};

}  // namespace test

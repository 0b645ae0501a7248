/*
 * Runs HttpCloudGames over real HTTP against a small in-process server and checks what reaches the
 * service, the disk and the callbacks. A test starts a FakeService, builds a client on its address
 * and a temporary directory, signs in, and then steps frames until a callback has set a local
 * variable. Callbacks must not run inside the call that asked for them, and several helpers check
 * this. Building a second client on the same directory stands for the next start of the same
 * device, since the token and the queued games are kept there. The server's handlers run on other
 * threads than the test, so its maps sit behind one mutex and its failure switches are atomic.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "engine/platform/Application.h"
#include "platform/http/HttpCloudGames.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::HttpCloudGames;
using platform::SavedGameRequestStatus;

// A small stand-in of the service's contract on a free loopback port, with switches for the
// ways a real one fails.
class FakeService {
  public:
    // Registers the routes before the server listens. Creating an account and reading a board need
    // no token; the other routes pass through Caller() first and stop if it returns an empty id,
    // because it has already filled in the 401 answer.
    FakeService() {
        _http.Post("/v1/accounts", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(_m);
            // Ids count up from 1, so the first account is acc1 with token tok-acc1. Tests rely on
            // this: a second account made by mistake would show up as acc2.
            const std::string id = "acc" + std::to_string(++_accounts);
            _tokens["tok-" + id] = id;
            res.status = 201;
            res.set_content(Json{{"account", id}, {"token", "tok-" + id}, {"name", "Guest " + id}}.dump(),
                            "application/json");
        });
        _http.Get("/v1/me", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = Caller(req, res);
            if (id.empty()) return;
            // Locked only after Caller() has returned. Caller() takes the same mutex, which is not
            // recursive, so calling it with the lock held would deadlock.
            std::lock_guard<std::mutex> lock(_m);
            const std::string name = _names.count(id) ? _names[id] : "Guest " + id;
            res.set_content(Json{{"account", id}, {"name", name}}.dump(), "application/json");
        });
        _http.Put("/v1/me", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = Caller(req, res);
            if (id.empty()) return;
            // With exceptions off, a body that does not parse gives a discarded value, which is
            // not an object. It then falls through to the empty name and the 400 below.
            const Json body = Json::parse(req.body, nullptr, false);
            const std::string name = body.is_object() && body.contains("name") && body["name"].is_string()
                                         ? body["name"].get<std::string>()
                                         : "";
            if (name.empty() || name.find('\n') != std::string::npos) {
                res.status = 400;
                res.set_content(R"({"error": "not a name"})", "application/json");
                return;
            }
            std::lock_guard<std::mutex> lock(_m);
            _names[id] = name;
            res.set_content(Json{{"account", id}, {"name", name}}.dump(), "application/json");
        });
        // The account in the path is matched but not read; the save served is that of the token's
        // owner.
        _http.Get(R"(/v1/saves/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = Caller(req, res);
            if (id.empty()) return;
            std::lock_guard<std::mutex> lock(_m);
            auto it = _saves.find(id);
            if (it == _saves.end()) {
                res.status = 404;
                return;
            }
            res.set_content(Json{{"version", it->second.first}, {"data", it->second.second}}.dump(),
                            "application/json");
        });
        _http.Put(R"(/v1/saves/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = Caller(req, res);
            if (id.empty()) return;
            std::lock_guard<std::mutex> lock(_m);
            const Json body = Json::parse(req.body);
            // An account with no save yet gets version 0 here, so its first write must carry base
            // 0 and is stored as version 1.
            auto& save = _saves[id];
            // A write is taken only if it was made from the current version. With the service at
            // 5, a write with base 4 gets 409 together with version 5 and its data, and nothing is
            // changed.
            if (body["base"].get<int64_t>() != save.first) {
                res.status = 409;
                res.set_content(Json{{"version", save.first}, {"data", save.second}}.dump(),
                                "application/json");
                return;
            }
            save = {save.first + 1, body["data"].get<std::string>()};
            res.set_content(Json{{"version", save.first}}.dump(), "application/json");
        });
        _http.Post("/v1/scores", [this](const httplib::Request& req, httplib::Response& res) {
            // Tested before the token, so while the switch is on any score gets a 500, which the
            // client must treat as a reason to try again later.
            if (scoresFail) {
                res.status = 500;
                return;
            }
            const std::string id = Caller(req, res);
            if (id.empty()) return;
            std::lock_guard<std::mutex> lock(_m);
            const std::string replay = Json::parse(req.body)["replay"];
            // A replay that starts with "bad" is refused for good with 422, unlike the passing
            // failure of a 500.
            if (replay.rfind("bad", 0) == 0) {
                res.status = 422;
                res.set_content(R"({"error": "damaged"})", "application/json");
                return;
            }
            // emplace reports false for a replay already in the set, so sending a game twice gives
            // 409 and leaves the count as it was.
            if (!_replays.emplace(replay).second) {
                res.status = 409;
                return;
            }
            res.set_content(R"({"score": 1, "plates": 1, "ranks": {}})", "application/json");
        });
        _http.Get(R"(/v1/boards/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Longer than the 700 ms the board test allows its client, so the client gives up
            // before this answer is sent.
            if (slowBoards) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content(
                Json{
                    {"entries",
                     Json::array(
                         {{{"rank", 1}, {"account", "acc9"}, {"name", "Ἀθηνᾶ"}, {"value", 900}, {"at", 1}}})},
                    {"total", 1},
                    {"period", req.get_param_value("period")}}
                    .dump(),
                "application/json");
        });
        // Binding comes before the thread starts, so the port is known as soon as the constructor
        // returns. The wait below keeps a request, or the destructor's stop(), from coming before
        // the server runs.
        port = _http.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _http.listen_after_bind(); });
        while (!_http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeService() {
        // stop() makes listen_after_bind return; without it the join would wait forever. The join
        // must end before the members that the handlers use are destroyed.
        _http.stop();
        _thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
    size_t replays() {
        std::lock_guard<std::mutex> lock(_m);
        return _replays.size();
    }
    // Writes past the version check, as if another device had saved. The text is encoded because
    // the map holds data in the base64 form sent over the wire.
    void SetSave(const std::string& account, int64_t version, const std::string& text) {
        std::lock_guard<std::mutex> lock(_m);
        _saves[account] = {version,
                           HttpCloudGames::EncodeBase64(std::vector<uint8_t>(text.begin(), text.end()))};
    }
    // Stores the data as given, so that a test can serve something that is not base64.
    void SetRawSave(const std::string& account, int64_t version, const std::string& data) {
        std::lock_guard<std::mutex> lock(_m);
        _saves[account] = {version, data};
    }
    std::string Save(const std::string& account) {
        std::lock_guard<std::mutex> lock(_m);
        std::vector<uint8_t> bytes;
        HttpCloudGames::DecodeBase64(_saves[account].second, bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    std::atomic<bool> scoresFail{false};
    std::atomic<bool> slowBoards{false};
    int port = 0;

  private:
    // Finds the account behind the bearer token. A missing header, another scheme or an unknown
    // token all end as a failed lookup, which sets the 401 and returns an empty id.
    std::string Caller(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(_m);
        const std::string auth = req.get_header_value("Authorization");
        const std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
        auto it = _tokens.find(token);
        if (it == _tokens.end()) {
            res.status = 401;
            res.set_content(R"({"error": "no token"})", "application/json");
            return "";
        }
        return it->second;
    }
    httplib::Server _http;
    std::thread _thread;
    std::mutex _m;
    int _accounts = 0;
    std::map<std::string, std::string> _tokens;
    // Holds renamed accounts only; GET /v1/me makes up "Guest " and the id for the rest.
    std::map<std::string, std::string> _names;
    // Account to version and base64 data.
    std::map<std::string, std::pair<int64_t, std::string>> _saves;
    std::set<std::string> _replays;
};

class HttpCloud : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        eng::Application::SetOffline(false);
        // The process id and test name keep tests that run at the same time out of each other's
        // token files and queues.
        dir = fs::temp_directory_path() / ("sushi-http-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        TestWorld::TearDown();
        // Clients local to a test body are already destroyed by now, so none still uses the
        // directory.
        fs::remove_all(dir);
    }
    std::unique_ptr<HttpCloudGames> Make(const std::string& url, int timeoutMs = 1000) {
        return std::make_unique<HttpCloudGames>(
            platform::HttpCloudOptions{url, dir.string(), 500, timeoutMs});
    }
    // Steps frames until `done` or a few seconds have gone.
    template <typename Fn>
    bool StepUntil(Fn done) {
        // Up to 500 rounds with a 10 ms sleep, so at least five seconds before giving up. The
        // sleep lets real time pass for the sockets. `done` is asked once more at the end, so it
        // must be harmless to call repeatedly.
        for (int i = 0; i < 500 && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    bool SignIn(HttpCloudGames& cloud) {
        // -1 means no answer yet, 0 a refusal and 1 success. The function returns false both for a
        // refusal and for no answer in time.
        int answer = -1;
        cloud.Authenticate([&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, -1) << "answered inside the call";
        StepUntil([&] { return answer != -1; });
        return answer == 1;
    }
    // Opens the saved game and steps until the answer (checked not to come inside the call).
    std::pair<SavedGameRequestStatus, platform::SavedGameHandle> Open(
        HttpCloudGames& cloud, platform::ConflictCallback onConflict = {}) {
        // Starts as a timeout with no handle, which is what the caller sees if no answer comes.
        std::pair<SavedGameRequestStatus, platform::SavedGameHandle> got{SavedGameRequestStatus::TimeoutError,
                                                                         nullptr};
        bool answered = false;
        cloud.OpenWithManualConflictResolution(
            "SavedGame", platform::DataSource::ReadCacheOrNetwork, true, std::move(onConflict),
            [&](SavedGameRequestStatus s, const platform::SavedGameHandle& h) {
                got = {s, h};
                answered = true;
            });
        EXPECT_FALSE(answered) << "answered inside the call";
        EXPECT_TRUE(StepUntil([&] { return answered; }));
        return got;
    }
    std::string TokenFileText() {
        std::ifstream in(dir / HttpCloudGames::kTokenFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
    // Lengths 0 to 3 cover each case of padding. The last text is given its length because it
    // starts with a zero byte, which would otherwise end it.
    for (const std::string& text :
         std::vector<std::string>{"", "a", "ab", "abc", "alice;300;3", std::string("\0\xff\x10", 3)}) {
        std::vector<uint8_t> in(text.begin(), text.end()), out;
        ASSERT_TRUE(HttpCloudGames::DecodeBase64(HttpCloudGames::EncodeBase64(in), out));
        EXPECT_EQ(out, in);
    }
    std::vector<uint8_t> out;
    // In order: a length that is not a multiple of four, a character outside the alphabet, too
    // much padding, nothing but padding, and padding before the last character.
    for (const char* bad : {"abc", "ab!d", "a===", "====", "YW=j"})
        EXPECT_FALSE(HttpCloudGames::DecodeBase64(bad, out)) << bad;
}

TEST_F(HttpCloud, FirstSignInMakesAnAccountAndKeepsItsTokenForTheUserAlone) {
    FakeService service;
    {
        auto cloud = Make(service.url());
        ASSERT_TRUE(SignIn(*cloud));
        EXPECT_EQ(cloud->LocalUserId(), "acc1");
        EXPECT_EQ(cloud->PlayerName(), "Guest acc1");
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / HttpCloudGames::kTokenFile).c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(TokenFileText().find("tok-acc1"), std::string::npos);
    // The next start signs in as the same account, and no new one is made; a second ask on the
    // way gets the same answer.
    auto again = Make(service.url());
    int second = -1;
    // Asked before SignIn() asks again, and checked below without further steps, so this callback
    // must have been answered by the time the later one is.
    again->Authenticate([&](bool ok) { second = ok; });
    ASSERT_TRUE(SignIn(*again));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(again->LocalUserId(), "acc1");
}

TEST_F(HttpCloud, ADeadServiceFailsCallsLaterAndAKnownDeviceStaysSignedIn) {
    int port = 0;
    {
        FakeService service;
        port = service.port;
        auto cloud = Make(service.url());
        ASSERT_TRUE(SignIn(*cloud));
    }
    // Nothing listens there now.
    auto cloud = Make("http://127.0.0.1:" + std::to_string(port));
    // Succeeds with no service because the token file from the first client is still in the
    // directory.
    ASSERT_TRUE(SignIn(*cloud));
    EXPECT_EQ(cloud->LocalUserId(), "acc1");
    EXPECT_EQ(Open(*cloud).first, SavedGameRequestStatus::InternalError);

    // A device that never had an account is not signed in.
    fs::remove(dir / HttpCloudGames::kTokenFile);
    auto fresh = Make("http://127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(SignIn(*fresh));
}

TEST_F(HttpCloud, FinishedGamesWaitInTheQueueUntilTheServiceRecordsOrRefusesThem) {
    FakeService service;
    auto cloud = Make(service.url());
    ASSERT_TRUE(SignIn(*cloud));
    service.scoresFail = true;
    cloud->QueueFinishedGame("game one", 300, 3);
    cloud->QueueFinishedGame("bad game", 900, 9);
    // True although both games are still queued, so a true result does not mean that the queue is
    // empty.
    EXPECT_TRUE(cloud->DrainPending(std::chrono::seconds(5)));
    EXPECT_EQ(cloud->queuedGames(), 2u);  // a 500 keeps them
    // A report of the best those games made is answered from them.
    int reported = -1;
    cloud->ReportScore(300, "leaderboard_score", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(StepUntil([&] { return reported != -1; }));
    EXPECT_EQ(reported, 1);
    // 5000 is above both queued games, 300 and 900, so nothing backs the report and it is answered
    // false.
    cloud->ReportScore(5000, "leaderboard_score", [&](bool ok) { reported = ok; });
    // Clearing the old answer after the call works because callbacks come in a later step; one
    // made inside the call would be wiped out here.
    reported = -1;
    ASSERT_TRUE(StepUntil([&] { return reported != -1; }));
    EXPECT_EQ(reported, 0);

    // The next start sends them: one recorded, one refused for good, both gone from the queue.
    service.scoresFail = false;
    // Ends the old client before the new one is built; plain assignment would build the new one
    // while the old still lived.
    cloud.reset();
    cloud = Make(service.url());
    ASSERT_TRUE(SignIn(*cloud));
    EXPECT_TRUE(cloud->DrainPending(std::chrono::seconds(5)));
    EXPECT_EQ(cloud->queuedGames(), 0u);
    // Only "game one" was recorded; "bad game" got the 422 and left the queue without being
    // stored.
    EXPECT_EQ(service.replays(), 1u);
    // The same game again changes nothing and leaves the queue.
    cloud->QueueFinishedGame("game one", 300, 3);
    EXPECT_TRUE(cloud->DrainPending(std::chrono::seconds(5)));
    EXPECT_EQ(cloud->queuedGames(), 0u);
    EXPECT_EQ(service.replays(), 1u);
}

TEST_F(HttpCloud, ACommitOnAStaleVersionIsOfferedAsAConflictAtTheNextOpen) {
    FakeService service;
    auto cloud = Make(service.url());
    ASSERT_TRUE(SignIn(*cloud));
    service.SetSave("acc1", 4, "acc1;100;1");
    platform::SavedGameHandle handle;
    auto open = [&](platform::ConflictCallback onConflict) {
        handle = Open(*cloud, std::move(onConflict)).second;
    };
    open({});
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->version, 4);
    service.SetSave("acc1", 5, "acc1;200;2");  // another device wrote meanwhile
    bool committed = false;
    const std::string mine = "acc1;300;1";
    // The handle is from version 4 while the service is at 5. The commit still reports success,
    // yet the service keeps the other device's text; the player's own text comes back as the
    // conflict at the next open.
    cloud->CommitUpdate(handle, {}, std::vector<uint8_t>(mine.begin(), mine.end()),
                        [&](SavedGameRequestStatus s, const platform::SavedGameHandle&) {
                            committed = s == SavedGameRequestStatus::Success;
                        });
    ASSERT_TRUE(StepUntil([&] { return committed; }));
    EXPECT_EQ(service.Save("acc1"), "acc1;200;2");
    std::string offeredBase, offeredOther;
    open([&](platform::IConflictResolver& r, const platform::SavedGameHandle&, const std::vector<uint8_t>& od,
             const platform::SavedGameHandle& u, const std::vector<uint8_t>& ud) {
        offeredBase.assign(od.begin(), od.end());
        offeredOther.assign(ud.begin(), ud.end());
        // Picks the player's own text over the service's. It is then written from version 5, which
        // the service accepts and stores as version 6.
        r.ChooseMetadata(u);
    });
    EXPECT_EQ(offeredBase, "acc1;200;2");
    EXPECT_EQ(offeredOther, mine);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->version, 6);
    EXPECT_EQ(service.Save("acc1"), mine);
}

TEST_F(HttpCloud, AMalformedSavedGameFromTheServiceFailsTheOpenAndIsNotTaken) {
    FakeService service;
    auto cloud = Make(service.url());
    ASSERT_TRUE(SignIn(*cloud));
    // The reply is sound JSON with a version, so only decoding the data can fail.
    service.SetRawSave("acc1", 3, "not base64!");
    EXPECT_EQ(Open(*cloud).first, SavedGameRequestStatus::InternalError);
}

TEST_F(HttpCloud, ANewNameIsKeptForTheNextStartAndARefusedOneSaysWhy) {
    // An optional lets the test shut the service down halfway. It is built in place because a
    // class holding a mutex cannot be moved, and the address is copied out for use after it is
    // gone.
    std::optional<FakeService> service(std::in_place);
    const std::string url = service->url();
    auto cloud = Make(url);
    ASSERT_TRUE(SignIn(*cloud));
    auto rename = [&](const std::string& name) {
        std::pair<int, std::string> answer{-1, ""};
        cloud->SetPlayerName(name, [&](bool ok, const std::string& why) { answer = {ok, why}; });
        EXPECT_EQ(answer.first, -1) << "answered inside the call";
        StepUntil([&] { return answer.first != -1; });
        return answer;
    };
    EXPECT_EQ(rename("Ёлка 寿司"), (std::pair<int, std::string>{1, ""}));
    EXPECT_EQ(cloud->PlayerName(), "Ёлка 寿司");
    // The service refuses the line break with a 400, and the error text in its body must arrive as
    // the reason; the name held by the client stays as it was.
    EXPECT_EQ(rename("a\nb"), (std::pair<int, std::string>{0, "not a name"}));
    EXPECT_EQ(cloud->PlayerName(), "Ёлка 寿司");
    // The next start shows it, from the service or, when it does not answer, from the device.
    cloud = Make(url);
    ASSERT_TRUE(SignIn(*cloud));
    EXPECT_EQ(cloud->PlayerName(), "Ёлка 寿司");
    cloud.reset();
    // With the service gone, the name can only come from what the device kept.
    service.reset();
    cloud = Make(url);
    ASSERT_TRUE(SignIn(*cloud));
    EXPECT_EQ(cloud->PlayerName(), "Ёлка 寿司");
    EXPECT_NE(TokenFileText().find("Ёлка 寿司"), std::string::npos);
}

TEST_F(HttpCloud, BoardsAreReadAndASlowServiceTimesOut) {
    FakeService service;
    auto cloud = Make(service.url(), 700);
    ASSERT_TRUE(SignIn(*cloud));
    int ok = -1;
    platform::BoardPage page;
    cloud->LoadBoard("leaderboard_score", platform::BoardPeriod::Week, 0, 10,
                     [&](bool k, const platform::BoardPage& p) {
                         ok = k;
                         page = p;
                     });
    ASSERT_TRUE(StepUntil([&] { return ok != -1; }));
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(page.entries.size(), 1u);
    EXPECT_EQ(page.entries[0].name, "Ἀθηνᾶ");
    EXPECT_EQ(page.entries[0].value, 900);
    service.slowBoards = true;
    ok = -1;
    cloud->LoadBoard("leaderboard_score", platform::BoardPeriod::AllTime, 0, 10,
                     [&](bool k, const platform::BoardPage&) { ok = k; });
    // The wait is well over the client's 700 ms limit, so an answer of 0 comes from the client
    // giving up, not from the test running out of time.
    ASSERT_TRUE(StepUntil([&] { return ok != -1; }));
    EXPECT_EQ(ok, 0);
}

}  // namespace

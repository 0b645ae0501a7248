// Drives a running sushi-server with N clients over loopback for a fixed time: board reads, saved
// games and score reports with real replays, each client an account of its own on a kept-alive
// connection. Prints requests per second and p50/p99/max latency per kind, then reads everything
// back: every save and every best the server acknowledged with a 2xx must be there.
//   bench_load PORT[,PORT...] [CLIENTS [SECONDS [REPLAY_DIR]]]   (200 clients, 10 s)
// With several ports (servers on one database) the clients are spread over them, and a client
// whose server stops answering goes on with the next.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "server/Crypto.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

enum Kind { kTop, kAround, kSave, kScore, kKinds };
const char* const kNames[kKinds] = {"board top 50", "board around me", "save", "score report"};

struct Tally {
    std::vector<double> ms;
    long ok = 0;       // 2xx
    long refused = 0;  // 4xx the client expects (409 on a race, 422)
    long failed = 0;   // anything else
};

struct Client {
    std::string account;
    std::string token;
    int64_t version = 0;     // the last saved version the server acknowledged
    std::string data;        // and its bytes
    int64_t bestScore = -1;  // the best acknowledged score report
    int64_t bestPlates = -1;
    Tally tally[kKinds];
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_load PORT[,PORT...] [CLIENTS [SECONDS [REPLAY_DIR]]]\n");
        return 2;
    }
    std::vector<int> ports;
    for (const char* p = argv[1]; *p;) {
        ports.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
    }
    const int port = ports[0];
    const int clients = argc > 2 ? std::atoi(argv[2]) : 200;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10;
    // LOAD_RATE=N paces the clients to N requests a second between them, as players who read
    // a board before the next tap; unset or 0, every client asks again as soon as it is answered.
    const char* rateText = std::getenv("LOAD_RATE");
    const double rate = rateText ? std::atof(rateText) : 0.0;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(rate > 0 ? clients / rate : 0.0));
    std::vector<std::string> replays;
    if (argc > 4) {
        for (const auto& f : std::filesystem::directory_iterator(argv[4])) {
            if (f.path().extension() != ".replay") continue;
            std::ifstream in(f.path());
            replays.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    std::atomic<size_t> nextReplay{0};

    std::vector<Client> all(clients);
    for (Client& c : all) {
        httplib::Client http("127.0.0.1", port);
        auto r = http.Post("/v1/accounts", "", "application/json");
        if (!r || r->status != 201) {
            std::fprintf(stderr, "bench_load: cannot make an account (is the signup limit off?)\n");
            return 1;
        }
        const Json j = Json::parse(r->body);
        c.account = j["account"];
        c.token = j["token"];
    }

    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    const auto run = [&](Client& c, unsigned seed) {
        size_t server = seed % ports.size();
        auto connect = [&] {
            auto h = std::make_unique<httplib::Client>("127.0.0.1", ports[server]);
            h->set_keep_alive(true);
            h->set_tcp_nodelay(true);
            h->set_read_timeout(60, 0);
            return h;
        };
        std::unique_ptr<httplib::Client> client = connect();
        const httplib::Headers auth = {{"Authorization", "Bearer " + c.token}};
        std::mt19937 rng(seed);
        int n = 0;
        // Paced clients start spread over one interval, so they do not all ask at once.
        auto next = Clock::now() + interval * (seed % 1000) / 1000;
        while (Clock::now() < deadline) {
            if (rate > 0) {
                std::this_thread::sleep_until(next);
                next += interval;
            }
            // The mix: mostly board reads, some saves, a report when a replay is left.
            const int roll = static_cast<int>(rng() % 100);
            Kind kind = roll < 60 ? kTop : roll < 80 ? kAround : roll < 95 ? kSave : kScore;
            size_t replay = 0;
            if (kind == kScore && (replay = nextReplay++) >= replays.size()) kind = kTop;
            const auto t0 = Clock::now();
            std::string data;
            if (kind == kSave) data = c.account + ";" + std::to_string(++n) + ";0";
            httplib::Client& http = *client;
            httplib::Result r =
                kind == kTop      ? http.Get("/v1/boards/leaderboard_score?limit=50", auth)
                : kind == kAround ? http.Get("/v1/boards/leaderboard_sushi_eaten/me?limit=11", auth)
                : kind == kSave
                    ? http.Put("/v1/saves/SavedGame", auth,
                               Json{{"base", c.version}, {"data", server::Base64Encode(data)}}.dump(),
                               "application/json")
                    : http.Post("/v1/scores", auth, Json{{"replay", replays[replay]}}.dump(),
                                "application/json");
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            Tally& t = c.tally[kind];
            t.ms.push_back(ms);
            const int status = r ? r->status : 0;
            if (status >= 200 && status < 300) {
                ++t.ok;
                if (kind == kSave) {
                    c.version = Json::parse(r->body)["version"];
                    c.data = data;
                } else if (kind == kScore) {
                    const Json j = Json::parse(r->body);
                    c.bestScore = std::max<int64_t>(c.bestScore, j["score"]);
                    c.bestPlates = std::max<int64_t>(c.bestPlates, j["plates"]);
                }
            } else if (status == 409 || status == 404 || status == 422) {
                ++t.refused;
                if (kind == kSave && status == 409) c.version = Json::parse(r->body)["version"];
            } else {
                ++t.failed;
                // A server that is down is asked again a little later, as a game would, or
                // another one is.
                if (status == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    server = (server + 1) % ports.size();
                    client = connect();
                }
            }
        }
    };
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < clients; ++i) threads.emplace_back(run, std::ref(all[i]), 1000u + i);
    for (auto& t : threads) t.join();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("%d clients for %.1f s on %zu server(s) (%zu replays)\n", clients, wall, ports.size(),
                replays.size());
    long requests = 0, acked = 0;
    for (int k = 0; k < kKinds; ++k) {
        Tally sum;
        for (Client& c : all) {
            sum.ms.insert(sum.ms.end(), c.tally[k].ms.begin(), c.tally[k].ms.end());
            sum.ok += c.tally[k].ok;
            sum.refused += c.tally[k].refused;
            sum.failed += c.tally[k].failed;
        }
        if (sum.ms.empty()) continue;
        std::sort(sum.ms.begin(), sum.ms.end());
        requests += static_cast<long>(sum.ms.size());
        acked += sum.ok;
        std::printf(
            "%-16s %8.0f/s  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms  2xx %ld  409/404/422 %ld  other %ld\n",
            kNames[k], static_cast<double>(sum.ms.size()) / wall, sum.ms[sum.ms.size() / 2],
            sum.ms[sum.ms.size() * 99 / 100], sum.ms.back(), sum.ok, sum.refused, sum.failed);
    }

    // Read back what was acknowledged, from the first server (the last one may have been killed).
    long checked = 0, found = 0;
    httplib::Client http("127.0.0.1", port);
    std::map<std::string, int64_t> bests;
    for (int offset = 0;; offset += 100) {
        auto r = http.Get("/v1/boards/leaderboard_score?limit=100&offset=" + std::to_string(offset));
        if (!r || r->status != 200) break;
        const Json j = Json::parse(r->body);
        for (const auto& e : j["entries"]) bests[e["account"]] = e["value"];
        if (j["entries"].size() < 100) break;
    }
    for (Client& c : all) {
        const httplib::Headers auth = {{"Authorization", "Bearer " + c.token}};
        if (c.version > 0) {
            ++checked;
            auto r = http.Get("/v1/saves/SavedGame", auth);
            if (r && r->status == 200) {
                const Json j = Json::parse(r->body);
                const int64_t v = j["version"];
                if (v > c.version ||
                    (v == c.version && server::Base64Decode(j["data"].get<std::string>()) == c.data))
                    ++found;
            }
        }
        if (c.bestScore >= 0) {
            ++checked;
            const auto it = bests.find(c.account);
            if (it != bests.end() && it->second >= c.bestScore) ++found;
        }
    }
    std::printf(
        "requests %ld, 2xx acknowledged %ld; acknowledged saves and bests checked %ld, found %ld, lost %ld\n",
        requests, acked, checked, found, checked - found);
    return checked == found ? 0 : 1;
}

// sushi-server: the online service for saved games and leaderboards (see the README).
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/Service.h"
#include "server/VerifyProtocol.h"
#ifdef SUSHI_SERVER_VERIFIER
#include "engine/core/Log.h"
#include "verify/VerifyGameReplay.h"
#endif

namespace {

namespace fs = std::filesystem;

// Declared here because main calls it. One of two definitions follows main, picked by
// SUSHI_SERVER_VERIFIER, and both must keep this signature.
int RunVerifyWorker();

// The board identifiers from the game's service configuration, so the server and the game name
// the same boards.
bool ReadBoards(const std::string& path, server::ServiceOptions& options) {
    std::ifstream in(path);
    // With exceptions off, a file that is absent or malformed gives a discarded value. That value
    // is not an object, so the lambda below returns false for it instead of throwing.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    // `out` is written after the checks have passed, so a key that is absent, empty or not text
    // leaves the value already in the options.
    const auto board = [&](const char* key, std::string& out) {
        if (!j.is_object() || !j.contains("cloud") || !j["cloud"].is_object()) return false;
        const auto it = j["cloud"].find(key);
        if (it == j["cloud"].end() || !it->is_string() || it->get<std::string>().empty()) return false;
        out = it->get<std::string>();
        return true;
    };
    // The second key is looked up only if the first was found. When just the second is lacking,
    // the score board has already been replaced although the result is false; main's warning
    // prints whatever the options then hold.
    return board("leaderboard_score", options.scoreBoard) && board("leaderboard_sushi_eaten", options.platesBoard);
}

// The per-user data folder, by the game's own convention, with a folder of the server's own.
std::string DefaultDataDir() {
    // SDL creates the folder if needed and hands over a string that must be released with
    // SDL_free, hence the copy first. Without such a folder the working directory serves.
    char* pref = SDL_GetPrefPath("SushiCounter", "SushiServer");
    if (!pref) return ".";
    std::string dir = pref;
    SDL_free(pref);
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

// Splits at the last colon, so an IPv6 host may hold colons of its own: "[::1]:8787" gives host
// "::1" and port 8787. On false, `host` may already have been changed, so callers must not go on
// with it.
bool SplitListen(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    try {
        size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        // `used` must cover the whole tail: "80x" parses as 80 with two of three characters used
        // and is refused. Port 0 is allowed, as --listen offers it for any free port.
        return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        // std::stoi throws on a tail that is empty, not a number or too large for an int; each
        // counts as a bad address.
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"sushi-server: saved games and leaderboards for Sushi Counter, scores proven by replay"};
    std::string listen = "127.0.0.1:8787";
    std::string db;
    std::string dataDir;
    std::string config = std::string(SUSHI_ASSET_DIR) + "/Config/Services.json";
    bool worker = false;
    server::ServiceOptions options;
    // hardware_concurrency() may be 0 when unknown, and one core halves to 0, so at least one
    // worker is kept. Eight threads give four workers.
    options.verify.workers = std::max(1u, std::thread::hardware_concurrency() / 2);
    cli.add_option("--listen", listen, "Address to serve on, HOST:PORT (port 0: any free one)")
        ->capture_default_str();
    cli.add_option("--db", db, "Database: sqlite:PATH (default: sushi-server.sqlite in the data folder)");
    cli.add_option("--data-dir", dataDir, "Data folder (default: the system's per-user folder for Sushi Counter)");
    cli.add_option("--config", config, "The game's service configuration (board identifiers)")->capture_default_str();
    cli.add_option("--threads", options.threads, "Request threads")->capture_default_str();
    cli.add_option("--verify-workers", options.verify.workers, "Replay verification workers (processes)")
        ->capture_default_str();
    cli.add_option("--verify-queue", options.verify.queueLimit, "Replays that may wait for a worker")
        ->capture_default_str();
    cli.add_option("--verify-timeout-ms", options.verify.timeoutMs, "Time limit for one replay")->capture_default_str();
    cli.add_option("--rate-address", options.addressRate, "Requests per second per client address (0: no limit)")
        ->capture_default_str();
    cli.add_option("--rate-account", options.accountRate, "Requests per second per account (0: no limit)")
        ->capture_default_str();
    cli.add_option("--rate-signup", options.signupRate, "New accounts per second per client address (0: no limit)")
        ->capture_default_str();
    cli.add_option("--max-body", options.maxBodyBytes, "Largest request body in bytes")->capture_default_str();
    cli.add_option("--web", options.webDir, "Serve the built browser page in DIR beside the API (at /)");
    cli.add_flag("--verify-worker", worker, "Run as a verification worker (started by the server itself)");
    // The macro returns from main by itself on a bad option or after --help, so what follows runs
    // with options that were parsed.
    CLI11_PARSE(cli, argc, argv);

    // The server's own executable doubles as the worker. The branch comes before the address, the
    // board file and the database are looked at, so a worker opens none of them.
    if (worker) return RunVerifyWorker();

    if (!SplitListen(listen, options.host, options.port)) {
        std::fprintf(stderr, "sushi-server: --listen wants HOST:PORT, not '%s'\n", listen.c_str());
        return 2;
    }
    // Not fatal: the service starts with the identifiers the options still hold.
    if (!ReadBoards(config, options))
        std::fprintf(stderr, "sushi-server: no board identifiers in %s; using %s and %s\n", config.c_str(),
                     options.scoreBoard.c_str(), options.platesBoard.c_str());
    // --data-dir matters only without --db, and the per-user folder is asked for only when both
    // are empty.
    if (db.empty()) db = "sqlite:" + ((dataDir.empty() ? fs::path(DefaultDataDir()) : fs::path(dataDir)) /
                                      "sushi-server.sqlite")
                                         .string();
    std::string error;
    std::unique_ptr<server::Store> store = server::OpenStore(db, error);
    if (!store) {
        std::fprintf(stderr, "sushi-server: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    // Workers are started from this very binary, wherever it was launched from. On failure
    // read_symlink gives an empty path and sets `ec`, and the name the process was started by
    // takes its place.
    options.verify.command = {fs::read_symlink("/proc/self/exe", ec).string(), "--verify-worker"};
    if (ec) options.verify.command[0] = argv[0];

    // Signals are taken by one thread of ours, which stops the service; every other thread
    // (request threads, workers) inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to happen before the service is built and the watcher starts, since a thread takes its
    // mask from the one that creates it. A signal arriving before the watcher waits stays pending
    // and is then picked up by sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    server::Service service(options, std::move(store));
    if (!service.Bind(error)) {
        std::fprintf(stderr, "sushi-server: %s\n", error.c_str());
        return 1;
    }
    // A PostgreSQL address may hold a password: only the kind is shown.
    const std::string where = db.rfind("sqlite:", 0) == 0 ? db : std::string("PostgreSQL");
    std::printf("sushi-server listening on http://%s:%d (%s)\n", options.host.c_str(), service.port(), where.c_str());
    // Output to a pipe or file is buffered in blocks; without the flush, whoever waits for this
    // line to learn the port might not see it while the server runs.
    std::fflush(stdout);
    // Holds references to `service` and `stopSignals`, so it must be joined before main leaves
    // their scope.
    std::thread watcher([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        service.Stop();
    });
    service.Run();
    // Stopped some other way than by a signal: wake the watcher so it can be joined.
    kill(getpid(), SIGTERM);
    // Destroying a thread that was not joined would terminate the process. If a signal had already
    // woken the watcher, the SIGTERM just sent stays pending, because it is blocked, and does no
    // harm to the exit code.
    watcher.join();
    return 0;
}

namespace {

#ifdef SUSHI_SERVER_VERIFIER
// BecomeWorker goes first, so that no log line or game print can land among the framed answers.
// The loop's result travels back through main as the exit code.
int RunVerifyWorker() {
    const int answers = server::BecomeWorker();
    eng::Log::SetMinLevel(eng::LogLevel::Warning);  // a line per scene of every game is no news here
    return server::ServeVerifications(STDIN_FILENO, answers, [](std::string_view replay) {
        const verify::Outcome o = verify::VerifyGameReplay(replay);
        // Filled by position: ok, reason, score, plates, died. Score and plates have the same
        // type, so swapping them, here or in the struct, would compile and record wrong numbers.
        return server::VerifyOutcome{o.ok, o.reason, o.result.score, o.result.plates, o.result.died};
    });
}
#else
// Built before the verification library: every replay is turned away, none is recorded.
int RunVerifyWorker() {
    // It still speaks the full protocol, so the server receives a refusal with a reason instead of
    // a worker that exits at once.
    const int answers = server::BecomeWorker();
    return server::ServeVerifications(STDIN_FILENO, answers, [](std::string_view) {
        return server::VerifyOutcome{false, "this server was built without replay verification", 0, 0, false};
    });
}
#endif

}  // namespace

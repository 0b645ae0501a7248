// A stand-in verification worker for the server's tests: the "replay" is a line of words that
// says what to answer, so the tests can make workers verify, refuse, crash, hang or dawdle.
//   score=S plates=P [died] [sleep=MS]   verifies with that bill
//   reject=REASON                        does not verify
//   crash | hang | garbage               dies, never answers, answers nonsense
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "server/VerifyProtocol.h"

int main() {
    const int answers = server::BecomeWorker();
    return server::ServeVerifications(STDIN_FILENO, answers, [answers](std::string_view replay) {
        server::VerifyOutcome o;
        std::istringstream words{std::string(replay)};
        std::string w;
        while (words >> w) {
            if (w == "crash") std::abort();
            if (w == "hang") std::this_thread::sleep_for(std::chrono::hours(1));
            if (w == "garbage") {
                server::WriteFrame(answers, "not json", -1);
                continue;
            }
            if (w == "died") o.died = true;
            const size_t eq = w.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = w.substr(0, eq);
            const std::string value = w.substr(eq + 1);
            if (key == "score") o.score = std::atoll(value.c_str()), o.ok = true;
            if (key == "plates") o.plates = std::atoll(value.c_str());
            if (key == "reject") o.reason = value;
            if (key == "sleep")
                std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        }
        if (!o.reason.empty()) o.ok = false;
        return o;
    });
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace server {

// How the server speaks to a verification worker (a child process of its own): each message is
// a 4-byte little-endian length and that many bytes. The server sends a replay's text; the
// worker answers with one outcome as a small JSON object.

struct VerifyOutcome {
    bool ok = false;
    std::string reason;  // why it does not verify, one line
    int64_t score = 0;
    int64_t plates = 0;
    bool died = false;
};

constexpr size_t kMaxReplayBytes = 512 * 1024;
constexpr size_t kMaxOutcomeBytes = 4096;

enum class FrameStatus { Ok, Closed, TimedOut, Bad };

// `deadlineMs` < 0: wait as long as it takes (the worker's side, on blocking descriptors).
FrameStatus WriteFrame(int fd, std::string_view bytes, int deadlineMs);
FrameStatus ReadFrame(int fd, size_t maxBytes, std::string& out, int deadlineMs);

std::string EncodeOutcome(const VerifyOutcome& outcome);
bool DecodeOutcome(std::string_view text, VerifyOutcome& out);

// The worker's loop: answers each replay read from `in` with `verify(replay)` on `out`, until
// `in` closes. Returns the process's exit code.
int ServeVerifications(int in, int out, const std::function<VerifyOutcome(std::string_view)>& verify);

// Makes this process a worker: it dies with its parent, keeps no descriptor of the parent's but
// its standard ones, and whatever game code prints to standard output goes to standard error
// instead of into the answers. Returns the descriptor answers go to.
int BecomeWorker();

}  // namespace server

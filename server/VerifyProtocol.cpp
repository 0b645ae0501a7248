/*
 * Carries replays and verdicts between the server and a worker process as frames, each a four-byte
 * length followed by that many bytes. VerifierPool writes a replay and reads the answer under a
 * time limit; ServeVerifications is the other side, which reads a replay, calls `verify` and
 * writes the outcome as JSON. One frame is answered before the next is read, so both sides must
 * stay in step. BecomeWorker prepares a process whose standard input and output are such pipes.
 */
#include "server/VerifyProtocol.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events`; false when the deadline passed.
bool Wait(int fd, short events, Clock::time_point deadline, bool limited) {
    // Without a limit the read or write itself does the waiting, so the descriptor must be
    // blocking; a non-blocking one would spin on EAGAIN in MoveAll.
    if (!limited) return true;
    for (;;) {
        // Worked out again on each pass, so an interrupted poll does not lengthen the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return true;  // the read or write below reports it
    }
}

// Moves all `n` bytes with `io` (a read or a write), waiting for `events` between the parts.
template <class Io>
FrameStatus MoveAll(int fd, short events, char* p, size_t n, Clock::time_point deadline, bool limited, Io&& io) {
    while (n) {
        if (!Wait(fd, events, deadline, limited)) return FrameStatus::TimedOut;
        const ssize_t done = io(p, n);
        if (done == 0) return FrameStatus::Closed;  // a read at the end of the pipe
        if (done < 0) {
            // EAGAIN goes back to waiting. A broken pipe ends as Closed, provided SIGPIPE is
            // ignored, as VerifierPool arranges.
            if (errno == EINTR || errno == EAGAIN) continue;
            return FrameStatus::Closed;
        }
        p += done;
        n -= static_cast<size_t>(done);
    }
    return FrameStatus::Ok;
}

FrameStatus WriteAll(int fd, const char* p, size_t n, Clock::time_point deadline, bool limited) {
    return MoveAll(fd, POLLOUT, const_cast<char*>(p), n, deadline, limited,
                   [fd](char* at, size_t left) { return ::write(fd, at, left); });
}

FrameStatus ReadAll(int fd, char* p, size_t n, Clock::time_point deadline, bool limited) {
    return MoveAll(fd, POLLIN, p, n, deadline, limited, [fd](char* at, size_t left) { return ::read(fd, at, left); });
}

}  // namespace

FrameStatus WriteFrame(int fd, std::string_view bytes, int deadlineMs) {
    // One deadline covers both the length and the bytes. A negative deadlineMs means no limit, and
    // the value computed here is then unused.
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    // The length goes lowest byte first whatever the machine's own order: 300 is sent as 2C 01 00
    // 00.
    const char head[4] = {static_cast<char>(n & 255), static_cast<char>((n >> 8) & 255),
                          static_cast<char>((n >> 16) & 255), static_cast<char>(n >> 24)};
    const FrameStatus s = WriteAll(fd, head, 4, deadline, deadlineMs >= 0);
    return s == FrameStatus::Ok ? WriteAll(fd, bytes.data(), bytes.size(), deadline, deadlineMs >= 0) : s;
}

FrameStatus ReadFrame(int fd, size_t maxBytes, std::string& out, int deadlineMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    unsigned char head[4];
    const FrameStatus s = ReadAll(fd, reinterpret_cast<char*>(head), 4, deadline, deadlineMs >= 0);
    if (s != FrameStatus::Ok) return s;
    const uint32_t n = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    // Checked before the resize, so a nonsense length cannot force a huge allocation. The frame's
    // bytes stay unread, so the caller has to give up the stream after Bad.
    if (n > maxBytes) return FrameStatus::Bad;
    out.resize(n);
    return ReadAll(fd, out.data(), n, deadline, deadlineMs >= 0);
}

std::string EncodeOutcome(const VerifyOutcome& o) {
    nlohmann::json j = {{"ok", o.ok}, {"reason", o.reason}, {"score", o.score}, {"plates", o.plates}, {"died", o.died}};
    // `replace` puts U+FFFD in place of invalid UTF-8 in the reason, where the default handler
    // would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool DecodeOutcome(std::string_view text, VerifyOutcome& out) {
    const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    const auto ok = j.find("ok");
    const auto reason = j.find("reason");
    const auto score = j.find("score");
    const auto plates = j.find("plates");
    const auto died = j.find("died");
    // Types are checked before any get, which would throw on a mismatch. On failure `out` is left
    // as it was.
    if (ok == j.end() || !ok->is_boolean() || reason == j.end() || !reason->is_string() || score == j.end() ||
        !score->is_number_integer() || plates == j.end() || !plates->is_number_integer() || died == j.end() ||
        !died->is_boolean())
        return false;
    out = VerifyOutcome{ok->get<bool>(), reason->get<std::string>(), score->get<int64_t>(), plates->get<int64_t>(),
                        died->get<bool>()};
    return true;
}

int ServeVerifications(int in, int out, const std::function<VerifyOutcome(std::string_view)>& verify) {
    std::string replay;
    for (;;) {
        const FrameStatus s = ReadFrame(in, kMaxReplayBytes, replay, -1);
        if (s == FrameStatus::Closed) return 0;
        if (s != FrameStatus::Ok) return 1;
        // `verify` sees a view of the `replay` buffer, which the next ReadFrame overwrites, so it
        // must not keep it.
        if (WriteFrame(out, EncodeOutcome(verify(replay)), -1) != FrameStatus::Ok) return 1;
    }
}

int BecomeWorker() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) ::_exit(0);  // the server went before the line above
    ::close_range(3, ~0U, 0);
    // The copy is made after the descriptors from 3 up are closed, or it would be closed with
    // them. Standard output then goes to standard error, so anything `verify` prints cannot land
    // among the frames.
    const int answers = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return answers;
}

}  // namespace server

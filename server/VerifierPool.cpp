#include "server/VerifierPool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <future>

extern char** environ;

namespace server {

struct VerifierPool::Job {
    std::string replay;
    std::promise<Result> done;
};

VerifierPool::VerifierPool(Options options) : _options(std::move(options)) {
    // A child that died leaves a pipe whose writes would otherwise kill the server.
    ::signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < std::max(1, _options.workers); ++i) _threads.emplace_back([this] { Work(); });
}

VerifierPool::~VerifierPool() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
}

int VerifierPool::started() const {
    std::lock_guard lock(_mutex);
    return _started;
}

VerifierPool::Result VerifierPool::Verify(std::string replay) {
    auto job = std::make_shared<Job>();
    job->replay = std::move(replay);
    std::future<Result> result = job->done.get_future();
    {
        std::lock_guard lock(_mutex);
        if (_stopping || _queue.size() >= _options.queueLimit) return Result{Status::Busy, {}};
        _queue.push_back(job);
    }
    _wake.notify_one();
    return result.get();
}

bool VerifierPool::Spawn(Child& child) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec, so a child started by another worker at the same time holds none of them.
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : _options.command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child starts with no signal blocked and the default for the ones the server handles
    // its own way (its stop signals go to one thread, broken pipes are ignored).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int sig : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        std::fprintf(stderr, "sushi-server: cannot start a verification worker (%s)\n", argv[0]);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    // Our ends never block: every wait on them has the time limit.
    ::fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    ::fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
    child = Child{pid, toChild[1], fromChild[0]};
    std::lock_guard lock(_mutex);
    ++_started;
    return true;
}

void VerifierPool::Kill(Child& child) {
    if (child.pid > 0) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
    }
    if (child.in >= 0) ::close(child.in);
    if (child.out >= 0) ::close(child.out);
    child = Child{};
}

void VerifierPool::Work() {
    Child child;
    std::string answer;
    Spawn(child);  // ready before the first replay comes (a failure is tried again then)
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) break;  // stopping, and nothing left to answer
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        if (child.pid < 0 && !Spawn(child)) {
            job->done.set_value(Result{Status::Unavailable, {}});
            continue;
        }
        Result result{Status::Failed, {}};
        FrameStatus s = WriteFrame(child.in, job->replay, _options.timeoutMs);
        if (s == FrameStatus::Ok) s = ReadFrame(child.out, kMaxOutcomeBytes, answer, _options.timeoutMs);
        if (s == FrameStatus::Ok && DecodeOutcome(answer, result.outcome)) {
            result.status = Status::Done;
        } else {
            std::fprintf(stderr, "sushi-server: a verification worker %s; starting another\n",
                         s == FrameStatus::TimedOut ? "ran out of time" : "stopped or answered nonsense");
            Kill(child);
            result.outcome.reason = s == FrameStatus::TimedOut ? "the replay took too long to verify"
                                                                : "the replay stopped the verifier";
        }
        job->done.set_value(std::move(result));
    }
    Kill(child);
}

}  // namespace server

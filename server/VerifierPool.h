#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/VerifyProtocol.h"

namespace server {

// Replays are verified off the request threads by worker threads, each driving a child process
// of its own (the engine keeps global state, and a fault in game code must not take the server
// down). A child that dies or runs past the time limit is killed and started again for the next
// replay; the replay it was on is answered as one that could not be verified.
class VerifierPool {
  public:
    struct Options {
        std::vector<std::string> command;  // the worker's program and arguments
        int workers = 2;
        size_t queueLimit = 64;  // replays waiting beyond those being verified
        int timeoutMs = 30000;   // for one replay
    };
    enum class Status {
        Done,        // `outcome` says whether it verifies
        Busy,        // the queue is full: try again later
        Failed,      // the worker died or ran out of time on this replay
        Unavailable  // no worker could be started
    };
    struct Result {
        Status status = Status::Unavailable;
        VerifyOutcome outcome;
    };

    explicit VerifierPool(Options options);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Blocks the calling (request) thread until a worker has answered.
    Result Verify(std::string replay);
    int workers() const { return static_cast<int>(_threads.size()); }
    // How many children were started so far (restarts included).
    int started() const;

  private:
    struct Job;
    struct Child {
        int pid = -1;
        int in = -1;   // the child's standard input
        int out = -1;  // its answers
    };
    void Work();
    bool Spawn(Child& child);
    void Kill(Child& child);

    Options _options;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::shared_ptr<Job>> _queue;
    bool _stopping = false;
    int _started = 0;
    std::vector<std::thread> _threads;
};

}  // namespace server

/*
 * Holds two guards that a run keeps alive: one turns stop signals into a number to be polled, the
 * other keeps a lock file against a second process. Both undo their work when destroyed.
 */
#include "engine/app/ProcessGuards.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/core/Log.h"

namespace eng {

namespace {
// A handler may interrupt any instruction, so it does no more than store into this type, which the
// language allows there.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void OnStopSignal(int sig) {
    g_stopSignal = sig;
}
}  // namespace

StopSignals::StopSignals() {
    g_stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &_oldTerm);
    sigaction(SIGINT, &sa, &_oldInt);
    sigaction(SIGHUP, &sa, &_oldHup);
}

StopSignals::~StopSignals() {
    sigaction(SIGTERM, &_oldTerm, nullptr);
    sigaction(SIGINT, &_oldInt, nullptr);
    sigaction(SIGHUP, &_oldHup, nullptr);
}

int StopSignals::Received() {
    return g_stopSignal;
}

bool FolderLock::Take(const std::string& dir, std::string& holder) {
    Release();
#ifdef __EMSCRIPTEN__
    (void)dir;
    (void)holder;
    return true;  // one page, one game
#else
    const std::string path = dir + "/" + kFileName;
    // O_CLOEXEC keeps a program started from the game from inheriting the descriptor, and the lock
    // with it.
    _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat st {};
    if (_fd < 0 || ::fstat(_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Not ours to judge: without a lock file the run goes on as before.
        Log::Warning("cannot use '%s' to keep other copies of the game off this folder", path.c_str());
        Release();
        return true;
    }
    // LOCK_NB returns at once instead of waiting; EWOULDBLOCK alone means another holder, and
    // other errors let the run go on unlocked.
    if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            Release();
            return true;
        }
        char buf[24] = {};
        const ssize_t n = ::pread(_fd, buf, sizeof buf - 1, 0);
        // "4242\n" gives " (process 4242)"; an empty file leaves holder untouched.
        const long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
        if (pid > 0) holder = " (process " + std::to_string(pid) + ")";
        Release();
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(_fd, 0) != 0 || ::pwrite(_fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds without the number.
    }
    return true;
#endif
}

void FolderLock::Release() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

}  // namespace eng

#pragma once
#include <csignal>
#include <string>

namespace eng {

// SIGTERM, SIGINT and SIGHUP (the terminal closed) end a run at the next frame, through the
// normal shutdown, so the settings are saved and the trace is whole. Caught while one lives.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // The signal caught since the last one was made; 0: none.
    static int Received();

  private:
    struct sigaction _oldTerm {
    }, _oldInt{}, _oldHup{};
};

// One game on a data folder: held for the whole run, and the kernel lets go of it however the
// process ends.
class FolderLock {
  public:
    static constexpr const char* kFileName = "running.lock";
    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // False when another process holds the folder; `holder` then names it, if it can.
    bool Take(const std::string& dir, std::string& holder);
    void Release();

  private:
    int _fd = -1;
};

}  // namespace eng

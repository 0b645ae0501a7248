#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/platform/PlayerPrefs.h"

namespace eng {

// A replay (--record FILE, --replay FILE): one JSON object a line. The first line holds the build,
// the seed, the settings and the options that shape the game; then one line a frame with its real
// step and everything the input back end delivered in it (touches in pixels, the back key) and the
// app events that followed it ("away", "back", "quit"). Playing it back gives the same trace.
struct ReplayHeader {
    // What the command line's --step, --width and --height accept; a header may hold no more.
    static constexpr double kMinStep = 0.001;
    static constexpr double kMaxStep = 0.5;
    static constexpr int kMinWidth = 90;
    static constexpr int kMinHeight = 160;
    static constexpr int kMaxSide = 4096;
    std::string build;
    uint64_t seed = 0;
    float step = 1.0f / 60.0f;
    int width = 0;
    int height = 0;
    std::map<std::string, std::string> options;  // set by the program: scene, ads, network
    std::map<std::string, PlayerPrefs::Value> prefs;
};

struct ReplayFrame {
    float dt = 0;
    std::vector<Touch> touches;
    bool back = false;
    bool away = false;
    bool returned = false;
    bool quit = false;
    float stall = -1.0f;  // a scripted stall: the frame's real length; negative: none
};

// The build a replay must come from: a replay of another build would play another game.
const char* ReplayBuildId();

class ReplayWriter {
  public:
    ~ReplayWriter();
    bool Open(const std::string& path, const ReplayHeader& header);
    void Frame(const ReplayFrame& frame);
    // False (and a log line) when anything could not be written.
    bool Close();
    bool isOpen() const { return _out != nullptr; }

  private:
    FILE* _out = nullptr;
    std::string _path;
    std::string _line;
};

class ReplayReader {
  public:
    // Reads the whole replay; false and `error` (one line for the player) when it is damaged or
    // from another build.
    bool Load(const std::string& path, std::string& error);
    const ReplayHeader& header() const { return _header; }
    const std::vector<ReplayFrame>& frames() const { return _frames; }

  private:
    ReplayHeader _header;
    std::vector<ReplayFrame> _frames;
};

// Delivers the recorded input of each frame (the frame being polled is Time::frameCount + 1).
class ReplayInputBackend final : public IInputBackend {
  public:
    explicit ReplayInputBackend(const std::vector<ReplayFrame>& frames) : _frames(frames) {}
    void Poll(std::vector<Touch>& out, bool& backPressed) override;
    void PollApp(AppSignals& out) override;

  private:
    const ReplayFrame* Current() const;
    const std::vector<ReplayFrame>& _frames;
};

// Passes another back end through and keeps what it delivered for the recorder.
class RecordingInputBackend final : public IInputBackend {
  public:
    IInputBackend* inner = nullptr;
    ReplayFrame last;
    void Poll(std::vector<Touch>& out, bool& backPressed) override;
    void PollApp(AppSignals& out) override;
};

}  // namespace eng

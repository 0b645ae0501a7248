// The settings file: whatever is on disk, the parser keeps what reads and writes it back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, const std::string&) {}), true);
    (void)quiet;
    using eng::PlayerPrefs;
    std::map<std::string, PlayerPrefs::Value> values;
    PlayerPrefs::Parse(std::string(reinterpret_cast<const char*>(data), size), values);
    // What was kept is written in a form that reads back whole and unchanged.
    std::map<std::string, PlayerPrefs::Value> again;
    if (!PlayerPrefs::Parse(PlayerPrefs::Serialize(values), again) || again != values) std::abort();
    return 0;
}

// The replay of a whole run (--replay FILE), as a damaged or hostile file: any bytes are read or
// refused with one line, never a crash. "@BUILD@" in a corpus entry stands for this build, so the
// reading goes past the build check.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/Replay.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("sushi-fuzz-replay-" + std::to_string(::getpid())))
            .string();
    static const bool ready = [] {
        eng::Log::SetSink([](eng::LogLevel, const std::string&) {});
        eng::PlayerPrefs::DeclareKind("tutorialDone", eng::PlayerPrefs::Kind::Int);
        eng::PlayerPrefs::DeclareKind("volumeSFX", eng::PlayerPrefs::Kind::Float);
        std::atexit([] { std::remove(path.c_str()); });
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at; (at = text.find("@BUILD@")) != std::string::npos;)
        text.replace(at, 7, eng::ReplayBuildId());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    eng::ReplayReader reader;
    std::string error;
    if (!reader.Load(path, error) && (error.empty() || error.find('\n') != std::string::npos)) std::abort();
    return 0;
}

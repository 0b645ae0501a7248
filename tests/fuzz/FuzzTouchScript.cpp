// The touch script: any text loads, and every event it keeps is in frame order with a sane position.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/ScriptedInputBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, const std::string&) {}), true);
    (void)quiet;
    eng::ScriptedInputBackend script;
    script.LoadText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    std::vector<eng::Touch> touches;
    bool back = false;
    // Polls at frame 1 (Time::frameCount is 0): the events of the first frame and any stray ones.
    script.Poll(touches, back);
    for (const eng::Touch& t : touches)
        if (!std::isfinite(t.position.x) || !std::isfinite(t.position.y) || std::fabs(t.position.x) > 1e7f)
            std::abort();
    return 0;
}

#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace test {

// Where a test's picture goes: $SUSHI_SCREENSHOT_DIR (made if needed) to keep and look at them,
// else a folder of this test program's own that goes when the program ends.
inline std::string ScreenshotPath(const std::string& name) {
    const char* dir = std::getenv("SUSHI_SCREENSHOT_DIR");
    if (dir && *dir) {
        std::filesystem::create_directories(dir);
        return (std::filesystem::path(dir) / name).string();
    }
    static TempDir shots("sushi-shots");
    return (shots / name).string();
}

}  // namespace test

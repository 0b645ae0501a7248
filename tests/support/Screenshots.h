#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

// Where a test's picture goes: $SUSHI_SCREENSHOT_DIR (made if needed), else the temp folder.
inline std::string ScreenshotPath(const std::string& name) {
    const char* dir = std::getenv("SUSHI_SCREENSHOT_DIR");
    const std::filesystem::path base = dir && *dir ? dir : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    return (base / name).string();
}

}  // namespace test

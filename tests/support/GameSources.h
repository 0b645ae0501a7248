#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// The source files that make up the game (not the tests or benchmarks, which use names of their
// own), for tests that check how the game names things.
struct Source {
    std::string path;  // from the source root, e.g. "game/dishes/Sushi.cpp"
    std::string text;
};

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<Source> GameSources() {
    namespace fs = std::filesystem;
    const fs::path root = SUSHI_SOURCE_DIR;
    std::vector<Source> out;
    for (const char* dir : {"app", "platform", "game", "content", "verify"}) {
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            const auto ext = e.path().extension();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                out.push_back({fs::relative(e.path(), root).string(), ReadAll(e.path())});
        }
    }
    return out;
}

}  // namespace test

/*
 * Maps keys to files by trying the roots in the order SetRoots gave them, and lists or reads what
 * it finds. The root list is shared by the whole program, and while it is empty no key resolves. A
 * key that SafeKey refuses gives the same result as a missing file.
 */
#include "engine/assets/Assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace eng {

namespace {
std::vector<std::string>& Roots() {
    static std::vector<std::string> r;
    return r;
}
// Keys come from code and content, but a key must never climb out of the asset root.
bool SafeKey(const std::string& key) {
    // A path that starts with '/' would replace the root when joined to it.
    if (key.empty() || key[0] == '/') return false;
    return key.find("..") == std::string::npos;
}
}  // namespace

void Assets::SetRoots(std::vector<std::string> roots) {
    Roots() = std::move(roots);
}
const std::vector<std::string>& Assets::roots() {
    return Roots();
}

std::string Assets::Resolve(const std::string& key, const std::vector<std::string>& extensions) {
    if (!SafeKey(key)) return {};
    std::error_code ec;
    // Roots come before extensions: with .wav and .ogg asked for, Eat.ogg in the first root wins
    // over Eat.wav in the second.
    for (const auto& root : Roots())
        for (const auto& ext : extensions) {
            fs::path p = fs::path(root) / (key + ext);
            if (fs::is_regular_file(p, ec)) return p.string();
        }
    return {};
}

std::vector<std::string> Assets::ListFolder(const std::string& folderKey,
                                            const std::vector<std::string>& extensions) {
    std::vector<std::string> names;
    if (!SafeKey(folderKey)) return names;
    std::error_code ec;
    for (const auto& root : Roots()) {
        fs::path dir = fs::path(root) / folderKey;
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const std::string ext = entry.path().extension().string();
            if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
            std::string stem = entry.path().stem().string();
            // The same name in two roots, or with two extensions, is listed once.
            if (std::find(names.begin(), names.end(), stem) == names.end()) names.push_back(stem);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An empty file gives an empty string and true; on failure out is left untouched.
bool Assets::ReadText(const std::string& key, std::string& out) {
    const std::string path = Resolve(key, {".xml", ".txt", ".json"});
    if (path.empty()) return false;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxTextBytes) {
        Log::WarningOnce("text-size:" + key, "text asset '%s' is larger than %zu bytes; not read",
                         path.c_str(), kMaxTextBytes);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace eng

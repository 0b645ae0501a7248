#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// Assets are addressed by key paths ("Sprites/Sushis/100/Tamago", "SFX/Eat", "Text/UI_Text"),
// resolved to files under the asset root. Generated assets (rendered sound) live under a second
// root, searched after the first.
class Assets {
  public:
    static void SetRoots(std::vector<std::string> roots);
    static const std::vector<std::string>& roots();
    // First existing file for key + one of the extensions (".svg", ".png", ...); empty if none.
    static std::string Resolve(const std::string& key, const std::vector<std::string>& extensions);
    // Names (without extension) of the files with one of the extensions in a key folder, sorted
    // by name so every platform lists them in the same order.
    static std::vector<std::string> ListFolder(const std::string& folderKey,
                                               const std::vector<std::string>& extensions);
    // Text assets past this size are damaged, not read.
    static constexpr size_t kMaxTextBytes = 16u << 20;
    // Whole text of a text asset ("Text/UI_Text" → Text/UI_Text.xml or .txt); false if missing.
    static bool ReadText(const std::string& key, std::string& out);
};

}  // namespace eng

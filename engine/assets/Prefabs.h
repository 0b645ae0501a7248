#pragma once
#include <functional>
#include <string>
#include <utility>

namespace eng {

class GameObject;

// The key of an object template ("Prefabs/…"). A string becomes one only when made so on purpose,
// so the game names its templates by declared constants and a stray literal does not compile.
class TemplateKey {
  public:
    explicit TemplateKey(std::string key) : _key(std::move(key)) {}
    const std::string& str() const { return _key; }
    bool operator==(const TemplateKey&) const = default;

  private:
    std::string _key;
};

// Object templates ("Prefabs/…") are C++ builders that fill a fresh root object. Instantiate
// builds the whole tree before any of its scripts wakes, like loading a saved template.
class Prefabs {
  public:
    using Builder = std::function<void(GameObject* root)>;
    static void Register(const TemplateKey& key, Builder builder);
    static bool Has(const TemplateKey& key);
    // nullptr (and an error in the log) for an unknown key.
    static GameObject* Instantiate(const TemplateKey& key, GameObject* parent = nullptr);
    static void Clear();
};

}  // namespace eng

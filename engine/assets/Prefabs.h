#pragma once
#include <functional>
#include <string>

namespace eng {

class GameObject;

// Object templates ("Prefabs/…") are C++ builders that fill a fresh root object. Instantiate
// builds the whole tree before any of its scripts wakes, like loading a saved template.
class Prefabs {
  public:
    using Builder = std::function<void(GameObject* root)>;
    static void Register(const std::string& key, Builder builder);
    static bool Has(const std::string& key);
    // nullptr (and a log line) for an unknown key.
    static GameObject* Instantiate(const std::string& key, GameObject* parent = nullptr);
    static void Clear();
};

}  // namespace eng

#include "content/Content.h"

#include "engine/core/SceneManager.h"
#include "game/core/EventManager.h"

namespace content {

namespace {
const std::string kFirstScene = "Empty";
}

void RegisterAll() {
    // Every scene starts with the bus; from the second scene on, its copy removes itself.
    eng::SceneManager::RegisterScene("Empty", [] { game::EventManager::CreateHost(); });
}

const std::string& FirstScene() { return kFirstScene; }

}  // namespace content

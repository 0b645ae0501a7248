#include "content/Content.h"

#include "content/CounterContent.h"
#include "content/DishContent.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "game/core/EventManager.h"
#include "game/dishes/SushiFactory.h"
#include "game/input/TouchController.h"

namespace content {

namespace {
const std::string kFirstScene = "SampleScene";

void BuildGameScene() {
    // Every scene starts with the bus; from the second scene on, its copy removes itself.
    game::EventManager::CreateHost();
    eng::CreateGameObject("Main Camera")->AddComponent<eng::CameraRig>();
    BuildBackdrop();
    BuildChef();
    BuildBelt();
    eng::CreateGameObject("SushiFactory")->AddComponent<game::SushiFactory>();
    eng::CreateGameObject("TouchController")->AddComponent<game::TouchController>();
}
}  // namespace

void RegisterAll() {
    RegisterDishContent();
    eng::SceneManager::RegisterScene("SampleScene", BuildGameScene);
}

const std::string& FirstScene() { return kFirstScene; }

}  // namespace content

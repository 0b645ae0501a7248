/*
 * Ties the content together: RegisterAll hands the engine the builders of scenes and templates,
 * and must run before one of them is asked for by name. The rest decides how play begins: "Boot"
 * is a nearly empty scene that goes on to its target through a fader, with the target and the
 * choice of speed kept in two file-wide variables.
 */
#include "content/Content.h"

#include "content/DeathScene.h"
#include "content/DishContent.h"
#include "content/FrontendContent.h"
#include "content/GameSceneContent.h"
#include "content/GameStateContent.h"
#include "content/TitleScene.h"
#include "content/TutorialContent.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/persistence/TextTable.h"
#include "platform/LocalCloudGames.h"

namespace content {

namespace {
const std::string kFirstScene = "TestConcurrentAnimations";
// Copied from kFirstScene, which must stay above it: globals in one file are initialised from top
// to bottom.
std::string g_bootTarget = kFirstScene;
bool g_quickBoot = false;
// Fast enough to end within the first frame at any rate.
constexpr float kQuickBootFadeInSpeed = 1000.0f;
}  // namespace

void RegisterAll() {
    // The local cloud's own screens speak the player's language.
    platform::LocalCloudGames::localise = [](const std::string& id) {
        game::TextTable texts;
        texts.ParseDialogues("Text/UI_Text", "UI_ID");
        return texts.Get(id);
    };
    RegisterDishContent();
    RegisterGameStateContent();
    RegisterFrontendContent();
    RegisterGameSceneContent();
    RegisterTutorialContent();
    eng::SceneManager::RegisterScene("SampleScene", BuildGameScene);
    RegisterTitleScene();
    RegisterDeathScene();
    // A blank start that fades into the first scene, as leaving the title does.
    eng::SceneManager::RegisterScene("Boot", [] {
        game::EventManager::CreateHost();
        // Both settings are read when Boot is built, not when it is registered, so the setters may
        // be called after RegisterAll.
        EnterThroughFader(g_bootTarget, g_quickBoot ? kQuickBootFadeInSpeed : kSceneFadeInSpeed);
    });
}

const std::string& FirstScene() {
    return kFirstScene;
}
void SetBootTarget(const std::string& scene) {
    g_bootTarget = scene;
}

void SetQuickBoot(bool quick) {
    g_quickBoot = quick;
}

void EnterThroughFader(const std::string& scene, float fadeInSpeed) {
    game::SceneFadeTransition* fader =
        game::SceneFadeTransition::Create(scene, {1.0f, 1.0f, 1.0f, 1.0f}, fadeInSpeed, 1.0f);
    if (!fader) {
        // Without a fader the scene still opens, only with no cover.
        eng::SceneManager::LoadScene(scene);
        return;
    }
    fader->StartTransition();
}

}  // namespace content

#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/modes/ModeBehaviour.h"
#include "game/persistence/TextTable.h"

namespace game {

class Paffe;

class Sushi;

// The chef's lessons for a new player: twenty speech boxes, with a lesson staged between some of
// them (eat, swipe the wasabi, swipe the fugu, a frenzy, the tea, the power-up and its flying
// plates). A player who has finished it once passes straight through.
class TutorialGameMode : public ModeBehaviour {
  public:
    static constexpr int kDialogueCount = 20;
    static constexpr std::array<const char*, kDialogueCount> kDialogueIds{
        "tut_wel_0",        "tut_wel_1",        "tut_tap_0",          "tut_swipe_was_0",
        "tut_swipe_was_1",  "tut_swipe_fugu_0", "tut_swipe_fugu_1",   "tut_swipe_fugu_2",
        "tut_swipe_fugu_3", "tut_piattone_0",   "tut_piattone_1",     "tut_te_0",
        "tut_te_1",         "tut_te_2",         "tut_sushi_nastro_0", "tut_sushi_nastro_1",
        "tut_paffe_0",      "tut_paffe_1",      "tut_paffe_2",        "tut_end_0"};
    // The power-up enters where belt items do and stops for its lesson once it is well in view.
    static constexpr float kPaffeLessonX = 1.0f;
    // The "dish" creator's odds after the lessons: those of a fresh game.
    static constexpr int kWasabiAfter = 20;
    static constexpr int kFuguAfter = 50;
    // The skip button ("Prefabs/TutorialSkip") is a canvas whose child 0 carries the Button.
    static constexpr const char* kSkipTextId = "tut_skip";
    static constexpr float kSkipFadeSpeed = 1.5f;

    eng::Ref<eng::GameObject> menuFader;
    TypedListener<Sushi*> sushiSwipedAction, sushiTappedAction, sushiSpawnedAction;
    TypedListener<Paffe*> paffeTappedAction;
    TypedListener<Sushi*> sushiFallingDestroy;
    eng::Ref<Sushi> globalSushi;
    eng::Ref<eng::GameObject> tapText;
    eng::Ref<eng::GameObject> swipeText;
    int i = 0;
    TextTable dialogues;
    // The lesson's lines in order, shared by every game; none until the lesson starts.
    const std::vector<std::string>* tuts_dialogues = nullptr;
    eng::Ref<eng::GameObject> paffe;
    bool showPaffe = false;
    bool skippedTutorial = false;
    std::string tutDialog;
    // The box shown last; it may be leaving already (its DialogManager says when it can be tapped).
    eng::Ref<eng::GameObject> dialogBox;
    // Shown while the lessons run in this state (not in their frenzy or flying plates).
    eng::Ref<eng::GameObject> skipButton;

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
    void OnStateUpdate(eng::Animator& animator, const eng::StateInfo&, int) override;
    void OnStateExit(eng::Animator& animator, const eng::StateInfo&, int) override;

    void ParseDialogues();
    void SpawnDiag();
    void ShowNewDialog();
    void OnSushiTapped(Sushi* plate);
    void OnSushiSwiped(Sushi* plate);
    void OnSushiSpawned(Sushi* plate);
    void OnTeaCupTapped();
    void OnPaffeTapped(Paffe*);
    void OnSushiFallingDestroy(Sushi*);
    // The player knows the game: the lessons count as done and a fresh game begins.
    void Skip();
    eng::Routine WaitPaffeInScene();

    // The id of the next box to show, or "" once all have been shown.
    const std::string& nextDialog() const;

  private:
    void ShowBox();
    void Fade();
    void SetOdds(int wasabi, int fugu);
    void OrderCenterPlate();
    eng::GameObject* ShowFinger(const char* state);
    void PlacePaffe(bool live);
    void SubscribePlates();
    void UnsubscribePlates();
    void FinishTutorial();
    void ShowSkip(bool shown);
    bool _skipping = false;
    bool LessonPlateReady() const;
};

}  // namespace game

/*
 * Runs the lessons as a script over kDialogueIds, with i as the position of the next box. ShowBox
 * shows box i and moves i on; when that box leaves, its onOut calls ShowNewDialog, which either
 * shows the next box or lifts the dimming and stages a lesson. A staged lesson waits until a tap
 * or swipe, the tea cup, the power-up or a return from another animator state calls SpawnDiag, and
 * the script goes on. The frenzy and the flying plates run in other states, so i and the listeners
 * live in members that outlast this state's exit.
 */
#include "game/modes/TutorialGameMode.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Settings.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/ConveyorBelt.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PaffeView.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiCreator.h"
#include "game/dishes/SushiFactory.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/ParkedTemplates.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/GameManager.h"
#include "game/modes/DialogManager.h"
#include "game/modes/TeaCup.h"
#include "game/persistence/PrefsManager.h"

namespace game {

namespace {

eng::Animator* AnimatorOf(const eng::Ref<eng::GameObject>& obj) {
    eng::GameObject* g = obj.Get();
    return g ? g->GetComponent<eng::Animator>() : nullptr;
}

void DestroyIfThere(eng::Ref<eng::GameObject>& obj) {
    if (eng::GameObject* g = obj.Get()) eng::Destroy(g);
    obj.Reset();
}

}  // namespace

// Hands out a reference, so the empty answer is a static that outlives the call. It is given
// before the lesson list is set and once i reaches 20.
const std::string& TutorialGameMode::nextDialog() const {
    static const std::string none;
    if (!tuts_dialogues || i < 0 || i >= static_cast<int>(tuts_dialogues->size())) return none;
    return (*tuts_dialogues)[static_cast<size_t>(i)];
}

void TutorialGameMode::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    EventManager::TriggerEvent(events::TutorialMode);
    if (!menuFader) menuFader = ParkedTemplates::Take(templates::kTutorialFader);
    TakeGameManager(animator);
    if (!_gm) return;

    // Both returns come before the setup below: i and the dialogue list still stand from the first
    // entry, and running the setup again would show a box too many and make a second skip button.
    // OnStateExit took the plate listeners off, so they go back on here.
    if (_gm->returnFromFrenzy()) {
        ShowSkip(true);
        SpawnDiag();
        _gm->SetReturnFromFrenzy(false);
        SubscribePlates();
        return;
    }
    // Back from the flying plates: the every-frame check picks the script up once they are gone.
    if (_gm->returnFromAir()) return;

    _gm->SetTutorial(true);
    ParseDialogues();
    static const std::vector<std::string> kIds(kDialogueIds.begin(), kDialogueIds.end());
    tuts_dialogues = &kIds;

    if (settings::Get(settings::kTutorialDone) == 1) {
        _gm->SetTutorial(false);
        // Nothing has been subscribed on this path, and this flag tells OnStateExit so.
        skippedTutorial = true;
        animator.SetBool(params::TutorialDone, true);
        return;
    }

    if (AudioPlayer* ap = _gm->audioPlayer.Get()) ap->PlayTutorialOST();
    // Kept in members because the same listeners are taken off in OnStateExit and put on again
    // when the state is re-entered.
    sushiSwipedAction = L<&TutorialGameMode::OnSushiSwiped>(this);
    sushiTappedAction = L<&TutorialGameMode::OnSushiTapped>(this);
    sushiSpawnedAction = L<&TutorialGameMode::OnSushiSpawned>(this);
    paffeTappedAction = L<&TutorialGameMode::OnPaffeTapped>(this);
    sushiFallingDestroy = L<&TutorialGameMode::OnSushiFallingDestroy>(this);
    SubscribePlates();
    // Not one of SubscribePlates' four: it must stay on through OnStateExit, since thrown plates
    // can end while another state runs. OnStateUpdate takes it off.
    EventManager::StartListening(events::FlyingSushiDestroy, sushiFallingDestroy);

    _gm->AllowDishInteraction(true);
    if (ChefServeAnimationScript* chef = _gm->chef.Get()) chef->_isAcceptingOrders = true;

    ShowBox();
    Fade();
    skipButton = eng::Prefabs::Instantiate(templates::kTutorialSkip);
    eng::GameObject* holder = skipButton.Get();
    eng::GameObject* b = holder ? holder->GetChild(0) : nullptr;
    if (auto* button = b ? b->GetComponent<eng::Button>() : nullptr)
        button->AddClickHandler([this] { Skip(); });
}

// _skipping wins over shown, so a state change during the fade to the new scene cannot bring the
// button back.
void TutorialGameMode::ShowSkip(bool shown) {
    if (eng::GameObject* g = skipButton.Get()) g->SetActive(shown && !_skipping);
}

void TutorialGameMode::Skip() {
    if (_skipping) return;
    _skipping = true;
    ShowSkip(false);
    EventManager::TriggerEvent(events::ButtonPressed);
    PrefsManager::SetTutorialDone();
    eng::Time::SetTimeScale(1.0f);
    // A fresh game rather than normal play from the middle of a lesson: nothing staged for the
    // lessons (their odds, a stopped belt, a plate that only accepts one gesture) can linger.
    SceneFadeTransition* fader =
        SceneFadeTransition::Create("SampleScene", {0.0f, 0.0f, 0.0f, 1.0f}, kSkipFadeSpeed, kSkipFadeSpeed);
    if (fader) fader->StartTransition();
}

void TutorialGameMode::OnStateUpdate(eng::Animator&, const eng::StateInfo&, int) {
    if (!_gm) return;
    // After the power-up's plates the script resumes with box 19, tut_end_0, shown from here
    // because OnStateEnter returned without showing it. Clearing the flag makes this run once per
    // return.
    if (_gm->returnFromAir() && _gm->sushiFallingNum() == 1) {
        _gm->SetReturnFromAir(false);
        ShowSkip(true);
        SpawnDiag();
        _gm->SetTutorial(false);
        SubscribePlates();
        EventManager::StopListening(events::FlyingSushiDestroy, sushiFallingDestroy);
    }
    // A power-up that rode off the screen untouched comes round again.
    if (showPaffe && !paffe) PlacePaffe(true);
}

void TutorialGameMode::OnStateExit(eng::Animator&, const eng::StateInfo&, int) {
    ShowSkip(false);
    if (!skippedTutorial) UnsubscribePlates();
}

void TutorialGameMode::ParseDialogues() {
    static const std::string kAsset = "Text/DialoguesChef", kElement = "DIALOGUE_ID";
    dialogues.ParseDialogues(kAsset, kElement);
}

void TutorialGameMode::SpawnDiag() {
    // The same trigger dims and clears the screen, so it is sent only while the fader is off; sent
    // while dimmed, it would lift the dimming behind the new box.
    if (eng::Animator* fader = AnimatorOf(menuFader); fader && fader->IsInState(states::MenuFaderAnimOff))
        fader->SetTrigger(params::fade);
    ShowBox();
}

// SpawnDiag without the dimming: the box for position i, then on to the next.
void TutorialGameMode::ShowBox() {
    eng::GameObject* leaving = dialogBox.Get();
    eng::GameObject* box = eng::Prefabs::Instantiate(templates::kDiaologueBoxer);
    dialogBox = box;
    auto* manager = box ? box->GetComponent<DialogManager>() : nullptr;
    if (manager) {
        // One box on screen: a box that follows one still leaving takes its place.
        if (auto* old = leaving ? leaving->GetComponent<DialogManager>() : nullptr) manager->Replace(*old);
        if (eng::Text* t = manager->text()) t->text = dialogues.Get(nextDialog());
        manager->onOut = L<&TutorialGameMode::ShowNewDialog>(this);
    }
    // Last, because nextDialog above must still name the box being shown. From here on it names
    // the one after it.
    ++i;
}

void TutorialGameMode::Fade() {
    if (eng::Animator* fader = AnimatorOf(menuFader)) fader->SetTrigger(params::fade);
}

void TutorialGameMode::SetOdds(int wasabi, int fugu) {
    SushiFactory* factory = _gm ? _gm->_sushiFactory.Get() : nullptr;
    if (SushiCreator* dish = factory ? factory->creator("dish") : nullptr) {
        dish->wasabiSushiSpawnPercentage = wasabi;
        dish->deadlyFuguSushiSpawnPercentage = fugu;
    }
}

void TutorialGameMode::OrderCenterPlate() {
    if (ChefServeAnimationScript* chef = _gm ? _gm->chef.Get() : nullptr)
        chef->MakeOrder({"dish", ServingSpot::Center, params::CenterDish});
}

eng::GameObject* TutorialGameMode::ShowFinger(const char* state) {
    eng::GameObject* finger = eng::Prefabs::Instantiate(templates::kFingerTutorial);
    if (auto* a = finger ? finger->GetComponent<eng::Animator>() : nullptr) a->Play(state);
    return finger;
}

bool TutorialGameMode::LessonPlateReady() const {
    const Sushi* s = globalSushi.Get();
    return s && !s->destroyed;
}

void TutorialGameMode::PlacePaffe(bool live) {
    paffe = eng::Prefabs::Instantiate(templates::kPaffe);
    eng::GameObject* root = paffe.Get();
    if (!root) return;
    root->transform().SetPosition(ConveyorBelt::EntryPoint());
    if (Paffe* p = PaffeView::PaffeOf(root)) p->SetLive(live);
}

// Called when a box leaves. The id compared is that of the box still to come, so a branch stages
// what must happen before that box: under tut_swipe_was_0 the player eats the plate ordered at
// tut_tap_0, and box 3 follows the tap.
void TutorialGameMode::ShowNewDialog() {
    if (!_gm) return;
    if (i >= kDialogueCount) {
        FinishTutorial();
        return;
    }
    // A copy, because OnSushiSpawned compares it later, when i has moved on: while box tut_tap_0
    // is up i is already 3, yet a plate spawning then must stay locked.
    tutDialog = nextDialog();
    const std::string& id = tutDialog;
    if (id == "tut_tap_0") {
        SetOdds(0, 0);
        OrderCenterPlate();
        SpawnDiag();
    } else if (id == "tut_swipe_was_0") {
        Fade();
        if (LessonPlateReady()) globalSushi->isTapEnabled = true;
        tapText = ShowFinger("TappingTutorial");
    } else if (id == "tut_swipe_was_1") {
        SetOdds(100, 0);
        OrderCenterPlate();
        SpawnDiag();
    } else if (id == "tut_swipe_fugu_0" || id == "tut_piattone_0") {
        // Two lessons share the swipe: the wasabi plate ordered at tut_swipe_was_1 and the fugu
        // plate ordered at tut_swipe_fugu_3.
        Fade();
        if (LessonPlateReady()) globalSushi->isSwipeEnabled = true;
        swipeText = ShowFinger("SwipeFingerTutorial");
    } else if (id == "tut_swipe_fugu_3") {
        SetOdds(0, SushiCreator::kForcedFugu);
        OrderCenterPlate();
        SpawnDiag();
    } else if (id == "tut_te_0") {
        Fade();
        // Leaves this state without moving i; the return from the frenzy in OnStateEnter shows box
        // 11, tut_te_0.
        if (eng::Animator* m = machine()) m->SetTrigger(params::enterFrenzy);
    } else if (id == "tut_te_2") {
        if (auto* cup = dynamic_cast<TeaCup*>(_gm->teaCup.Get())) cup->ShowDrinkText();
        // The lesson asks without the cup's own "DrinkTea": the chime comes from here.
        if (AudioPlayer* ap = _gm->audioPlayer.Get()) ap->PlayTeaReady();
        SpawnDiag();
    } else if (id == "tut_sushi_nastro_0") {
        Fade();
        // Listening starts only now, so a tap on the cup while the box before is still up does not
        // advance the script.
        EventManager::StartListening(events::TeaTapped, L<&TutorialGameMode::OnTeaCupTapped>(this));
    } else if (id == "tut_paffe_0") {
        Fade();
        PlacePaffe(false);
        gameObject()->StartRoutine(WaitPaffeInScene());
    } else if (id == "tut_end_0") {
        Fade();
        EventManager::TriggerEvent(events::ToggleBelt);
        if (Paffe* p = PaffeView::PaffeOf(paffe.Get())) p->SetLive(true);
        showPaffe = true;
    } else {
        SpawnDiag();
    }
}

// Reached when i is 20, after box 19 has left. The lessons forced the odds, so they go back to a
// fresh game's before TutorialDone lets the animator move on.
void TutorialGameMode::FinishTutorial() {
    DestroyIfThere(skipButton);
    SetOdds(kWasabiAfter, kFuguAfter);
    PrefsManager::SetTutorialDone();
    _gm->SetTutorial(false);
    if (eng::Animator* m = machine()) m->SetBool(params::TutorialDone, true);
    Fade();
}

void TutorialGameMode::OnSushiTapped(Sushi*) {
    DestroyIfThere(tapText);
    DestroyIfThere(swipeText);
    if (i < kDialogueCount && nextDialog() == "tut_swipe_was_0") SpawnDiag();
}

void TutorialGameMode::OnSushiSwiped(Sushi*) {
    DestroyIfThere(swipeText);
    if (i >= kDialogueCount) return;
    const std::string& next = nextDialog();
    if (next == "tut_swipe_fugu_0" || next == "tut_piattone_0") SpawnDiag();
}

// Locks both gestures on a new plate, then opens the one its lesson is waiting for. A plate
// ordered at tut_tap_0 stays locked until ShowNewDialog reaches tut_swipe_was_0; one that spawns
// after that point is opened here, since ShowNewDialog had no plate to open.
void TutorialGameMode::OnSushiSpawned(Sushi* s) {
    if (!s) return;
    globalSushi = s;
    s->SetTouchAreaEnabled(true);
    s->isTapEnabled = false;
    s->isSwipeEnabled = false;
    if (tutDialog == "tut_piattone_0" || tutDialog == "tut_swipe_fugu_0") s->isSwipeEnabled = true;
    if (tutDialog == "tut_swipe_was_0") s->isTapEnabled = true;
}

void TutorialGameMode::OnTeaCupTapped() {
    EventManager::TriggerEvent(events::TeaDrank);
    SpawnDiag();
    if (auto* cup = _gm ? dynamic_cast<TeaCup*>(_gm->teaCup.Get()) : nullptr) cup->RemoveDrinkText();
    EventManager::StopListening(events::TeaTapped, L<&TutorialGameMode::OnTeaCupTapped>(this));
}

void TutorialGameMode::OnPaffeTapped(Paffe*) {
    showPaffe = false;
    if (!_gm) return;
    _gm->SetTutorial(true);
    if (eng::Animator* m = machine()) m->SetTrigger(params::SushiFalling);
}

void TutorialGameMode::OnSushiFallingDestroy(Sushi*) {
    if (_gm) _gm->FallingPlateDone();
}

eng::Routine TutorialGameMode::WaitPaffeInScene() {
    // A power-up that vanished on the way (it cannot be touched yet) would otherwise hold the
    // lesson for ever.
    // Named, not a temporary: the compiler may destroy a temporary's captures twice in a co_await.
    auto inView = [this] {
        eng::GameObject* p = paffe.Get();
        return !p || p->transform().position().x <= kPaffeLessonX;
    };
    co_await eng::WaitUntil(inView);
    // Holds the power-up in view while boxes 16 to 18 are read; ShowNewDialog toggles the belt
    // back before tut_end_0, so the two calls must stay paired.
    EventManager::TriggerEvent(events::ToggleBelt);
    SpawnDiag();
    co_await eng::NextFrame();
}

void TutorialGameMode::SubscribePlates() {
    EventManager::StartListening(events::SushiSwiped, sushiSwipedAction);
    EventManager::StartListening(events::SushiTapped, sushiTappedAction);
    EventManager::StartListening(events::SushiSpawned, sushiSpawnedAction);
    EventManager::StartListening(events::PaffeTapped, paffeTappedAction);
}

void TutorialGameMode::UnsubscribePlates() {
    EventManager::StopListening(events::SushiSwiped, sushiSwipedAction);
    EventManager::StopListening(events::SushiTapped, sushiTappedAction);
    EventManager::StopListening(events::SushiSpawned, sushiSpawnedAction);
    EventManager::StopListening(events::PaffeTapped, paffeTappedAction);
}

}  // namespace game

/*
 * Plays the game by queuing touches in the scripted input instead of calling the game's own
 * actions. On each update where it is free, the bot's policy queues at most one gesture: good and
 * greedy work down a fixed list from menus to plates, monkey acts at random, and idle does
 * nothing. A gesture sets _restUntil, and those made with the finger also set _busyUntilFrame;
 * Update waits for both to pass. Because the decisions read the live game state, a step that
 * cannot act yet is simply tried again later.
 */
#include "game/bot/AutoPlayer.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/AnimatorNames.h"
#include "game/dishes/FlyingSushi.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PaffeView.h"
#include "game/dishes/PlateView.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/Sushi.h"
#include "game/frontend/PortaScript.h"
#include "game/frontend/StartWritingsGameOver.h"
#include "game/gamestate/GameManager.h"
#include "game/modes/BillScript.h"
#include "game/modes/BillView.h"
#include "game/modes/ContinueView.h"
#include "game/modes/DialogManager.h"
#include "game/modes/FrenzyGameMode.h"
#include "game/modes/NormalGameMode.h"
#include "game/modes/TeaCup.h"
#include "game/modes/TutorialGameMode.h"

namespace game {

namespace {
// The continue offer, from the normal mode that owns it; null while there is none.
ContinueView* ContinueOffer() {
    GameManager* gm = GameManager::current;
    eng::Animator* flow = gm ? gm->flow() : nullptr;
    auto* normal = flow ? flow->GetBehaviour<NormalGameMode>() : nullptr;
    return normal && normal->offerOpen() ? normal->continueView() : nullptr;
}
}  // namespace

// Names must match exactly, in lower case. An unknown one returns false and leaves out untouched.
bool AutoPlayer::ParsePolicy(const std::string& name, Policy& out) {
    if (name == "good")
        out = Policy::Good;
    else if (name == "greedy")
        out = Policy::Greedy;
    else if (name == "idle")
        out = Policy::Idle;
    else if (name == "monkey")
        out = Policy::Monkey;
    else
        return false;
    return true;
}

AutoPlayer* AutoPlayer::Create(Policy policy, eng::ScriptedInputBackend* input, uint64_t seed) {
    eng::GameObject* host = eng::CreateGameObject("AutoPlayer");
    // The bot has to outlive scene changes, since it plays through the title, the meal and the way
    // back home.
    eng::DontDestroyOnLoad(host);
    auto* bot = host->AddComponent<AutoPlayer>();
    bot->policy = policy;
    bot->input = input;
    // The multiplier is odd, so two different seeds always give two different starting states.
    bot->_rng ^= seed * 0xBF58476D1CE4E5B9ull + 1;
    return bot;
}

uint32_t AutoPlayer::NextRandom() {
    // The bot's own dice: the game's random sequence stays the game's.
    _rng ^= _rng << 13;
    _rng ^= _rng >> 7;
    _rng ^= _rng << 17;
    // Takes bits 16 to 47 of the new state.
    return static_cast<uint32_t>(_rng >> 16);
}

// Two clocks: the frame count covers a gesture still being played out, and the unscaled time
// covers the rest after it, which runs on even when game time is slowed or stopped.
bool AutoPlayer::Busy() const {
    return eng::Time::frameCount < _busyUntilFrame || eng::Time::unscaledTime < _restUntil;
}

// Both ends of the tap are queued at once, for different frames. All gestures share kFinger, so a
// new one must not start before the last has lifted. With kTapFrames at 3, a tap made at frame 100
// lifts three frames later and keeps the bot busy until frame 104.
void AutoPlayer::Tap(eng::Vec2 world) {
    const int64_t f = eng::ScriptedInputBackend::CurrentFrame();
    input->PushWorld(f, kFinger, eng::TouchPhase::Began, world);
    input->PushWorld(f + kTapFrames, kFinger, eng::TouchPhase::Ended, world);
    _busyUntilFrame = eng::Time::frameCount + kTapFrames + 1;
    _restUntil = eng::Time::unscaledTime + kReactionSeconds;
    ++_actions;
}

// For UI elements, whose place is known in pixels. The rest afterwards is three times as long as
// after a tap in the world.
void AutoPlayer::TapPixels(eng::Vec2 px) {
    const int64_t f = eng::ScriptedInputBackend::CurrentFrame();
    input->Push(f, eng::Touch{kFinger, eng::TouchPhase::Began, px});
    input->Push(f + kTapFrames, eng::Touch{kFinger, eng::TouchPhase::Ended, px});
    _busyUntilFrame = eng::Time::frameCount + kTapFrames + 1;
    _restUntil = eng::Time::unscaledTime + kReactionSeconds * 3;
    ++_actions;
}

void AutoPlayer::Press(eng::Vec2 world) {
    Tap(world);
}

void AutoPlayer::Swipe(eng::Vec2 from, eng::Vec2 to) {
    const int64_t f = eng::ScriptedInputBackend::CurrentFrame();
    input->PushWorld(f, kFinger, eng::TouchPhase::Began, from);
    // The last move already reaches the end point, one frame before the finger lifts there. With
    // kSwipeFrames at 5 the moves stand at 1/4, 1/2, 3/4 and all of the way, and the lift comes on
    // frame 5.
    for (int i = 1; i < kSwipeFrames; ++i)
        input->PushWorld(f + i, kFinger, eng::TouchPhase::Moved,
                         eng::Vec2::Lerp(from, to, static_cast<float>(i) / (kSwipeFrames - 1)));
    input->PushWorld(f + kSwipeFrames, kFinger, eng::TouchPhase::Ended, to);
    _busyUntilFrame = eng::Time::frameCount + kSwipeFrames + 1;
    _restUntil = eng::Time::unscaledTime + kReactionSeconds;
    ++_actions;
}

// Uses no finger, so only the rest of half a second keeps the next action away.
void AutoPlayer::Back() {
    input->PushBack(eng::ScriptedInputBackend::CurrentFrame());
    _restUntil = eng::Time::unscaledTime + 0.5;
    ++_actions;
}

bool AutoPlayer::Visible(eng::Vec2 w) const {
    const eng::Camera& cam = eng::Camera::main();
    // The margin of 0.2 keeps taps off the very edge: with the camera at x = 0 and a half width of
    // 3, x must lie within 2.8 of the middle.
    return std::fabs(w.x - cam.position.x) < cam.halfWidth() - 0.2f &&
           std::fabs(w.y - cam.position.y) < cam.orthographicSize - 0.2f;
}

// Where a UI element is on the screen, laid out from its canvas down, in pixels.
bool AutoPlayer::TapButton(eng::GameObject* target) {
    // False means that nothing was queued, so the caller may try something else or wait.
    if (!target || !target->activeInHierarchy()) return false;
    auto* button = target->GetComponent<eng::Button>();
    if (!button || !button->interactable) return false;
    std::vector<eng::GameObject*>& chain = _chain;
    chain.clear();
    eng::GameObject* g = target;
    eng::Canvas* canvas = nullptr;
    for (; g; g = g->parent()) {
        // The canvas's own object stays out of the chain, since rootNode already stands for it.
        if ((canvas = g->GetComponent<eng::Canvas>())) break;
        chain.push_back(g);
    }
    if (!canvas) return false;
    eng::UINode node = canvas->rootNode();
    // The chain was gathered from the target upwards, so it is walked in reverse to lay out
    // parents first, with the same Child steps the UI uses for drawing and touches.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        node = node.Child((*it)->GetComponent<eng::RectTransform>(), (*it)->transform());
    // The middle of the rectangle, not the origin, because the pivot may sit at a corner: a
    // rectangle from (0, 0) to (200, 100) is tapped at (100, 50). The scale then turns canvas
    // units into the pixels that touch routing divides back.
    const eng::Vec2 centre = node.ToCanvas((node.rectMin + node.rectMax) * 0.5f);
    TapPixels(centre * canvas->scaleFactor());
    return true;
}

bool AutoPlayer::WantsToEat(const Sushi& s, bool greedy) const {
    return greedy || (!s.hasWasabi && !s.isDeadly);
}

// True only when a gesture was queued, so callers can go on to the next plate after a false.
// Plates the bot wants are tapped and the others swiped away; a wanted plate that cannot be tapped
// now is left alone, not swiped.
bool AutoPlayer::HandlePlate(Sushi* s, bool greedy) {
    if (!s || s->destroyed || s->isSwiped || !s->touchAreaEnabled()) return false;
    const eng::Vec2 at = s->piece()->transform().position();
    if (!Visible(at)) return false;
    if (WantsToEat(*s, greedy)) {
        if (!s->isTapEnabled || s->alreadyDragged) return false;
        Tap(at);
        return true;
    }
    if (!s->isSwipeEnabled) return false;
    // Up and away from the middle, so it flies off the nearest side.
    const float side = at.x < 0.0f ? -0.6f : 0.6f;
    // A plate at x = -1 is swiped towards -1.6, one at x = 1 towards 1.6.
    Swipe(at, at + eng::Vec2{side, kSwipeLength});
    return true;
}

// The order of the checks is the order of priority, and the first one that acts ends the turn. An
// open bill ends it even when nothing was tapped, so the bot does not reach for plates behind it.
bool AutoPlayer::PlayGood(bool greedy) {
    eng::World& w = eng::World::Get();
    // The continue offer and the end of the meal come first: they are what the screen shows.
    if (ContinueView* offer = ContinueOffer()) {
        eng::Button* watch = offer->watch.Get();
        if (watch && TapButton(watch->gameObject())) return true;
    }
    // The bill: once it has landed and been read, eat again (or go home).
    if (eng::GameObject* bill = w.Find("Bill")) return LeaveBill(*bill);
    // No bill is up, so the reading clock is reset and the next bill gets its full reading time.
    _billSeenAt = -1.0;
    if (OpenDoor()) return true;
    if (LeaveDeathScreen()) return true;
    GameManager* gm = GameManager::current;
    // Everything below needs a running meal; in any other scene the bot has nothing more to do.
    if (!gm || eng::SceneManager::activeSceneName() != "SampleScene") return false;
    if (PlayTutorial(*gm, greedy)) return true;
    if (auto* cup = dynamic_cast<TeaCup*>(gm->teaCup.Get()); cup && cup->requestShown()) {
        Tap(cup->gameObject()->transform().position());
        return true;
    }
    // Falling plates are eaten on the way down.
    for (auto& ref : gm->sushiFalling()) {
        eng::GameObject* piece = PlateView::PieceOf(ref.Get());
        auto* fs = piece ? piece->GetComponent<FlyingSushi>() : nullptr;
        if (!fs || fs->destroyed || !fs->isTapEnabled || !fs->touchAreaEnabled()) continue;
        const eng::Vec2 at = piece->transform().position();
        // Plates higher than 3.5 are left to fall further, even when they are already in view.
        if (!Visible(at) || at.y > 3.5f) continue;
        Press(at);
        return true;
    }
    for (auto& ref : gm->_conveyorBeltSushis) {
        eng::GameObject* root = ref.Get();
        if (!root) continue;
        // Both policies tap these, whatever greedy says. The entry is finished here even if it
        // could not be tapped, so it is not also tried as a plate.
        if (Paffe* p = PaffeView::PaffeOf(root)) {
            const eng::Vec2 at = p->gameObject()->transform().position();
            if (p->touchAreaEnabled() && !p->isSwiped && Visible(at)) {
                Tap(at);
                return true;
            }
            continue;
        }
        if (HandlePlate(GameManager::BeltPlate(root), greedy)) return true;
    }
    for (const eng::Ref<Sushi>* spot : {&gm->centerDish(), &gm->leftDish(), &gm->rightDish()})
        if (HandlePlate(spot->Get(), greedy)) return true;
    // The frenzy's table plates: the chef serves the next as soon as one is eaten.
    if (eng::Animator* flow = gm->flow())
        if (auto* frenzy = flow->GetBehaviour<FrenzyGameMode>(); frenzy && gm->InFlowState("FrenzyGameMode"))
            if (HandlePlate(frenzy->_tableSushi.Get(), greedy)) return true;
    return false;
}

// The end of a meal: eat again, and every third time go home first.
bool AutoPlayer::LeaveBill(eng::GameObject& bill) {
    auto* script = bill.GetComponent<BillScript>();
    if (!script || !script->entered()) return false;
    // Counts each bill once, although this runs on many updates while the same bill is up.
    if (_lastBill.Get() != &bill) {
        _lastBill = &bill;
        ++_bills;
    }
    // The clock starts when the bill has landed, not when it first appears, because of the entered
    // check above. A negative value means that no bill has been timed yet.
    if (_billSeenAt < 0.0) _billSeenAt = eng::Time::unscaledTime;
    if (eng::Time::unscaledTime - _billSeenAt < kBillReadingSeconds) return false;
    // With kBillsBeforeHome at 3, bills 1 and 2 restart and bill 3 goes home.
    const bool home = _bills % kBillsBeforeHome == 0;
    if (!TapButton(BillButton(home ? BillChoice::Home : BillChoice::Restart))) return false;
    // Set after the tap, which writes a rest of its own that this one replaces.
    _restUntil = eng::Time::unscaledTime + kBillReadingSeconds;
    return true;
}

// The bill's two ways out, as its view names them.
eng::GameObject* AutoPlayer::BillButton(BillChoice choice) const {
    eng::GameObject* bill = eng::World::Get().Find("Bill");
    auto* view = bill ? bill->GetComponent<BillView>() : nullptr;
    eng::Button* b = !view ? nullptr : choice == BillChoice::Home ? view->home.Get() : view->restart.Get();
    return b ? b->gameObject() : nullptr;
}

// The title: slide the door well past the point where it flies open.
bool AutoPlayer::OpenDoor() {
    PortaScript* door = PortaScript::current;
    // A door already held or flying open is left alone, so one opening gets one swipe.
    if (!door || door->isDragged || door->flungOpen()) return false;
    const eng::Vec2 from = door->initialPosition + eng::Vec2{kDoorGrip, kDoorGripY};
    Swipe(from, from - eng::Vec2{kDoorSlide, 0.0f});
    return true;
}

// The death screen listens once the writing has landed; a tap on it goes home.
bool AutoPlayer::LeaveDeathScreen() {
    StartWritingsGameOver* writing = StartWritingsGameOver::current;
    // _leftDeath remembers the writing already tapped, so the same screen is not tapped again
    // while it is still leaving.
    if (!writing || !writing->landed() || _leftDeath.Get() == writing) return false;
    _leftDeath = writing;
    Tap(writing->transform().position());
    return true;
}

// The chef's lessons: read every box, then do what it asked; the plates and cup of a lesson are
// handled below like any others.
bool AutoPlayer::PlayTutorial(GameManager& gm, bool greedy) {
    // False lets PlayGood carry on with the cup, the falling plates and the belt, which is how a
    // lesson's other objects get handled.
    eng::Animator* flow = gm.flow();
    auto* tut = flow ? flow->GetBehaviour<TutorialGameMode>() : nullptr;
    if (!tut || !flow->IsInState(states::TutorialGameMode)) return false;
    if (eng::GameObject* box = tut->dialogBox.Get()) {
        auto* dialog = box->GetComponent<DialogManager>();
        auto* area = box->GetComponent<eng::BoxCollider2D>();
        if (dialog && area && dialog->touchAreaEnabled()) {
            // The collider's offset is in the box's own space, so it is carried into the world
            // before the tap.
            Tap(box->transform().TransformPoint(area->offset()));
            // Replaces the shorter rest that Tap has just set, so it must come after it.
            _restUntil = eng::Time::unscaledTime + kReadingSeconds;
            return true;
        }
    }
    if (HandlePlate(tut->globalSushi.Get(), greedy)) return true;
    if (eng::GameObject* item = tut->paffe.Get()) {
        Paffe* p = PaffeView::PaffeOf(item);
        if (p && p->touchAreaEnabled() && Visible(p->gameObject()->transform().position())) {
            Tap(p->gameObject()->transform().position());
            return true;
        }
    }
    return false;
}

void AutoPlayer::PlayMonkey() {
    const eng::Camera& cam = eng::Camera::main();
    // Braces evaluate their parts from left to right, so a given seed draws x before y and repeats
    // the same sequence.
    const eng::Vec2 at{(Random01() * 2 - 1) * cam.halfWidth(), (Random01() * 2 - 1) * cam.orthographicSize};
    const float roll = Random01();
    // Half of the rolls tap, 42 in 100 swipe, and the remaining 8 in 100 may press back.
    if (roll < 0.5f) {
        Tap(at);
    } else if (roll < 0.92f) {
        // The swipe leans upwards: x shifts by -1.5 to 1.5, but y by -0.9 to 2.1.
        Swipe(at, at + eng::Vec2{(Random01() - 0.5f) * 3.0f, (Random01() - 0.3f) * 3.0f});
    } else if (!PortaScript::current) {
        Back();  // not on the title, where it quits
    }
}

void AutoPlayer::Update() {
    // Without an input to write to the bot stays still, and while Busy it takes no decision, so
    // the state is read afresh once the last gesture is over.
    if (!input || policy == Policy::Idle || Busy()) return;
    switch (policy) {
        case Policy::Good:
            PlayGood(false);
            break;
        case Policy::Greedy:
            PlayGood(true);
            break;
        case Policy::Monkey:
            PlayMonkey();
            break;
        case Policy::Idle:
            break;
    }
}

}  // namespace game

/*
 * Closes a meal by turning the manager's tally of eaten plates per price into a bill. That one
 * tally gives the money total, the dish count and the printed lines, and the two totals are then
 * held against the stored best values. Home and restart share one exit that restores the clock,
 * remembers the button and fades to the scene chosen by it, while share leaves the bill open.
 */
#include "game/modes/GameOverMode.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/SushiCreator.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/ParkedTemplates.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/GameManager.h"
#include "game/modes/BillScript.h"
#include "game/modes/BillView.h"
#include "game/persistence/CloudVariables.h"
#include "game/persistence/GPGSIds.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"
#include "game/replay/GameRecorder.h"

namespace game {

// The manager has to be taken before ShowBill, since without it both totals are zero and no line
// is filled. GameOver is raised before ShowBill too, because that clears the event manager.
void GameOverMode::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    EventManager::TriggerEvent(events::GameOver);
    TakeGameManager(animator);
    ShowBill();
}

// Null when the bill is gone or carries no BillView, so the callers test it before filling texts
// or adding handlers.
BillView* GameOverMode::view() const {
    eng::GameObject* b = bill.Get();
    return b ? b->GetComponent<BillView>() : nullptr;
}

// Two plates at 3 and one at 5 give 2 * 3 + 5 = 11; with no manager the total is 0.
int GameOverMode::ComputeTotal() const {
    int total = 0;
    if (_gm)
        for (const auto& [price, count] : _gm->_dishesEatenColors) total += price * count;
    return total;
}

int GameOverMode::ComputeTotalDishes() const {
    int dishes = 0;
    if (_gm)
        for (const auto& [price, count] : _gm->_dishesEatenColors) dishes += count;
    return dishes;
}

// Rows are used up from the top: a price with no plates takes none, so no gap appears, and filling
// stops counting once the rows run out.
void GameOverMode::FillLines(BillView& v) const {
    size_t row = 0;
    if (_gm) {
        for (const auto& [price, count] : _gm->_dishesEatenColors) {
            if (count <= 0 || row >= v.lines.size()) continue;
            BillView::Line& line = v.lines[row++];
            if (eng::GameObject* r = line.root.Get()) r->SetActive(true);
            if (eng::Image* img = line.plate.Get()) img->sprite = SushiCreator::PlateSprite(price);
            if (eng::Text* t = line.count.Get())
                t->text = std::to_string(count) + " × " + std::to_string(price);
            if (eng::Text* t = line.sum.Get()) t->text = std::to_string(price * count);
        }
    }
    // The number of filled rows is kept here because the next loop runs row on to the end while
    // hiding the rest.
    const size_t shown = row;
    for (; row < v.lines.size(); ++row)
        if (eng::GameObject* r = v.lines[row].root.Get()) r->SetActive(false);
    // The paper is as long as its lines: the heading and its rules hang from the top edge and the
    // totals stand on the bottom one, so a bill of one line is short and keeps no gap.
    eng::GameObject* p = v.panel.Get();
    auto* rt = p ? p->GetComponent<eng::RectTransform>() : nullptr;
    if (rt && v.fullHeight > 0.0f) {
        // With 8 rows, 5 of them filled, a full height of 600 and a step of 40, the paper becomes
        // 600 - 3 * 40 = 480 high.
        const size_t missing = v.lines.size() - shown;
        rt->sizeDelta.y = v.fullHeight - v.lineStep * static_cast<float>(missing);
    }
}

void GameOverMode::ShowBill() {
    bill.Reset(ParkedTemplates::Take(templates::kBill));
    menuFader.Reset(ParkedTemplates::Take(templates::kMenuFader));
    if (eng::GameObject* f = menuFader.Get())
        if (auto* a = f->GetComponent<eng::Animator>()) a->SetTrigger(params::fade);
    BillView* v = view();
    EventManager::ClearEvents();
    // The freeze is for the game at the counter; the bill's own buttons still click, and the
    // bill comes with a sound of its own (the music stays stopped).
    if (AudioPlayer* ap = _gm ? _gm->audioPlayer.Get() : nullptr) {
        // This comes after ClearEvents, so that the clearing cannot undo what is registered here.
        ap->ListenForButtons();
        ap->PlayBill();
    }
    if (v) {
        if (eng::Button* b = v->home.Get()) b->AddClickHandler([this] { GoHome(); });
        if (eng::Button* b = v->restart.Get()) b->AddClickHandler([this] { Restart(); });
        if (eng::Button* b = v->share.Get()) b->AddClickHandler([this] { Share(); });
    }
    const int total = ComputeTotal();
    const int dishes = ComputeTotalDishes();
    // The last value is false for a meal that ends with a bill; the death fade passes true in its
    // place.
    GameRecorder::EndGame({total, dishes, false});
    if (v) {
        if (eng::Text* t = v->plates.Get()) t->text = std::to_string(dishes);
        if (eng::Text* t = v->total.Get()) t->text = std::to_string(total);
        FillLines(*v);
    }
    // Both flags are settled before the best value is overwritten, as the comparison would fail
    // afterwards. Equalling a best does not count: 120 against a best of 120 saves nothing and
    // shows no mark.
    _newHighscore = total > CloudVariables::highscore;
    if (_newHighscore) CloudVariables::highscore = total;
    _newHighEatenDishes = dishes > CloudVariables::highEatenDishes;
    if (_newHighEatenDishes) CloudVariables::highEatenDishes = dishes;
    if (_newHighscore || _newHighEatenDishes) {
        if (PlayConsoleManager* cloud = PlayConsoleManager::Instance) cloud->SavedData();
        PlayConsoleManager::AddScoreToLeaderboard(GPGSIds::leaderboard_score, CloudVariables::highscore);
        PlayConsoleManager::AddScoreToLeaderboard(GPGSIds::leaderboard_sushi_eaten,
                                                  CloudVariables::highEatenDishes);
    }
    if (v) {
        if (eng::Text* t = v->best.Get()) t->text = std::to_string(CloudVariables::highscore);
        if (eng::GameObject* mark = v->newBest.Get()) {
            mark->SetActive(_newHighscore || _newHighEatenDishes);
            const eng::Vec2 p = mark->transform().localPosition();
            // One mark serves both records; when both are beaten it stands at the score.
            mark->transform().SetLocalPosition({p.x, _newHighscore ? v->newBestScoreY : v->newBestPlatesY});
        }
    }
    if (_gm) _gm->ShowWasabiStun(false);
    if (eng::GameObject* b = bill.Get())
        if (auto* a = b->GetComponent<eng::Animator>()) a->SetBool(params::Enter, true);
    // The total shrinks to fit its box at sizes of the font not open yet.
    eng::RenderSystem::PrepareBeforeNextPicture();
}

void GameOverMode::Leave(const char* button) {
    // One way out: a second press while the fade runs changes nothing.
    if (!buttonClicked.empty()) return;
    if (PlayConsoleManager* cloud = PlayConsoleManager::Instance) cloud->ResetScoreIfSignedOut();
    EventManager::TriggerEvent(events::ButtonPressed);
    eng::Time::SetTimeScale(1.0f);
    // This must be set before OnFadeBlack, which picks the scene from it, and from here on it also
    // blocks further presses.
    buttonClicked = button;
    if (eng::GameObject* b = bill.Get())
        if (auto* a = b->GetComponent<eng::Animator>()) a->SetBool(params::Exit, true);
    OnFadeBlack(bill.Get());
}

void GameOverMode::GoHome() {
    Leave("home");
}

void GameOverMode::Restart() {
    Leave("restart");
}

// Does not touch buttonClicked, so home and restart still work afterwards and share can be pressed
// again.
void GameOverMode::Share() {
    EventManager::TriggerEvent(events::ButtonPressed);
    if (PlayConsoleManager* cloud = PlayConsoleManager::Instance) cloud->SignIn();
    PlayConsoleManager::ShowLeaderboards();
}

void GameOverMode::OnFadeBlack(eng::GameObject*) {
    // Whatever is not "home" leads to the game scene.
    const char* target = buttonClicked == "home" ? kTitleScene : kGameScene;
    SceneFadeTransition* fader =
        SceneFadeTransition::Create(target, {0.0f, 0.0f, 0.0f, 1.0f}, kFadeSpeed, kFadeSpeed);
    if (fader) fader->StartTransition();
}

}  // namespace game

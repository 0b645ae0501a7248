#pragma once
#include <string>

#include "engine/core/Object.h"
#include "game/modes/ModeBehaviour.h"

namespace game {

class BillView;

// The end of a meal: the bill lists what was eaten and what it cost, updates the best values
// (saved, then both reported, when one of them was beaten) and offers home, restart and the
// leaderboards. The game clock stays stopped until home or restart.
class GameOverMode : public ModeBehaviour {
  public:
    static constexpr size_t kMinBillLines = 3;
    static constexpr const char* kTitleScene = "TestConcurrentAnimations";
    static constexpr const char* kGameScene = "SampleScene";
    static constexpr float kFadeSpeed = 1.5f;

    eng::Ref<eng::GameObject> bill;
    std::string buttonClicked;
    eng::Ref<eng::GameObject> menuFader;

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
    void ShowBill();
    int ComputeTotal() const;
    int ComputeTotalDishes() const;
    void GoHome();
    void Restart();
    void Share();
    void OnFadeBlack(eng::GameObject* object);

    BillView* view() const;
    // What this bill did to the best values.
    bool newHighscore() const { return _newHighscore; }
    bool newHighEatenDishes() const { return _newHighEatenDishes; }

  private:
    void Leave(const char* button);
    void FillLines(BillView& view) const;
    bool _newHighscore = false;
    bool _newHighEatenDishes = false;
};

}  // namespace game

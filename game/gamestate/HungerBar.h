#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/Listener.h"

namespace eng {
class Slider;
}

namespace game {

class Sushi;

// The clock of a game: drains in real time, eating refills it, mistakes cost a unit; during a
// frenzy it becomes the frenzy timer. The on-screen widget is a slider whose clamp all the
// arithmetic goes through.
class HungerBar : public eng::Behaviour {
  public:
    static constexpr float frenzyModeDuration = 4.0f;
    static constexpr float _tapReward = 0.8f;
    static constexpr float _tapPenalty = -1.0f;
    static constexpr float _swipeReward = 0.4f;
    static constexpr float _swipePenalty = -1.0f;
    static constexpr float kLevelDrainStep = 0.2f;
    static constexpr float kWarningPercent = 20.0f;
    // Seconds between two beats of the low-bar warning ("HungerLow"), real time.
    static constexpr float kWarningBeat = 1.0f;

    eng::Ref<eng::GameObject> timeRunningOut;
    float _savedValue = 0.0f;
    float _savedMaxValue = 0.0f;
    float _savedFactor = 0.0f;
    eng::Ref<eng::Slider> _bar;
    bool _decreaseTime = true;
    bool _isZero = false;
    float _timeMultiplicativeFactor = 1.0f;
    bool wasAirMode = false;
    bool isFrenzy = false;
    bool gameOver = false;
    bool isStarted = false;

    void Start() override;
    void Update() override;

    void OnNormalMode();
    void OnFrenzyMode();
    void OnFlyingSushiMode();
    void OnTutorialMode();
    void OnSushiTapped(Sushi* plate);
    void OnSushiSwiped(Sushi* plate);
    void OnLevelIncremented() { _timeMultiplicativeFactor += kLevelDrainStep; }
    void OnOptionsDown();
    void OnOptionsUp();
    void OnContinueMenu() { Freeze(); }
    void OnGameOver() { Freeze(); }
    void OnResume();

    // Starts or stops the drain. While a menu is down the bar stands still and the wish is kept
    // for when the menu goes up.
    void SetDraining(bool drain);

    float value() const;
    float maxValue() const;
    void SetValue(float v);
    void SetMaxValue(float v);

  private:
    // A menu is down; the bar drains again as it would have without it once the menu goes up.
    bool _menuDown = false;
    bool _drainAfterMenu = false;

    void Freeze();
    void NormalLook();
    void FrenzyLook();
    void ShowWarning(bool show);
    void BeatWarning(bool low);
    float _warningClock = -1.0f;  // below 0 while no warning beats
};

}  // namespace game

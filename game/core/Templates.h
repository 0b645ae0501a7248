#pragma once
#include <array>

#include "engine/assets/Prefabs.h"

namespace game {

// Every object template of the game, by its key. Only these constants are template keys, so a
// misspelt key does not compile; each constant is the key's last part after "Prefabs/" (a test
// holds them to it) and each is registered by the content (a test builds it and checks).
namespace templates {

inline const eng::TemplateKey kAudioPlayer{"Prefabs/AudioPlayer"};
inline const eng::TemplateKey kBill{"Prefabs/Bill"};
inline const eng::TemplateKey kContinue{"Prefabs/Continue"};
inline const eng::TemplateKey kDeadlySkull{"Prefabs/DeadlySkull"};
// The key is spelt so on purpose: it is the template's name in the stored game data.
inline const eng::TemplateKey kDiaologueBoxer{"Prefabs/DiaologueBoxer"};
inline const eng::TemplateKey kDrinkText{"Prefabs/DrinkText"};
inline const eng::TemplateKey kFingerTutorial{"Prefabs/FingerTutorial"};
inline const eng::TemplateKey kFlyingHalo{"Prefabs/FlyingHalo"};
inline const eng::TemplateKey kFrenzyCallout{"Prefabs/FrenzyCallout"};
inline const eng::TemplateKey kGlobalScore{"Prefabs/GlobalScore"};
inline const eng::TemplateKey kLevelUpBanner{"Prefabs/LevelUpBanner"};
inline const eng::TemplateKey kMenuFader{"Prefabs/MenuFader"};
inline const eng::TemplateKey kOptionsTile{"Prefabs/OptionsTile"};
inline const eng::TemplateKey kPaffe{"Prefabs/Paffe"};
inline const eng::TemplateKey kParticleSushiEaten{"Prefabs/ParticleSushiEaten"};
inline const eng::TemplateKey kPauseButton{"Prefabs/PauseButton"};
inline const eng::TemplateKey kPauseTile{"Prefabs/PauseTile"};
inline const eng::TemplateKey kSceneFader{"Prefabs/SceneFader"};
inline const eng::TemplateKey kSushi{"Prefabs/Sushi"};
inline const eng::TemplateKey kSushiPriceText{"Prefabs/SushiPriceText"};
inline const eng::TemplateKey kTimeRunningOut{"Prefabs/TimeRunningOut"};
inline const eng::TemplateKey kTutorialFader{"Prefabs/TutorialFader"};
inline const eng::TemplateKey kTutorialSkip{"Prefabs/TutorialSkip"};
inline const eng::TemplateKey kUsedDish{"Prefabs/UsedDish"};
inline const eng::TemplateKey kWasabiSmokeParticles{"Prefabs/WasabiSmokeParticles"};
inline const eng::TemplateKey kWasabiStun{"Prefabs/WasabiStun"};
inline const eng::TemplateKey kWoodenTable{"Prefabs/WoodenTable"};

inline const std::array<const eng::TemplateKey*, 27> kAll{
    &kAudioPlayer,    &kBill,           &kContinue,     &kDeadlySkull,   &kDiaologueBoxer,
    &kDrinkText,      &kFingerTutorial, &kFlyingHalo,   &kFrenzyCallout, &kGlobalScore,
    &kLevelUpBanner,  &kMenuFader,      &kOptionsTile,  &kPaffe,         &kParticleSushiEaten,
    &kPauseButton,    &kPauseTile,      &kSceneFader,   &kSushi,         &kSushiPriceText,
    &kTimeRunningOut, &kTutorialFader,  &kTutorialSkip, &kUsedDish,      &kWasabiSmokeParticles,
    &kWasabiStun,     &kWoodenTable};

}  // namespace templates

}  // namespace game

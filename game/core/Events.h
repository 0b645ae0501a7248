#pragma once
#include <array>
#include <string_view>

namespace game {

// The name of a bus event. Only the constants below are names: a string does not turn into one by
// itself, so a misspelt name does not compile. The value is the name the trace writes.
class EventName {
  public:
    constexpr explicit EventName(std::string_view name) : _name(name) {}
    constexpr std::string_view view() const { return _name; }
    constexpr bool operator==(const EventName&) const = default;

  private:
    std::string_view _name;
};

// Every event of the game. Each one is raised somewhere and heard somewhere (a test reads the
// sources and fails otherwise), except the ones listed below the catalogue.
namespace events {

inline constexpr EventName BarExpired{"BarExpired"};
inline constexpr EventName ButtonPressed{"ButtonPressed"};
inline constexpr EventName ContinueDown{"ContinueDown"};
inline constexpr EventName ContinueMenu{"ContinueMenu"};
inline constexpr EventName ConveyorBeltMoved{"ConveyorBeltMoved"};
inline constexpr EventName DialogPressed{"DialogPressed"};
inline constexpr EventName DoorOpen{"DoorOpen"};
inline constexpr EventName DrinkTea{"DrinkTea"};
inline constexpr EventName FadeOutFinished{"FadeOutFinished"};
inline constexpr EventName FlyingSushiDestroy{"FlyingSushiDestroy"};
inline constexpr EventName FlyingSushiMode{"FlyingSushiMode"};
inline constexpr EventName FrenzyMode{"FrenzyMode"};
inline constexpr EventName GameOver{"GameOver"};
// The hunger bar is nearly empty: raised with each pulse of its warning.
inline constexpr EventName HungerLow{"HungerLow"};
inline constexpr EventName LevelIncremented{"LevelIncremented"};
inline constexpr EventName LivesExhausted{"LivesExhausted"};
inline constexpr EventName LockPaffe{"LockPaffe"};
inline constexpr EventName NormalMode{"NormalMode"};
inline constexpr EventName OptionsDown{"OptionsDown"};
inline constexpr EventName OptionsUp{"OptionsUp"};
inline constexpr EventName PaffeSpawned{"PaffeSpawned"};
inline constexpr EventName PaffeTapped{"PaffeTapped"};
inline constexpr EventName Resume{"Resume"};
inline constexpr EventName RewardVideoClosed{"RewardVideoClosed"};
inline constexpr EventName RewardVideoSeen{"RewardVideoSeen"};
inline constexpr EventName SpawnSushiRequest{"SpawnSushiRequest"};
inline constexpr EventName StackFull{"StackFull"};
inline constexpr EventName SushiSpawned{"SushiSpawned"};
inline constexpr EventName SushiSwiped{"SushiSwiped"};
inline constexpr EventName SushiTapped{"SushiTapped"};
inline constexpr EventName TeaDrank{"TeaDrank"};
inline constexpr EventName TeaTapped{"TeaTapped"};
inline constexpr EventName ToggleBelt{"ToggleBelt"};
inline constexpr EventName TutorialMode{"TutorialMode"};
inline constexpr EventName UnlockPaffe{"UnlockPaffe"};
inline constexpr EventName WoodenTableSpawned{"WoodenTableSpawned"};

// All of them, for making their channels ahead.
inline constexpr std::array<EventName, 36> kAll{
    BarExpired,        ButtonPressed, ContinueDown, ContinueMenu,      ConveyorBeltMoved,
    DialogPressed,     DoorOpen,      DrinkTea,     FadeOutFinished,   FlyingSushiDestroy,
    FlyingSushiMode,   FrenzyMode,    GameOver,     HungerLow,         LevelIncremented,
    LivesExhausted,    LockPaffe,     NormalMode,   OptionsDown,       OptionsUp,
    PaffeSpawned,      PaffeTapped,   Resume,       RewardVideoClosed, RewardVideoSeen,
    SpawnSushiRequest, StackFull,     SushiSpawned, SushiSwiped,       SushiTapped,
    TeaDrank,          TeaTapped,     ToggleBelt,   TutorialMode,      UnlockPaffe,
    WoodenTableSpawned};

// Heard, but nobody raises it yet.
inline constexpr std::array<EventName, 0> kAwaitingRaiser{};
// Raised, but nobody needs to hear it yet.
inline constexpr std::array<EventName, 0> kAwaitingListener{};

}  // namespace events

}  // namespace game

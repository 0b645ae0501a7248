#pragma once
#include <array>
#include <string_view>

namespace eng {
class GameObject;
}

namespace game {

class Paffe;
class Sushi;
struct SushiRequestInfo;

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

// An event and the one type it carries: void (nothing), a float, or a pointer to a scene object
// or a record. The bus takes only that type from a raiser and hands only that type to a listener.
template <typename P>
class EventOf : public EventName {
  public:
    using PayloadType = P;
    constexpr explicit EventOf(std::string_view name) : EventName(name) {}
};

// Every event of the game. Each one is raised somewhere and heard somewhere (a test reads the
// sources and fails otherwise), except the ones listed below the catalogue.
namespace events {

inline constexpr EventOf<void> BarExpired{"BarExpired"};
inline constexpr EventOf<void> ButtonPressed{"ButtonPressed"};
inline constexpr EventOf<void> ContinueDown{"ContinueDown"};
inline constexpr EventOf<void> ContinueMenu{"ContinueMenu"};
inline constexpr EventOf<float> ConveyorBeltMoved{"ConveyorBeltMoved"};
inline constexpr EventOf<void> DialogPressed{"DialogPressed"};
inline constexpr EventOf<void> DoorOpen{"DoorOpen"};
inline constexpr EventOf<void> DrinkTea{"DrinkTea"};
inline constexpr EventOf<void> FadeOutFinished{"FadeOutFinished"};
inline constexpr EventOf<Sushi*> FlyingSushiDestroy{"FlyingSushiDestroy"};
inline constexpr EventOf<void> FlyingSushiMode{"FlyingSushiMode"};
inline constexpr EventOf<void> FrenzyMode{"FrenzyMode"};
inline constexpr EventOf<void> GameOver{"GameOver"};
// The hunger bar is nearly empty: raised with each pulse of its warning.
inline constexpr EventOf<void> HungerLow{"HungerLow"};
inline constexpr EventOf<void> LevelIncremented{"LevelIncremented"};
inline constexpr EventOf<void> LivesExhausted{"LivesExhausted"};
inline constexpr EventOf<void> LockPaffe{"LockPaffe"};
inline constexpr EventOf<void> NormalMode{"NormalMode"};
inline constexpr EventOf<void> OptionsDown{"OptionsDown"};
inline constexpr EventOf<void> OptionsUp{"OptionsUp"};
inline constexpr EventOf<eng::GameObject*> PaffeSpawned{"PaffeSpawned"};
inline constexpr EventOf<Paffe*> PaffeTapped{"PaffeTapped"};
inline constexpr EventOf<void> Resume{"Resume"};
inline constexpr EventOf<void> RewardVideoClosed{"RewardVideoClosed"};
inline constexpr EventOf<void> RewardVideoSeen{"RewardVideoSeen"};
inline constexpr EventOf<const SushiRequestInfo*> SpawnSushiRequest{"SpawnSushiRequest"};
inline constexpr EventOf<void> StackFull{"StackFull"};
inline constexpr EventOf<Sushi*> SushiSpawned{"SushiSpawned"};
inline constexpr EventOf<Sushi*> SushiSwiped{"SushiSwiped"};
inline constexpr EventOf<Sushi*> SushiTapped{"SushiTapped"};
inline constexpr EventOf<void> TeaDrank{"TeaDrank"};
inline constexpr EventOf<void> TeaTapped{"TeaTapped"};
inline constexpr EventOf<void> ToggleBelt{"ToggleBelt"};
inline constexpr EventOf<void> TutorialMode{"TutorialMode"};
inline constexpr EventOf<void> UnlockPaffe{"UnlockPaffe"};
inline constexpr EventOf<void> WoodenTableSpawned{"WoodenTableSpawned"};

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

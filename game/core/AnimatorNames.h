#pragma once

// The names that pass between the content, which builds the animators and their clips, and the
// game code that drives them and answers their calls. Each is declared once here and used by its
// constant on both sides, so a misspelt name does not compile; each constant is its own value (a
// test holds them to it, and to being used only through here).
namespace game {

// What a clip calls at a named point: a behaviour of the object answers it (OnMessage).
namespace messages {
inline constexpr char Move[] = "Move";
inline constexpr char OnAnimationEnd[] = "OnAnimationEnd";
inline constexpr char OnDialogInScene[] = "OnDialogInScene";
inline constexpr char OnDialogOut[] = "OnDialogOut";
inline constexpr char OnDialogOutStart[] = "OnDialogOutStart";
inline constexpr char onDrinkEnd[] = "onDrinkEnd";
inline constexpr char OnFadeInEnd[] = "OnFadeInEnd";
inline constexpr char OnFadeOutEnd[] = "OnFadeOutEnd";
inline constexpr char OnOptionsDown[] = "OnOptionsDown";
inline constexpr char OnOptionsDownStart[] = "OnOptionsDownStart";
inline constexpr char OnOptionsUp[] = "OnOptionsUp";
inline constexpr char OnOptionsUpStart[] = "OnOptionsUpStart";
inline constexpr char onRefillEnd[] = "onRefillEnd";
inline constexpr char SpawnSushiRequest[] = "SpawnSushiRequest";
inline constexpr char SpawnWoodenTable[] = "SpawnWoodenTable";
}  // namespace messages

// Bool and trigger parameters of the animators. The chef's gestures (CenterDish … WoodenTable) are
// triggers and states of one name each.
namespace params {
inline constexpr char AirSushi[] = "AirSushi";
inline constexpr char boom[] = "boom";
inline constexpr char CenterDish[] = "CenterDish";
inline constexpr char Down[] = "Down";
inline constexpr char Drink[] = "Drink";
inline constexpr char DrinkRefill[] = "DrinkRefill";
inline constexpr char Enter[] = "Enter";
inline constexpr char enterFrenzy[] = "enterFrenzy";
inline constexpr char EnterFromMain[] = "EnterFromMain";
// Set on a speech box that takes the place of one still leaving: it changes its words in place.
inline constexpr char inPlace[] = "inPlace";
inline constexpr char enterTutorialMode[] = "enterTutorialMode";
inline constexpr char Exit[] = "Exit";
inline constexpr char fade[] = "fade";
inline constexpr char FadeIn[] = "FadeIn";
inline constexpr char FadeOut[] = "FadeOut";
inline constexpr char GameOver[] = "GameOver";
inline constexpr char LeftDish[] = "LeftDish";
inline constexpr char returnFromFrenzy[] = "returnFromFrenzy";
inline constexpr char RightDish[] = "RightDish";
inline constexpr char ServeAirStart[] = "ServeAirStart";
inline constexpr char SushiFalling[] = "SushiFalling";
inline constexpr char TableSushi[] = "TableSushi";
inline constexpr char toggle[] = "toggle";
inline constexpr char TutorialDone[] = "TutorialDone";
inline constexpr char Up[] = "Up";
inline constexpr char WoodenTable[] = "WoodenTable";
}  // namespace params

// States of the animators.
namespace states {
inline constexpr char Air[] = "Air";
inline constexpr char Appear[] = "Appear";
inline constexpr char Arrive[] = "Arrive";
inline constexpr char Boom[] = "Boom";
inline constexpr char Breathe[] = "Breathe";
inline constexpr char CameraTrembling[] = "CameraTrembling";
inline constexpr char Center[] = "Center";
inline constexpr char Clear[] = "Clear";
inline constexpr char Clearing[] = "Clearing";
inline constexpr char Dimming[] = "Dimming";
inline constexpr char Drift[] = "Drift";
inline constexpr char Drink[] = "Drink";
inline constexpr char Dropping[] = "Dropping";
inline constexpr char Enter[] = "Enter";
inline constexpr char EntryFromMain[] = "EntryFromMain";
inline constexpr char Exit[] = "Exit";
inline constexpr char FadeIn[] = "FadeIn";
inline constexpr char FadeOut[] = "FadeOut";
inline constexpr char FlyingSushiMode[] = "FlyingSushiMode";
inline constexpr char FrenzyGameMode[] = "FrenzyGameMode";
inline constexpr char GameOver[] = "GameOver";
inline constexpr char Glow[] = "Glow";
inline constexpr char GoingDown[] = "GoingDown";
inline constexpr char GoingUp[] = "GoingUp";
inline constexpr char Hanging[] = "Hanging";
inline constexpr char Hidden[] = "Hidden";
inline constexpr char Idle[] = "Idle";
inline constexpr char In[] = "In";
inline constexpr char Left[] = "Left";
inline constexpr char MenuFaderAnimOff[] = "MenuFaderAnimOff";
inline constexpr char MenuFaderAnimOn[] = "MenuFaderAnimOn";
inline constexpr char NormalGameMode[] = "NormalGameMode";
inline constexpr char Out[] = "Out";
inline constexpr char Pooled[] = "Pooled";
inline constexpr char Pop[] = "Pop";
inline constexpr char Pulse[] = "Pulse";
inline constexpr char Raised[] = "Raised";
inline constexpr char Refill[] = "Refill";
inline constexpr char Right[] = "Right";
inline constexpr char Rise[] = "Rise";
inline constexpr char Rising[] = "Rising";
inline constexpr char Run[] = "Run";
inline constexpr char Show[] = "Show";
inline constexpr char Shown[] = "Shown";
inline constexpr char Slide[] = "Slide";
inline constexpr char Stay[] = "Stay";
inline constexpr char Still[] = "Still";
inline constexpr char Swap[] = "Swap";
inline constexpr char SwipeFingerTutorial[] = "SwipeFingerTutorial";
inline constexpr char Table[] = "Table";
inline constexpr char TappingTutorial[] = "TappingTutorial";
inline constexpr char TutorialGameMode[] = "TutorialGameMode";
inline constexpr char Turn[] = "Turn";
inline constexpr char Up[] = "Up";
}  // namespace states

}  // namespace game

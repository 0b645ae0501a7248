#pragma once
#include "engine/core/Math.h"

namespace game {

// Where things stand in the world, and in which drawing order: the templates build with these and
// the game code puts things back with the same values.
namespace layout {
constexpr eng::Vec2 kChef{0.0f, 2.15f};
constexpr eng::Vec2 kChefHands{0.0f, 1.6f};
constexpr eng::Vec2 kLeftSpot{-1.75f, 0.55f};
constexpr eng::Vec2 kCenterSpot{0.0f, 0.55f};
constexpr eng::Vec2 kRightSpot{1.75f, 0.55f};
constexpr eng::Vec2 kTableSpot{0.0f, 0.62f};
constexpr eng::Vec2 kTableRest{0.0f, 0.55f};
constexpr float kBeltY = -0.9f;
constexpr eng::Vec2 kLevelUpBanner{0.0f, -2.1f};  // on the floor between the belt and the stacks
constexpr eng::Vec2 kFrenzyCallout{0.0f, -3.3f};  // under it: a frenzy may come with a level
constexpr eng::Vec2 kTeaCup{2.15f, 1.6f};
// The tea request: its centre and its box (at the breath's full size it still misses the chef).
constexpr eng::Vec2 kDrinkText{1.86f, 2.55f};
constexpr eng::Vec2 kDrinkTextSize{1.6f, 0.95f};

constexpr int kBackground = -10;
constexpr int kChefBody = 10;
constexpr int kChefHead = 11;  // body, head, then the arms in front so the hands reach the counter
constexpr int kChefArm = 13;
constexpr int kCounter = 20;
constexpr int kCounterFront = 21;
constexpr int kBeltTrack = 22;
constexpr int kBeltSlat = 23;
constexpr int kTeaCupOrder = 40;
constexpr int kWoodenTable = 45;
constexpr int kPlate = 50;
constexpr int kPiece = 51;
constexpr int kPieceMark = 53;
constexpr int kFrost = 55;        // over the counter's plates while the tea request freezes them
constexpr int kDishStack = 70;    // the lowest used dish; each one above draws one higher
constexpr int kFlyingPlate = 90;  // a thrown or falling plate passes in front of everything
constexpr int kFlyingPiece = 91;
constexpr int kEffects = 95;
constexpr int kPopUp = 115;         // price pop-ups and banners read over everything in the world
constexpr int kSpeechBox = 120;     // the chef's speech box and its text above it, over any pop-up
constexpr int kDrinkRequest = 125;  // the tea request, over the speech box that tells about it
}  // namespace layout

}  // namespace game

#pragma once
#include "engine/core/Math.h"

// Where the title and the death screen put things, and in which drawing order: the scene
// builders and the templates they use read them from here.
namespace content {

namespace title {
constexpr eng::Vec2 kDoorRest{-1.425f, 0.0f};  // the sliding door; the fixed one mirrors it
constexpr eng::Vec2 kFixedDoor{1.425f, 0.0f};
constexpr eng::Vec2 kDoorSize{2.85f, 10.2f};
constexpr eng::Vec2 kNoren{0.0f, 3.9f};
constexpr eng::Vec2 kSign{0.0f, 0.8f};
constexpr float kSignRaisedY = 7.2f;  // out of the options tile's way
// The hint finger drags along the sliding door.
constexpr eng::Vec2 kHintFrom{-0.35f, -2.9f};
constexpr eng::Vec2 kHintTo{-1.55f, -2.9f};

constexpr int kRoom = -10;
constexpr int kLight = -5;  // under the doors: it shows only through the gap
constexpr int kDoors = 5;
constexpr int kNorenOrder = 8;
constexpr int kSignOrder = 9;
constexpr int kHint = 12;

// Canvas orders: the options button stays above the lowered tile so it can raise it again.
constexpr int kOptionsButtonCanvas = 55;
constexpr float kOptionsButtonSize = 210.0f;
constexpr eng::Vec2 kOptionsButtonMargin{-40.0f, 60.0f};  // from the bottom right corner
}  // namespace title

namespace death {
constexpr eng::Vec2 kWritingStart{0.0f, 7.4f};
constexpr eng::Vec2 kWritingSize{2.2f, 2.5f};
constexpr eng::Vec2 kTriggerZone{0.0f, 2.6f};
constexpr eng::Vec2 kTriggerSize{6.0f, 0.4f};
constexpr float kGroundTop = -2.45f;
constexpr eng::Vec2 kGround{0.0f, -3.05f};  // the mound's sprite; its top edge is the ground
constexpr eng::Vec2 kGroundSize{6.6f, 1.2f};
constexpr eng::Vec2 kPrompt{0.0f, -3.9f};
constexpr eng::Vec2 kGhost{1.55f, 3.2f};
constexpr eng::Vec2 kFuguPlate{1.7f, -2.22f};  // the plate that killed, on the ground by the stone

constexpr int kRoom = -10;
constexpr int kGhostOrder = 4;
constexpr int kGroundOrder = 6;
constexpr int kWritingOrder = 8;
constexpr int kWritingText = 9;
constexpr int kFuguPlateOrder = 10;  // plate, fugu, skull mark
constexpr int kPromptOrder = 20;
constexpr int kPromptText = 21;

// Physics layers: the writing lands on the ground and passes through the tap backdrop.
constexpr int kWritingLayer = 11;
constexpr int kBackdropLayer = 12;
}  // namespace death

}  // namespace content

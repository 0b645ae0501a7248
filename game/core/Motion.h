#pragma once

namespace game {

// The player's "reduced motion" setting, as the game's movement reads it: no camera shake,
// calmer spinning and pop-ups. Kept by the settings manager from the stored value.
namespace motion {
inline bool reduced = false;
// Spins are this much gentler when motion is reduced.
constexpr float kCalmSpin = 0.35f;
inline float Spin(float amount) {
    return reduced ? amount * kCalmSpin : amount;
}
}  // namespace motion

}  // namespace game

#pragma once

namespace content {

// The title "TestConcurrentAnimations" and the death screen "GameOver" in a plain form: their
// scenery and the door, the writing and the options menu come later.
void RegisterPlainScenes();

}  // namespace content

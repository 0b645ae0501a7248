#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/input/ITapHandler.h"

namespace game {

// A whole screen that waits for one tap and then fades to another scene: the plain title and
// death screens use it until they get their own scenery.
class TapToContinue : public eng::Behaviour, public ITapHandler {
public:
    std::string targetScene;
    eng::Color fadeColor{0.0f, 0.0f, 0.0f, 1.0f};
    float speedFadeIn = 3.0f;
    float speedFadeOut = 1.0f;
    // Taps before this much real time has passed are ignored, so a tap meant for the last screen
    // does not skip this one.
    float ignoreFor = 0.6f;

    void Start() override;
    void OnTap() override;
    void OnPress() override {}
    bool done() const { return _done; }

private:
    double _shownAt = 0.0;
    bool _done = false;
};

}  // namespace game

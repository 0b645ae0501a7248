/*
 * Gives interface tests a canvas, a way to place elements on it and a simulated finger. A touch is
 * injected and the engine stepped once, so its effect can be checked as soon as the call returns.
 */
#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/engine/render/RenderFixture.h"

namespace test {

// A render fixture with a canvas and a finger: Touch() injects one frame's touch and steps.
class UIFixture : public RenderFixture {
  protected:
    // A subclass with its own SetUp must call this first, as canvas is null until then.
    void SetUp() override {
        RenderFixture::SetUp();
        canvas = Create("canvas")->AddComponent<eng::Canvas>();
    }

    // Without a parent the element goes on the canvas. The rect is placed before T is added, so T
    // finds it there.
    template <typename T>
    T* AddElement(const char* name, eng::Vec2 pos, eng::Vec2 size, eng::GameObject* parent = nullptr) {
        eng::GameObject* g = Create(name, parent ? parent : canvas->gameObject());
        g->AddComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, pos, size);
        return g->AddComponent<T>();
    }

    // Screen pixels, origin bottom left.
    void Touch(int finger, eng::TouchPhase phase, eng::Vec2 at) {
        eng::Input::Inject({eng::Touch{finger, phase, at}}, false);
        Step();
    }
    // Takes two frames; a different release point makes it a slide.
    void Tap(eng::Vec2 at, eng::Vec2 releaseAt) {
        Touch(0, eng::TouchPhase::Began, at);
        Touch(0, eng::TouchPhase::Ended, releaseAt);
    }
    bool GameSees(int finger) const {
        for (const eng::Touch& t : eng::Input::gameTouches())
            if (t.fingerId == finger) return true;
        return false;
    }

    eng::Canvas* canvas = nullptr;
    // The middle of a 1080 by 1920 output.
    static constexpr eng::Vec2 kCentre{540.0f, 960.0f};
};

}  // namespace test

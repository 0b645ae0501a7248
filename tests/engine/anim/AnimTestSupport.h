#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/render/Graphic.h"
#include "tests/support/TestWorld.h"

namespace animtest {

// A drawable without a renderer behind it: all the curves need is the Graphic fields.
class TestGraphic : public eng::Graphic {};

// Writes every callback of its state into a shared log: "enter A", "update A", "exit A".
class LoggingState : public eng::StateMachineBehaviour {
  public:
    explicit LoggingState(std::vector<std::string>* log) : _log(log) {}
    void OnStateEnter(eng::Animator&, const eng::StateInfo& s, int) override {
        ++enters;
        _log->push_back("enter " + std::string(s.name));
    }
    void OnStateUpdate(eng::Animator&, const eng::StateInfo& s, int) override {
        _log->push_back("update " + std::string(s.name));
    }
    void OnStateExit(eng::Animator&, const eng::StateInfo& s, int) override {
        _log->push_back("exit " + std::string(s.name));
    }
    int enters = 0;  // survives from one visit of the state to the next

  private:
    std::vector<std::string>* _log;
};

// Records the animation events a GameObject receives, as "name:arg".
class EventRecorder : public eng::Behaviour {
  public:
    void Listen(const std::string& name) {
        OnMessage(name, [this, name](std::string_view arg) {
            received.push_back(name + ":" + std::string(arg));
            realTimes.push_back(eng::Time::unscaledTime);
        });
    }
    std::vector<std::string> received;
    std::vector<double> realTimes;
};

// Keeps the errors a test provokes on purpose out of the output, and counts them.
class LogCapture {
  public:
    LogCapture() {
        eng::Log::SetSink([this](eng::LogLevel level, const std::string&) {
            if (level == eng::LogLevel::Error) ++errors;
        });
    }
    ~LogCapture() { eng::Log::SetSink({}); }
    int errors = 0;
};

inline std::shared_ptr<eng::AnimationClip> Clip(const char* name, float length, bool loop = false) {
    return std::make_shared<eng::AnimationClip>(name, length, loop);
}

class AnimFixture : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        eng::AnimationSystem::Install();
    }

    // An object with an animator playing `controller`.
    eng::Animator* Animate(eng::GameObject* go, std::shared_ptr<eng::AnimatorController> controller,
                           eng::AnimatorUpdateMode mode = eng::AnimatorUpdateMode::Normal) {
        auto* a = go->AddComponent<eng::Animator>();
        a->updateMode = mode;
        a->SetController(std::move(controller));
        return a;
    }
};

}  // namespace animtest

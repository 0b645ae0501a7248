#pragma once
#include "engine/anim/Animator.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/GameObject.h"
#include "game/core/Listener.h"

namespace game {

class GameManager;

// A behaviour bound to one state of the game flow machine. It takes the game manager from the
// machine's object on every entry; an empty one marks the first visit of the game. Its listeners
// die with the machine, so a scene change leaves none of them live on the bus.
class ModeBehaviour : public eng::StateMachineBehaviour {
  protected:
    GameManager* _gm = nullptr;
    // Takes the game manager; true on the first visit.
    bool TakeGameManager(eng::Animator& machine);
    template <auto Method, typename C>
    auto L(C* self) {
        return Listener::Of<Method>(self, animator());
    }
    eng::Animator* machine() const { return animator(); }
    // The last life is gone: a purple fade straight to the death scene.
    static void FadeToDeathScene();
};

// The tea break has no state of its own: it runs inside normal play and the tutorial.
class DrinkTeaGameMode : public ModeBehaviour {};

}  // namespace game

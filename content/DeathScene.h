#pragma once

namespace eng {
class GameObject;
}

namespace content {

// The death screen "GameOver": the writing that falls through the zone tagged "trigger" onto
// the "ground", the tap prompt, the backdrop that takes a tap home.
void RegisterDeathScene();
void BuildDeathScene();

// The game scene's moment of a deadly fugu eaten (a FatalFugu), hidden until then.
eng::GameObject* BuildFatalFugu();

}  // namespace content

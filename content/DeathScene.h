#pragma once

namespace content {

// The death screen "GameOver": the writing that falls through the zone tagged "trigger" onto
// the "ground", the tap prompt, the backdrop that takes a tap home.
void RegisterDeathScene();
void BuildDeathScene();

}  // namespace content

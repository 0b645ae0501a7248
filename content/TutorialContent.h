#pragma once

// The tutorial's templates: the chef's speech box, the finger hint and the dimming behind a box.
namespace content {

void RegisterTutorialContent();

}  // namespace content

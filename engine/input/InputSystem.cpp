/*
 * Hooks the input poll into the World's list of systems, through one shared instance that lives
 * until the program ends.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace eng {

InputSystem& InputSystem::Instance() {
    static InputSystem instance;
    return instance;
}

void InputSystem::Install() {
    World& w = World::Get();
    const auto& s = w.systems();
    // Looked up first, so a second Install does not add the instance twice.
    if (std::find(s.begin(), s.end(), &Instance()) == s.end()) w.AddSystem(&Instance());
}

void InputSystem::Uninstall() {
    World::Get().RemoveSystem(&Instance());
}

void InputSystem::PollInput() {
    Input::Poll();
}

}  // namespace eng

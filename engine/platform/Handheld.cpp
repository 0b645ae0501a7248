#include "engine/platform/Handheld.h"

#include <SDL.h>

namespace eng {

void Handheld::Vibrate(int milliseconds) {
    ++_count;
    _lastMs = milliseconds;
    // A rumble where the system has one; silently nothing elsewhere.
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) return;
    static SDL_Haptic* haptic = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (SDL_NumHaptics() > 0) {
            haptic = SDL_HapticOpen(0);
            if (haptic && SDL_HapticRumbleInit(haptic) != 0) {
                SDL_HapticClose(haptic);
                haptic = nullptr;
            }
        }
    }
    if (haptic) SDL_HapticRumblePlay(haptic, 0.6f, static_cast<Uint32>(milliseconds));
}

}  // namespace eng

/*
 * Counts each vibration request and plays it on the first SDL haptic device, or logs it when there
 * is none.
 */
#include "engine/platform/Handheld.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace eng {

void Handheld::Prepare() {
    if (_prepared) return;
    // Set before the search, so a failed one is not repeated on each vibration.
    _prepared = true;
    const bool ready = SDL_WasInit(SDL_INIT_HAPTIC) != 0 || SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    if (!ready || SDL_NumHaptics() <= 0) return;
    SDL_Haptic* haptic = SDL_HapticOpen(0);
    // A device that cannot rumble is closed again, leaving Vibrate to log.
    if (haptic && SDL_HapticRumbleInit(haptic) != 0) {
        SDL_HapticClose(haptic);
        haptic = nullptr;
    }
    _haptic = haptic;
}

void Handheld::Vibrate(int milliseconds) {
    ++_count;
    _lastMs = milliseconds;
    // A rumble where the system has one; elsewhere a line in a verbose run.
    Prepare();
    if (_haptic) {
        SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(_haptic), 0.6f, static_cast<Uint32>(milliseconds));
        return;
    }
    Log::Debug("vibrate %d ms (no haptic device)", milliseconds);
}

}  // namespace eng

// Sprite files: any SVG header gives a sprite of a bounded size or none.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

// Inputs share one process and one sprite name, so the sprite store is emptied before returning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, const std::string&) {}), true);
    (void)quiet;
    eng::Log::ResetOnce();
    const eng::Sprite* s =
        eng::Sprites::FromSvg("Fuzz/Sprite", std::string(reinterpret_cast<const char*>(data), size));
    if (s) {
        const eng::Vec2 z = s->sourceSize;
        // The bounds are tested in negated form so that a NaN side, for which every comparison is
        // false, also aborts.
        if (!(z.x > 0 && z.y > 0 && z.x <= eng::Sprites::kMaxSourceSide &&
              z.y <= eng::Sprites::kMaxSourceSide))
            std::abort();
        if (!std::isfinite(s->pivot.x) || !std::isfinite(s->pivot.y)) std::abort();
    }
    eng::Sprites::Clear();
    return 0;
}

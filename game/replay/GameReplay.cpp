/*
 * Hands out the build's id string, made on first call.
 */
#include "game/replay/GameReplay.h"

#include "game_build_id.h"

namespace game {

const std::string& GameBuildId() {
    static const std::string id = SUSHI_GAME_BUILD_ID;
    return id;
}

}  // namespace game

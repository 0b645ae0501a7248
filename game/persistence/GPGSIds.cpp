/*
 * Fills the static service identifiers from a JSON configuration asset, Load fetching the text and
 * Parse taking it apart.
 */
#include "game/persistence/GPGSIds.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace game {

bool GPGSIds::Load() {
    if (_loaded) return true;
    std::string text;
    if (!eng::Assets::ReadText(kConfigAsset, text)) {
        eng::Log::Error("cloud: the service configuration %s is missing; no leaderboard will be reported",
                        kConfigAsset);
        return false;
    }
    return Parse(text);
}

bool GPGSIds::Parse(const std::string& json) {
    // With exceptions switched off, malformed text gives a discarded value that is no object, so
    // every lookup below returns "".
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    const auto str = [&](const char* key) -> std::string {
        if (!doc.is_object() || !doc.contains("cloud") || !doc["cloud"].is_object()) return "";
        const auto& cloud = doc["cloud"];
        return cloud.contains(key) && cloud[key].is_string() ? cloud[key].get<std::string>() : "";
    };
    leaderboard_score = str("leaderboard_score");
    leaderboard_sushi_eaten = str("leaderboard_sushi_eaten");
    applicationId = str("applicationId");
    // Only the two leaderboards decide success, not applicationId. After a failure the flag stays
    // false, so the next Load reads the asset again.
    _loaded = !leaderboard_score.empty() && !leaderboard_sushi_eaten.empty();
    if (!_loaded)
        eng::Log::Error("cloud: the service configuration %s is damaged; no leaderboard will be reported",
                        kConfigAsset);
    return _loaded;
}

}  // namespace game

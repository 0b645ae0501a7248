#pragma once
#include <string>

namespace game {

// The game's identity with the cloud service: the leaderboard identifiers and the application
// configuration, supplied with the build in the asset "Config/Services".
class GPGSIds {
  public:
    static constexpr const char* kConfigAsset = "Config/Services";

    static inline std::string leaderboard_score;
    static inline std::string leaderboard_sushi_eaten;
    static inline std::string applicationId;

    // Reads the asset once; false (one log line, identifiers left empty) when it is missing or
    // damaged, and the reports then go nowhere.
    static bool Load();
    // The same from the text itself (tests).
    static bool Parse(const std::string& json);
    static bool loaded() { return _loaded; }

  private:
    static inline bool _loaded = false;
};

}  // namespace game

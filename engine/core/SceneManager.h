#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace eng {

// Scenes are built by registered builders; a load takes effect at the end of the frame.
class SceneManager {
  public:
    using Builder = std::function<void()>;
    // Life tokens kept free after a load for the objects play makes.
    static constexpr std::size_t kSpareLives = 1024;
    static void RegisterScene(const std::string& name, Builder builder);
    static bool HasScene(const std::string& name);
    static void LoadScene(const std::string& name);
    static const std::string& activeSceneName();
    static bool loadPending();
    // Scenes loaded since start (benchmarks tell play frames from the frames that build a scene).
    static uint64_t loadCount() { return _loads; }
    // Called by the frame loop after deferred destruction: unloads and builds.
    static void ApplyPendingLoad();
    static void Reset();  // forgets the active scene and any pending load, keeps the builders

  private:
    static std::map<std::string, Builder>& Builders();
    // Room for any scene's name, so asking for a load mid-game allocates nothing.
    static constexpr std::size_t kNameRoom = 32;
    static std::string WithRoom() {
        std::string s;
        s.reserve(kNameRoom);
        return s;
    }
    static inline std::string _active = WithRoom();
    static inline std::string _pending = WithRoom();
    static inline bool _hasPending = false;
    static inline uint64_t _loads = 0;
};

}  // namespace eng

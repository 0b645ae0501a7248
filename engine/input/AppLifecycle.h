#pragma once
#include <functional>
#include <vector>

namespace eng {

// The application's own life as the game hears it: one signal when the player leaves (focus
// lost, sent to the background) and comes back. While away, both clocks are held.
class AppLifecycle {
  public:
    using Handler = std::function<void(bool away)>;
    // Returns a token for Remove.
    static int Add(Handler h);
    static void Remove(int token);
    static void Notify(bool away);
    static bool away() { return _away; }
    static void Reset();
    // Hears the input back ends' word on the app in every frame, right after the input poll and
    // before the clocks advance: leaving, coming back, a stalled frame.
    static void Install();

  private:
    struct Entry {
        int token;
        Handler fn;
    };
    static std::vector<Entry>& Handlers();
    static inline bool _away = false;
    static inline int _next = 1;
};

}  // namespace eng

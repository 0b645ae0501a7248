#pragma once
#include <string>
#include <string_view>

namespace eng {

// Typing text (a player's name): while it is on, the system's text input runs (a phone opens
// its keyboard) and what is typed collects here until the screen that asked takes it.
class TextEntry {
  public:
    struct Typed {
        std::string text;  // UTF-8 typed since the last take
        int erased = 0;    // characters to erase before it (backspace)
        bool submitted = false;
    };
    static void Begin();
    static void End();
    static bool active() { return _active; }
    // From the input back ends; ignored while off.
    static void Type(std::string_view utf8);
    static void Erase();
    static void Submit();
    static void Take(Typed& out);

  private:
    static Typed& Pending();
    static inline bool _active = false;
};

}  // namespace eng

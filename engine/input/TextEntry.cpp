/*
 * Gathers typed text, erasures and submission in one shared record between Begin and End, until
 * Take empties it.
 */
#include "engine/input/TextEntry.h"

#include <SDL.h>

namespace eng {

TextEntry::Typed& TextEntry::Pending() {
    static Typed typed;
    return typed;
}

void TextEntry::Begin() {
    _active = true;
    Pending() = Typed{};
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void TextEntry::End() {
    _active = false;
    Pending() = Typed{};
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

void TextEntry::Type(std::string_view utf8) {
    if (_active) Pending().text.append(utf8);
}

void TextEntry::Erase() {
    if (!_active) return;
    // A character typed in this frame goes first.
    if (!Pending().text.empty()) {
        // Steps back over UTF-8 continuation bytes to remove a whole code point: for 61 C3 A9, n
        // goes from 2 to 1, leaving 61.
        size_t n = Pending().text.size() - 1;
        while (n > 0 && (static_cast<unsigned char>(Pending().text[n]) & 0xC0) == 0x80) --n;
        Pending().text.resize(n);
    } else {
        ++Pending().erased;
    }
}

void TextEntry::Submit() {
    if (_active) Pending().submitted = true;
}

void TextEntry::Take(Typed& out) {
    out = std::move(Pending());
    // A moved-from string has no guaranteed content, hence the reset.
    Pending() = Typed{};
}

}  // namespace eng

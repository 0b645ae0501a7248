#include "engine/ui/Fonts.h"

#include <SDL_ttf.h>
#ifndef SUSHI_BUNDLED_FONT
#include <fontconfig/fontconfig.h>
#endif

#include <map>

#include "engine/core/Log.h"

namespace eng {

namespace {

constexpr size_t kMaxOpenSizes = 48;

struct State {
    std::string configured;
    std::string path;
    bool resolved = false;
    std::map<int, TTF_Font*> bySize;
    uint32_t generation = 1;
};
State& St() {
    static State s;
    return s;
}

#ifdef SUSHI_BUNDLED_FONT
// The browser has no fontconfig: the page ships its own font.
std::string AskFontconfig() {
    return SUSHI_BUNDLED_FONT;
}
#else
bool HasJapanese(FcPattern* p) {
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
    return FcCharSetHasChar(cs, 0x3044) && FcCharSetHasChar(cs, 0x30B9) && FcCharSetHasChar(cs, 'A');
}

std::string AskFontconfig() {
    if (!FcInit()) return {};
    // Proportional Latin first: it reads better in captions than the fixed-width face.
    const char* const wanted[] = {"VL PGothic", "VL Gothic", "M+ 1p", "M PLUS 1p", ":lang=ja"};
    std::string found;
    for (const char* name : wanted) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        if (!pat) continue;
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        if (!match) continue;
        FcChar8* file = nullptr;
        if (HasJapanese(match) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
        if (!found.empty()) break;
    }
    FcFini();  // asked once a run; the library's caches would otherwise outlive it
    return found;
}
#endif

void Resolve() {
    State& s = St();
    if (s.resolved) return;
    s.resolved = true;
    s.path = s.configured.empty() ? AskFontconfig() : s.configured;
    if (s.path.empty()) {
        Log::Warning("No font with Japanese glyphs found (install fonts-vlgothic); texts will not show");
        return;
    }
    SDL_RWops* rw = SDL_RWFromFile(s.path.c_str(), "rb");
    const Sint64 size = rw ? SDL_RWsize(rw) : -1;
    if (rw) SDL_RWclose(rw);
    if (size <= 0) {
        Log::Warning("Cannot read the font '%s'; texts will not show", s.path.c_str());
        s.path.clear();
        return;
    }
    Log::Info("Font: %s", s.path.c_str());
}

}  // namespace

void Fonts::SetPath(std::string path) {
    CloseAll();
    State& s = St();
    s.configured = std::move(path);
    s.resolved = false;
    s.path.clear();
    ++s.generation;
}

const std::string& Fonts::path() {
    Resolve();
    return St().path;
}

TTF_Font* Fonts::Get(int pixelSize) {
    State& s = St();
    Resolve();
    if (s.path.empty() || pixelSize <= 0) return nullptr;
    if (auto it = s.bySize.find(pixelSize); it != s.bySize.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::WarningOnce("ttf-init", "Cannot start the font renderer: %s", TTF_GetError());
        return nullptr;
    }
    // A long scale animation can walk through many sizes; start over rather than pile up.
    if (s.bySize.size() >= kMaxOpenSizes) CloseAll();
    // Each size reads the file as it needs it: a Japanese face is several MiB, of which a few
    // glyphs' worth is ever read.
    SDL_RWops* rw = SDL_RWFromFile(s.path.c_str(), "rb");
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f) {
        Log::WarningOnce("ttf-open", "Cannot open the font '%s': %s", s.path.c_str(), TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    s.bySize.emplace(pixelSize, f);
    return f;
}

uint32_t Fonts::generation() {
    return St().generation;
}

void Fonts::CloseAll() {
    for (auto& [size, f] : St().bySize) TTF_CloseFont(f);
    St().bySize.clear();
}

}  // namespace eng

#include "engine/ui/Fonts.h"

#include <SDL_ttf.h>
#ifndef SUSHI_BUNDLED_FONT
#include <fontconfig/fontconfig.h>
#endif

#include <future>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>

#include "engine/core/Log.h"

namespace eng {

namespace {

struct State {
    std::string configured;
    std::string path;
    bool resolved = false;
    std::future<std::string> asked;  // fontconfig's answer, asked ahead on a thread of its own
    // One face of the file, set to the size asked for each time: a face per size would hold
    // its own copy of the file's tables and its own glyph cache (a few hundred KiB each).
    TTF_Font* face = nullptr;
    int faceSize = 0;
    uint32_t generation = 1;
    // Fallback faces: the files, each one's open sizes, and which face has a code point.
    std::vector<std::string> fallbacks;
    bool fallbacksSet = false;
    struct Fallback {
        TTF_Font* face = nullptr;
        int size = 0;
        bool tried = false;
    };
    std::vector<Fallback> fallbackFaces;  // by file
    std::map<char32_t, int> fallbackOf;   // -1: none has it
};

#ifdef SUSHI_BUNDLED_FONT
const char* const kNotoFallbacks[] = {nullptr};
#else
// Latin, Greek and Cyrillic beyond the game's face; the scripts it has none of; Hangul and the
// CJK ideographs it lacks.
const char* const kNotoFallbacks[] = {
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    nullptr,
};
#endif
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
    if (!s.configured.empty())
        s.path = s.configured;
    else
        s.path = s.asked.valid() ? s.asked.get() : AskFontconfig();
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

void Fonts::ResolveAhead() {
#ifndef SUSHI_BUNDLED_FONT
    State& s = St();
    if (s.resolved || !s.configured.empty() || s.asked.valid()) return;
#if defined(__GLIBC__)
    // The thread allocates from the main heap: an arena of its own would keep what it freed.
    mallopt(M_ARENA_MAX, 1);
#endif
    s.asked = std::async(std::launch::async, AskFontconfig);
#endif
}

bool Fonts::Ready() {
    State& s = St();
    return s.resolved || !s.asked.valid() ||
           s.asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const std::string& Fonts::path() {
    Resolve();
    return St().path;
}

namespace {

// The face at that size; false when it cannot take it.
bool SizeFace(TTF_Font* f, int& current, int pixelSize) {
    if (current == pixelSize) return true;
    if (TTF_SetFontSize(f, pixelSize) != 0) return false;
    current = pixelSize;
    return true;
}

}  // namespace

TTF_Font* Fonts::Get(int pixelSize) {
    State& s = St();
    Resolve();
    if (s.path.empty() || pixelSize <= 0) return nullptr;
    if (s.face) return SizeFace(s.face, s.faceSize, pixelSize) ? s.face : nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::WarningOnce("ttf-init", "Cannot start the font renderer: %s", TTF_GetError());
        return nullptr;
    }
    // The file is read as it is needed: a Japanese face is several MiB, of which a few glyphs'
    // worth is ever read.
    SDL_RWops* rw = SDL_RWFromFile(s.path.c_str(), "rb");
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f) {
        Log::WarningOnce("ttf-open", "Cannot open the font '%s': %s", s.path.c_str(), TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    s.face = f;
    s.faceSize = pixelSize;
    return f;
}

uint32_t Fonts::generation() {
    return St().generation;
}

void Fonts::CloseAll() {
    State& s = St();
    if (s.face) TTF_CloseFont(s.face);
    s.face = nullptr;
    s.faceSize = 0;
    for (State::Fallback& f : s.fallbackFaces)
        if (f.face) TTF_CloseFont(f.face);
    s.fallbackFaces.clear();
}

void Fonts::SetFallbackPaths(std::vector<std::string> paths) {
    CloseAll();
    State& s = St();
    s.fallbacks = std::move(paths);
    s.fallbacksSet = true;
    s.fallbackOf.clear();
    ++s.generation;
}

const std::vector<std::string>& Fonts::fallbackPaths() {
    State& s = St();
    if (!s.fallbacksSet) {
        s.fallbacksSet = true;
        for (const char* const* p = kNotoFallbacks; *p; ++p) {
            SDL_RWops* rw = SDL_RWFromFile(*p, "rb");
            if (!rw) continue;
            SDL_RWclose(rw);
            s.fallbacks.emplace_back(*p);
        }
        if (s.fallbacks.empty())
            Log::Info(
                "No fallback fonts (install fonts-noto-core and fonts-noto-cjk): names in other scripts "
                "may not show");
    }
    return s.fallbacks;
}

TTF_Font* Fonts::FallbackFor(char32_t cp, int pixelSize) {
    State& s = St();
    const std::vector<std::string>& files = fallbackPaths();
    if (files.empty() || pixelSize <= 0 || (!TTF_WasInit() && TTF_Init() != 0)) return nullptr;
    s.fallbackFaces.resize(files.size());
    auto open = [&](size_t i) -> TTF_Font* {
        State::Fallback& fb = s.fallbackFaces[i];
        if (!fb.tried) {
            fb.tried = true;
            // Read as needed, like the game's own face: a CJK collection is many MiB.
            SDL_RWops* rw = SDL_RWFromFile(files[i].c_str(), "rb");
            fb.face = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
            if (!fb.face)
                Log::WarningOnce("ttf-fallback-" + files[i], "Cannot open the fallback font '%s'",
                                 files[i].c_str());
            if (fb.face) TTF_SetFontHinting(fb.face, TTF_HINTING_LIGHT);
            fb.size = pixelSize;
        }
        return fb.face && SizeFace(fb.face, fb.size, pixelSize) ? fb.face : nullptr;
    };
    auto known = s.fallbackOf.find(cp);
    if (known == s.fallbackOf.end()) {
        int found = -1;
        for (size_t i = 0; i < files.size() && found < 0; ++i)
            if (TTF_Font* f = open(i); f && TTF_GlyphIsProvided32(f, cp)) found = static_cast<int>(i);
        known = s.fallbackOf.emplace(cp, found).first;
    }
    return known->second < 0 ? nullptr : open(static_cast<size_t>(known->second));
}

}  // namespace eng

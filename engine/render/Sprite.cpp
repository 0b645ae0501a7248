/*
 * Turns sprite names or SVG text into Sprite records and keeps them, one per key, in a
 * process-wide store. A name is tried against the cache, then the set of known failures, and only
 * then looked up on disk, where just the header is parsed for a size; the bytes are kept undecoded
 * for the renderer. Callers get raw pointers owned by the store, valid until Sprites::Clear. The
 * store and the id counter take no lock, so calls must not overlap between threads.
 */
#include "engine/render/Sprite.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"

namespace eng {

namespace {

// Looked up by string_view: a plate asking for its sprite builds no key string.
struct KeyHash {
    using is_transparent = void;
    // Strings convert to views here, so a stored key and a looked-up view of the same characters
    // hash alike.
    size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
};
struct Store {
    std::unordered_map<std::string, std::unique_ptr<Sprite>, KeyHash, std::equal_to<>> byKey;
    // Names that failed to load, so the disk is not searched again each time; a key is never in
    // both containers.
    std::unordered_set<std::string, KeyHash, std::equal_to<>> missing;
};
Store& TheStore() {
    static Store s;
    return s;
}
// Starts at 1, leaving 0 for a Sprite not made here, and is not reset by Clear: raster cache keys
// are built from it.
uint32_t g_nextId = 1;

// Value of attribute `name` inside the opening tag `tag`; empty when absent.
std::string_view Attribute(std::string_view tag, std::string_view name) {
    size_t pos = 0;
    while ((pos = tag.find(name, pos)) != std::string_view::npos) {
        // The name must follow white space: in stroke-width="2" width="10", a search for "width"
        // passes over the first hit, which follows a '-', and returns 10.
        const bool startsWord = pos > 0 && (tag[pos - 1] == ' ' || tag[pos - 1] == '\n' ||
                                            tag[pos - 1] == '\t' || tag[pos - 1] == '\r');
        size_t p = pos + name.size();
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (startsWord && p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && tag[p] == ' ') ++p;
            if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
                const char q = tag[p];
                const size_t end = tag.find(q, p + 1);
                // The view points into the tag's text and must not outlive it. An empty value
                // looks the same as an absent attribute.
                if (end != std::string_view::npos) return tag.substr(p + 1, end - p - 1);
            }
        }
        pos += name.size();
    }
    return {};
}

// A length in SVG user units; 0 for percentages or anything we cannot read.
float Length(std::string_view v) {
    if (v.empty() || v.find('%') != std::string_view::npos) return 0.0f;
    // strtof needs a terminated string and a view into the tag has none. It stops at the first
    // character that is no number, so "120px" gives 120.
    const std::string s(v);
    return std::strtof(s.c_str(), nullptr);
}

// Reads the root element's size (width/height, else the viewBox) and an optional
// data-pivot="x y" for sprites whose pivot is not their centre.
bool ReadSvgHeader(const std::string& text, Vec2& size, Vec2& pivot, float& rasterFraction) {
    const size_t start = text.find("<svg");
    if (start == std::string::npos) return false;
    const size_t end = text.find('>', start);
    if (end == std::string::npos) return false;
    const std::string_view tag(text.data() + start, end - start);
    float w = Length(Attribute(tag, "width"));
    float h = Length(Attribute(tag, "height"));
    // One unusable side discards both: width="200" height="50%" with viewBox="0 0 300 100" gives
    // 300 x 100.
    if (w <= 0.0f || h <= 0.0f) {
        const std::string box(Attribute(tag, "viewBox"));
        float v[4] = {0, 0, 0, 0};
        std::istringstream in(box);
        for (float& f : v) {
            in >> f;
            // Numbers may be parted by commas as well as spaces.
            if (in.peek() == ',') in.ignore();
        }
        w = v[2];
        h = v[3];
    }
    // Written as a negated test so that a NaN, which passes the check above, is refused here.
    if (!(w > 0.0f && h > 0.0f)) return false;
    if (w > Sprites::kMaxSourceSide || h > Sprites::kMaxSourceSide) {
        Log::Warning("SVG of %g x %g units is larger than %g on a side; not drawn", static_cast<double>(w),
                     static_cast<double>(h), static_cast<double>(Sprites::kMaxSourceSide));
        return false;
    }
    size = {w, h};
    const std::string piv(Attribute(tag, "data-pivot"));
    if (!piv.empty()) {
        std::istringstream in(piv);
        Vec2 p{0.5f, 0.5f};
        in >> p.x >> p.y;
        // Taken only when both numbers were read; "0.3" alone leaves the caller's pivot as it was.
        if (in) pivot = p;
    }
    const std::string fraction(Attribute(tag, "data-raster"));
    if (!fraction.empty()) {
        std::istringstream in(fraction);
        float f = 1.0f;
        in >> f;
        // Below an eighth the picture would show its pixels; above one would waste memory.
        if (in && f >= 0.125f && f <= 1.0f)
            rasterFraction = f;
        else
            Log::Warning("SVG's data-raster \"%s\" is not a fraction from 0.125 to 1; drawn at full size",
                         fraction.c_str());
    }
    return true;
}

// Bitmap size from a PNG header (width and height sit at bytes 16..23, big endian).
bool ReadPngSize(const std::string& bytes, Vec2& size) {
    // The comparison starts at byte 1 because the signature's first byte is not a letter.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
    auto be32 = [&](size_t at) {
        // Through unsigned char first: where char is signed, a byte of 0x80 or more would
        // otherwise spread ones over the higher bytes. Bytes 0, 0, 1, 44 give 256 + 44 = 300.
        return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    size = {static_cast<float>(be32(16)), static_cast<float>(be32(20))};
    if (size.x > Sprites::kMaxSourceSide || size.y > Sprites::kMaxSourceSide) {
        Log::Warning("PNG of %g x %g pixels is larger than %g on a side; not drawn",
                     static_cast<double>(size.x), static_cast<double>(size.y),
                     static_cast<double>(Sprites::kMaxSourceSide));
        return false;
    }
    return size.x > 0 && size.y > 0;
}

// False only when the file cannot be opened. An empty file gives true and no bytes, and the header
// readers then refuse it.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The size test comes first, as the subtraction would wrap round for a string shorter than the
    // suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Null when the header gives no usable size, and then no id is used up. An SVG of 200 x 100 units
// becomes 2 x 1 world units.
std::unique_ptr<Sprite> MakeVector(const std::string& key, std::string text) {
    auto s = std::make_unique<Sprite>();
    if (!ReadSvgHeader(text, s->sourceSize, s->pivot, s->rasterFraction)) return nullptr;
    s->key = key;
    s->vector = true;
    s->size = s->sourceSize / Sprites::kUnitsPerWorldUnit;
    // Moved only after the header has been read from it.
    s->data = std::move(text);
    s->id = g_nextId++;
    return s;
}

}  // namespace

std::string Sprite::name() const {
    const size_t slash = key.find_last_of('/');
    std::string n = slash == std::string::npos ? key : key.substr(slash + 1);
    for (std::string_view ext : {".png", ".svg"})
        if (EndsWith(n, ext)) n.resize(n.size() - ext.size());
    return n;
}

const Sprite* Sprites::Load(const std::string& name) {
    // Cached under the name without its extension, so "X" and "X.png" are one sprite.
    std::string_view bare = name;
    // Stripping only shortens the view, so a cached sprite is found without allocating.
    for (std::string_view ext : {".png", ".svg"})
        if (EndsWith(bare, ext)) bare.remove_suffix(ext.size());
    Store& st = TheStore();
    if (auto it = st.byKey.find(bare); it != st.byKey.end()) return it->second.get();
    if (st.missing.find(bare) != st.missing.end()) return nullptr;
    const std::string key(bare);

    const std::string path = Assets::Resolve(key, {".svg", ".png"});
    std::string bytes;
    std::unique_ptr<Sprite> sprite;
    if (!path.empty() && ReadFile(path, bytes)) {
        if (EndsWith(path, ".svg")) {
            sprite = MakeVector(key, std::move(bytes));
        } else {
            // Any resolved file not ending in ".svg" is taken for a PNG. The pivot stays at the
            // centre and the raster fraction at 1.
            auto s = std::make_unique<Sprite>();
            if (ReadPngSize(bytes, s->sourceSize)) {
                s->key = key;
                s->size = s->sourceSize / kUnitsPerWorldUnit;
                s->data = std::move(bytes);
                s->id = g_nextId++;
                sprite = std::move(s);
            }
        }
    }
    if (!sprite) {
        st.missing.insert(key);
        if (path.empty())
            Log::WarningOnce("sprite:" + key, "No sprite '%s'", key.c_str());
        else
            Log::WarningOnce("sprite:" + key, "Sprite '%s' (%s) has no readable size", key.c_str(),
                             path.c_str());
        return nullptr;
    }
    // Taken before the move below empties the unique_ptr.
    const Sprite* raw = sprite.get();
    st.byKey.emplace(key, std::move(sprite));
    return raw;
}

// The key is used as given, while Load searches without the extension, so a key that Load should
// find must carry none. When the key is already loaded, the new text is ignored.
const Sprite* Sprites::FromSvg(const std::string& key, std::string svgText) {
    Store& st = TheStore();
    if (auto it = st.byKey.find(key); it != st.byKey.end()) return it->second.get();
    auto sprite = MakeVector(key, std::move(svgText));
    if (!sprite) {
        Log::WarningOnce("sprite:" + key, "Sprite '%s' has no readable size", key.c_str());
        // Not added to the missing set, so a later call with readable text can still succeed under
        // this key.
        return nullptr;
    }
    // An earlier failed Load may have listed the key as missing.
    st.missing.erase(key);
    const Sprite* raw = sprite.get();
    st.byKey.emplace(key, std::move(sprite));
    return raw;
}

void Sprites::Clear() {
    // Must come before the sprites go: queued raster jobs and cached textures point at them, and
    // this finishes the jobs and empties that cache. Every Sprite pointer handed out earlier
    // dangles afterwards.
    RenderDevice::FlushSpriteTextures();
    TheStore().byKey.clear();
    TheStore().missing.clear();
}

}  // namespace eng

/*
 * Turns a GameReplayData into text and back, one JSON value a line: header, real steps, game
 * steps, a line for each frame with input, then the count of those lines. The writer shortens the
 * steps by runs, by ticks and by marking game steps equal to the real one. The reader takes the
 * lines in that same order, because the header's frame count bounds the step lists, the real steps
 * supply the marked game steps, and the starting screen size bounds the first touches. Reading
 * stops at the first fault, with a reason.
 */
#include "game/replay/GameReplayText.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/FloatText.h"
#include "engine/core/Time.h"

namespace game {

namespace {
using Json = nlohmann::json;
// The format itself goes three deep, as in {"t":[[0,1,20,30]]} or the header's claimed list, so
// one level is spare.
constexpr size_t kMaxDepth = 4;
constexpr int64_t kMaxScore = int64_t{1} << 50;
constexpr double kMaxStepSeconds = 1000.0;

// ---------------------------------------------------------------------------------------------
// Writing: by hand, so steps and coordinates take the fewest digits that read back exactly.

void AppendFloat(std::string& out, float v) {
    eng::AppendFloatText(out, v);
}

void AppendInt(std::string& out, int64_t v) {
    out += std::to_string(v);
}

// A step that is a whole number of ticks is written as that integer, but only if StepFromTicks
// gives back the very same float; otherwise it is written in seconds. The bounds on t keep the
// cast to int64_t in range, and a negative or NaN step goes the second way.
void AppendStepValue(std::string& out, float v) {
    const double t = std::round(static_cast<double>(v) / kStepTick);
    if (t >= 0.0 && t < 1.0e12 && StepFromTicks(static_cast<int64_t>(t)) == v)
        AppendInt(out, static_cast<int64_t>(t));
    else
        AppendFloat(out, v);
}

// Runs of equal steps; in the game list, "r" stands for the frame's real step.
void AppendSteps(std::string& out, const char* key, const std::vector<float>& steps,
                 const std::vector<float>* real) {
    out += "{\"";
    out += key;
    out += "\":[";
    // Runs are found by comparing the written tokens, not the floats: with real steps of 5 and 7
    // ticks and the same game steps, both game tokens are "r" and become [2,"r"]. steps must not
    // be longer than real.
    auto token = [&](size_t i, std::string& into) {
        if (real && steps[i] == (*real)[i]) {
            into += "\"r\"";
            return;
        }
        AppendStepValue(into, steps[i]);
    };
    std::string current, next;
    bool first = true;
    // j stops at the first token that differs, so 5,5,5,7 comes out as [3,5],7; an empty list
    // writes [].
    for (size_t i = 0; i < steps.size();) {
        current.clear();
        token(i, current);
        size_t j = i + 1;
        for (; j < steps.size(); ++j) {
            next.clear();
            token(j, next);
            if (next != current) break;
        }
        if (!first) out += ',';
        first = false;
        if (j - i == 1) {
            out += current;
        } else {
            out += '[';
            AppendInt(out, static_cast<int64_t>(j - i));
            out += ',';
            out += current;
            out += ']';
        }
        i = j;
    }
    out += "]}\n";
}

// ---------------------------------------------------------------------------------------------
// Reading: typed, bounded, one reason for the first fault.

struct Reader {
    std::string& reason;
    bool Fail(const std::string& why) {
        reason = "damaged: " + why;
        return false;
    }
};

// Nesting deeper than the format's own is refused before the parser sees it.
bool ShallowEnough(std::string_view line) {
    size_t depth = 0;
    bool inString = false;
    // Brackets inside a string do not count, and a backslash skips the character after it, so an
    // escaped quote does not end the string. A stray closing bracket leaves depth at 0; the parser
    // refuses such a line.
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return true;
}

bool Int(const Json& j, int64_t lo, int64_t hi, int64_t& out) {
    // The library keeps a parsed whole number that is not negative as unsigned. Compared as
    // unsigned, 18446744073709551615 is refused instead of turning into -1. hi must not be
    // negative, as it is cast as well; 3.0 is a floating number and fails both type tests.
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(hi)) return false;
        out = static_cast<int64_t>(v);
        return out >= lo;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<int64_t>();
    return out >= lo && out <= hi;
}

bool Number(const Json& j, double lo, double hi, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
}

bool OnlyKeys(const Json& obj, std::initializer_list<const char*> keys) {
    for (const auto& item : obj.items()) {
        bool known = false;
        for (const char* k : keys) known = known || item.key() == k;
        if (!known) return false;
    }
    return true;
}

const Json* Field(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// Undoes AppendStepValue: a whole number counts ticks, one with a fraction or exponent is in
// seconds, and "r" is taken where there are real steps to refer to. For "r", out is left alone and
// isReal tells the caller to look the step up.
bool Step(const Json& j, bool allowReal, float& out, bool& isReal) {
    isReal = false;
    if (allowReal && j.is_string()) {
        isReal = j.get_ref<const std::string&>() == "r";
        return isReal;
    }
    if (j.is_number_integer() || j.is_number_unsigned()) {
        int64_t ticks = 0;
        if (!Int(j, 0, static_cast<int64_t>(kMaxStepSeconds / kStepTick), ticks)) return false;
        out = StepFromTicks(ticks);
        return true;
    }
    double v = 0;
    if (!Number(j, 0.0, kMaxStepSeconds, v)) return false;
    out = static_cast<float>(v);
    return true;
}

bool ReadSteps(const Json& line, const char* key, int64_t frames, const std::vector<float>* real,
               std::vector<float>& out, Reader& r) {
    const Json* list = line.is_object() ? Field(line, key) : nullptr;
    if (!list || !list->is_array() || line.size() != 1)
        return r.Fail(std::string("no \"") + key + "\" steps");
    out.clear();
    // frames has passed the kMaxGameFrames limit in ReadHeader, which bounds this reservation.
    out.reserve(static_cast<size_t>(frames));
    for (const Json& e : *list) {
        int64_t count = 1;
        const Json* value = &e;
        if (e.is_array()) {
            if (e.size() != 2 || !Int(e[0], 1, frames, count))
                return r.Fail(std::string("bad run in ") + key);
            value = &e[1];
        }
        // Checked before the run is laid out: with 10 frames and 8 steps read, [3,5] is refused,
        // so out does not outgrow frames.
        if (count > frames - static_cast<int64_t>(out.size()))
            return r.Fail(std::string("more ") + key + " steps than frames");
        float step = 0;
        bool isReal = false;
        if (!Step(*value, real != nullptr, step, isReal)) return r.Fail(std::string("bad step in ") + key);
        // out.size() is read before the push, so it is the index of the frame being filled: after
        // one step, [2,"r"] copies real steps 1 and 2. That index is in range because the real
        // list was read first and holds exactly frames steps.
        for (int64_t i = 0; i < count; ++i) out.push_back(isReal ? (*real)[out.size()] : step);
    }
    if (static_cast<int64_t>(out.size()) != frames)
        return r.Fail(std::string("fewer ") + key + " steps than frames");
    return true;
}

bool ReadSize(const Json& j, int& w, int& h) {
    int64_t a = 0, b = 0;
    if (!j.is_array() || j.size() != 2 || !Int(j[0], 1, kMaxReplayScreen, a) ||
        !Int(j[1], 1, kMaxReplayScreen, b))
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool ReadHeader(const Json& h, GameReplayData& out, int64_t& frames, Reader& r) {
    if (!h.is_object() || !h.contains("sushiGame")) return r.Fail("not the replay of a game");
    int64_t format = 0;
    // Checked before the other fields, so a replay in another format is reported as such and not
    // as an unknown field.
    if (!Int(h["sushiGame"], 0, INT32_MAX, format) || format != kGameReplayFormat)
        return r.Fail("a replay format this build does not read");
    if (!OnlyKeys(h, {"sushiGame", "build", "seed", "frames", "settings", "start", "result"}))
        return r.Fail("unknown header field");
    const Json* build = Field(h, "build");
    // Only the type and length are checked here; the id is not compared with GameBuildId().
    if (!build || !build->is_string() || build->get_ref<const std::string&>().size() > 128)
        return r.Fail("no build");
    out.build = build->get<std::string>();
    const Json* seed = Field(h, "seed");
    if (!seed || !seed->is_string()) return r.Fail("no seed");
    const std::string& s = seed->get_ref<const std::string&>();
    uint64_t v = 0;
    // from_chars takes no sign or space for an unsigned value, stops at the first non-digit and
    // reports overflow, so end must be the string's end. The largest seed, 18446744073709551615,
    // has 20 digits.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || s.size() > 20 || ec != std::errc() || end != s.data() + s.size())
        return r.Fail("bad seed");
    out.seed = v;
    const Json* n = Field(h, "frames");
    // Read with a wide bound first, so that a count that is too large gets a reason of its own,
    // without "damaged".
    if (!n || !Int(*n, 1, INT64_MAX, frames)) return r.Fail("bad frame count");
    if (frames > kMaxGameFrames) {
        r.reason = "longer than a game can be (" + std::to_string(kMaxGameFrames) + " frames at most)";
        return false;
    }

    const Json* set = Field(h, "settings");
    if (!set || !set->is_object() ||
        !OnlyKeys(*set, {"tutorialDone", "language", "ads", "offline", "fadeOut", "awayAfter"}))
        return r.Fail("bad settings");
    GameReplaySettings& st = out.settings;
    int64_t tut = 0;
    double fade = 0, away = 0;
    const Json *jt = Field(*set, "tutorialDone"), *jl = Field(*set, "language"), *ja = Field(*set, "ads"),
               *jo = Field(*set, "offline"), *jf = Field(*set, "fadeOut"), *jw = Field(*set, "awayAfter");
    // The || chain stops at the first failure, so a missing field's null pointer is not followed.
    if (!jt || !Int(*jt, 0, 1, tut) || !jl || !jl->is_string() || !ja || !ja->is_string() || !jo ||
        !jo->is_boolean() || !jf || !Number(*jf, 0.0, 10000.0, fade) || !jw ||
        !Number(*jw, eng::Time::kAwayFrame, kMaxAwayAfter, away))
        return r.Fail("bad settings");
    st.tutorialDone = static_cast<int>(tut);
    st.language = jl->get<std::string>();
    // One to eight lower-case letters; whether the game has that language is not asked here.
    if (st.language.empty() || st.language.size() > 8 ||
        st.language.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
        return r.Fail("bad language");
    st.ads = ja->get<std::string>();
    if (st.ads != "reward" && st.ads != "close" && st.ads != "fail") return r.Fail("bad advert outcome");
    st.offline = jo->get<bool>();
    st.fadeOut = static_cast<float>(fade);
    st.awayAfter = static_cast<float>(away);

    const Json* start = Field(h, "start");
    if (!start || !start->is_object() ||
        !OnlyKeys(*start, {"width", "height", "timeScale", "away", "claimed"}))
        return r.Fail("bad start");
    int64_t w = 0, hh = 0;
    double scale = 0;
    const Json *sw = Field(*start, "width"), *sh = Field(*start, "height"), *ss = Field(*start, "timeScale"),
               *sa = Field(*start, "away"), *sc = Field(*start, "claimed");
    if (!sw || !Int(*sw, 1, kMaxReplayScreen, w) || !sh || !Int(*sh, 1, kMaxReplayScreen, hh) || !ss ||
        !Number(*ss, 0.0, 1.0, scale) || !sa || !sa->is_boolean() || !sc || !sc->is_array() ||
        sc->size() > kMaxReplayTouchesPerFrame)
        return r.Fail("bad start");
    out.start.width = static_cast<int>(w);
    out.start.height = static_cast<int>(hh);
    out.start.timeScale = static_cast<float>(scale);
    out.start.away = sa->get<bool>();
    out.start.claimed.clear();
    for (const Json& f : *sc) {
        int64_t id = 0;
        if (!Int(f, 0, kMaxReplayFinger, id)) return r.Fail("bad start");
        out.start.claimed.push_back(static_cast<int>(id));
    }

    const Json* res = Field(h, "result");
    if (!res || !res->is_object() || !OnlyKeys(*res, {"score", "plates", "died"}))
        return r.Fail("bad result");
    const Json *rs = Field(*res, "score"), *rp = Field(*res, "plates"), *rd = Field(*res, "died");
    if (!rs || !Int(*rs, 0, kMaxScore, out.result.score) || !rp ||
        !Int(*rp, 0, kMaxScore, out.result.plates) || !rd || !rd->is_boolean())
        return r.Fail("bad result");
    out.result.died = rd->get<bool>();
    return true;
}

// Reads one frame's input. after is the frame of the line before; width and height are the screen
// size in force, carried on to the next line.
bool ReadInput(const Json& j, int64_t frames, int64_t after, int& width, int& height, GameReplayInput& in,
               Reader& r) {
    if (!j.is_object() || !OnlyKeys(j, {"f", "t", "back", "app", "size"})) return r.Fail("bad input line");
    const Json* f = Field(j, "f");
    // Frames must rise strictly: after frame 4 in a game of 10, only 5 to 9 are taken. after
    // starts at -1, so the first line may be frame 0.
    if (!f || !Int(*f, after + 1, frames - 1, in.frame)) return r.Fail("input out of frame order");
    if (const Json* t = Field(j, "t")) {
        if (!t->is_array() || t->size() > kMaxReplayTouchesPerFrame) return r.Fail("bad touches");
        for (const Json& one : *t) {
            int64_t id = 0, phase = 0;
            double x = 0, y = 0;
            // A touch is [finger, phase, x, y]. It may lie up to one screen outside either side:
            // at a width of 400, x runs from -400 to 800. Phases end at Canceled, so the cast
            // below gets no larger number.
            if (!one.is_array() || one.size() != 4 || !Int(one[0], 0, kMaxReplayFinger, id) ||
                !Int(one[1], 0, static_cast<int>(eng::TouchPhase::Canceled), phase) ||
                !Number(one[2], -static_cast<double>(width), 2.0 * width, x) ||
                !Number(one[3], -static_cast<double>(height), 2.0 * height, y))
                return r.Fail("touch out of bounds at frame " + std::to_string(in.frame));
            in.touches.push_back({static_cast<int>(id),
                                  static_cast<eng::TouchPhase>(phase),
                                  {static_cast<float>(x), static_cast<float>(y)}});
        }
    }
    if (const Json* b = Field(j, "back")) {
        if (!b->is_boolean()) return r.Fail("bad back key");
        in.back = b->get<bool>();
    }
    // Here "back" means that the app returned, while the field of that name is the back key. The
    // order of the two events is not kept.
    if (const Json* app = Field(j, "app")) {
        if (!app->is_array() || app->size() > 2) return r.Fail("bad app events");
        for (const Json& e : *app) {
            if (e == "away")
                in.away = true;
            else if (e == "back")
                in.returned = true;
            else
                return r.Fail("bad app events");
        }
    }
    if (const Json* s = Field(j, "size")) {
        if (!ReadSize(*s, in.width, in.height)) return r.Fail("bad screen size");
        // Taken over after the touches, as the recorder notes a new size at the frame's end: this
        // frame's touches are bounded by the old size, later ones by the new.
        width = in.width;
        height = in.height;
    }
    return true;
}

}  // namespace

// g.game must be as long as g.real, whose length is written as the frame count, and g.inputs must
// be in rising frame order for ReadGameReplay to take the text.
std::string WriteGameReplay(const GameReplayData& g) {
    Json h;
    h["sushiGame"] = kGameReplayFormat;
    h["build"] = g.build;
    h["seed"] = std::to_string(g.seed);  // all 64 bits, which a JSON number need not keep
    h["frames"] = g.real.size();
    h["settings"] = {{"tutorialDone", g.settings.tutorialDone},
                     {"language", g.settings.language},
                     {"ads", g.settings.ads},
                     {"offline", g.settings.offline},
                     {"fadeOut", g.settings.fadeOut},
                     {"awayAfter", g.settings.awayAfter}};
    h["start"] = {{"width", g.start.width},
                  {"height", g.start.height},
                  {"timeScale", g.start.timeScale},
                  {"away", g.start.away},
                  {"claimed", g.start.claimed}};
    h["result"] = {{"score", g.result.score}, {"plates", g.result.plates}, {"died", g.result.died}};
    std::string out = h.dump();
    out += '\n';
    AppendSteps(out, "real", g.real, nullptr);
    AppendSteps(out, "game", g.game, &g.real);
    for (const GameReplayInput& in : g.inputs) {
        // Fields that hold nothing are left out: a frame with just the back key is
        // {"f":12,"back":true}.
        out += "{\"f\":";
        AppendInt(out, in.frame);
        if (!in.touches.empty()) {
            out += ",\"t\":[";
            for (size_t i = 0; i < in.touches.size(); ++i) {
                const eng::Touch& t = in.touches[i];
                if (i) out += ',';
                out += '[';
                AppendInt(out, t.fingerId);
                out += ',';
                AppendInt(out, static_cast<int>(t.phase));
                out += ',';
                AppendFloat(out, t.position.x);
                out += ',';
                AppendFloat(out, t.position.y);
                out += ']';
            }
            out += ']';
        }
        if (in.back) out += ",\"back\":true";
        if (in.away || in.returned) {
            out += ",\"app\":[";
            if (in.away) out += "\"away\"";
            if (in.away && in.returned) out += ',';
            if (in.returned) out += "\"back\"";
            out += ']';
        }
        if (in.width > 0) {
            out += ",\"size\":[";
            AppendInt(out, in.width);
            out += ',';
            AppendInt(out, in.height);
            out += ']';
        }
        out += "}\n";
    }
    // The count of input lines, so a replay cut at a line's end is told from a whole one.
    out += "{\"end\":";
    AppendInt(out, static_cast<int64_t>(g.inputs.size()));
    out += "}\n";
    return out;
}

bool ReadGameReplay(std::string_view text, GameReplayData& out, std::string& reason) {
    Reader r{reason};
    // Emptied at the start; after a failure it keeps what was read before the fault.
    out = GameReplayData{};
    if (text.size() > kMaxGameReplayBytes) return r.Fail("larger than any game's replay");
    size_t pos = 0;
    int lineNo = 0;
    // The next whole line, parsed; false at the end of the text or on a fault.
    auto next = [&](Json& j) {
        // lineNo counts the lines taken so far, so a missing line is reported after it and an
        // unfinished one as lineNo + 1. A last line without its newline counts as cut short.
        if (pos >= text.size()) return r.Fail("cut short after line " + std::to_string(lineNo));
        const size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) return r.Fail("cut short in line " + std::to_string(lineNo + 1));
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (!ShallowEnough(line)) return r.Fail("nested too deep in line " + std::to_string(lineNo));
        j = Json::parse(line, nullptr, false);
        if (j.is_discarded()) return r.Fail("not JSON in line " + std::to_string(lineNo));
        return true;
    };
    Json j;
    int64_t frames = 0;
    if (!next(j) || !ReadHeader(j, out, frames, r)) return false;
    if (!next(j) || !ReadSteps(j, "real", frames, nullptr, out.real, r)) return false;
    if (!next(j) || !ReadSteps(j, "game", frames, &out.real, out.game, r)) return false;
    double gameSeconds = 0.0;
    for (const float step : out.game) gameSeconds += step;
    if (gameSeconds > kMaxGameSeconds) {
        reason = "longer than a game can be (" + std::to_string(static_cast<int>(kMaxGameSeconds)) +
                 " s of game time at most)";
        return false;
    }
    for (int64_t i = 0; i < frames; ++i) {
        // Real steps are held to the replay's own awayAfter, game steps to the engine's largest
        // delta.
        if (out.real[static_cast<size_t>(i)] > out.settings.awayAfter ||
            out.game[static_cast<size_t>(i)] > eng::Time::kMaxDeltaTime) {
            reason = "step outside the game's limits at frame " + std::to_string(i);
            return false;
        }
    }
    int width = out.start.width, height = out.start.height;
    int64_t after = -1;
    for (;;) {
        if (!next(j)) return false;
        // The end line is known by its key and may hold nothing else. Its count must match the
        // lines read: three input lines followed by {"end":2} are refused. This is the one way out
        // of the loop without a fault.
        if (j.is_object() && j.contains("end")) {
            int64_t count = -1;
            if (j.size() != 1 || !Int(j["end"], 0, frames, count) ||
                count != static_cast<int64_t>(out.inputs.size()))
                return r.Fail("input lines missing");
            break;
        }
        if (static_cast<int64_t>(out.inputs.size()) >= frames) return r.Fail("more input lines than frames");
        GameReplayInput in;
        if (!ReadInput(j, frames, after, width, height, in, r)) return false;
        after = in.frame;
        out.inputs.push_back(std::move(in));
    }
    // Even an empty line after the end is refused.
    if (pos != text.size()) return r.Fail("text after the end");
    return true;
}

}  // namespace game

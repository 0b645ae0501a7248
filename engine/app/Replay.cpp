/*
 * Writes a run to a text file, reads it back under strict checks and feeds it to the game as
 * input. Open puts down the header line and Frame one line per call; Load reverses this and
 * refuses the file at the first bad field, apart from a last line that was cut short. The writer
 * and the Read functions must agree on keys, element order and value tags. In playback
 * Time::frameCount picks the frame to deliver, while in recording a wrapper notes in last what its
 * inner back end delivered.
 */
#include "engine/app/Replay.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#ifndef SUSHI_BUILD_ID
#define SUSHI_BUILD_ID "unknown"
#endif

namespace eng {

namespace {
// Open writes this number and Load demands the same one, so changing it makes earlier files
// unplayable.
constexpr int kFormat = 1;
// One GiB, checked before reading because Load keeps all frames in memory.
constexpr size_t kMaxReplayBytes = size_t{1} << 30;
constexpr int kMaxTouchesPerFrame = 64;
constexpr double kMaxCoordinate = 1.0e6;
using Json = nlohmann::json;

// The tag keeps the type, which a bare number could lose: an int 5 becomes ["i",5] and a float 5
// becomes ["f",5.0].
Json ValueToJson(const PlayerPrefs::Value& v) {
    if (const int* i = std::get_if<int>(&v)) return Json::array({"i", *i});
    if (const float* f = std::get_if<float>(&v)) return Json::array({"f", *f});
    return Json::array({"s", std::get<std::string>(v)});
}

bool ValueFromJson(const Json& j, PlayerPrefs::Value& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_string()) return false;
    const std::string kind = j[0];
    if (kind == "i" && j[1].is_number_integer()) {
        // Read at 64 bits first, so that 3000000000 is refused here and not wrapped into a
        // negative int.
        const int64_t v = j[1];
        if (v < INT32_MIN || v > INT32_MAX) return false;
        out = static_cast<int>(v);
    } else if (kind == "f" && j[1].is_number() && std::isfinite(j[1].get<double>())) {
        out = j[1].get<float>();
    } else if (kind == "s" && j[1].is_string()) {
        out = j[1].get<std::string>();
    } else {
        return false;
    }
    return true;
}

// A missing field arrives here as a null from value(key, Json()) and fails the number test, so
// callers need no separate check. Both bounds are inclusive, and out may already be overwritten
// when the result is false.
bool FiniteIn(const Json& j, double lo, double hi, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
}

// What the command line accepts for the options a replay's header sets; anything else is refused.
struct OptionRule {
    const char* key;
    std::vector<std::string> values;  // empty: any short text (a scene's name is checked later)
};
const OptionRule kOptionRules[] = {{"scene", {}},
                                   {"ads", {"reward", "close", "fail"}},
                                   {"offline", {"0", "1"}},
                                   {"boot", {"full", "quick"}}};
constexpr size_t kMaxOptionText = 64;

// "ads" with "close" passes, "boot" with "slow" fails, and so does a key that is not in the table.
bool OptionAllowed(const std::string& key, const std::string& value) {
    for (const OptionRule& rule : kOptionRules) {
        if (key != rule.key) continue;
        if (rule.values.empty()) return value.size() <= kMaxOptionText;
        return std::find(rule.values.begin(), rule.values.end(), value) != rule.values.end();
    }
    return false;
}

// A setting as --pref would store it: the same text through the same check.
bool PrefAllowed(const std::string& key, const PlayerPrefs::Value& v, PlayerPrefs::Value& out,
                 std::string& why) {
    std::string text;
    if (const int* i = std::get_if<int>(&v)) {
        text = std::to_string(*i);
    } else if (const float* f = std::get_if<float>(&v)) {
        AppendFloatText(text, *f);
    } else {
        text = std::get<std::string>(v);
    }
    // out can come back with another type than v, so the caller must store out and not the value
    // it read.
    if (!PlayerPrefs::FromText(key, text, out, why)) return false;
    // A text that fits stays text; a number takes the kind the game reads it with.
    if (std::holds_alternative<std::string>(v)) out = v;
    return true;
}
}  // namespace

const char* ReplayBuildId() {
    return SUSHI_BUILD_ID;
}

ReplayWriter::~ReplayWriter() {
    Close();
}

bool ReplayWriter::Open(const std::string& path, const ReplayHeader& h) {
    _path = path;
    _out = std::fopen(path.c_str(), "w");
    if (!_out) {
        Log::Error("cannot write the replay to '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    Json j;
    j["sushiReplay"] = kFormat;
    j["build"] = h.build;
    j["seed"] = std::to_string(h.seed);  // all 64 bits, which a JSON number need not keep
    j["step"] = h.step;
    j["width"] = h.width;
    j["height"] = h.height;
    j["options"] = h.options;
    Json prefs = Json::object();
    for (const auto& [k, v] : h.prefs) prefs[k] = ValueToJson(v);
    j["prefs"] = std::move(prefs);
    const std::string line = j.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), _out);
    return true;
}

// Optional fields are left out when they hold their defaults, so a quiet frame is just its dt. A
// stall of 0 is still written, since only a negative one means none. Write errors are not looked
// at here; they stay on the stream until Close asks for them.
void ReplayWriter::Frame(const ReplayFrame& f) {
    if (!_out) return;
    Json j;
    j["dt"] = f.dt;
    if (!f.touches.empty()) {
        Json t = Json::array();
        for (const Touch& touch : f.touches)
            t.push_back({touch.fingerId, static_cast<int>(touch.phase), touch.position.x, touch.position.y});
        j["t"] = std::move(t);
    }
    if (f.back) j["back"] = true;
    if (f.stall >= 0.0f) j["stall"] = f.stall;
    if (f.away || f.returned || f.quit) {
        Json app = Json::array();
        if (f.away) app.push_back("away");
        if (f.returned) app.push_back("back");
        if (f.quit) app.push_back("quit");
        j["app"] = std::move(app);
    }
    _line = j.dump();
    _line += '\n';
    std::fwrite(_line.data(), 1, _line.size(), _out);
}

bool ReplayWriter::Close() {
    if (!_out) return true;
    bool ok = std::fflush(_out) == 0 && !std::ferror(_out);
    // fclose stands first so that it runs even after a failed flush; the other order would leave
    // the file open. It can fail by itself too, when the last data does not reach the disk.
    ok = std::fclose(_out) == 0 && ok;
    _out = nullptr;
    if (!ok) Log::Error("could not write the replay to '%s' (is the disk full?)", _path.c_str());
    return ok;
}

namespace {

// The header's fields past the build check; false and `why` when one is out of bounds.
bool ReadHeader(const Json& h, ReplayHeader& out, std::string& why) {
    double step = 0, width = 0, height = 0;
    // These type checks come first because the code below indexes the three fields directly, and a
    // const Json must not be indexed with a missing key.
    if (!h.value("seed", Json()).is_string() || !h.value("options", Json()).is_object() ||
        !h.value("prefs", Json()).is_object()) {
        why = "the header is incomplete";
        return false;
    }
    // The same bounds as the command line's --step, --width and --height.
    using H = ReplayHeader;
    if (!FiniteIn(h.value("step", Json()), H::kMinStep, H::kMaxStep, step)) {
        why = "the step is outside what --step accepts (0.001 to 0.5 s)";
        return false;
    }
    // The floor comparison refuses fractions: 720.0 passes and 720.5 does not.
    if (!FiniteIn(h.value("width", Json()), H::kMinWidth, H::kMaxSide, width) || width != std::floor(width) ||
        !FiniteIn(h.value("height", Json()), H::kMinHeight, H::kMaxSide, height) ||
        height != std::floor(height)) {
        why = "the picture size is outside what --width and --height accept (90 to 4096 by 160 to 4096)";
        return false;
    }
    const std::string seed = h["seed"];
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so an old ERANGE
    // would condemn a good seed. It also accepts a minus sign and wraps, turning "-1" into
    // 18446744073709551615, hence the test of the first character.
    errno = 0;
    out.seed = std::strtoull(seed.c_str(), &end, 10);
    if (seed.empty() || *end != '\0' || errno == ERANGE || seed[0] == '-') {
        why = "bad seed";
        return false;
    }
    out.build = h["build"];
    out.step = static_cast<float>(step);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.options.clear();
    for (const auto& [k, v] : h["options"].items()) {
        if (!v.is_string() || !OptionAllowed(k, v.get<std::string>())) {
            why = "bad option '" + k + "'";
            return false;
        }
        out.options[k] = v;
    }
    out.prefs.clear();
    for (const auto& [k, v] : h["prefs"].items()) {
        PlayerPrefs::Value value, stored;
        std::string bad;
        if (!ValueFromJson(v, value)) {
            why = "bad setting '" + k + "'";
            return false;
        }
        if (!PrefAllowed(k, value, stored, bad)) {
            why = "bad setting: " + bad;
            return false;
        }
        out.prefs[k] = stored;
    }
    return true;
}

// Each touch is [finger, phase, x, y], the order ReplayWriter::Frame writes. The phase is bounded
// before the cast, so no value beyond Canceled becomes a TouchPhase.
bool ReadTouches(const Json& t, std::vector<Touch>& out, std::string& why) {
    if (!t.is_array() || t.size() > kMaxTouchesPerFrame) {
        why = "bad touches";
        return false;
    }
    for (const Json& one : t) {
        double id = 0, phase = 0, x = 0, y = 0;
        if (!one.is_array() || one.size() != 4 || !FiniteIn(one[0], 0, 1000, id) ||
            !FiniteIn(one[1], 0, static_cast<int>(TouchPhase::Canceled), phase) ||
            !FiniteIn(one[2], -kMaxCoordinate, kMaxCoordinate, x) ||
            !FiniteIn(one[3], -kMaxCoordinate, kMaxCoordinate, y)) {
            why = "bad touch";
            return false;
        }
        out.push_back({static_cast<int>(id),
                       static_cast<TouchPhase>(static_cast<int>(phase)),
                       {static_cast<float>(x), static_cast<float>(y)}});
    }
    return true;
}

// Here "back" means the app returned to the front; the back key is the separate boolean field of
// the frame line.
bool ReadAppEvents(const Json& app, ReplayFrame& f) {
    if (!app.is_array()) return false;
    for (const Json& e : app) {
        if (e == "away")
            f.away = true;
        else if (e == "back")
            f.returned = true;
        else if (e == "quit")
            f.quit = true;
        else
            return false;
    }
    return true;
}

// One frame line; false and `why` when a field has the wrong type or is out of bounds.
bool ReadFrame(const Json& j, ReplayFrame& f, std::string& why) {
    double dt = 0;
    if (!FiniteIn(j.value("dt", Json()), 0.0, 3600.0, dt)) {
        why = "no real step";
        return false;
    }
    f.dt = static_cast<float>(dt);
    // Only dt is required: an absent field keeps the default of ReplayFrame. ReadTouches fills in
    // why itself, whereas ReadAppEvents leaves that to this function.
    if (auto t = j.find("t"); t != j.end() && !ReadTouches(*t, f.touches, why)) return false;
    if (auto back = j.find("back"); back != j.end()) {
        if (!back->is_boolean()) {
            why = "bad back key (true or false)";
            return false;
        }
        f.back = back->get<bool>();
    }
    if (auto stall = j.find("stall"); stall != j.end()) {
        double seconds = 0;
        if (!FiniteIn(*stall, 0, 3600, seconds)) {
            why = "bad stall";
            return false;
        }
        f.stall = static_cast<float>(seconds);
    }
    if (auto app = j.find("app"); app != j.end() && !ReadAppEvents(*app, f)) {
        why = "bad app events";
        return false;
    }
    return true;
}

}  // namespace

bool ReplayReader::Load(const std::string& path, std::string& error) {
    _frames.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read the replay '" + path + "'";
        return false;
    }
    if (std::filesystem::file_size(path, ec) > kMaxReplayBytes) {
        error = "the replay '" + path + "' is too large to be one";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int lineNo = 0;
    // Returns false so that callers can set the message and leave in one statement; it reads
    // lineNo at the time of the call.
    auto damaged = [&](const std::string& why) {
        error = "the replay '" + path + "' is damaged at line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    if (!std::getline(in, line)) return damaged("it is empty");
    ++lineNo;
    // With exceptions turned off, bad text gives a discarded value to test for.
    const Json h = Json::parse(line, nullptr, false);
    if (h.is_discarded() || !h.is_object() || !h.contains("sushiReplay"))
        return damaged("not a Sushi Counter replay");
    // Compared before the other fields, so a replay with a different header layout gets the advice
    // about builds and not a report of damage.
    if (h["sushiReplay"] != kFormat || !h.value("build", Json()).is_string() ||
        h["build"] != ReplayBuildId()) {
        error =
            "the replay '" + path + "' was recorded by another build of Sushi Counter (" +
            (h.value("build", Json()).is_string() ? h["build"].get<std::string>() : std::string("unknown")) +
            "; this is " + ReplayBuildId() + "); play it with that build";
        return false;
    }
    std::string why;
    if (!ReadHeader(h, _header, why)) return damaged(why);
    while (std::getline(in, line)) {
        ++lineNo;
        const bool cut = in.eof();  // a last line without its newline: the run was cut off there
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            // A frame's closing brace is its last character, so a partly written line such as
            // {"dt":0.01 cannot parse. At the end of the file it is dropped and the frames before
            // it still play; anywhere else it is damage. A whole object that lacks just its
            // newline is kept.
            if (cut) break;
            return damaged("not a JSON object");
        }
        ReplayFrame f;
        if (!ReadFrame(j, f, why)) return damaged(why);
        _frames.push_back(std::move(f));
    }
    // The loop ends the same way at the end of the file and on a failed read; bad() tells them
    // apart.
    if (in.bad()) return damaged("read error");
    if (_frames.empty()) return damaged("no frames");
    return true;
}

// Null outside the recorded range, which both polls treat as no input.
const ReplayFrame* ReplayInputBackend::Current() const {
    const int64_t frame = Time::frameCount;  // 0-based index of the frame being polled
    if (frame < 0 || frame >= static_cast<int64_t>(_frames.size())) return nullptr;
    return &_frames[static_cast<size_t>(frame)];
}

// Adds to what is already in out and never clears a back press, so other sources can share the
// same poll.
void ReplayInputBackend::Poll(std::vector<Touch>& out, bool& backPressed) {
    const ReplayFrame* f = Current();
    if (!f) return;
    out.insert(out.end(), f->touches.begin(), f->touches.end());
    backPressed = backPressed || f->back;
}

void ReplayInputBackend::PollApp(AppSignals& out) {
    const ReplayFrame* f = Current();
    if (!f) return;
    // Merged like the touches: flags are or-ed and the longest stall wins. The frame's quit is not
    // passed on here.
    out.away = out.away || f->away;
    out.back = out.back || f->returned;
    if (f->stall >= 0.0f) out.stallSeconds = std::max(out.stallSeconds, f->stall);
}

void RecordingInputBackend::Poll(std::vector<Touch>& out, bool& backPressed) {
    // Remembering the old size and using a local flag keeps input that was there before this call
    // out of the recording, while the caller still gets everything.
    const size_t before = out.size();
    bool back = false;
    if (inner) inner->Poll(out, back);
    backPressed = backPressed || back;
    last.touches.assign(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
    last.back = back;
}

void RecordingInputBackend::PollApp(AppSignals& out) {
    if (inner) inner->PollApp(out);
    // Unlike Poll, this copies the signals as they stand after the inner call, including any set
    // before it.
    last.away = out.away;
    last.returned = out.back;
    last.stall = out.stallSeconds;
}

}  // namespace eng

/*
 * Plays touches, keys, text and app signals, each due at a set frame, from a script or from code.
 * Events wait in one list sorted by frame, where _next marks the first one not yet delivered:
 * loading and pushing insert from that mark on, and Poll delivers what is due and moves it. Poll
 * also remembers the fingers that are down, so a script needs no line for each frame of a hold.
 * PollApp hands over the app signals that Poll gathered, so it has to come second.
 */
#include "engine/input/ScriptedInputBackend.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/TextEntry.h"
#include "engine/render/Camera.h"

namespace eng {

namespace {

// Both spellings of cancelled are taken; an unknown word returns false and leaves the output as it
// was.
bool ParsePhase(std::string_view s, TouchPhase& out) {
    if (s == "began")
        out = TouchPhase::Began;
    else if (s == "moved")
        out = TouchPhase::Moved;
    else if (s == "stationary")
        out = TouchPhase::Stationary;
    else if (s == "ended")
        out = TouchPhase::Ended;
    else if (s == "canceled" || s == "cancelled")
        out = TouchPhase::Canceled;
    else
        return false;
    return true;
}

// Integral JSON numbers only: "frame": 90.5 is a typo, not a frame.
bool AsInteger(const nlohmann::json& j, int64_t& out) {
    if (j.is_number_integer()) {
        out = j.get<int64_t>();
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // A whole number written as 90.0 passes. The bound lies below 2^53, about 9.007e15, up to
        // which a double holds each whole number exactly, so the cast loses nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) {
            out = static_cast<int64_t>(d);
            return true;
        }
    }
    return false;
}

// Positions far outside any screen overflow once turned into pixels and world units.
constexpr double kMaxScriptCoordinate = 1.0e6;

bool AsFloat(const nlohmann::json& o, const char* key, float& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return false;
    const double d = it->get<double>();
    // Checked as a double, before narrowing; on failure the output keeps its value.
    if (!std::isfinite(d) || std::abs(d) > kMaxScriptCoordinate) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace

ScriptedInputBackend::ScriptedInputBackend() {
    _events.reserve(64);  // a bot's taps and swipes, queued a few at a time
    _held.reserve(16);
    _touchedThisFrame.reserve(16);
}

int64_t ScriptedInputBackend::CurrentFrame() {
    // Polling comes before the clocks advance, so the count still stands at the previous frame. At
    // a count of 0 this gives 1, the lowest frame a script may name.
    return Time::frameCount + 1;
}

// With frames 3, 5, 5 and 8 waiting, a new 5 goes between the second 5 and the 8. An event for a
// frame already past lands at the front of the waiting ones and is delivered by the next Poll.
void ScriptedInputBackend::Insert(const Event& e) {
    // After everything of the same frame (file order), but never among delivered events.
    auto pos = std::upper_bound(_events.begin() + static_cast<std::ptrdiff_t>(_next), _events.end(), e.frame,
                                [](int64_t f, const Event& x) { return f < x.frame; });
    _events.insert(pos, e);
    _lastFrame = std::max(_lastFrame, e.frame);
}

void ScriptedInputBackend::Push(int64_t frame, const Touch& touch) {
    Event e;
    e.frame = frame;
    e.finger = touch.fingerId;
    e.phase = touch.phase;
    e.position = touch.position;
    Insert(e);
}

void ScriptedInputBackend::PushWorld(int64_t frame, int fingerId, TouchPhase phase, Vec2 world) {
    Event e;
    e.frame = frame;
    e.finger = fingerId;
    e.phase = phase;
    e.world = true;
    e.position = world;
    Insert(e);
}

void ScriptedInputBackend::PushBack(int64_t frame) {
    Event e;
    e.frame = frame;
    e.back = true;
    Insert(e);
}

// Returns why the line is refused, or an empty string when it is accepted. The kinds are tried in
// order, app, stall, key, text, then touch, and the first one present decides: a line with both a
// key and a phase is a key press. A refused line may leave the event half filled, so the caller
// must drop it.
std::string ScriptedInputBackend::ParseLine(std::string_view line, Event& e) const {
    // With exceptions switched off, bad JSON comes back as a discarded value for the next check to
    // catch.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) return "not valid JSON";
    if (!j.is_object()) return "not a JSON object";
    auto frame = j.find("frame");
    if (frame == j.end()) return "no \"frame\"";
    if (!AsInteger(*frame, e.frame) || e.frame < 1) return "\"frame\" must be a whole number from 1";

    if (auto app = j.find("app"); app != j.end()) {
        // A value that is not a string becomes empty and is refused by the check below.
        const std::string what = app->is_string() ? app->get<std::string>() : "";
        if (what != "away" && what != "back") return "\"app\" is \"away\" or \"back\"";
        e.isApp = true;
        (what == "away" ? e.app.away : e.app.back) = true;
        return {};
    }
    if (auto stall = j.find("stall"); stall != j.end()) {
        float seconds = 0.0f;
        if (!AsFloat(j, "stall", seconds) || seconds < 0.0f) return "\"stall\" must be seconds from 0";
        e.isApp = true;
        e.app.stallSeconds = seconds;
        return {};
    }

    if (auto key = j.find("key"); key != j.end()) {
        const std::string k = key->is_string() ? key->get<std::string>() : "";
        if (k != "back" && k != "enter" && k != "erase") return "a key is \"back\", \"enter\" or \"erase\"";
        e.back = k == "back";
        e.enter = k == "enter";
        e.erase = k == "erase";
        return {};
    }
    if (auto text = j.find("text"); text != j.end()) {
        if (!text->is_string()) return "\"text\" is a string";
        e.text = text->get<std::string>();
        return {};
    }

    auto phase = j.find("phase");
    if (phase == j.end() || !phase->is_string()) return "no \"phase\" (or \"key\")";
    if (!ParsePhase(phase->get<std::string>(), e.phase))
        return "unknown phase \"" + phase->get<std::string>() + "\"";

    if (auto touch = j.find("touch"); touch != j.end()) {
        int64_t id = 0;
        if (!AsInteger(*touch, id) || id < 0 || id > 1000) return "\"touch\" must be a finger id from 0";
        e.finger = static_cast<int>(id);
    }

    // One coordinate is enough to choose the kind, so a lone wx is reported as lacking its
    // partner, not as a missing position.
    const bool world = j.contains("wx") || j.contains("wy");
    const bool pixels = j.contains("x") || j.contains("y");
    if (world && pixels) return "give either wx/wy or x/y, not both";
    e.world = world;
    e.fromTop = pixels;
    e.hasPosition = world || pixels;
    if (world && !(AsFloat(j, "wx", e.position.x) && AsFloat(j, "wy", e.position.y)))
        return "\"wx\" and \"wy\" must both be numbers within a million";
    if (pixels && !(AsFloat(j, "x", e.position.x) && AsFloat(j, "y", e.position.y)))
        return "\"x\" and \"y\" must both be numbers within a million";
    // An end or a cancel may leave the position out: Poll then uses the finger's last one.
    if (!e.hasPosition && e.phase != TouchPhase::Ended && e.phase != TouchPhase::Canceled)
        return "a position (wx/wy or x/y) is needed";
    return {};
}

// Adds the script's events to those already waiting and returns how many lines were refused. A bad
// line costs only itself; blank lines and those starting with # are not counted as refused.
int ScriptedInputBackend::LoadText(std::string_view text, std::string_view source) {
    _source = std::string(source);
    // Parsed first, then sorted once and merged behind what is queued: a script out of frame
    // order loads in n log n, not one insertion at a time.
    std::vector<Event> parsed;
    int skipped = 0;
    int lineNo = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // One past the newline or the end of the text. For the text "ab" the end is 2 and the next
        // start is 3, which is past the size and stops the loop.
        start = end + 1;
        // Counted before blank lines and comments are dropped, so warnings give the line's true
        // number in the script.
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.size() > kMaxLineBytes) {
            Log::Warning("%s:%d: longer than %zu bytes; line skipped", _source.c_str(), lineNo,
                         kMaxLineBytes);
            ++skipped;
            continue;
        }
        Event e;
        e.line = lineNo;
        const std::string why = ParseLine(line, e);
        if (!why.empty()) {
            Log::Warning("%s:%d: %s; line skipped", _source.c_str(), lineNo, why.c_str());
            ++skipped;
            continue;
        }
        parsed.push_back(e);
    }
    // Stable, so events of one frame stay in file order.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    // Where the new events begin, kept as an offset because the insert may move the storage. Both
    // sides of it are sorted, as the merge needs, and delivered events before _next stay out of
    // it. Waiting frames 5 and 9 merged with new frames 5 and 7 give old 5, new 5, 7, 9.
    const auto middle = static_cast<std::ptrdiff_t>(_events.size());
    _events.insert(_events.end(), parsed.begin(), parsed.end());
    // Stable: what was queued before comes first within a frame, as Insert would put it.
    std::inplace_merge(_events.begin() + static_cast<std::ptrdiff_t>(_next), _events.begin() + middle,
                       _events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    if (!parsed.empty()) _lastFrame = std::max(_lastFrame, parsed.back().frame);
    _malformed += skipped;
    return skipped;
}

bool ScriptedInputBackend::LoadFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {  // a FIFO would block the start
        Log::Error("touch script %s is not a regular file", path.c_str());
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        Log::Error("cannot read touch script %s", path.c_str());
        return false;
    }
    std::string text;
    char buf[65536];
    // The last read usually fails for coming up short, yet gcount still tells what arrived. A file
    // of 150000 bytes comes as 65536, 65536 and 18928; testing the read alone would lose the tail.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        text.append(buf, static_cast<size_t>(f.gcount()));
        // Tested after each block, so a huge file is given up soon after passing the limit instead
        // of being read whole.
        if (text.size() > kMaxScriptBytes) {
            Log::Error("touch script %s is larger than %zu bytes", path.c_str(), kMaxScriptBytes);
            return false;
        }
    }
    LoadText(text, path);
    // True says the file was read, even if some of its lines were refused; those show in the log
    // and in the malformed count.
    return true;
}

void ScriptedInputBackend::Poll(std::vector<Touch>& out, bool& backPressed) {
    const int64_t frame = CurrentFrame();
    _touchedThisFrame.clear();
    _app = {};
    // Events from earlier frames are taken too, so one queued late is still delivered.
    for (; _next < _events.size() && _events[_next].frame <= frame; ++_next) {
        const Event& e = _events[_next];
        if (e.back) {
            backPressed = true;
            continue;
        }
        if (e.enter || e.erase || !e.text.empty()) {
            if (e.erase) TextEntry::Erase();
            TextEntry::Type(e.text);
            if (e.enter) TextEntry::Submit();
            continue;
        }
        if (e.isApp) {
            if (e.app.away) {
                // As a real screen does: every finger still down is cancelled and forgotten.
                for (const Held& h : _held) {
                    out.push_back({h.finger, TouchPhase::Canceled, h.position});
                    _touchedThisFrame.push_back(h.finger);
                }
                _held.clear();
                _app.away = true;
                // A leave wipes out a return that came earlier in the frame, while a later return
                // is added to it: back then away leaves only away, away then back leaves both.
                _app.back = false;
            }
            _app.back = _app.back || e.app.back;
            if (e.app.stallSeconds >= 0.0f) _app.stallSeconds = e.app.stallSeconds;
            continue;
        }
        auto held =
            std::find_if(_held.begin(), _held.end(), [&](const Held& h) { return h.finger == e.finger; });
        Vec2 pos = e.position;
        // Only a finger that is down has a last position to borrow, so an end for any other finger
        // is skipped.
        if (!e.hasPosition) {
            if (held == _held.end()) {
                Log::Warning("%s:%d: finger %d is not down, so it has no position; event skipped",
                             _source.c_str(), e.line, e.finger);
                continue;
            }
            pos = held->position;
        } else if (e.world) {
            // Converted on delivery, not when queued, so the camera as it stands in this frame
            // decides the pixel.
            pos = Camera::main().WorldToScreenPoint(Vec3(e.position)).xy();
        } else if (e.fromTop) {
            // Script pixels count down from the top, touches count up from the bottom: on a screen
            // 1080 high, a y of 100 becomes 980.
            pos.y = static_cast<float>(Camera::main().pixelHeight) - pos.y;
        }
        out.push_back({e.finger, e.phase, pos});
        _touchedThisFrame.push_back(e.finger);
        // A lifted finger leaves the held list but stays among those touched this frame. A further
        // event for a finger already down updates its place instead of adding a second entry.
        if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
            if (held != _held.end()) _held.erase(held);
        } else if (held != _held.end()) {
            held->position = pos;
        } else {
            _held.push_back({e.finger, pos});
        }
    }
    // Fingers that are down but had no event this frame are reported where they last were. One
    // that began at frame 10 and ends at 14 is stationary in 11, 12 and 13.
    for (const Held& h : _held)
        if (std::find(_touchedThisFrame.begin(), _touchedThisFrame.end(), h.finger) ==
            _touchedThisFrame.end())
            out.push_back({h.finger, TouchPhase::Stationary, h.position});
    // Everything delivered: start over at the front, keeping the storage.
    if (_next == _events.size()) {
        _events.clear();
        _next = 0;
    }
}

// Adds to what the output already holds. A scripted leave cancels a return found there, but a
// scripted return that followed the leave still counts. Of two stalls the longer wins, and a
// negative one means none was scripted.
void ScriptedInputBackend::PollApp(AppSignals& out) {
    out.away = out.away || _app.away;
    out.back = (out.back && !_app.away) || _app.back;
    if (_app.stallSeconds >= 0.0f) out.stallSeconds = std::max(out.stallSeconds, _app.stallSeconds);
}

// Forgets waiting events and held fingers alike; a finger that was down gets no cancelled touch
// from this.
void ScriptedInputBackend::Clear() {
    _events.clear();
    _next = 0;
    _held.clear();
    _app = {};
    _lastFrame = 0;
    _malformed = 0;
}

}  // namespace eng

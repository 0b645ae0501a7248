/*
 * Turns each raised event into one line of JSON while an output is open. OnRaise stores the game
 * state before the listeners run; OnRaiseEnd builds the line from the payload, that stored state
 * and a fresh snapshot, then writes it. An event raised during another's dispatch ends first, so
 * its line comes before the outer one's. The summarizers and the snapshot function are static, so
 * they are shared between tracers and stay until cleared.
 */
#include "game/core/Tracer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace game {

std::vector<Tracer::Summarizer>& Tracer::Summarizers() {
    static std::vector<Summarizer> s;
    return s;
}
Tracer::Snapshot& Tracer::SnapshotFn() {
    static Snapshot s;
    return s;
}

// Order matters: Summarize stops at the first one that accepts a payload, so a broad summarizer
// hides narrower ones added after it.
void Tracer::AddSummarizer(Summarizer s) {
    Summarizers().push_back(std::move(s));
}
void Tracer::SetSnapshot(Snapshot s) {
    SnapshotFn() = std::move(s);
}
void Tracer::ClearHooks() {
    Summarizers().clear();
    SnapshotFn() = nullptr;
}

double Tracer::Round(double v, double step) {
    // With the default step, 0.12346 becomes 1235 steps, so 0.1235; -0.00001 becomes -0.0, which
    // equals 0.0 and so leaves as plain zero.
    double r = std::round(v / step) * step;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

bool Tracer::Open(const std::string& path) {
    Close();
    _path = path;
    if (path == "-") {
        _out = stdout;
        _ownsFile = false;
        return true;
    }
    _out = std::fopen(path.c_str(), "w");
    if (!_out) {
        eng::Log::Error("cannot write the trace to '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    _ownsFile = true;
    return true;
}

bool Tracer::Close() {
    if (!_out) return true;
    // OnRaiseEnd ignores what fwrite returns, but the stream's error flag stays set, so a failed
    // line is still found here.
    bool ok = std::fflush(_out) == 0 && !std::ferror(_out);
    const int err = errno;
    // fclose stands left of the && so that the file is closed even when the flush failed. Standard
    // output is flushed but left open.
    if (_ownsFile) ok = std::fclose(_out) == 0 && ok;
    _out = nullptr;
    if (!ok)
        eng::Log::Error("could not write the trace to '%s': %s", _path.c_str(),
                        std::strerror(err ? err : errno));
    return ok;
}

Tracer::~Tracer() {
    Close();
}

TraceJson& TraceJson::Key(std::string_view key) {
    if (_depth > 0) {
        // The flag belongs to the innermost open object: its first key clears it, and each later
        // key puts a comma in front. A nested object sets only its own flag.
        if (!_first[_depth - 1]) _out.push_back(',');
        _first[_depth - 1] = false;
    }
    Str(key);
    _out.push_back(':');
    return *this;
}

void TraceJson::Str(std::string_view v) {
    static constexpr char kHex[] = "0123456789abcdef";
    _out.push_back('"');
    // Names and keys almost never need escaping: copy the plain run in one go.
    size_t plain = 0;
    while (plain < v.size()) {
        // As a signed char, a UTF-8 byte of 0x80 or more would be negative and pass for a control
        // character.
        const auto u = static_cast<unsigned char>(v[plain]);
        if (u < 0x20 || u == '"' || u == '\\') break;
        ++plain;
    }
    _out.append(v.data(), plain);
    v.remove_prefix(plain);
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                _out.append("\\\"");
                break;
            case '\\':
                _out.append("\\\\");
                break;
            case '\b':
                _out.append("\\b");
                break;
            case '\f':
                _out.append("\\f");
                break;
            case '\n':
                _out.append("\\n");
                break;
            case '\r':
                _out.append("\\r");
                break;
            case '\t':
                _out.append("\\t");
                break;
            default:
                if (u < 0x20) {
                    const char esc[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
                    _out.append(esc, sizeof esc);
                } else {
                    _out.push_back(c);
                }
        }
    }
    _out.push_back('"');
}

void TraceJson::Int(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    _out.append(buf, r.ptr);
}

void TraceJson::Num(double v) {
    if (!std::isfinite(v)) return Null();
    // Most values are whole ten-thousandths under a million: their %.10g is the number with its
    // four decimals and the trailing zeros dropped, written here without printf.
    if (std::fabs(v) < 1e6) {
        const double scaled = v * 1e4;
        const double whole = std::round(scaled);
        // The tolerance absorbs the error of multiplying by 1e4. Zero is left to printf, and so
        // are tiny values such as 1e-12, which would otherwise be cut to 0 here.
        if (std::fabs(scaled - whole) < 1e-6 && whole != 0.0) {
            auto k = static_cast<int64_t>(whole);
            if (k < 0) {
                _out.push_back('-');
                k = -k;
            }
            // For -12.5, k is 125000 once the sign is written: 12 goes out, frac is 5000, and
            // ".5000" is trimmed to ".5". A whole number has frac 0 and gets no point.
            Int(k / 10000);
            int frac = static_cast<int>(k % 10000);
            if (frac != 0) {
                char digits[5] = {
                    '.', static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
                    static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10)};
                size_t n = 5;
                while (digits[n - 1] == '0') --n;
                _out.append(digits, n);
            }
            return;
        }
    }
    // The values were rounded already: ten significant digits give them back exactly as meant,
    // without the 0.1 + 0.2 style tails of a shortest round trip.
    // As printf's %.10g (what to_chars gives with that precision, which the browser build's
    // library lacks for floating point); the program never leaves the C locale.
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.10g", v);
    if (n > 0) _out.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

void TraceJson::BeginObject() {
    _out.push_back('{');
    if (_depth < kMaxDepth) _first[_depth] = true;
    ++_depth;
}

void TraceJson::EndObject() {
    _out.push_back('}');
    if (_depth > 0) --_depth;
}

void Tracer::Summarize(const Payload& payload, TraceJson& j) {
    if (payload.empty()) return j.Null();
    j.BeginObject();
    // Each summarizer writes into the object opened above, and the first to return true ends it. A
    // record that none of them knows falls through to "unknown".
    for (auto& s : Summarizers())
        if (s(payload, j)) return j.EndObject();
    if (payload.isFloat()) {
        j.Str("kind", "float").Num("value", Round(payload.AsFloat()));
    } else if (auto* go = payload.As<eng::GameObject>()) {
        const eng::Vec2 p = go->transform().position();
        j.Str("kind", "object").Str("name", go->name).Num("x", Round(p.x)).Num("y", Round(p.y));
    } else {
        j.Str("kind", "unknown");
    }
    j.EndObject();
}

void Tracer::OnRaise(std::string_view, const Payload&, int depth) {
    if (!_out) return;
    // One slot per depth, since a nested event's snapshot would otherwise overwrite the one its
    // outer event still needs at its end.
    if (_before.size() <= static_cast<size_t>(depth)) _before.resize(depth + 1);
    std::string& before = _before[depth];
    before.clear();
    TraceJson j(before);
    j.BeginObject();
    if (SnapshotFn()) SnapshotFn()(j);
    j.EndObject();
}

void Tracer::OnRaiseEnd(std::string_view name, const Payload& payload, int depth) {
    if (!_out) return;
    _line.clear();
    TraceJson j(_line);
    j.BeginObject();
    j.Int("frame", eng::Time::frameCount)
        .Num("time", Round(eng::Time::time))
        .Num("realTime", Round(eng::Time::unscaledTime))
        .Str("scene", eng::SceneManager::activeSceneName())
        .Str("name", name)
        .Int("depth", depth);
    Summarize(payload, j.Key("payload"));
    if (SnapshotFn()) {
        // The slot can be absent if the trace was opened during this dispatch, since OnRaise
        // stores nothing without an output.
        j.Key("before").Raw(static_cast<size_t>(depth) < _before.size() ? std::string_view(_before[depth])
                                                                        : "{}");
        j.Key("after").BeginObject();
        SnapshotFn()(j);
        j.EndObject();
    }
    j.EndObject();
    _line.push_back('\n');
    std::fwrite(_line.data(), 1, _line.size(), _out);
}

}  // namespace game

#include "game/core/Tracer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cctype>
#include <cstdio>
#include <cstdlib>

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

void Tracer::AddSummarizer(Summarizer s) { Summarizers().push_back(std::move(s)); }
void Tracer::SetSnapshot(Snapshot s) { SnapshotFn() = std::move(s); }
void Tracer::ClearHooks() {
    Summarizers().clear();
    SnapshotFn() = nullptr;
}

double Tracer::Round(double v, double step) {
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
    bool ok = std::fflush(_out) == 0 && !std::ferror(_out);
    const int err = errno;
    if (_ownsFile) ok = std::fclose(_out) == 0 && ok;
    _out = nullptr;
    if (!ok) eng::Log::Error("could not write the trace to '%s': %s", _path.c_str(), std::strerror(err ? err : errno));
    return ok;
}

Tracer::~Tracer() { Close(); }

Tracer::Json Tracer::Summarize(const Payload& payload) {
    if (payload.empty()) return nullptr;
    Json j;
    for (auto& s : Summarizers())
        if (s(payload, j)) return j;
    if (payload.isFloat()) {
        j["kind"] = "float";
        j["value"] = Round(payload.AsFloat());
        return j;
    }
    if (auto* go = payload.As<eng::GameObject>()) {
        const eng::Vec2 p = go->transform().position();
        j["kind"] = "object";
        j["name"] = go->name;
        j["x"] = Round(p.x);
        j["y"] = Round(p.y);
        return j;
    }
    j["kind"] = "unknown";
    return j;
}

namespace {
// The serializer writes doubles with every digit they have (0.1 + 0.2 style tails); the values
// here were rounded already, so ten significant digits give them back exactly as meant.
std::string ShortenNumbers(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size()) out += text[++i];
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t j = i;
            bool fractional = false;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '-' ||
                                       text[j] == '+' || text[j] == '.' || text[j] == 'e' || text[j] == 'E')) {
                fractional |= text[j] == '.' || text[j] == 'e' || text[j] == 'E';
                ++j;
            }
            if (fractional) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.10g", std::strtod(text.c_str() + i, nullptr));
                out += buf;
            } else {
                out.append(text, i, j - i);
            }
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}
}  // namespace

void Tracer::OnRaise(std::string_view, const Payload&, int depth) {
    if (!_out) return;
    if (_before.size() <= static_cast<size_t>(depth)) _before.resize(depth + 1);
    _before[depth] = Json::object();
    if (SnapshotFn()) SnapshotFn()(_before[depth]);
}

void Tracer::OnRaiseEnd(std::string_view name, const Payload& payload, int depth) {
    if (!_out) return;
    Json line;
    line["frame"] = eng::Time::frameCount;
    line["time"] = Round(eng::Time::time);
    line["realTime"] = Round(eng::Time::unscaledTime);
    line["scene"] = eng::SceneManager::activeSceneName();
    line["name"] = std::string(name);
    line["depth"] = depth;
    line["payload"] = Summarize(payload);
    if (SnapshotFn()) {
        Json after = Json::object();
        SnapshotFn()(after);
        line["before"] = static_cast<size_t>(depth) < _before.size() ? _before[depth] : Json::object();
        line["after"] = std::move(after);
    }
    const std::string text = ShortenNumbers(line.dump());
    std::fwrite(text.data(), 1, text.size(), _out);
    std::fputc('\n', _out);
}

}  // namespace game

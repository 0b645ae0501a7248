#include "engine/platform/PlayerPrefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/WebStorage.h"

namespace eng {

namespace {
constexpr const char* kHeader = "sushi-prefs 1";

std::string Escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& out, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!in) {
        struct stat st {};
        exists = ::stat(path.c_str(), &st) == 0;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// Moves a damaged file to a fresh name beside it so nothing the player had is lost.
void MoveAside(const std::string& path) {
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&t));
    for (int n = 0; n < 1000; ++n) {
        std::string target = path + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) continue;
        if (std::rename(path.c_str(), target.c_str()) == 0) {
            Log::Warning("settings file '%s' is damaged; kept it as '%s' and started with defaults", path.c_str(),
                         target.c_str());
        } else {
            Log::Warning("settings file '%s' is damaged and could not be moved aside (%s); starting with defaults",
                         path.c_str(), std::strerror(errno));
        }
        return;
    }
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

std::string PlayerPrefs::Serialize(const std::map<std::string, Value>& values) {
    std::string out = kHeader;
    out += '\n';
    char num[64];
    for (const auto& [key, v] : values) {
        if (const int* i = std::get_if<int>(&v)) {
            out += "i\t" + Escape(key) + "\t" + std::to_string(*i) + "\n";
        } else if (const float* f = std::get_if<float>(&v)) {
            std::snprintf(num, sizeof num, "%.9g", static_cast<double>(*f));
            out += "f\t" + Escape(key) + "\t" + num + "\n";
        } else {
            out += "s\t" + Escape(key) + "\t" + Escape(std::get<std::string>(v)) + "\n";
        }
    }
    // The count at the end tells a complete file from a cut one.
    out += "end\t" + std::to_string(values.size()) + "\n";
    return out;
}

bool PlayerPrefs::Parse(const std::string& text, std::map<std::string, Value>& out) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return false;
    bool ended = false;
    while (std::getline(in, line)) {
        if (ended) return false;  // nothing may follow the end line
        size_t t1 = line.find('\t');
        if (t1 == std::string::npos) return false;
        std::string kind = line.substr(0, t1);
        if (kind == "end") {
            char* e = nullptr;
            long n = std::strtol(line.c_str() + t1 + 1, &e, 10);
            if (*e != '\0' || n != static_cast<long>(out.size())) return false;
            ended = true;
            continue;
        }
        size_t t2 = line.find('\t', t1 + 1);
        if (t2 == std::string::npos) return false;
        std::string key, value;
        if (!Unescape(line.substr(t1 + 1, t2 - t1 - 1), key)) return false;
        const std::string raw = line.substr(t2 + 1);
        if (kind == "i") {
            char* e = nullptr;
            errno = 0;
            long v = std::strtol(raw.c_str(), &e, 10);
            if (raw.empty() || *e != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
            out[key] = static_cast<int>(v);
        } else if (kind == "f") {
            char* e = nullptr;
            float v = std::strtof(raw.c_str(), &e);
            if (raw.empty() || *e != '\0') return false;
            out[key] = v;
        } else if (kind == "s") {
            if (!Unescape(raw, value)) return false;
            out[key] = value;
        } else {
            return false;
        }
    }
    return ended;
}

bool PlayerPrefs::Open(const std::string& path) {
    _values.clear();
    _dirty = false;
    _path = path;
    std::string text;
    bool exists = false;
    if (!ReadFile(path, text, exists)) {
        if (!exists) return true;  // first run
        MoveAside(path);
        return false;
    }
    std::map<std::string, Value> parsed;
    if (!Parse(text, parsed)) {
        MoveAside(path);
        return false;
    }
    _values = std::move(parsed);
    return true;
}

void PlayerPrefs::Close() {
    _values.clear();
    _path.clear();
    _dirty = false;
}

bool PlayerPrefs::HasKey(const std::string& key) { return _values.count(key) != 0; }

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (_values.erase(key)) _dirty = true;
}

void PlayerPrefs::DeleteAll() {
    if (!_values.empty()) _dirty = true;
    _values.clear();
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
    auto it = _values.find(key);
    if (it == _values.end()) return def;
    if (const int* i = std::get_if<int>(&it->second)) return *i;
    return def;
}

float PlayerPrefs::GetFloat(const std::string& key, float def) {
    auto it = _values.find(key);
    if (it == _values.end()) return def;
    if (const float* f = std::get_if<float>(&it->second)) return *f;
    return def;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    auto it = _values.find(key);
    if (it == _values.end()) return def;
    if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
    return def;
}

void PlayerPrefs::SetInt(const std::string& key, int v) {
    _values[key] = v;
    _dirty = true;
}
void PlayerPrefs::SetFloat(const std::string& key, float v) {
    _values[key] = v;
    _dirty = true;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& v) {
    _values[key] = v;
    _dirty = true;
}

bool PlayerPrefs::Save() {
    if (_path.empty()) {  // a run without a data directory keeps settings in memory
        _dirty = false;
        return true;
    }
    const std::string data = Serialize(_values);
    const std::string tmp = _path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("could not write settings to '%s': %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), _path.c_str()) != 0) {
        Log::Error("could not save settings to '%s': %s", _path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself is durable only once the directory is synced.
    std::string dir = _path.substr(0, _path.find_last_of('/') == std::string::npos ? 0 : _path.find_last_of('/'));
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    WebStorage::Flush();
    _dirty = false;
    return true;
}

}  // namespace eng

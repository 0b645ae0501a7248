/*
 * Keeps typed settings in a static map and stores them as tab-separated text lines between a
 * header and a counted end line. Loading clears old state, sweeps leftover temporaries, then reads
 * and parses; a damaged file is moved aside before the surviving values are saved in its place.
 * Changes touch the map and set a dirty flag, which a successful save clears. Saving goes through
 * a temporary file, sync and rename, in that order. Text typed by hand is converted separately,
 * against kinds declared beforehand, and reaches the map only when passed to a setter.
 */
#include "engine/platform/PlayerPrefs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/BoundedFile.h"
#include "engine/platform/WebStorage.h"

namespace eng {

namespace {
constexpr const char* kHeader = "sushi-prefs 1";

// Leaves no raw tab or line break in a field, which lets Parse split lines and columns before it
// unescapes anything. A tab between a and b is written as the four characters a\tb.
std::string Escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Reverses Escape. A lone backslash at the end or an unknown letter after one gives false, and
// `out` then holds only the part before it, so callers must not use it.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

enum class ReadResult { Ok, Missing, Damaged };
ReadResult ReadFile(const std::string& path, std::string& out) {
    switch (ReadBoundedFile(path, PlayerPrefs::kMaxFileBytes, out, "settings file")) {
        case BoundedRead::Ok:
            return ReadResult::Ok;
        case BoundedRead::Missing:
            return ReadResult::Missing;
        // A refused file counts as damaged, so Open moves it aside instead of treating it as a
        // first run.
        case BoundedRead::Refused:
            break;
    }
    return ReadResult::Damaged;
}

bool ParseInt(const std::string& raw, int& out) {
    char* e = nullptr;
    errno = 0;
    // Parsing in 64 bits lets the range test catch 2147483648, which would not fit the int. Empty
    // text needs its own test, since strtoll then stops on the terminator just as it does after a
    // good number.
    const long long v = std::strtoll(raw.c_str(), &e, 10);
    if (raw.empty() || *e != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Finite numbers only: "nan", "inf" and "1e999" are not volumes.
bool ParseFloat(const std::string& raw, float& out) {
    char* e = nullptr;
    // Overflowing text such as "1e999" comes back as infinity, so the isfinite test covers it
    // without looking at errno.
    const float v = std::strtof(raw.c_str(), &e);
    if (raw.empty() || *e != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Temporary files left by writers that were killed; ours carry the writer's process id.
void RemoveStaleTemporaries(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
    // With an error code the iterator does not throw on a missing directory; the loop simply has
    // nothing to visit.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // Save names these files path.tmp.pid.counter, so for "x.tmp.123.4" strtol stops at the
        // dot and gives 123.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 sends nothing and only probes the process. ESRCH means it is gone; another
        // error, such as EPERM, means it exists, so its file stays.
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

// Moves a damaged file to a fresh name beside it so nothing the player had is lost.
void MoveAside(const std::string& path) {
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&t));
    // The first try has no number; later ones add -1, -2 and so on up to -999 when files were set
    // aside in the same second.
    for (int n = 0; n < 1000; ++n) {
        std::string target = path + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
        struct stat st {};
        // A name already taken is skipped because rename would replace the earlier damaged copy.
        if (::stat(target.c_str(), &st) == 0) continue;
        if (std::rename(path.c_str(), target.c_str()) == 0) {
            Log::Warning("settings file '%s' is damaged; kept it as '%s'", path.c_str(), target.c_str());
        } else {
            Log::Warning(
                "settings file '%s' is damaged and could not be moved aside (%s); starting with defaults",
                path.c_str(), std::strerror(errno));
        }
        return;
    }
}

// One write may take fewer bytes than asked, so the loop goes on from what was accepted. An
// interrupted call is repeated; any other error gives false with part of the data written.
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

// The map is sorted by key, so equal contents give identical text.
std::string PlayerPrefs::Serialize(const std::map<std::string, Value>& values) {
    std::string out = kHeader;
    out += '\n';
    char num[64];
    for (const auto& [key, v] : values) {
        if (const int* i = std::get_if<int>(&v)) {
            out += "i\t" + Escape(key) + "\t" + std::to_string(*i) + "\n";
        } else if (const float* f = std::get_if<float>(&v)) {
            // Nine significant digits are enough for a float to read back as the same value: 0.1f
            // is written as 0.100000001.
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

// A wrong header ends the parse at once. Later faults only clear `clean` and skip their line, so
// the good lines still reach `out` even when the result is false.
bool PlayerPrefs::Parse(const std::string& text, std::map<std::string, Value>& out) {
    out.clear();
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a byte-order mark from an editor
    bool clean = true;
    bool ended = false;
    bool headerSeen = false;
    int lineNo = 0;
    size_t endCount = 0;
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        std::string_view view = rest.substr(0, nl);
        // Without a newline the rest of the text is the last line; it is still parsed, though the
        // file no longer counts as sound.
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (nl == std::string_view::npos) clean = false;  // a file always ends with a newline
        ++lineNo;
        if (!view.empty() && view.back() == '\r') view.remove_suffix(1);  // CRLF endings
        auto drop = [&](const char* why) {
            Log::Warning("settings line %d dropped: %s", lineNo, why);
            clean = false;
        };
        if (!headerSeen) {
            if (view != kHeader) {
                Log::Warning("settings text does not start with '%s'", kHeader);
                return false;
            }
            headerSeen = true;
            continue;
        }
        // The length is tested on the view, before the line is copied into a string.
        if (view.size() > kMaxLineBytes) {
            drop("too long");
            continue;
        }
        const std::string line(view);
        if (ended) {  // nothing may follow the end line
            drop("after the end line");
            continue;
        }
        const size_t t1 = line.find('\t');
        if (t1 == std::string::npos) {
            drop("no tab");
            continue;
        }
        const std::string kind = line.substr(0, t1);
        if (kind == "end") {
            char* e = nullptr;
            endCount = std::strtoul(line.c_str() + t1 + 1, &e, 10);
            // A malformed count still ends the values, so lines after it are dropped as well.
            if (*e != '\0') drop("bad end line");
            ended = true;
            continue;
        }
        const size_t t2 = line.find('\t', t1 + 1);
        std::string key, value;
        if (t2 == std::string::npos) {
            drop("no value");
            continue;
        }
        if (!Unescape(line.substr(t1 + 1, t2 - t1 - 1), key)) {
            drop("bad escape in the key");
            continue;
        }
        // The value is all that follows the second tab, escapes included; the number kinds take it
        // as it stands.
        const std::string raw = line.substr(t2 + 1);
        if (kind == "i") {
            int v = 0;
            if (!ParseInt(raw, v)) {
                drop("not a 32-bit integer");
                continue;
            }
            out[key] = v;
        } else if (kind == "f") {
            float v = 0;
            if (!ParseFloat(raw, v)) {
                drop("not a finite number");
                continue;
            }
            out[key] = v;
        } else if (kind == "s") {
            if (!Unescape(raw, value)) {
                drop("bad escape in the value");
                continue;
            }
            out[key] = value;
        } else {
            drop("unknown kind");
        }
    }
    // The count at the end tells a complete file from a cut one.
    if (!headerSeen) return false;
    // The count is compared with distinct keys, not lines. Two lines for one key followed by "end
    // 2" leave one entry, the later value, and 2 against 1 makes the file unsound.
    return clean && ended && endCount == out.size();
}

bool PlayerPrefs::Open(const std::string& path) {
    _values.clear();
    _dirty = false;
    _path = path;
    RemoveStaleTemporaries(path);
    std::string text;
    // After a refused read `parsed` stays empty, so the file is moved aside and nothing is written
    // back.
    const ReadResult read = ReadFile(path, text);
    if (read == ReadResult::Missing) return true;  // first run
    std::map<std::string, Value> parsed;
    if (read == ReadResult::Ok && Parse(text, parsed)) {
        _values = std::move(parsed);
        return true;
    }
    // The move must come before Save, whose rename would otherwise replace the damaged file and
    // lose it.
    MoveAside(path);
    if (!parsed.empty()) {
        Log::Warning("kept %zu settings that still read", parsed.size());
        _values = std::move(parsed);
        // Set before saving, so a failed Save leaves the recovered values marked as unsaved.
        _dirty = true;
        Save();
    }
    return false;
}

// With the path empty, a later Save succeeds without touching any file.
void PlayerPrefs::Close() {
    _values.clear();
    _path.clear();
    _dirty = false;
}

bool PlayerPrefs::HasKey(const std::string& key) {
    return _values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    // Deleting an absent key changes nothing and leaves the store as clean or dirty as it was.
    if (_values.erase(key)) _dirty = true;
}

void PlayerPrefs::DeleteAll() {
    if (!_values.empty()) _dirty = true;
    _values.clear();
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
    auto it = _values.find(key);
    if (it == _values.end()) return def;
    // Kinds are not converted: a key stored as a float gives `def` here, and the other getters
    // treat a mismatch the same way.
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
    // A stored infinity or NaN would be written as text that Parse drops, making the whole file
    // count as damaged at the next Open.
    if (!std::isfinite(v)) {
        Log::Warning("setting '%s' not stored: %f is not a finite number", key.c_str(),
                     static_cast<double>(v));
        return;
    }
    _values[key] = v;
    _dirty = true;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& v) {
    _values[key] = v;
    _dirty = true;
}

// Going through the typed setters keeps the finite check of SetFloat in force for variants too.
void PlayerPrefs::Set(const std::string& key, const Value& v) {
    if (const int* i = std::get_if<int>(&v))
        SetInt(key, *i);
    else if (const float* f = std::get_if<float>(&v))
        SetFloat(key, *f);
    else
        SetString(key, std::get<std::string>(v));
}

bool PlayerPrefs::Save() {
    if (_path.empty()) {  // a run without a data directory keeps settings in memory
        _dirty = false;
        return true;
    }
    const std::string data = Serialize(_values);
    // A temporary file of this writer alone: two processes saving at once each rename a whole file.
    static unsigned counter = 0;
    // The process id separates writers and the counter separates saves within one.
    // RemoveStaleTemporaries reads the id back out, so the two must agree on this form.
    const std::string tmp = _path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
    // O_EXCL makes the open fail if the name exists, instead of writing into a file somebody else
    // made.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("could not write settings to '%s': %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    // The data must be synced before the rename, or a power cut could leave the final name on
    // incomplete contents.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    // close stands first in the expression so the descriptor is released even when the write
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), _path.c_str()) != 0) {
        Log::Error("could not save settings to '%s': %s", _path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself is durable only once the directory is synced.
    std::string dir =
        _path.substr(0, _path.find_last_of('/') == std::string::npos ? 0 : _path.find_last_of('/'));
    // A path without a slash leaves no directory part, which means the current directory.
    if (dir.empty()) dir = ".";
    // A directory that cannot be opened does not fail the save; the new contents are already in
    // place by then.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    WebStorage::Flush();
    // Cleared only once the rename has succeeded; the failure returns above leave the flag set so
    // a later Save can try again.
    _dirty = false;
    return true;
}

void PlayerPrefs::DeclareKind(const std::string& key, Kind kind, std::vector<std::string> choices) {
    // Declaring a key again replaces its earlier kind and choices.
    _kinds[key] = Declared{kind, std::move(choices)};
}

// Only converts and checks; nothing is stored. On false `why` holds the message and `out` is
// untouched.
bool PlayerPrefs::FromText(const std::string& key, const std::string& text, Value& out, std::string& why) {
    // The explicit length 4 keeps the zero byte in the forbidden set; without it the string would
    // end before that byte.
    if (key.empty() || key.size() > kMaxKeyBytes ||
        key.find_first_of(std::string("\t\n\r\0", 4)) != std::string::npos) {
        why = "a setting's name is 1 to " + std::to_string(kMaxKeyBytes) +
              " characters without tabs or line breaks";
        return false;
    }
    if (text.size() > kMaxTypedBytes) {
        why = "'" + key + "' takes at most " + std::to_string(kMaxTypedBytes) + " bytes";
        return false;
    }
    auto declared = _kinds.find(key);
    if (declared != _kinds.end() && !declared->second.choices.empty()) {
        const auto& choices = declared->second.choices;
        // Choices are matched as exact text before any conversion, so with "1" as a choice "1.0"
        // is refused even for an integer key.
        if (std::find(choices.begin(), choices.end(), text) == choices.end()) {
            std::string list;
            for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + c;
            why = "'" + key + "' is one of " + list + ", not '" + text + "'";
            return false;
        }
    }
    if (declared == _kinds.end()) {
        // A whole number is an integer, a finite number with a point a float, anything else a string.
        int i = 0;
        float f = 0;
        // For an undeclared key "5" becomes an int and "5.0" a float, while "1e3" has no point and
        // stays a string.
        if (ParseInt(text, i)) {
            out = i;
        } else if (text.find('.') != std::string::npos && ParseFloat(text, f)) {
            out = f;
        } else {
            out = text;
        }
        return true;
    }
    switch (declared->second.kind) {
        case Kind::Int: {
            int i = 0;
            float f = 0;
            if (ParseInt(text, i)) {
                out = i;
                return true;
            }
            // "1.0" means 1; "1.5" is no value of an integer setting.
            if (ParseFloat(text, f) && f == std::floor(f) && std::fabs(f) < 2147483520.0f) {
                // The bound is the largest float below 2^31, so this cast cannot overflow.
                out = static_cast<int>(f);
                return true;
            }
            why = "'" + key + "' takes a whole number, not '" + text + "'";
            return false;
        }
        case Kind::Float: {
            float f = 0;
            if (ParseFloat(text, f)) {
                out = f;
                return true;
            }
            why = "'" + key + "' takes a finite number, not '" + text + "'";
            return false;
        }
        case Kind::String:
            out = text;
            return true;
    }
    return false;
}

}  // namespace eng

#pragma once
#include <map>
#include <string>
#include <variant>

namespace eng {

// Typed key-value settings kept in one file under the data directory. Writes stay in memory until
// Save(), which replaces the file atomically (temporary file, fsync, rename), so a crash at any
// moment leaves either the old or the new contents.
class PlayerPrefs {
public:
    // Loads `path`. A damaged or unreadable file is moved aside (never deleted) and the store
    // starts empty. Returns false when that happened.
    static bool Open(const std::string& path);
    static void Close();  // forgets the file and every value, without saving
    static const std::string& path() { return _path; }

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);

    // Writes durably; false (and a log line) when the file could not be written.
    static bool Save();
    static bool dirty() { return _dirty; }

    // The on-disk form, exposed for tests of the parser.
    using Value = std::variant<int, float, std::string>;
    static std::string Serialize(const std::map<std::string, Value>& values);
    static bool Parse(const std::string& text, std::map<std::string, Value>& out);

private:
    static inline std::map<std::string, Value> _values;
    static inline std::string _path;
    static inline bool _dirty = false;
};

}  // namespace eng

#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace eng {

// Typed key-value settings kept in one file under the data directory. Writes stay in memory until
// Save(), which replaces the file atomically (a temporary file of its own, fsync, rename), so a
// crash at any moment leaves either the old or the new contents, and any number of processes may
// save into one folder: the file is always one writer's whole contents.
class PlayerPrefs {
  public:
    using Value = std::variant<int, float, std::string>;
    // Files the store reads are bounded: anything larger is damaged.
    static constexpr size_t kMaxFileBytes = 4u << 20;
    static constexpr size_t kMaxLineBytes = 1u << 20;

    // Loads `path`. A damaged or unreadable file (or one that is not a regular file) is moved
    // aside (never deleted); every line of it that still reads is kept and written back at once.
    // Returns false when that happened.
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
    static void Set(const std::string& key, const Value& value);

    // Writes durably; false (and a log line) when the file could not be written.
    static bool Save();
    static bool dirty() { return _dirty; }

    // The on-disk form, exposed for tests of the parser.
    static std::string Serialize(const std::map<std::string, Value>& values);
    // Fills `out` with every line that reads (each bad one logged); true when the whole file was
    // sound. A file without the header line gives nothing.
    static bool Parse(const std::string& text, std::map<std::string, Value>& out);
    static const std::map<std::string, Value>& values() { return _values; }

    // The type the game reads a key with, so a value typed by hand ("1.0", "-80") is stored as
    // that type. Keys never declared are guessed from the text.
    enum class Kind { Int, Float, String };
    // `choices`, when given: the only values the key takes.
    static void DeclareKind(const std::string& key, Kind kind, std::vector<std::string> choices = {});
    // A value typed in (the command line's --pref) is refused past this size, as a key past kMaxKeyBytes.
    static constexpr size_t kMaxTypedBytes = 4096;
    static constexpr size_t kMaxKeyBytes = 64;
    // The value `text` gives for `key`; false and `why` when it does not fit the key's type.
    static bool FromText(const std::string& key, const std::string& text, Value& out, std::string& why);

  private:
    struct Declared {
        Kind kind;
        std::vector<std::string> choices;
    };
    static inline std::map<std::string, Declared> _kinds;
    static inline std::map<std::string, Value> _values;
    static inline std::string _path;
    static inline bool _dirty = false;
};

}  // namespace eng

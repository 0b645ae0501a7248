#pragma once
#include <cstdarg>
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

// printf-style logging to stderr, prefixed with the frame number so headless runs can be lined up
// with traces. Tests install a sink to see what was logged.
class Log {
  public:
    static void Debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    // Logs a warning only the first time this key is seen during the run.
    static void WarningOnce(const std::string& key, const char* fmt, ...)
        __attribute__((format(printf, 2, 3)));
    static void ErrorOnce(const std::string& key, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    using Sink = std::function<void(LogLevel, const std::string&)>;
    static void SetSink(Sink sink);  // empty: back to stderr
    // Also hears every error no sink took (tests fail on those); empty: none.
    static void SetUncaughtErrorHook(std::function<void(const std::string&)> hook);
    static void SetMinLevel(LogLevel level);
    static void ResetOnce();

  private:
    static void Write(LogLevel level, const char* fmt, va_list args);
};

}  // namespace eng

/*
 * Formats printf-style messages into a fixed buffer and gives each one to the installed sink or,
 * failing that, to stderr. The level functions and the Once variants only unpack their arguments
 * and meet in Write, which does the filtering and the delivery. The sink, the hook and the set of
 * seen keys are function-local statics, built on first use.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <unordered_set>

#include "engine/core/Time.h"

namespace eng {

namespace {
Log::Sink& SinkRef() {
    static Log::Sink sink;
    return sink;
}
std::function<void(const std::string&)>& UncaughtErrorHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
LogLevel g_minLevel = LogLevel::Info;
std::unordered_set<std::string>& OnceKeys() {
    static std::unordered_set<std::string> keys;
    return keys;
}
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, const char* fmt, va_list args) {
    // The minimum level holds back only stderr output: with a sink installed, a Debug message gets
    // through even when the minimum is Info.
    if (level < g_minLevel && !SinkRef()) return;
    char buf[1024];
    // Text beyond 1023 characters is cut, as the last byte holds the terminator.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    if (SinkRef()) {
        SinkRef()(level, buf);
        return;
    }
    if (level == LogLevel::Error && UncaughtErrorHook()) UncaughtErrorHook()(buf);
    std::fprintf(stderr, "[%ld %s] %s\n", static_cast<long>(Time::frameCount), LevelName(level), buf);
}

// va_start must run in the variadic function itself and name its last fixed parameter, hence a
// macro that relies on a parameter called fmt.
#define ENG_LOG_IMPL(level)  \
    va_list args;            \
    va_start(args, fmt);     \
    Write(level, fmt, args); \
    va_end(args)

void Log::Debug(const char* fmt, ...) {
    ENG_LOG_IMPL(LogLevel::Debug);
}
void Log::Info(const char* fmt, ...) {
    ENG_LOG_IMPL(LogLevel::Info);
}
void Log::Warning(const char* fmt, ...) {
    ENG_LOG_IMPL(LogLevel::Warning);
}
void Log::Error(const char* fmt, ...) {
    ENG_LOG_IMPL(LogLevel::Error);
}

void Log::WarningOnce(const std::string& key, const char* fmt, ...) {
    // Both Once functions share this set, so a key used for a warning also silences an error under
    // it. The key is stored even if Write then filters the message out.
    if (!OnceKeys().insert(key).second) return;
    ENG_LOG_IMPL(LogLevel::Warning);
}

void Log::ErrorOnce(const std::string& key, const char* fmt, ...) {
    if (!OnceKeys().insert(key).second) return;
    ENG_LOG_IMPL(LogLevel::Error);
}

void Log::SetSink(Sink sink) {
    SinkRef() = std::move(sink);
}
void Log::SetUncaughtErrorHook(std::function<void(const std::string&)> hook) {
    UncaughtErrorHook() = std::move(hook);
}
void Log::SetMinLevel(LogLevel level) {
    g_minLevel = level;
}
void Log::ResetOnce() {
    OnceKeys().clear();
}

}  // namespace eng

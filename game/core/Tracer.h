#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/EventManager.h"

namespace game {

// Writes JSON objects straight into a string: keys in the order they are added, numbers in their
// shortest form (doubles with at most ten significant digits), strings escaped. No tree is built,
// so a trace line costs no allocation once its buffer has grown.
class TraceJson {
  public:
    explicit TraceJson(std::string& out) : _out(out) {}

    TraceJson& Key(std::string_view key);
    void Str(std::string_view v);
    void Int(int64_t v);
    void Num(double v);  // NaN and infinities are written as null
    void Bool(bool v) { Raw(v ? "true" : "false"); }
    void Null() { Raw("null"); }
    void Raw(std::string_view json) { _out.append(json); }
    void BeginObject();
    void EndObject();

    // A field of the open object.
    TraceJson& Str(std::string_view key, std::string_view v) {
        Key(key).Str(v);
        return *this;
    }
    TraceJson& Int(std::string_view key, int64_t v) {
        Key(key).Int(v);
        return *this;
    }
    TraceJson& Num(std::string_view key, double v) {
        Key(key).Num(v);
        return *this;
    }
    TraceJson& Bool(std::string_view key, bool v) {
        Key(key).Bool(v);
        return *this;
    }

  private:
    static constexpr int kMaxDepth = 16;
    std::string& _out;
    int _depth = 0;
    bool _first[kMaxDepth] = {};
};

// Writes one JSON line for every raised event when its dispatch returns: frame, game and real
// time, the scene it happened in, name, depth, a payload summary, and the game state before and after the
// dispatch. Numbers are rounded so the same run gives the same bytes.
class Tracer : public IEventObserver {
  public:
    // Returns true when it recognised the payload and wrote its fields (into an open object);
    // writes nothing otherwise.
    using Summarizer = std::function<bool(const Payload&, TraceJson&)>;
    // Writes the game state's fields (into an open object).
    using Snapshot = std::function<void(TraceJson&)>;

    // "-" writes to standard output. False (and a log line) if the file cannot be opened.
    bool Open(const std::string& path);
    // False (and a log line) when any line could not be written, e.g. on a full disk.
    bool Close();
    ~Tracer() override;

    static void AddSummarizer(Summarizer s);
    static void SetSnapshot(Snapshot s);
    static void ClearHooks();
    static double Round(double v, double step = 1e-4);
    // Writes the payload's summary as one JSON value (null for no payload).
    static void Summarize(const Payload& payload, TraceJson& out);

    void OnRaise(std::string_view name, const Payload& payload, int depth) override;
    void OnRaiseEnd(std::string_view name, const Payload& payload, int depth) override;

  private:
    FILE* _out = nullptr;
    std::string _path;
    bool _ownsFile = false;
    std::vector<std::string> _before;  // the snapshot's object text, one per nesting depth
    std::string _line;
    static std::vector<Summarizer>& Summarizers();
    static Snapshot& SnapshotFn();
};

}  // namespace game

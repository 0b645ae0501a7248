#pragma once
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/core/EventManager.h"

namespace game {

// Writes one JSON line for every raised event when its dispatch returns: frame, game and real
// time, the scene it happened in, name, depth, a payload summary, and the game state before and after the dispatch.
// Numbers are rounded so the same run gives the same bytes.
class Tracer : public IEventObserver {
public:
    using Json = nlohmann::ordered_json;
    // Returns true when it recognised the payload and filled the summary.
    using Summarizer = std::function<bool(const Payload&, Json&)>;
    // Fills the game state snapshot.
    using Snapshot = std::function<void(Json&)>;

    // "-" writes to standard output. False (and a log line) if the file cannot be opened.
    bool Open(const std::string& path);
    // False (and a log line) when any line could not be written, e.g. on a full disk.
    bool Close();
    ~Tracer() override;

    static void AddSummarizer(Summarizer s);
    static void SetSnapshot(Snapshot s);
    static void ClearHooks();
    static double Round(double v, double step = 1e-4);
    static Json Summarize(const Payload& payload);

    void OnRaise(std::string_view name, const Payload& payload, int depth) override;
    void OnRaiseEnd(std::string_view name, const Payload& payload, int depth) override;

private:
    FILE* _out = nullptr;
    std::string _path;
    bool _ownsFile = false;
    std::vector<Json> _before;  // one per nesting depth
    static std::vector<Summarizer>& Summarizers();
    static Snapshot& SnapshotFn();
};

}  // namespace game

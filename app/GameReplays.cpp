/*
 * Checks a recorded game from disk and saves the replay of each game that finishes. Checking reads
 * the file within a size bound, passes the text to the verifier and prints the outcome, so a
 * failed read is reported in the same JSON form as a failed proof. Saving is done by a sink that
 * writes a side file first and gives it the final name only once it is complete.
 */
#include "app/GameReplays.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/replay/GameReplay.h"
#include "game/replay/GameReplayText.h"
#include "verify/VerifyGameReplay.h"

namespace app {

namespace {

// A whole file of at most `limit` bytes (a regular file: no device, FIFO or folder).
bool ReadBounded(const std::string& path, size_t limit, std::string& out, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        why = "not a file";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    out.clear();
    char buf[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        // Checked after each block, so an oversized file costs at most one buffer beyond the limit
        // in memory.
        if (out.size() > limit) break;
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) why = "read error";
    if (out.size() > limit) why = "larger than any game's replay";
    // The answer rests on `why` alone, so the caller must pass it in empty.
    return why.empty();
}

}  // namespace

int VerifyReplayFile(const std::string& path) {
    std::string text, why;
    verify::Outcome o;
    if (!ReadBounded(path, game::kMaxGameReplayBytes, text, why))
        o.reason = "cannot read '" + path + "': " + why;
    else
        o = verify::VerifyGameReplay(text);
    nlohmann::json j = {{"ok", o.ok},
                        {"reason", o.reason},
                        {"score", o.result.score},
                        {"plates", o.result.plates},
                        {"died", o.result.died}};
    std::printf("%s\n", j.dump().c_str());
    return o.ok ? 0 : 1;
}

void WriteFinishedGamesTo(const std::string& path) {
    game::SetFinishedGameSink(FinishedGameWriter(path));
}

game::FinishedGameSink FinishedGameWriter(const std::string& path) {
    return [path](const std::string& replay, const game::GameResult&) {
        const std::string part = path + ".part";
        FILE* f = std::fopen(part.c_str(), "wb");
        bool ok = f && std::fwrite(replay.data(), 1, replay.size(), f) == replay.size();
        // fclose stands before `&& ok` so that the file is closed even after a short write; a
        // failed final flush also counts as a failure.
        if (f) ok = std::fclose(f) == 0 && ok;
        std::error_code ec;
        if (ok) std::filesystem::rename(part, path, ec);
        if (!ok || ec) {
            eng::Log::Error("could not write the game's replay to '%s'", path.c_str());
            std::filesystem::remove(part, ec);
        }
    };
}

}  // namespace app

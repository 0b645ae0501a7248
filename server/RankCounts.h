#pragma once
#include <cstdint>
#include <vector>

namespace server {

// A board's rank without a scan: besides the entries, each board and period keeps counts of its
// values in buckets at kLevels levels, each level's buckets kFanout times wider than the one
// below. The entries above a value are the sum of a few buckets per level (at most
// kFanout - 1), whatever the board's size; a change of value touches one bucket per level.
struct RankCounts {
    static constexpr int kBits = 4;
    static constexpr int kFanout = 1 << kBits;
    static constexpr int kLevels = 64 / kBits;
    static constexpr int kTop = kLevels - 1;

    static int64_t Bucket(int level, int64_t value) { return value >> (kBits * level); }

    struct Range {
        int level;
        int64_t lo, hi;  // inclusive
    };
    // The buckets whose counts add up to the entries with a value above `value` (>= 0).
    static std::vector<Range> Above(int64_t value) {
        std::vector<Range> out;
        for (int level = 0; level < kLevels; ++level) {
            const int64_t b = Bucket(level, value);
            const int64_t hi = level == kTop ? kFanout - 1 : (Bucket(level + 1, value) << kBits) + kFanout - 1;
            if (b + 1 <= hi) out.push_back(Range{level, b + 1, hi});
        }
        return out;
    }

    struct Change {
        int level;
        int64_t bucket;
        int delta;
    };
    // What moving an entry from `before` (negative: it is new) to `after` does to the counts.
    static std::vector<Change> Move(int64_t before, int64_t after) {
        std::vector<Change> out;
        for (int level = 0; level < kLevels; ++level) {
            const int64_t nb = Bucket(level, after);
            if (before < 0) {
                out.push_back(Change{level, nb, 1});
                continue;
            }
            const int64_t ob = Bucket(level, before);
            if (ob == nb) continue;
            out.push_back(Change{level, ob, -1});
            out.push_back(Change{level, nb, 1});
        }
        return out;
    }
};

}  // namespace server

#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/CloudStore.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace platform {

// The local cloud's own leaderboard screen, drawn over the game: one board at a time (best
// score or plates eaten), all time or this week, the top entries a page at a time with rank,
// player and value, and the player's own row pinned below, highlighted, wherever it ranks.
// Closed with its button or the back key. It reads the database when opened and when the
// player switches board, period or page.
class LeaderboardOverlay : public eng::Behaviour {
  public:
    static constexpr int kSortingOrder = 4900;
    static constexpr int kRowsPerPage = 10;
    static constexpr const char* kBoards[2] = {"leaderboard_score", "leaderboard_sushi_eaten"};

    // `store` null: the cloud cannot be reached; `account` empty: nobody is signed in.
    static LeaderboardOverlay* Open(CloudStore* store, std::string account, int64_t now);
    static LeaderboardOverlay* current();

    void Update() override;
    void OnDestroy() override;
    void Close();
    void ShowBoard(int board);
    void ShowPeriod(bool thisWeek);
    void Page(int delta);
    // The player signed in while the screen was up.
    void SetAccount(std::string account);

    int board() const { return _board; }
    bool thisWeek() const { return _thisWeek; }
    int page() const { return _page; }
    const std::vector<CloudStore::Ranked>& entries() const { return _entries; }
    // The player's own entry on the shown board and period, rank 0 when there is none.
    const CloudStore::Ranked& own() const { return _own; }
    eng::Button* closeButton() const { return _close.Get(); }
    eng::Button* boardTab(int i) const { return _boardTabs[static_cast<size_t>(i)].Get(); }
    eng::Button* periodTab(int i) const { return _periodTabs[static_cast<size_t>(i)].Get(); }
    const std::string& message() const { return _messageText; }

  private:
    struct Row {
        eng::Ref<eng::Image> band;
        eng::Ref<eng::Text> rank, player, value;
    };
    void Reload();
    void Refresh();
    void FillRow(Row& row, const CloudStore::Ranked* entry, bool own);

    CloudStore* _store = nullptr;
    std::string _account;
    int64_t _now = 0;
    int _board = 0;
    bool _thisWeek = false;
    int _page = 0;
    bool _closed = false;
    std::vector<CloudStore::Ranked> _entries;
    CloudStore::Ranked _own;
    std::string _messageText;
    std::array<Row, kRowsPerPage> _rows;
    Row _ownRow;
    std::array<eng::Ref<eng::Button>, 2> _boardTabs, _periodTabs;
    eng::Ref<eng::Button> _close, _prev, _next;
    eng::Ref<eng::Text> _pageText, _message;
};

}  // namespace platform

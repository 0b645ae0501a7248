#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/CloudGames.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace platform {

// The game's leaderboard screen, drawn over the game: one board at a time (best score or plates
// eaten), all time or this week, the entries a page at a time with rank, player's name and value,
// and the player's own row pinned below, highlighted, wherever it ranks; the player may change
// their name there. Closed with its button or the back key. It asks the cloud service when
// opened and when the player switches board, period or page; answers to an older ask are
// dropped.
class LeaderboardOverlay : public eng::Behaviour {
  public:
    static constexpr int kSortingOrder = 4900;
    static constexpr int kRowsPerPage = 10;
    static constexpr const char* kBoards[2] = {"leaderboard_score", "leaderboard_sushi_eaten"};

    // `account` empty: nobody is signed in.
    static LeaderboardOverlay* Open(std::string account);
    static LeaderboardOverlay* current();

    void Update() override;
    void OnDestroy() override;
    void Close();
    void ShowBoard(int board);
    void ShowPeriod(bool thisWeek);
    void Page(int delta);
    // The player signed in while the screen was up.
    void SetAccount(std::string account);
    // Typing a new name in the own row; Submit sends it, Cancel leaves the name as it was.
    void BeginRename();
    void SubmitRename();
    void CancelRename();
    bool renaming() const { return _renaming; }
    const std::string& draft() const { return _draft; }

    int board() const { return _board; }
    bool thisWeek() const { return _thisWeek; }
    int page() const { return _page; }
    int pages() const;
    // Answers still awaited.
    int loading() const { return _loading; }
    // The shown page's entries.
    const std::vector<BoardEntry>& entries() const { return _entries; }
    // The player's own entry on the shown board and period, rank 0 when there is none.
    const BoardEntry& own() const { return _own; }
    eng::Button* renameButton() const { return _rename.Get(); }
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
    void FillRow(Row& row, const BoardEntry* entry, bool own);
    void TakeTyping();

    std::string _account;
    int _board = 0;
    bool _thisWeek = false;
    int _page = 0;
    bool _closed = false;
    int64_t _total = 0;
    uint64_t _ask = 0;  // answers to an older ask are dropped
    int _loading = 0;
    bool _failed = false;
    std::vector<BoardEntry> _entries;
    BoardEntry _own;
    std::string _messageText;
    std::string _notice;  // what became of a rename
    bool _renaming = false;
    bool _sendingName = false;
    std::string _draft;
    std::array<Row, kRowsPerPage> _rows;
    Row _ownRow;
    std::array<eng::Ref<eng::Button>, 2> _boardTabs, _periodTabs;
    eng::Ref<eng::Button> _close, _prev, _next, _rename;
    eng::Ref<eng::Text> _pageText, _message, _renameCaption;
};

}  // namespace platform

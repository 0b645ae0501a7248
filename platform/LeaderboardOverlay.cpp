/*
 * Builds the ranking screen in code on a canvas of its own, reads one board for one period from
 * the store, and paints the result. Open creates the widgets, registers the overlay as the current
 * one and calls Reload. Reload fills _entries, _own and _messageText, then hands over to Refresh,
 * which copies that state into the widgets. A change of board, period or account goes through
 * Reload, while turning a page only repaints what was already read. Widgets are held as eng::Ref
 * and tested before use.
 */
#include "platform/LeaderboardOverlay.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/LocalCloudGames.h"

namespace platform {

namespace {

using eng::Color;
using eng::Vec2;

const Color kInk = Color::Hex("#2b2b2b");
const Color kRed = Color::Hex("#c0392b");
const Color kOutline = Color::Hex("#3b2314");
const Color kOwnBand{0.482f, 0.753f, 0.263f, 0.35f};  // wasabi, washed out
const Color kEvenBand{0.545f, 0.353f, 0.196f, 0.08f};
const Color kClear{0.0f, 0.0f, 0.0f, 0.0f};
const Color kIdleTab{0.72f, 0.68f, 0.62f, 1.0f};

// Row offsets are measured from the paper's centre. Row 0 sits at 300 and row 9 at 300 - 9 * 78 =
// -402, which leaves the pager at -530 clear below them.
constexpr float kRowTop = 300.0f;
constexpr float kRowStep = 78.0f;
// Rounds up so that a part-filled last page still counts: 25 entries at 10 a page would give (25 +
// 9) / 10 = 3.
constexpr int kPages =
    (LocalCloudGames::kTopEntries + LeaderboardOverlay::kRowsPerPage - 1) / LeaderboardOverlay::kRowsPerPage;

// The overlay now up, if there is one. Open sets it and OnDestroy clears it.
eng::Ref<LeaderboardOverlay> g_current;

// The fallback is used when no localiser is set, when it returns nothing, or when it hands the id
// itself back.
std::string Tr(const char* id, const char* fallback) {
    if (LocalCloudGames::localise) {
        std::string s = LocalCloudGames::localise(id);
        if (!s.empty() && s != id) return s;
    }
    return fallback;
}

// Anchored at the parent's centre, so `pos` is an offset from there and moving a parent carries
// its children along.
eng::GameObject* Element(eng::GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
    eng::GameObject* g = eng::CreateGameObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, pos, size);
    return g;
}

eng::Text* AddText(eng::GameObject* g, const std::string& text, float size, Color color,
                   eng::TextAnchor align = eng::TextAnchor::MiddleCenter) {
    auto* t = g->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    // No wrapping plus shrink-to-fit keeps a long account name or translation on its one line
    // instead of spilling into the next row.
    t->wrap = false;
    t->shrinkToFit = true;
    return t;
}

eng::Button* AddButton(eng::GameObject* parent, const char* name, const char* sprite, Vec2 pos, Vec2 size) {
    eng::GameObject* g = Element(parent, name, pos, size);
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = eng::Sprites::Load(sprite);
    b->preserveAspect = true;
    return b;
}

// A paper tab with its caption.
eng::Button* AddTab(eng::GameObject* parent, const char* name, const std::string& caption, Vec2 pos) {
    eng::Button* b = AddButton(parent, name, "Sprites/Interface/Button", pos, {420.0f, 122.0f});
    // Undoes what AddButton set, so the sprite stretches to the full 420 by 122 tab whatever its
    // own proportions.
    b->preserveAspect = false;
    eng::GameObject* label = eng::CreateGameObject("Caption", b->gameObject());
    label->AddComponent<eng::RectTransform>()->Stretch(24.0f, 18.0f, 24.0f, 12.0f);
    AddText(label, caption, eng::Text::kCaptionSize, kInk);
    return b;
}

}  // namespace

LeaderboardOverlay* LeaderboardOverlay::current() {
    return g_current.Get();
}

LeaderboardOverlay* LeaderboardOverlay::Open(CloudStore* store, std::string account, int64_t now) {
    // Only one overlay may be up. The old one may still run its OnDestroy after the new one is
    // registered, which is why OnDestroy compares before it clears g_current.
    if (LeaderboardOverlay* open = current()) open->Close();
    eng::World& w = eng::World::Get();
    eng::GameObject* root = eng::CreateGameObject("LeaderboardOverlay");
    eng::DontDestroyOnLoad(root);
    w.BeginBuild();
    root->AddComponent<eng::Canvas>()->sortingOrder = kSortingOrder;

    // The dim layer takes every touch: nothing below hears the player while the boards are up.
    eng::GameObject* back = eng::CreateGameObject("Backdrop", root);
    back->AddComponent<eng::RectTransform>()->Stretch();
    auto* dim = back->AddComponent<eng::Image>();
    dim->color = {0.12f, 0.07f, 0.04f, 0.72f};
    dim->raycastTarget = true;

    eng::GameObject* paper = Element(root, "Paper", {0.0f, 0.0f}, {980.0f, 1700.0f});
    paper->AddComponent<eng::Image>()->sprite = eng::Sprites::Load("Sprites/Bill/Paper");

    AddText(Element(paper, "Title", {0.0f, 745.0f}, {700.0f, 110.0f}), Tr("tit_op_stats", "Rankings"), 80.0f,
            kRed)
        ->outlineWidth = 0.0f;

    auto* overlay = root->AddComponent<LeaderboardOverlay>();
    overlay->_store = store;
    overlay->_account = std::move(account);
    overlay->_now = now;
    // The click handlers capture this Ref and not the raw pointer, so a click that arrives after
    // the overlay is gone finds null and does nothing.
    eng::Ref<LeaderboardOverlay> self(overlay);

    eng::Button* close = AddButton(paper, "Close", "Sprites/Interface/MenuButtons/Close_NotPressed",
                                   {400.0f, 760.0f}, {140.0f, 140.0f});
    close->AddClickHandler([self] {
        if (LeaderboardOverlay* o = self.Get()) o->Close();
    });
    overlay->_close.Reset(close);

    // The order must match kBoards, and for the periods below all time must come first: the loop
    // index is passed on as the board number, and i == 1 means this week.
    const char* boardIds[2] = {"lb_score", "lb_plates"};
    const char* boardFallback[2] = {"Best score", "Plates eaten"};
    const char* periodIds[2] = {"lb_all_time", "lb_this_week"};
    const char* periodFallback[2] = {"All time", "This week"};
    for (int i = 0; i < 2; ++i) {
        // Two columns of 420-wide tabs: the left spans -425 to -5 and the right 5 to 425, leaving
        // a gap of 10 between them.
        const float x = i == 0 ? -215.0f : 215.0f;
        eng::Button* b = AddTab(paper, boardIds[i], Tr(boardIds[i], boardFallback[i]), {x, 610.0f});
        b->AddClickHandler([self, i] {
            if (LeaderboardOverlay* o = self.Get()) o->ShowBoard(i);
        });
        overlay->_boardTabs[static_cast<size_t>(i)].Reset(b);
        eng::Button* p = AddTab(paper, periodIds[i], Tr(periodIds[i], periodFallback[i]), {x, 478.0f});
        p->AddClickHandler([self, i] {
            if (LeaderboardOverlay* o = self.Get()) o->ShowPeriod(i == 1);
        });
        overlay->_periodTabs[static_cast<size_t>(i)].Reset(p);
    }

    // Serves both the listed rows and the player's own row, so FillRow can paint either. The band
    // is 6 shorter than the row step, which leaves a gap between neighbours. Within its 860 width
    // the rank spans -420 to -290, the player -265 to 195 and the value 220 to 420, so the columns
    // do not overlap.
    auto makeRow = [&](eng::GameObject* parent, const char* name, float y) {
        Row row;
        eng::GameObject* band = Element(parent, name, {0.0f, y}, {860.0f, kRowStep - 6.0f});
        auto* img = band->AddComponent<eng::Image>();
        // The band image exists on each row from the start and is merely transparent; FillRow and
        // Refresh change its colour later.
        img->color = kClear;
        row.band.Reset(img);
        row.rank.Reset(AddText(Element(band, "Rank", {-355.0f, 0.0f}, {130.0f, 64.0f}), "",
                               eng::Text::kBillSize * 0.85f, kInk, eng::TextAnchor::MiddleRight));
        row.player.Reset(AddText(Element(band, "Player", {-35.0f, 0.0f}, {460.0f, 64.0f}), "",
                                 eng::Text::kBillSize * 0.85f, kInk, eng::TextAnchor::MiddleLeft));
        row.value.Reset(AddText(Element(band, "Value", {320.0f, 0.0f}, {200.0f, 64.0f}), "",
                                eng::Text::kBillSize * 0.85f, kInk, eng::TextAnchor::MiddleRight));
        return row;
    };
    for (int i = 0; i < kRowsPerPage; ++i)
        overlay->_rows[static_cast<size_t>(i)] =
            makeRow(paper, "Row", kRowTop - kRowStep * static_cast<float>(i));

    eng::Button* prev = AddButton(paper, "Previous", "Sprites/Interface/MenuButtons/Previous_NotPressed",
                                  {-300.0f, -530.0f}, {120.0f, 120.0f});
    prev->AddClickHandler([self] {
        if (LeaderboardOverlay* o = self.Get()) o->Page(-1);
    });
    eng::Button* next = AddButton(paper, "Next", "Sprites/Interface/MenuButtons/Next_NotPressed",
                                  {300.0f, -530.0f}, {120.0f, 120.0f});
    next->AddClickHandler([self] {
        if (LeaderboardOverlay* o = self.Get()) o->Page(1);
    });
    overlay->_prev.Reset(prev);
    overlay->_next.Reset(next);
    overlay->_pageText.Reset(
        AddText(Element(paper, "Page", {0.0f, -530.0f}, {300.0f, 80.0f}), "", eng::Text::kCaptionSize, kInk));

    // Under a red rule, as a bill's total: the player's own place.
    eng::GameObject* rule = Element(paper, "Rule", {0.0f, -618.0f}, {860.0f, 5.0f});
    rule->AddComponent<eng::Image>()->color = kRed;
    overlay->_ownRow = makeRow(paper, "Own", -680.0f);
    overlay->_message.Reset(AddText(Element(paper, "Message", {0.0f, -80.0f}, {800.0f, 120.0f}), "",
                                    eng::Text::kCaptionSize, kInk));

    w.EndBuild();
    g_current.Reset(overlay);
    // Comes last because Refresh, at the end of Reload, writes into the widgets stored above.
    overlay->Reload();
    return overlay;
}

void LeaderboardOverlay::OnDestroy() {
    // A replaced overlay must not wipe the registration of its successor.
    if (g_current.Get() == this) g_current.Reset(nullptr);
}

void LeaderboardOverlay::Update() {
    if (!_closed && eng::Input::backPressed()) Close();
}

void LeaderboardOverlay::Close() {
    // The close button, the back key and a new Open can all end up here, so a second call has to
    // be harmless.
    if (_closed) return;
    _closed = true;
    eng::Destroy(gameObject());
}

void LeaderboardOverlay::ShowBoard(int board) {
    // _board indexes kBoards and picks the lit tab, so a number out of range is pulled back to 0
    // or 1.
    _board = std::clamp(board, 0, 1);
    // The new list may be shorter than the old one, so the page number cannot be carried over.
    _page = 0;
    Reload();
}

void LeaderboardOverlay::ShowPeriod(bool thisWeek) {
    _thisWeek = thisWeek;
    _page = 0;
    Reload();
}

void LeaderboardOverlay::Page(int delta) {
    // With 23 entries this gives (23 + 9) / 10 = 3 pages, numbered 0 to 2. An empty list still
    // counts as one page; otherwise the clamp below would get an upper bound of -1, under its
    // lower bound.
    const int pages = std::max(1, (static_cast<int>(_entries.size()) + kRowsPerPage - 1) / kRowsPerPage);
    _page = std::clamp(_page + delta, 0, std::min(pages, kPages) - 1);
    Refresh();
}

void LeaderboardOverlay::SetAccount(std::string account) {
    // The same account again would only repeat the store reads. For a new one the board, period
    // and page stay as the player left them.
    if (account == _account) return;
    _account = std::move(account);
    Reload();
}

void LeaderboardOverlay::Reload() {
    // Old results go first, so that without a store the previous board's entries and own rank do
    // not linger beside the message.
    _entries.clear();
    _own = CloudStore::Ranked{};
    _messageText.clear();
    if (!_store) {
        _messageText = Tr("lb_offline", "The rankings cannot be reached");
    } else {
        // Zero asks for all time. Otherwise the time given to Open is used, so the period does not
        // shift while the screen stays up.
        const int64_t week = _thisWeek ? _now : 0;
        bool found = false;
        // The list is read first and the player's own rank only if that worked and somebody is
        // signed in. A failure of either read gives the offline message; an empty list that was
        // read properly gives its own.
        if (!_store->Top(kBoards[_board], week, LocalCloudGames::kTopEntries, _entries) ||
            (!_account.empty() && !_store->RankOf(kBoards[_board], week, _account, _own, found)))
            _messageText = Tr("lb_offline", "The rankings cannot be reached");
        else if (_entries.empty())
            _messageText = Tr("lb_empty", "No scores yet");
        // Back to the blank entry when the player has no place here, whatever the lookup may have
        // left in it.
        if (!found) _own = CloudStore::Ranked{};
    }
    Refresh();
}

// Handles three cases: a null entry blanks the row, a rank above 0 shows as "3." with its value,
// and an entry without a rank shows "-" in both columns beside the name.
void LeaderboardOverlay::FillRow(Row& row, const CloudStore::Ranked* entry, bool own) {
    if (eng::Image* band = row.band.Get()) band->color = own ? kOwnBand : kClear;
    const Color ink = own ? kRed : kInk;
    if (eng::Text* t = row.rank.Get()) {
        t->text = entry && entry->rank > 0 ? std::to_string(entry->rank) + "." : (entry ? "-" : "");
        t->color = ink;
    }
    if (eng::Text* t = row.player.Get()) {
        t->text = entry ? entry->account : "";
        t->color = ink;
    }
    if (eng::Text* t = row.value.Get()) {
        t->text = entry && entry->rank > 0 ? std::to_string(entry->value) : (entry ? "-" : "");
        t->color = ink;
    }
}

void LeaderboardOverlay::Refresh() {
    for (size_t i = 0; i < 2; ++i) {
        if (eng::Button* b = _boardTabs[i].Get())
            b->color = static_cast<int>(i) == _board ? Color{} : kIdleTab;
        // Tab 1 is this week, so a tab is lit when its being tab 1 agrees with _thisWeek.
        if (eng::Button* b = _periodTabs[i].Get()) b->color = (i == 1) == _thisWeek ? Color{} : kIdleTab;
    }
    for (int i = 0; i < kRowsPerPage; ++i) {
        // Row 3 of page 2 shows entry 2 * 10 + 3 = 23. Past the end of the list the pointer is
        // null and the row is blanked.
        const size_t at = static_cast<size_t>(_page * kRowsPerPage + i);
        Row& row = _rows[static_cast<size_t>(i)];
        const CloudStore::Ranked* e = at < _entries.size() ? &_entries[at] : nullptr;
        FillRow(row, e, e && !_account.empty() && e->account == _account);
        // Has to follow FillRow, which has just reset the band to clear. Odd indexes shade the
        // second, fourth and later even rows, and the player's own row keeps its highlight.
        if (eng::Image* band = row.band.Get(); band && e && !(e->account == _account) && i % 2 == 1)
            band->color = kEvenBand;
    }
    // The same rounding as in Page, so the count shown agrees with where the arrows stop.
    const int pages = std::max(1, (static_cast<int>(_entries.size()) + kRowsPerPage - 1) / kRowsPerPage);
    if (eng::Text* t = _pageText.Get()) t->text = std::to_string(_page + 1) + " / " + std::to_string(pages);
    if (eng::Button* b = _prev.Get()) b->interactable = _page > 0;
    if (eng::Button* b = _next.Get()) b->interactable = _page + 1 < pages;
    if (eng::Text* t = _message.Get()) t->text = _messageText;
    if (_account.empty()) {
        CloudStore::Ranked nobody{0, Tr("lb_signed_out", "Not signed in"), 0};
        FillRow(_ownRow, &nobody, false);
        // The placeholder has rank 0, for which FillRow writes "-" twice; both are blanked so that
        // only the notice stays.
        if (eng::Text* t = _ownRow.rank.Get()) t->text = "";
        if (eng::Text* t = _ownRow.value.Get()) t->text = "";
    } else {
        // A copy, so the account name can be shown even when there is no rank, while own() goes on
        // returning what the store gave.
        CloudStore::Ranked mine = _own;
        mine.account = _account;
        FillRow(_ownRow, &mine, true);
    }
}

}  // namespace platform

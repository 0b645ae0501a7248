/*
 * Builds and runs a full-screen leaderboard in code: two boards, two periods, pages of rows, the
 * player's own place and a field to change the name. Open builds the widgets once, makes the
 * overlay current and calls Reload; later changes of board, period, page or account set the state
 * and go through Reload again. Reload asks the cloud service, whose callbacks store the answers,
 * and Refresh rewrites the widgets from the stored state. Renaming is a mode driven by Update:
 * typed text goes into a draft, which is submitted or cancelled. Callbacks hold a reference they
 * must check, since an answer can come after the overlay is gone.
 */
#include "platform/LeaderboardOverlay.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TextEntry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Bidi.h"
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

// Row i is centred at 300 - 78 * i, so row 0 is at 300, row 1 at 222 and row 2 at 144. Bands are
// 72 high, which leaves a gap of 6 between them.
constexpr float kRowTop = 300.0f;
constexpr float kRowStep = 78.0f;
// Pages past this are not offered: nobody leafs through a thousand rows on a phone.
constexpr int kMaxPages = 100;

// The last whole code point of `s` goes.
void EraseLast(std::string& s) {
    // The size of an empty string minus one would wrap round to a huge index.
    if (s.empty()) return;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the loop steps back over them to the
    // lead byte. For "aé" (61 C3 A9), n starts at 2, moves to 1, and the cut leaves "a".
    size_t n = s.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
}

// Counts the bytes that are not UTF-8 continuation bytes, which gives one for each code point:
// "aé" is three bytes but counts as 2. A letter with a separate combining mark counts as two.
int CodePoints(const std::string& s) {
    int n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The overlay now shown, if there is one. Open sets it and OnDestroy clears it.
eng::Ref<LeaderboardOverlay> g_current;

// Takes the fallback when no localiser is set, or when it returns an empty string or the id
// itself, so a raw id is not shown to the player.
std::string Tr(const char* id, const char* fallback) {
    if (LocalCloudGames::localise) {
        std::string s = LocalCloudGames::localise(id);
        if (!s.empty() && s != id) return s;
    }
    return fallback;
}

// Positions count from the parent's centre, because both anchors are 0.5. Stretched children, such
// as captions, don't go through here.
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
    // One line that shrinks to its box: long names and translations must not spill into the next
    // column.
    t->alignment = align;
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
    // The tab's picture has to fill the whole 420 by 122 box, so the aspect kept by AddButton is
    // switched off.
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

// Closes an overlay that is already open, builds the new one and starts its first load. The
// account may be empty, which means signed out: the boards still load, but the own row and
// renaming are off.
LeaderboardOverlay* LeaderboardOverlay::Open(std::string account) {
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
    overlay->_account = std::move(account);
    // The click handlers capture this reference and not the raw pointer, and do nothing once it
    // yields null.
    eng::Ref<LeaderboardOverlay> self(overlay);

    eng::Button* close = AddButton(paper, "Close", "Sprites/Interface/MenuButtons/Close_NotPressed",
                                   {400.0f, 760.0f}, {140.0f, 140.0f});
    close->AddClickHandler([self] {
        if (LeaderboardOverlay* o = self.Get()) o->Close();
    });
    overlay->_close.Reset(close);

    const char* boardIds[2] = {"lb_score", "lb_plates"};
    const char* boardFallback[2] = {"Best score", "Plates eaten"};
    const char* periodIds[2] = {"lb_all_time", "lb_this_week"};
    const char* periodFallback[2] = {"All time", "This week"};
    for (int i = 0; i < 2; ++i) {
        // The tabs are 420 wide and centred at -215 and 215, so their inner edges lie at -5 and 5,
        // a gap of 10. Index i is the board number in the upper pair; in the lower pair, 1 means
        // this week.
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

    // Shared by the page rows and the player's own row, so the columns line up. Inside the 860
    // wide band, rank spans -420 to -290, player -265 to 195 and value 220 to 420. The texts start
    // empty and FillRow sets them.
    auto makeRow = [&](eng::GameObject* parent, const char* name, float y) {
        Row row;
        eng::GameObject* band = Element(parent, name, {0.0f, y}, {860.0f, kRowStep - 6.0f});
        auto* img = band->AddComponent<eng::Image>();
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
    eng::Button* rename =
        AddButton(paper, "Rename", "Sprites/Interface/Button", {0.0f, -785.0f}, {420.0f, 100.0f});
    rename->preserveAspect = false;
    eng::GameObject* renameLabel = eng::CreateGameObject("Caption", rename->gameObject());
    renameLabel->AddComponent<eng::RectTransform>()->Stretch(24.0f, 14.0f, 24.0f, 10.0f);
    overlay->_renameCaption.Reset(AddText(renameLabel, "", eng::Text::kCaptionSize, kInk));
    // One button does both jobs: the first press starts typing, the next one submits. Refresh
    // changes its caption to match.
    rename->AddClickHandler([self] {
        if (LeaderboardOverlay* o = self.Get()) {
            if (o->renaming())
                o->SubmitRename();
            else
                o->BeginRename();
        }
    });
    overlay->_rename.Reset(rename);
    overlay->_message.Reset(AddText(Element(paper, "Message", {0.0f, -80.0f}, {800.0f, 120.0f}), "",
                                    eng::Text::kCaptionSize, kInk));

    w.EndBuild();
    // Made current only when all the widgets exist, and before Reload, whose callbacks may use
    // them.
    g_current.Reset(overlay);
    overlay->Reload();
    return overlay;
}

// Ends text entry if the object is destroyed in the middle of a rename without passing through
// Close; after Close, _renaming is already false.
void LeaderboardOverlay::OnDestroy() {
    if (_renaming) eng::TextEntry::End();
    // A newer overlay may have taken the place already, when Open replaced this one. Clearing
    // without the test would lose it.
    if (g_current.Get() == this) g_current.Reset(nullptr);
}

void LeaderboardOverlay::Update() {
    if (_closed) return;
    if (_renaming) {
        // While renaming, back leaves only the rename. The return keeps the same press from also
        // closing the overlay below.
        if (eng::Input::backPressed()) {
            CancelRename();
            return;
        }
        TakeTyping();
        return;
    }
    if (eng::Input::backPressed()) Close();
}

void LeaderboardOverlay::Close() {
    if (_closed) return;
    // Set before the rest, so that a second Close does nothing and Update stops at once, even if
    // the object lives on for a while after Destroy.
    _closed = true;
    if (_renaming) CancelRename();
    eng::Destroy(gameObject());
}

void LeaderboardOverlay::ShowBoard(int board) {
    _board = std::clamp(board, 0, 1);
    // Back to the first page, since the other board may have fewer pages than the one being left.
    _page = 0;
    Reload();
}

void LeaderboardOverlay::ShowPeriod(bool thisWeek) {
    _thisWeek = thisWeek;
    _page = 0;
    Reload();
}

// Rounds up, then limits the result to 1 to kMaxPages. With 10 rows a page, a total of 21 gives
// (21 + 9) / 10 = 3, and a total of 0 still gives one page, so "1 / 1" can be shown. The limit is
// applied in 64 bits, before the cast to int.
int LeaderboardOverlay::pages() const {
    const int64_t n = (_total + kRowsPerPage - 1) / kRowsPerPage;
    return static_cast<int>(std::clamp<int64_t>(n, 1, kMaxPages));
}

void LeaderboardOverlay::Page(int delta) {
    const int next = std::clamp(_page + delta, 0, pages() - 1);
    // At either end the clamp gives the current page again, and no request is sent.
    if (next == _page) return;
    _page = next;
    Reload();
}

void LeaderboardOverlay::SetAccount(std::string account) {
    // The same account again costs no request. A different one goes through Reload, whose new
    // number makes answers for the old account void.
    if (account == _account) return;
    _account = std::move(account);
    Reload();
}

// Sends up to two requests, for the page and for the player's own place, which may answer in
// either order. Each carries the number in _ask; when the player has moved on, the number has
// grown and the late answer is dropped, so it can't overwrite newer rows or upset the _loading
// count.
void LeaderboardOverlay::Reload() {
    const uint64_t ask = ++_ask;
    // Counts the answers still due. It is set before the calls, in case a callback runs inside
    // them.
    _loading = 2;
    _failed = false;
    eng::Ref<LeaderboardOverlay> self(this);
    const BoardPeriod period = _thisWeek ? BoardPeriod::Week : BoardPeriod::AllTime;
    ICloudGames& cloud = CloudGames::service();
    cloud.LoadBoard(kBoards[_board], period, _page * kRowsPerPage, kRowsPerPage,
                    [self, ask](bool ok, const BoardPage& page) {
                        LeaderboardOverlay* o = self.Get();
                        if (!o || o->_ask != ask) return;
                        --o->_loading;
                        o->_failed = o->_failed || !ok;
                        // A failed page leaves no rows and a total of 0, so old scores don't stay
                        // up under the failure message.
                        o->_entries = ok ? page.entries : std::vector<BoardEntry>{};
                        o->_total = ok ? page.total : 0;
                        o->Refresh();
                    });
    if (_account.empty()) {
        // Signed out, no second request goes out, so its share of the count is taken back here.
        // Otherwise _loading would never reach 0 and the message for an empty board would not
        // appear.
        --_loading;
        _own = BoardEntry{};
    } else {
        cloud.LoadBoardAroundMe(kBoards[_board], period, 1,
                                [self, ask](bool ok, const BoardPage&, const BoardEntry& own) {
                                    LeaderboardOverlay* o = self.Get();
                                    if (!o || o->_ask != ask) return;
                                    --o->_loading;
                                    // A failure here only empties the own place, which then shows
                                    // dashes. _failed is left alone, as the page itself may be
                                    // fine.
                                    o->_own = ok ? own : BoardEntry{};
                                    o->Refresh();
                                });
    }
    // Shows the new tab and page at once; the rows keep their previous entries until the answer
    // arrives.
    Refresh();
}

// Handles three cases: no entry blanks the row, an entry with rank 0 shows "-" for rank and value,
// and a ranked one shows for example "3." and its value. Colours are set each time, because the
// same widgets serve other entries after a page change.
void LeaderboardOverlay::FillRow(Row& row, const BoardEntry* entry, bool own) {
    if (eng::Image* band = row.band.Get()) band->color = own ? kOwnBand : kClear;
    const Color ink = own ? kRed : kInk;
    if (eng::Text* t = row.rank.Get()) {
        t->text = entry && entry->rank > 0 ? std::to_string(entry->rank) + "." : (entry ? "-" : "");
        t->color = ink;
    }
    if (eng::Text* t = row.player.Get()) {
        // An entry without a name shows its account id. VisualLine prepares the text for display,
        // so it is applied here and the stored name stays as it was.
        t->text = entry ? eng::VisualLine(entry->name.empty() ? entry->account : entry->name) : "";
        t->color = ink;
    }
    if (eng::Text* t = row.value.Get()) {
        t->text = entry && entry->rank > 0 ? std::to_string(entry->value) : (entry ? "-" : "");
        t->color = ink;
    }
}

// Rewrites the widgets from the stored state and asks for no board, so it can be called after any
// change, also while answers are still due.
void LeaderboardOverlay::Refresh() {
    _messageText.clear();
    if (_failed)
        _messageText = Tr("lb_offline", "The rankings cannot be reached");
    else if (_loading == 0 && _entries.empty())
        _messageText = Tr("lb_empty", "No scores yet");
    for (size_t i = 0; i < 2; ++i) {
        if (eng::Button* b = _boardTabs[i].Get())
            b->color = static_cast<int>(i) == _board ? Color{} : kIdleTab;
        if (eng::Button* b = _periodTabs[i].Get()) b->color = (i == 1) == _thisWeek ? Color{} : kIdleTab;
    }
    for (int i = 0; i < kRowsPerPage; ++i) {
        const size_t at = static_cast<size_t>(i);
        Row& row = _rows[at];
        const BoardEntry* e = at < _entries.size() ? &_entries[at] : nullptr;
        // Without the test for an empty account, a signed-out player would match an entry whose
        // account is empty.
        const bool mine = e && !_account.empty() && e->account == _account;
        FillRow(row, e, mine);
        // Index 1, 3 and so on are the second and fourth rows. It comes after FillRow, which
        // resets the band, and leaves the player's own band alone.
        if (eng::Image* band = row.band.Get(); band && e && !mine && i % 2 == 1) band->color = kEvenBand;
    }
    if (eng::Text* t = _pageText.Get()) t->text = std::to_string(_page + 1) + " / " + std::to_string(pages());
    if (eng::Button* b = _prev.Get()) b->interactable = _page > 0;
    if (eng::Button* b = _next.Get()) b->interactable = _page + 1 < pages();
    if (eng::Text* t = _message.Get()) t->text = _messageText;
    if (_account.empty()) {
        // Rank 0 makes FillRow write dashes, which are blanked just after: signed out, only the
        // words in the name column remain.
        BoardEntry nobody{0, "", Tr("lb_signed_out", "Not signed in"), 0, 0};
        FillRow(_ownRow, &nobody, false);
        if (eng::Text* t = _ownRow.rank.Get()) t->text = "";
        if (eng::Text* t = _ownRow.value.Get()) t->text = "";
    } else {
        BoardEntry mine = _own;
        // _own is blank while unanswered, after a failure, or perhaps without a score, so account
        // and name are filled in on a copy.
        mine.account = _account;
        if (mine.name.empty()) mine.name = CloudGames::service().PlayerName();
        FillRow(_ownRow, &mine, true);
        // Must follow FillRow, which writes the plain name. The draft with "_" as its cursor comes
        // before the notice.
        if (eng::Text* t = _ownRow.player.Get()) {
            if (_renaming)
                t->text = eng::VisualLine(_draft) + "_";
            else if (!_notice.empty())
                t->text = eng::VisualLine(mine.name) + "  " + _notice;
        }
    }
    // Off while a name is being sent, so two changes can't overlap.
    if (eng::Button* b = _rename.Get()) b->interactable = !_account.empty() && !_sendingName;
    if (eng::Text* t = _renameCaption.Get())
        t->text = _renaming ? Tr("lb_name_ok", "OK") : Tr("lb_change_name", "Change name");
}

void LeaderboardOverlay::BeginRename() {
    if (_renaming || _account.empty() || _sendingName) return;
    _renaming = true;
    _notice.clear();
    // Typing starts from the name on the board, or the service's name when the board gave none.
    _draft = _own.name.empty() ? CloudGames::service().PlayerName() : _own.name;
    eng::TextEntry::Begin();
    Refresh();
}

void LeaderboardOverlay::CancelRename() {
    // Close and Update both come here; the test keeps End paired with one Begin.
    if (!_renaming) return;
    _renaming = false;
    eng::TextEntry::End();
    Refresh();
}

// Called by Update on each frame of a rename. Erasures are applied before the new text, so they
// remove from the old draft, not from what was just typed.
void LeaderboardOverlay::TakeTyping() {
    eng::TextEntry::Typed typed;
    eng::TextEntry::Take(typed);
    for (int i = 0; i < typed.erased; ++i) EraseLast(_draft);
    const bool changed = typed.erased > 0 || !typed.text.empty();
    // Typed characters past the limit are dropped, a whole one at a time.
    for (size_t i = 0; i < typed.text.size();) {
        // n is the length in bytes of the next code point: the lead byte plus its continuation
        // bytes. Appending it whole means the limit can't cut a character in half.
        size_t n = 1;
        while (i + n < typed.text.size() && (static_cast<unsigned char>(typed.text[i + n]) & 0xC0) == 0x80)
            ++n;
        if (CodePoints(_draft) >= kMaxPlayerNameChars) break;
        _draft.append(typed.text, i, n);
        i += n;
    }
    // SubmitRename refreshes by itself; otherwise a refresh is needed only if something was typed
    // or erased.
    if (typed.submitted)
        SubmitRename();
    else if (changed)
        Refresh();
}

// Leaves typing mode first, so each way out below ends with the field closed. An unchanged name
// sends nothing, a name that is not valid only sets the notice, and any other goes to the service.
void LeaderboardOverlay::SubmitRename() {
    if (!_renaming) return;
    _renaming = false;
    eng::TextEntry::End();
    const std::string name = _draft;
    if (name == CloudGames::service().PlayerName()) {
        Refresh();
        return;
    }
    if (!ValidPlayerName(name)) {
        _notice = Tr("lb_name_refused", "(not saved)");
        Refresh();
        return;
    }
    // Set before the call, since the callback clears it and may run inside the call.
    _sendingName = true;
    eng::Ref<LeaderboardOverlay> self(this);
    CloudGames::service().SetPlayerName(name, [self, name](bool ok, const std::string&) {
        LeaderboardOverlay* o = self.Get();
        if (!o) return;
        o->_sendingName = false;
        o->_notice = ok ? "" : Tr("lb_name_refused", "(not saved)");
        if (ok) {
            // The new name is written into the entries already loaded, so the board shows it
            // without another request.
            o->_own.name = name;
            for (BoardEntry& e : o->_entries)
                if (e.account == o->_account) e.name = name;
        }
        o->Refresh();
    });
    Refresh();
}

}  // namespace platform

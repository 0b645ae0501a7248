/*
 * Plays a pretend rewarded advert on a full-screen canvas that is built once while hidden, then
 * shown and hidden for each advert. Build wires the widgets into the component; Open resets the
 * last run, holds the game's clocks and activates the object. Update then adds to _elapsed, the
 * one clock behind the bar, the dish, the countdown, the reward and the end. A full run calls
 * OverlayFinished on the video first and OverlayClosed afterwards, while an early end sends
 * OverlayClosed alone. Both calls go through Video(), which gives null once the video's alive
 * token has expired.
 */
#include "platform/LocalAdOverlay.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace platform {

namespace {

using eng::Color;
using eng::Vec2;

// Interface sprites are laid out at this many reference pixels per world unit.
constexpr float kPx = 192.0f;

// Paper is for words over the red backdrop, ink for the caption on the paper tag, which therefore
// needs no outline.
const Color kPaper = Color::Hex("#f4ecd8");
const Color kInk = Color::Hex("#2b2b2b");
const Color kOutline = Color::Hex("#3b2314");

// Red rays round a bright middle, darker towards the edges.
std::string SunburstSvg() {
    // Each ray fills half of its 20 degree share: ray i runs from 20i to 20i + 10 degrees, and the
    // plain red shows through the other ten.
    constexpr int kRays = 18;
    // The farthest corner is about 1530 away from this centre, so with a reach of 2400 the outer
    // edge of a ray stays outside the picture.
    constexpr float kCx = 540.0f, kCy = 490.0f, kReach = 2400.0f;  // behind the emblem
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" data-raster=\"0.5\" width=\"1080\" height=\"1920\" "
        "viewBox=\"0 0 1080 1920\">"
        "<defs><radialGradient id=\"v\" cx=\"50%\" cy=\"30%\" r=\"75%\">"
        "<stop offset=\"0%\" stop-color=\"#3b2314\" stop-opacity=\"0\"/>"
        "<stop offset=\"55%\" stop-color=\"#3b2314\" stop-opacity=\"0.15\"/>"
        "<stop offset=\"100%\" stop-color=\"#3b2314\" stop-opacity=\"0.7\"/>"
        "</radialGradient></defs>"
        "<rect x=\"0\" y=\"0\" width=\"1080\" height=\"1920\" fill=\"#b03325\"/>";
    char buf[256];
    for (int i = 0; i < kRays; ++i) {
        const float a0 = (2.0f * eng::kPi * i) / kRays;
        const float a1 = a0 + eng::kPi / kRays;
        std::snprintf(buf, sizeof buf, "<path d=\"M%.1f %.1f L%.1f %.1f L%.1f %.1f Z\" fill=\"#c94433\"/>",
                      kCx, kCy, kCx + kReach * std::cos(a0), kCy + kReach * std::sin(a0),
                      kCx + kReach * std::cos(a1), kCy + kReach * std::sin(a1));
        svg += buf;
    }
    // Painted last, so the darkening lies over the rays as well as the ground.
    svg += "<rect x=\"0\" y=\"0\" width=\"1080\" height=\"1920\" fill=\"url(#v)\"/></svg>";
    return svg;
}

// A round paper button like the menu's, with an ink cross.
const char* kCloseSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"90\" height=\"90\" viewBox=\"0 0 90 90\">"
    "<g transform=\"translate(45 45)\">"
    "<ellipse cx=\"0\" cy=\"3\" rx=\"40\" ry=\"40\" fill=\"#8e2a20\" stroke=\"#3b2314\" stroke-width=\"3\"/>"
    "<ellipse cx=\"0\" cy=\"-3\" rx=\"40\" ry=\"40\" fill=\"#c0392b\" stroke=\"#3b2314\" stroke-width=\"3\"/>"
    "<ellipse cx=\"0\" cy=\"-3\" rx=\"34\" ry=\"34\" fill=\"#f4ecd8\"/>"
    "<path d=\"M-24 -19 C-21 -25 -15 -29 -8 -31\" fill=\"none\" stroke=\"#fffaf0\" stroke-width=\"3.4\" "
    "stroke-linecap=\"round\"/>"
    "<ellipse cx=\"0\" cy=\"-3\" rx=\"34\" ry=\"34\" fill=\"none\" stroke=\"#3b2314\" stroke-width=\"2.4\"/>"
    "<path d=\"M-13 -16 L13 10 M13 -16 L-13 10\" fill=\"none\" stroke=\"#2b2b2b\" stroke-width=\"7\" "
    "stroke-linecap=\"round\"/>"
    "</g></svg>";

// The little paper tag that says this is an advert.
const char* kTagSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"76\" viewBox=\"0 0 200 76\">"
    "<rect x=\"3\" y=\"7\" width=\"194\" height=\"66\" rx=\"33\" ry=\"33\" fill=\"#8a5a32\" "
    "stroke=\"#3b2314\" "
    "stroke-width=\"3\"/>"
    "<rect x=\"3\" y=\"3\" width=\"194\" height=\"64\" rx=\"32\" ry=\"32\" fill=\"#f4ecd8\" "
    "stroke=\"#3b2314\" "
    "stroke-width=\"3\"/>"
    "</svg>";

eng::GameObject* Element(eng::GameObject* parent, const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos,
                         Vec2 size) {
    eng::GameObject* g = eng::CreateGameObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Place(anchor, pivot, pos, size);
    return g;
}

// A missing sprite is allowed: the image is still added, and only the aspect is left alone, as
// there is no picture to take it from.
eng::Image* AddImage(eng::GameObject* g, const eng::Sprite* sprite) {
    auto* img = g->AddComponent<eng::Image>();
    img->sprite = sprite;
    img->preserveAspect = sprite != nullptr;
    return img;
}

// The boxes have fixed sizes while the words change with the language, so a text shrinks to fit
// instead of running over.
eng::Text* AddText(eng::GameObject* g, const char* text, float size, Color color, float outline) {
    auto* t = g->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->outlineWidth = outline;
    t->outlineColor = kOutline;
    t->shrinkToFit = true;
    return t;
}

// Sprite sizes are in world units: one unit at scale 1.25 becomes 240 reference pixels. The
// fallback is already in reference pixels and is not scaled.
Vec2 SizeOf(const eng::Sprite* s, float scale, Vec2 fallback) {
    return s ? s->size * (kPx * scale) : fallback;
}

// Loaded once, so an advert opening mid-game builds no SVG text and reads no files. The sprite
// cache may be emptied (tests do); a sprite's id is never reused, so the emblem's id tells.
struct OverlaySprites {
    const eng::Sprite* backdrop = nullptr;
    const eng::Sprite* tag = nullptr;
    const eng::Sprite* close = nullptr;
    const eng::Sprite* emblem = nullptr;
    const eng::Sprite* plate = nullptr;
    const eng::Sprite* piece = nullptr;
    const eng::Sprite* bar = nullptr;
    const eng::Sprite* fill = nullptr;
    // Kept by value, because once the cache is emptied the old emblem pointer may no longer be
    // read.
    uint32_t emblemId = 0;
};

const OverlaySprites& TheSprites() {
    static const std::string kEmblem = "Sprites/Title/Emblem";
    static OverlaySprites s;
    const eng::Sprite* emblem = eng::Sprites::Load(kEmblem);
    // The set stands only while the emblem loads with the id it had when the set was filled. A new
    // id means the cache was emptied, so every pointer is fetched again. Without an emblem the set
    // is fetched anew on each call.
    if (emblem && s.emblem && emblem->id == s.emblemId) return s;
    s.backdrop = eng::Sprites::FromSvg("Sprites/Platform/AdBackdrop", SunburstSvg());
    s.tag = eng::Sprites::FromSvg("Sprites/Platform/AdTag", kTagSvg);
    s.close = eng::Sprites::FromSvg("Sprites/Platform/AdClose", kCloseSvg);
    s.emblem = emblem;
    s.emblemId = emblem ? emblem->id : 0;
    s.plate = eng::Sprites::Load("Sprites/Dishes/500yen");
    s.piece = eng::Sprites::Load("Sprites/Sushis/500/Otoro");
    s.bar = eng::Sprites::Load("Sprites/Interface/TimeBar");
    s.fill = eng::Sprites::Load("Sprites/Interface/TimeBarFill");
    return s;
}

}  // namespace

// Called for its effect alone; Build asks for the same set later and finds it filled.
void LocalAdOverlay::LoadSprites() {
    TheSprites();
}

// The video is kept as a plain pointer beside its alive token, so it must only be reached through
// Video(). The component belongs to its root object, and the caller gets a borrowed pointer.
LocalAdOverlay* LocalAdOverlay::Build(LocalRewardedVideo& video, std::weak_ptr<bool> videoAlive) {
    eng::World& w = eng::World::Get();
    eng::GameObject* root = eng::CreateGameObject("RewardedVideoOverlay");
    eng::DontDestroyOnLoad(root);
    // Waits hidden until shown, so showing builds nothing.
    root->SetActive(false);
    // Its pictures are rasterised when it opens, in a held picture: most games never show it.
    root->madeWhenShown = true;
    const OverlaySprites& sprites = TheSprites();
    // Paired with EndBuild at the end; a return added in between would have to call it too.
    w.BeginBuild();
    root->AddComponent<eng::Canvas>()->sortingOrder = kSortingOrder;

    // The backdrop takes every touch, so nothing below it hears the player.
    eng::GameObject* back = eng::CreateGameObject("Backdrop", root);
    back->AddComponent<eng::RectTransform>()->Stretch();
    auto* backImg = back->AddComponent<eng::Image>();
    backImg->sprite = sprites.backdrop;
    backImg->raycastTarget = true;

    const Vec2 mid{0.5f, 0.5f}, bottom{0.5f, 0.0f};

    eng::GameObject* tag = Element(root, "Tag", {0.0f, 1.0f}, {0.0f, 1.0f}, {40.0f, -48.0f}, {200.0f, 76.0f});
    AddImage(tag, sprites.tag);
    eng::GameObject* tagText = eng::CreateGameObject("Caption", tag);
    tagText->AddComponent<eng::RectTransform>()->Stretch(0.0f, 4.0f, 0.0f, 0.0f);
    eng::Text* tagWords = AddText(tagText, "", 34.0f, kInk, 0.0f);

    const eng::Sprite* closeSprite = sprites.close;
    eng::GameObject* close =
        Element(root, "Close", {1.0f, 1.0f}, {1.0f, 1.0f}, {-36.0f, -36.0f}, {140.0f, 140.0f});
    auto* closeButton = close->AddComponent<eng::Button>();
    closeButton->sprite = closeSprite;
    closeButton->preserveAspect = true;

    const eng::Sprite* emblem = sprites.emblem;
    eng::GameObject* logo =
        Element(root, "Emblem", mid, mid, {0.0f, 470.0f}, SizeOf(emblem, 1.25f, {560, 560}));
    AddImage(logo, emblem);

    eng::GameObject* title = Element(root, "Title", mid, mid, {0.0f, 60.0f}, {980.0f, 130.0f});
    eng::Text* titleWords = AddText(title, "", 92.0f, kPaper, 5.0f);
    eng::GameObject* line = Element(root, "Subtitle", mid, mid, {0.0f, -50.0f}, {920.0f, 80.0f});
    eng::Text* subtitleWords = AddText(line, "", 48.0f, kPaper, 3.0f);

    const eng::Sprite* plate = sprites.plate;
    const eng::Sprite* piece = sprites.piece;
    // The dish is an empty holder: plate and piece are its children, so moving this one transform
    // bobs both together.
    eng::GameObject* dish = Element(root, "Dish", mid, mid, {0.0f, -250.0f}, {420.0f, 320.0f});
    eng::GameObject* plateObj =
        Element(dish, "Plate", mid, mid, {0.0f, -30.0f}, SizeOf(plate, 2.0f, {370, 185}));
    AddImage(plateObj, plate);
    eng::GameObject* pieceObj =
        Element(dish, "Piece", mid, mid, {0.0f, 10.0f}, SizeOf(piece, 2.0f, {276, 215}));
    AddImage(pieceObj, piece);

    eng::GameObject* status = Element(root, "Status", bottom, bottom, {0.0f, 420.0f}, {940.0f, 80.0f});
    auto* statusText = AddText(status, "", 52.0f, kPaper, 3.0f);

    const eng::Sprite* barSprite = sprites.bar;
    const eng::Sprite* fillSprite = sprites.fill;
    eng::GameObject* bar =
        Element(root, "Progress", bottom, bottom, {0.0f, 320.0f}, SizeOf(barSprite, 1.25f, {870, 70}));
    auto* barImg = bar->AddComponent<eng::Image>();
    barImg->sprite = barSprite;
    eng::GameObject* fill = Element(bar, "Fill", mid, mid, {}, SizeOf(fillSprite, 1.25f, {840, 40}));
    auto* fillImg = fill->AddComponent<eng::Image>();
    fillImg->sprite = fillSprite;
    auto* slider = bar->AddComponent<eng::Slider>();
    slider->background.Reset(barImg);
    slider->fill.Reset(fillImg);
    // The slider counts in seconds, so Update can pass _elapsed as it is.
    slider->SetMaxValue(LocalRewardedVideo::kPlayLength);
    slider->SetValue(0.0f);

    eng::GameObject* note = Element(root, "Note", bottom, bottom, {0.0f, 220.0f}, {940.0f, 60.0f});
    eng::Text* noteWords = AddText(note, "", 36.0f, kPaper, 2.0f);

    auto* overlay = root->AddComponent<LocalAdOverlay>();
    overlay->_video = &video;
    overlay->_videoAlive = std::move(videoAlive);
    overlay->_bar.Reset(slider);
    overlay->_status.Reset(statusText);
    overlay->_tag.Reset(tagWords);
    overlay->_title.Reset(titleWords);
    overlay->_subtitle.Reset(subtitleWords);
    overlay->_note.Reset(noteWords);
    // Hidden with the words it will say, so rasterising ahead learns their glyphs: opening it
    // renders none (Open says them again, in the language of then).
    tagWords->text = words.tag;
    titleWords->text = words.title;
    subtitleWords->text = words.subtitle;
    noteWords->text = words.note;
    // Both sentences the status line can show are run together just for their glyphs;
    // ShowCountdown replaces them when the advert opens.
    statusText->text = words.rewardEarned + words.rewardIn;
    // Room for a usual sentence, so the assignments in ShowCountdown reuse it; a longer
    // translation merely makes it grow.
    overlay->_countdown.reserve(64);
    overlay->_close.Reset(closeButton);
    overlay->_dish.Reset(dish);
    // The resting height is noted once, and each bob is measured from it. Measuring from the
    // current position would let the dish drift.
    overlay->_dishY = dish->transform().localPosition().y;
    // The handler holds a Ref and asks it at each click, so a click after the overlay is gone does
    // nothing.
    eng::Ref<LocalAdOverlay> self(overlay);
    closeButton->AddClickHandler([self] {
        if (LocalAdOverlay* o = self.Get()) o->Close();
    });
    w.EndBuild();
    return overlay;
}

void LocalAdOverlay::Open(LocalRewardedVideo::Mode mode) {
    _mode = mode;
    _elapsed = 0.0f;
    // Differs from the opening count, so the line is written again even if the last advert stopped
    // on that number or the language has changed.
    _shownSeconds = -1;
    _rewardEarned = false;
    _closed = false;
    if (eng::Slider* s = _bar.Get()) s->SetValue(0.0f);
    // The player may have changed language since the last advert.
    const std::pair<eng::Ref<eng::Text>*, const std::string*> said[] = {
        {&_tag, &words.tag}, {&_title, &words.title}, {&_subtitle, &words.subtitle}, {&_note, &words.note}};
    // The table holds pointers, so no words are copied to build it. The status line is missing
    // from it because ShowCountdown words that one.
    for (const auto& [text, w] : said)
        if (eng::Text* t = text->Get()) t->text = *w;
    // Update leaves the dish wherever the sine had it when the last advert closed.
    if (eng::GameObject* d = _dish.Get()) {
        const Vec2 p = d->transform().localPosition();
        d->transform().SetLocalPosition({p.x, _dishY});
    }
    // Needs _elapsed and _rewardEarned already reset, and runs before the object is shown, so the
    // first picture has the full count.
    ShowCountdown();
    // A full-screen advert suspends the game under it, as a phone does.
    eng::Time::SetHeld(eng::Time::Hold::Advert, true);
    gameObject()->SetActive(true);
    eng::RenderSystem::PrepareBeforeNextPicture();
}

// Cheap enough for every frame: while counting, the text is rebuilt only when the whole second
// changes.
void LocalAdOverlay::ShowCountdown() {
    eng::Text* t = _status.Get();
    if (!t) return;
    if (_rewardEarned) {
        t->text = words.rewardEarned;
        return;
    }
    // Rounded up, so with a play length of 10 and 2.5 elapsed it says 8. The small amount taken
    // off absorbs float error: 7.00003 left still says 7 and not 8.
    const int left = static_cast<int>(std::ceil(LocalRewardedVideo::kPlayLength - _elapsed - 1e-4f));
    if (left == _shownSeconds) return;
    _shownSeconds = left;
    // The seconds go where the words' "{n}" is; the words are never a format.
    char digits[16];
    // The last instant can round to 0 before the reward is earned; 1 is shown then.
    std::snprintf(digits, sizeof digits, "%d", left < 1 ? 1 : left);
    _countdown.assign(words.rewardIn);
    // Only the first "{n}" is replaced, and 3 is its length. Words without it are shown unchanged.
    if (const size_t at = _countdown.find("{n}"); at != std::string::npos) _countdown.replace(at, 3, digits);
    t->text = _countdown;
}

void LocalAdOverlay::Update() {
    if (_closed) return;
    // The advert's own time: it plays while the game's clocks are held, and stops while away.
    _elapsed += eng::Time::appDeltaTime;
    if (eng::Slider* s = _bar.Get()) s->SetValue(_elapsed);
    if (eng::GameObject* d = _dish.Get()) {
        const Vec2 p = d->transform().localPosition();
        // Swings 18 reference pixels either way of the resting height, one full bob in 2 pi / 5,
        // about 1.26 seconds.
        d->transform().SetLocalPosition({p.x, _dishY + kBobHeight * std::sin(_elapsed * kBobSpeed)});
    }
    // Tested before the reward, so in Close mode a long frame that jumps past both moments still
    // ends without paying.
    if (!_rewardEarned && _mode == LocalRewardedVideo::Mode::Close &&
        _elapsed >= LocalRewardedVideo::kEarlyCloseAt) {
        Close();
        return;
    }
    // Comes before ShowCountdown, so the status line changes in the same frame. The flag lets it
    // happen once for each Open.
    if (!_rewardEarned && _elapsed >= LocalRewardedVideo::kPlayLength) Finish();
    ShowCountdown();
    // The end card stays for kEndCardTime and then closes by itself; the close button works
    // meanwhile.
    if (_rewardEarned && _elapsed >= LocalRewardedVideo::kPlayLength + LocalRewardedVideo::kEndCardTime)
        Close();
}

// The flag is set before the video is told, so rewardEarned() is already true if it is asked
// during that call.
void LocalAdOverlay::Finish() {
    _rewardEarned = true;
    if (LocalRewardedVideo* v = Video()) v->OverlayFinished();
}

// Lets the clocks go if the object is destroyed while an advert is up; otherwise the game would
// stay held. The video hears nothing on this path.
void LocalAdOverlay::OnDestroy() {
    eng::Time::SetHeld(eng::Time::Hold::Advert, false);
}

// Reached from the button and from Update. The flag is set first, so a second call, even one made
// from within this one, does nothing until Open clears it.
void LocalAdOverlay::Close() {
    if (_closed) return;
    _closed = true;
    eng::Time::SetHeld(eng::Time::Hold::Advert, false);
    // Hidden, not destroyed: the next advert shows it again.
    gameObject()->SetActive(false);
    // Told last, with the clocks released and nothing left to run here, so the video may open the
    // next advert from this call without its fresh state being overwritten.
    if (LocalRewardedVideo* v = Video()) v->OverlayClosed();
}

}  // namespace platform

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/GlyphCache.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UIFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

using eng::GameObject;
using eng::Text;

// The whole test is skipped, not failed, where no suitable font is found, because the texts need
// Japanese glyphs.
class TextTest : public test::UIFixture {
  protected:
    void SetUp() override {
        UIFixture::SetUp();
        if (eng::Fonts::path().empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
    }
};

// Each step changes one thing and draws, so the count tells whether that change alone caused a new
// render. Keep the order: the expected numbers add up from step to step.
TEST_F(TextTest, TextureIsKeptUntilTheTextOrItsSizeChanges) {
    auto* t = AddElement<Text>("caption", {0.0f, 0.0f}, {800.0f, 200.0f});
    t->text = "いただきます";
    render.DrawFrame();
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 1);
    // Colour, fading and moving are applied when drawing.
    t->color = {1.0f, 0.5f, 0.0f, 0.5f};
    t->transform().SetLocalPosition({10.0f, 20.0f});
    t->transform().SetLocalScale({0.7f, 0.7f});
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 1);
    // An outline is baked with the colours, once; fading the outlined text renders nothing again.
    t->outlineWidth = 4.0f;
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 2);
    t->color.a = 0.2f;
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 2);
    t->text = "Itadakimasu!";
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 3);
    t->fontSize = Text::kScoreSize;
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 4);
    // A bigger output renders at its own pixel size.
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 5);
    EXPECT_TRUE(warnings.empty());
}

// A menu the scene keeps hidden (see-through too, as it waits to fade in) is rasterised in the
// frames after the scene loads: opening it renders no text and rasterises no sprite.
TEST_F(TextTest, AHiddenMenuIsRasterisedAfterTheSceneLoadsNotWhenItOpens) {
    GameObject* menu = Create("menu");
    menu->AddComponent<eng::Canvas>();
    GameObject* panel = Create("panel", menu);
    panel->AddComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 500.0f});
    panel->AddComponent<eng::Image>()->sprite = eng::Sprites::Load("Sprites/Test/Box71x62");
    GameObject* caption = Create("caption", panel);
    caption->AddComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {500.0f, 120.0f});
    auto* t = caption->AddComponent<Text>();
    t->text = "おかわり 120";
    t->color.a = 0.0f;
    menu->SetActive(false);
    render.AfterSceneLoad();
    // The frame that loads, then the frames after it, which rasterise the scene ahead a few
    // milliseconds at a time.
    for (int i = 0; i < 10; ++i) render.DrawFrame();
    const uint64_t rasters = eng::RenderDevice::rasterCount();
    EXPECT_EQ(t->rebuildCount(), 1);
    menu->SetActive(true);
    t->color.a = 1.0f;
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 1);
    EXPECT_EQ(eng::RenderDevice::rasterCount(), rasters);
    EXPECT_GT(eng::RenderDevice::quadCount(), 0u);
}

// The box is 400 wide in all three cases. A height of one and a half caption sizes separates one
// line from several, so the wrapped text must be above it and the single line below it.
TEST_F(TextTest, WrapsWithinItsWidthOrShrinksToFit) {
    const char* line = "おまかせでお願いします。 Chef's choice, please!";
    auto* wrapped = AddElement<Text>("wrapped", {0.0f, 400.0f}, {400.0f, 400.0f});
    wrapped->text = line;
    auto* single = AddElement<Text>("single", {0.0f, 0.0f}, {400.0f, 100.0f});
    single->text = line;
    single->wrap = false;
    auto* fitted = AddElement<Text>("fitted", {0.0f, -400.0f}, {400.0f, 100.0f});
    fitted->text = "Chef's choice, please!";
    fitted->wrap = false;
    fitted->shrinkToFit = true;
    render.DrawFrame();
    const eng::Vec2 w = wrapped->renderedSize(), s = single->renderedSize(), f = fitted->renderedSize();
    EXPECT_LE(w.x, 400.0f);
    EXPECT_GT(w.y, 1.5f * Text::kCaptionSize);  // more than one line
    // With neither wrapping nor shrinking the text may run out of its box.
    EXPECT_GT(s.x, 400.0f);
    EXPECT_LT(s.y, 1.5f * Text::kCaptionSize);
    EXPECT_LE(f.x, 400.0f);
}

TEST_F(TextTest, OutsideACanvasItIsDrawnAmongTheSprites) {
    const eng::Sprite* box = eng::Sprites::Load("Sprites/Test/Box71x62");
    auto* back = Create("back")->AddComponent<eng::SpriteRenderer>();
    back->sprite = box;
    back->sortingOrder = 10;
    auto* front = Create("front")->AddComponent<eng::SpriteRenderer>();
    front->sprite = box;
    front->sortingOrder = 30;
    auto* price = Create("price")->AddComponent<Text>();
    price->text = "250";
    price->sortingOrder = 20;
    auto* onCanvas = AddElement<Text>("ui", {0.0f, 0.0f}, {200.0f, 100.0f});
    onCanvas->text = "UI";
    // With a RectTransform it wraps in its box, given in world hundredths.
    GameObject* boxed = Create("boxed");
    boxed->AddComponent<eng::RectTransform>()->sizeDelta = {150.0f, 300.0f};
    auto* note = boxed->AddComponent<Text>();
    note->text = "Chef's choice, please";
    note->sortingOrder = 40;
    // Two frames, so that the counts of 1 below also show that world texts keep their render from
    // one frame to the next.
    render.DrawFrame();
    render.DrawFrame();
    // Sorted by sortingOrder 10, 20, 30, 40, not by creation, since front was made before price.
    // The canvas text must not appear in the list.
    const std::vector<eng::WorldDrawable*> order{back, price, front, note};
    EXPECT_EQ(render.lastDrawOrder(), order);
    EXPECT_EQ(price->rebuildCount(), 1);
    EXPECT_EQ(note->rebuildCount(), 1);
    EXPECT_LE(note->renderedSize().x, 150.0f);
    // 100 reference pixels per world unit: a 48 px caption is about half a unit tall.
    EXPECT_GT(price->renderedSize().y, 40.0f);
    EXPECT_LT(price->renderedSize().y, 80.0f);
    EXPECT_EQ(onCanvas->rebuildCount(), 1);  // drawn by the canvas instead
}

// Lines measure about as the font renderer measures them, so they break where they did (its
// kerning is learnt in whole pixels: a long Latin line may come out a pixel or two wider).
TEST_F(TextTest, GlyphsLayOutAsTheFontRendererDoes) {
    // Chosen for kerning pairs, kana and kanji, digits next to kanji, and leading, doubled and
    // trailing spaces.
    const char* const lines[] = {
        "Chef's choice, please!",         "AVAWAY To Ty",        "いただきます", "2190円",
        "ヘい、お待ち！最初のお皿です。", "Fresh off the belt!", " spaced  out "};
    for (int px : {21, 48, 97}) {
        TTF_Font* font = eng::Fonts::Get(px);
        eng::GlyphFace* face = eng::Glyphs::Face(px);
        ASSERT_TRUE(font && face);
        for (const char* line : lines) {
            int w = 0, h = 0;
            ASSERT_EQ(TTF_SizeUTF8(font, line, &w, &h), 0);
            const eng::GlyphFace::LineBox box = face->Measure(line);
            // The allowance grows with the line: 1 pixel below a width of 50, 7 pixels at 300. The
            // height must match exactly.
            EXPECT_NEAR(box.width, w, 1 + w / 50) << line << " at " << px << " px";
            EXPECT_EQ(box.height, h) << line << " at " << px << " px";
        }
    }
}

// One face serves every size: a size asked for again, after others or after the face is
// reopened, measures and renders the same pixels.
TEST_F(TextTest, ASizeAskedAgainGivesTheSameGlyphs) {
    struct Look {
        int height = 0, width = 0;
        std::string pixels;
    };
    const auto look = [](int px) {
        Look l;
        TTF_Font* font = eng::Fonts::Get(px);
        if (!font) return l;
        l.height = TTF_FontHeight(font);
        int h = 0;
        TTF_SizeUTF8(font, "寿司 AVA 2190円", &l.width, &h);
        if (SDL_Surface* s = TTF_RenderGlyph32_Blended(font, U'寿', SDL_Color{255, 255, 255, 255})) {
            for (int y = 0; y < s->h; ++y)
                l.pixels.append(static_cast<const char*>(s->pixels) + y * s->pitch, s->w * 4);
            SDL_FreeSurface(s);
        }
        return l;
    };
    const Look first = look(48);
    ASSERT_FALSE(first.pixels.empty());
    EXPECT_NE(look(97).height, first.height);
    EXPECT_NE(look(21).width, first.width);
    for (const Look& again : {look(48), (eng::Fonts::CloseAll(), look(48))}) {
        EXPECT_EQ(again.height, first.height);
        EXPECT_EQ(again.width, first.width);
        EXPECT_EQ(again.pixels, first.pixels);
    }
}

// SDL's allocations (surfaces, textures) counted along with operator new's.
std::atomic<long> g_sdlAllocations{0};
// SDL's own functions, saved before the counting ones are installed. The wrappers call through
// them, so they must be filled first.
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;
void* CountedMalloc(size_t n) {
    ++g_sdlAllocations;
    return g_malloc(n);
}
void* CountedCalloc(size_t n, size_t size) {
    ++g_sdlAllocations;
    return g_calloc(n, size);
}
// Every call counts, even one that could resize the block in place.
void* CountedRealloc(void* p, size_t n) {
    ++g_sdlAllocations;
    return g_realloc(p, n);
}

// A first round shows every text once so that glyphs and buffers are in place; only the second
// round is counted.
TEST_F(TextTest, ChangingTextsOfGlyphsSeenAllocateNothing) {
    auto* score = AddElement<Text>("score", {0.0f, 600.0f}, {900.0f, 150.0f});
    score->fontSize = Text::kScoreSize;
    score->shareRenders = false;
    auto* price = AddElement<Text>("price", {0.0f, 300.0f}, {300.0f, 100.0f});
    price->outlineWidth = 4.0f;
    auto* note = AddElement<Text>("note", {0.0f, -200.0f}, {500.0f, 400.0f});
    note->fontSize = Text::kDialogueSize;
    note->alignment = eng::TextAnchor::UpperLeft;
    const std::string scores[] = {"0円", "1234567円", "98765円", "5080円", "42円", "3690円"};
    const std::string prices[] = {"100", "160", "250", "380", "500", "1000"};
    const std::string notes[] = {"ヘい、お待ち！最初のお皿です。タップして召し上がれ！",
                                 "タップして召し上がれ！ヘい、お待ち！", "最初のお皿です。"};
    // Every glyph at every size seen once, and the biggest texts.
    for (int i = 0; i < 6; ++i) {
        score->text = scores[i];
        price->text = prices[i];
        note->text = notes[i % 3];
        render.DrawFrame();
    }
    const int before = score->rebuildCount() + price->rebuildCount() + note->rebuildCount();
    SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
    // Since the wrappers forward to the saved functions, blocks from before the swap can be freed
    // after it and the other way round. Frees are not counted.
    SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, g_free);
    g_sdlAllocations = 0;
    long allocations = 0;
    {
        test::AllocationCounter counter;
        for (int i = 0; i < 12; ++i) {
            // Steps of 5 through six entries give 1, 0, 5, 4, 3, 2, so the score differs on each
            // frame. The price and note indexes also move on each time, and none begins with the
            // text left by the first round.
            score->text = scores[(i * 5 + 1) % 6];
            price->text = prices[(i * 7 + 3) % 6];
            note->text = notes[(i + 1) % 3];
            render.DrawFrame();
        }
        // Read inside the block, while the counter is still alive.
        allocations = counter.count();
    }
    // Restored before the checks, so that nothing they or later tests do goes through the
    // counters.
    SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(g_sdlAllocations.load(), 0);
    // Proves the loop really rendered: 12 frames with three changed texts are 36 changes, of which
    // at least 30 must have caused a rebuild.
    EXPECT_GE(score->rebuildCount() + price->rebuildCount() + note->rebuildCount() - before, 30);
    EXPECT_TRUE(warnings.empty());
}

// A text first shown late (a countdown, a banner) takes the texture of a shared render no text
// shows any more, whatever its shape, rather than making one.
TEST_F(TextTest, ANewShapeReusesATextureOfAnUnusedSharedRender) {
    auto* big = AddElement<Text>("big", {0.0f, 0.0f}, {900.0f, 400.0f});
    big->fontSize = 150.0f;
    big->outlineWidth = 4.0f;
    // The glyphs learned; two renders kept, unused once the text shows another.
    for (const char* s : {"23", "Frenzy!", "Level up!"}) {
        big->text = s;
        render.DrawFrame();
    }
    SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
    SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, g_free);
    g_sdlAllocations = 0;
    long allocations = 0;
    {
        test::AllocationCounter counter;
        for (const char* s : {"2", "3"}) {
            big->text = s;
            render.DrawFrame();
        }
        allocations = counter.count();
    }
    SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(g_sdlAllocations.load(), 0);
    EXPECT_EQ(big->lines(), "3");
    EXPECT_TRUE(warnings.empty());
}

// An empty text is not rendered at all, so its count stays 0 and its size zero.
TEST_F(TextTest, EmptyTextDrawsNothing) {
    auto* t = AddElement<Text>("empty", {0.0f, 0.0f}, {200.0f, 100.0f});
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 0);
    EXPECT_EQ(t->renderedSize(), (eng::Vec2{}));
}

}  // namespace

namespace {

// Ink drawn for a line, in a buffer of its own size.
int InkOf(eng::GlyphFace& face, const std::string& line) {
    const eng::GlyphFace::LineBox box = face.Measure(line);
    std::vector<uint8_t> pixels(static_cast<size_t>(box.width) * static_cast<size_t>(box.height), 0);
    face.Draw(line, pixels.data(), box.width, box.height, box.xstart, box.ystart);
    int ink = 0;
    for (uint8_t p : pixels) ink += p > 0;
    return ink;
}

TEST_F(TextTest, NamesInEveryScriptAreDrawnFromAFaceThatHasThem) {
    if (eng::Fonts::fallbackPaths().empty())
        GTEST_SKIP() << "no fallback fonts (fonts-noto-core, fonts-noto-cjk)";
    TTF_Font* own = eng::Fonts::Get(32);
    ASSERT_NE(own, nullptr);
    eng::GlyphFace* face = eng::Glyphs::Face(32);
    ASSERT_NE(face, nullptr);
    // A letter of each script a player may type: Latin, Cyrillic, Greek, Arabic, Hebrew,
    // Devanagari, Thai, Hangul, and CJK ideographs of China and Japan.
    const std::u32string letters = U"ŐЖΩعשदก한张漢";
    for (char32_t cp : letters) {
        const bool drawn = TTF_GlyphIsProvided32(own, cp) || eng::Fonts::FallbackFor(cp, 32) != nullptr;
        EXPECT_TRUE(drawn) << "no face has U+" << std::hex << static_cast<unsigned>(cp);
    }
    for (const char* name : {"김하나", "देवांश", "สมชาย", "שרה"}) EXPECT_GT(InkOf(*face, name), 20) << name;
}

}  // namespace

/*
 * Tests how asset keys become files and how templates become objects. The fixture lays out two
 * asset roots in a temporary folder and makes them the current ones, so lookups run against real
 * files whose names and places are known. The template tests share the fixture for its world, in
 * which the built objects live.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Log.h"
#include "tests/support/ExpectedErrors.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

class AssetsTest : public test::TestWorld {
  protected:
    // The images are created out of alphabetical order and beside a text file, so that the listing
    // test proves both sorting and filtering. The sound sits in the second root alone, which makes
    // its lookup go past the first.
    void SetUp() override {
        TestWorld::SetUp();
        root = temp.path();
        fs::create_directories(root / "one/Sprites/Sushis/100");
        fs::create_directories(root / "two/SFX");
        for (const char* n : {"Tamago", "Fugu", "Inari"})
            Touch("one/Sprites/Sushis/100/" + std::string(n) + ".svg");
        Touch("one/Sprites/Sushis/100/notes.txt");
        Touch("two/SFX/Eat.wav");
        fs::create_directories(root / "one/Text");
        std::ofstream(root / "one/Text/UI_Text.xml") << "<r/>";
        eng::Assets::SetRoots({(root / "one").string(), (root / "two").string()});
    }
    // Drops the templates a test registered, so that they do not carry over into the next one.
    void TearDown() override {
        eng::Prefabs::Clear();
        TestWorld::TearDown();
    }
    void Touch(const std::string& rel) { std::ofstream(root / rel) << "x"; }
    test::TempDir temp{"sushi-assets"};
    fs::path root;
};

TEST_F(AssetsTest, KeysResolveThroughEveryRootInOrder) {
    EXPECT_EQ(eng::Assets::Resolve("Sprites/Sushis/100/Fugu", {".svg", ".png"}),
              (root / "one/Sprites/Sushis/100/Fugu.svg").string());
    EXPECT_EQ(eng::Assets::Resolve("SFX/Eat", {".wav", ".ogg"}), (root / "two/SFX/Eat.wav").string());
    EXPECT_TRUE(eng::Assets::Resolve("SFX/Missing", {".wav"}).empty());
}

TEST_F(AssetsTest, AKeyCannotClimbOutOfTheAssetRoots) {
    // The file really exists one level above the first root, so an empty answer means the key was
    // refused, not that nothing was there.
    std::ofstream(root / "secret.wav") << "x";
    EXPECT_TRUE(eng::Assets::Resolve("../secret", {".wav"}).empty());
    EXPECT_TRUE(eng::Assets::Resolve("/etc/passwd", {""}).empty());
    EXPECT_TRUE(eng::Assets::ListFolder("../one", {".svg"}).empty());
}

TEST_F(AssetsTest, FoldersListTheirImagesByName) {
    // Names come back without folder or extension, ready to be joined into a key.
    EXPECT_EQ(eng::Assets::ListFolder("Sprites/Sushis/100", {".svg", ".png"}),
              (std::vector<std::string>{"Fugu", "Inari", "Tamago"}));
    EXPECT_TRUE(eng::Assets::ListFolder("Sprites/Sushis/999", {".svg"}).empty());
}

TEST_F(AssetsTest, TextAssetsAreReadWhole) {
    std::string text;
    EXPECT_TRUE(eng::Assets::ReadText("Text/UI_Text", text));
    EXPECT_EQ(text, "<r/>");
    EXPECT_FALSE(eng::Assets::ReadText("Text/Nothing", text));
}

struct CountsChildren : eng::Behaviour {
    // A value no template here can produce: 99 would mean Awake never ran, while 0 would mean it
    // ran before the children existed.
    size_t seen = 99;
    void Awake() override { seen = gameObject()->childCount(); }
};

TEST_F(AssetsTest, TemplatesAreBuiltWholeBeforeTheirScriptsWake) {
    eng::Prefabs::Register(eng::TemplateKey{"Prefabs/Thing"}, [](eng::GameObject* root) {
        // Added before the children on purpose. Seeing 2 shows that Awake waits until the builder
        // has returned.
        root->AddComponent<CountsChildren>();
        eng::CreateGameObject("a", root);
        eng::CreateGameObject("b", root);
    });
    eng::GameObject* g = eng::Prefabs::Instantiate(eng::TemplateKey{"Prefabs/Thing"});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "Thing");
    EXPECT_EQ(g->GetComponent<CountsChildren>()->seen, 2u);
    // Must exist before the failing call, so that it sees the error logged for the unknown key.
    test::ExpectedErrors errors;
    EXPECT_EQ(eng::Prefabs::Instantiate(eng::TemplateKey{"Prefabs/Nothing"}), nullptr);  // no crash
    EXPECT_TRUE(errors.Saw("Prefabs/Nothing"));
}

}  // namespace

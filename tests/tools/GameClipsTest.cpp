#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/tools/SeamCheck.h"
#include "tools/synth/Render.h"
#include "tools/synth/Score.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { Effect, Loop, LongLoop, Once };

struct Clip {
    const char* key;
    Kind kind;
};

// Every clip the audio player loads, by the key it loads it with.
constexpr Clip kClips[] = {
    {"SFX/Place_Sushi", Kind::Effect}, {"SFX/Press_buttons", Kind::Effect},
    {"SFX/Drink", Kind::Effect},       {"SFX/Piattone", Kind::Effect},
    {"SFX/EatSushi", Kind::Effect},    {"SFX/SwipeSushi", Kind::Effect},
    {"SFX/LanciSushi", Kind::Effect},  {"SFX/PowUpLanciapiatti", Kind::Effect},
    {"SFX/Teschio", Kind::Effect},     {"SFX/ApriPorta", Kind::Effect},
    {"SFX/HakaGround", Kind::Effect},  {"SFX/LevelUp", Kind::Effect},
    {"SFX/EatWasabi", Kind::Effect},   {"SFX/StackFull", Kind::Effect},
    {"SFX/TeaReady", Kind::Effect},    {"SFX/Frenzy", Kind::Effect},
    {"SFX/Bill", Kind::Effect},        {"SFX/LowHunger", Kind::Effect},
    {"SFX/FuguDeath", Kind::Effect},   {"OST/Intro", Kind::Once},
    {"OST/Main", Kind::LongLoop},      {"OST/Title", Kind::Loop},
    {"OST/Tutorial", Kind::Loop},      {"OST/GameOverTheme", Kind::Loop},
};

void PrintTo(const Clip& clip, std::ostream* os) {
    *os << clip.key;
}

// Tests run from the source tree; look upwards so the binary also runs from the build folder.
fs::path ScoresDir() {
    for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "assets/Audio/OST")) return dir / "assets/Audio";
        if (dir == dir.parent_path()) break;
    }
    return "assets/Audio";
}

synth::Score Load(const std::string& key) {
    std::ifstream file(ScoresDir() / (key + ".txt"));
    EXPECT_TRUE(file) << "no score for " << key;
    std::stringstream text;
    text << file.rdbuf();
    return synth::ParseScore(text.str());
}

double Seconds(const synth::Score& score) {
    return static_cast<double>(synth::ClipSamples(score)) / synth::kSampleRate;
}

class GameClip : public testing::TestWithParam<Clip> {};

TEST_P(GameClip, RendersToItsKind) {
    const Clip clip = GetParam();
    const auto score = Load(clip.key);
    const double seconds = Seconds(score);
    switch (clip.kind) {
        case Kind::Effect:
            EXPECT_FALSE(score.loop);
            EXPECT_GT(seconds, 0.03);
            EXPECT_LT(seconds, 1.0);
            break;
        case Kind::Once:
            EXPECT_FALSE(score.loop);
            // It must stop on its bar line rather than ring out, or the next track starts late.
            EXPECT_TRUE(score.length.has_value());
            EXPECT_GE(seconds, 2.0);
            EXPECT_LE(seconds, 8.0);
            break;
        case Kind::Loop:
        case Kind::LongLoop: {
            EXPECT_TRUE(score.loop);
            // The main track plays through a whole meal: a game must not hear one half-minute
            // over and over.
            EXPECT_GE(seconds, clip.kind == Kind::LongLoop ? 90.0 : 8.0);
            EXPECT_LE(seconds, clip.kind == Kind::LongLoop ? 150.0 : 30.0);
            ExpectSmoothSeam(synth::RenderMix(score));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllClips, GameClip, testing::ValuesIn(kClips), [](const auto& info) {
    std::string name = info.param.key;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(GameClips, IntroHandsOverToMainOnTheBeat) {
    const auto intro = Load("OST/Intro");
    const auto main = Load("OST/Main");
    EXPECT_DOUBLE_EQ(intro.tempo, main.tempo);
    // Whole bars, so Main's downbeat falls where the intro's next bar would.
    EXPECT_DOUBLE_EQ(std::fmod(*intro.length, 4.0), 0.0);
    // Both at one fixed level, so the instruments they share do not jump in loudness.
    ASSERT_TRUE(intro.gain && main.gain);
    EXPECT_DOUBLE_EQ(*intro.gain, *main.gain);
}

TEST(GameClips, NoStrayScores) {
    // A score nobody loads is a misspelt key.
    std::set<std::string> known;
    for (const auto& c : kClips) known.insert(c.key);
    const fs::path root = ScoresDir();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string key = fs::relative(entry.path(), root).replace_extension().generic_string();
        EXPECT_TRUE(known.count(key)) << key;
    }
}

}  // namespace

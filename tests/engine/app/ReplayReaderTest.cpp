/*
 * Writes small replay files and checks which of them ReplayReader::Load accepts and how it words a
 * refusal. Header() gives a header that is accepted, and each Case alters it or supplies its own
 * frame line, so a refusal can be traced to that one change. The single parameterised test joins
 * the two as lines of JSON in a temporary folder and loads the result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/app/Replay.h"
#include "engine/platform/PlayerPrefs.h"
#include "tests/support/TempDir.h"

namespace {

using Json = nlohmann::json;

// Must stay acceptable as a whole, or cases would fail for a reason other than their own. The
// build is asked for at run time, since a replay of another build is refused. Each setting is a
// pair of a kind letter and a value.
Json Header() {
    return {{"sushiReplay", 1},
            {"build", eng::ReplayBuildId()},
            {"seed", "7"},
            {"step", 1.0 / 60.0},
            {"width", 540},
            {"height", 960},
            {"options", {{"scene", ""}, {"ads", "reward"}, {"offline", "0"}, {"boot", "full"}}},
            {"prefs", {{"tutorialDone", {"i", 1}}, {"sfxVolume", {"f", -10.0}}}}};
}

struct Case {
    std::string name;
    std::function<void(Json&)> header;  // changes to the good header
    std::string frame;                  // the one frame line
    std::string refusal;                // a part of the error; empty: the replay is read
};

// Limits are best tested from both sides, as with the frame step: 3600 seconds is read and 3601 is
// refused.
std::vector<Case> Cases() {
    auto none = [](Json&) {};
    return {
        {"Good", none, R"({"dt": 0.016, "back": true})", ""},
        {"BackAsText", none, R"({"dt": 0.016, "back": "yes"})", "bad back key"},
        {"BackAsNumber", none, R"({"dt": 0.016, "back": 1})", "bad back key"},
        {"StepAsText", none, R"({"dt": "soon"})", "no real step"},
        {"AnHourLongFrameIsRead", none, R"({"dt": 3600})", ""},
        {"LongerThanAnHour", none, R"({"dt": 3601})", "no real step"},
        {"HugeSquarePicture",
         [](Json& h) {
             h["width"] = 16384;
             h["height"] = 16384;
         },
         R"({"dt": 0.016})", "--width and --height"},
        {"NarrowerThanTheCommandLineAllows", [](Json& h) { h["width"] = 89; }, R"({"dt": 0.016})",
         "--width and --height"},
        {"FractionalWidth", [](Json& h) { h["width"] = 540.5; }, R"({"dt": 0.016})", "--width and --height"},
        {"StepTooShort", [](Json& h) { h["step"] = 0.0001; }, R"({"dt": 0.016})", "--step"},
        {"StepTooLong", [](Json& h) { h["step"] = 0.75; }, R"({"dt": 0.016})", "--step"},
        {"AdvertsUnknown", [](Json& h) { h["options"]["ads"] = "sometimes"; }, R"({"dt": 0.016})",
         "bad option 'ads'"},
        {"OptionUnknown", [](Json& h) { h["options"]["cheat"] = "1"; }, R"({"dt": 0.016})",
         "bad option 'cheat'"},
        {"OptionNotText", [](Json& h) { h["options"]["offline"] = 1; }, R"({"dt": 0.016})",
         "bad option 'offline'"},
        {"SettingOfTheWrongKind",
         [](Json& h) {
             // nlohmann turns this list into the array ["s","yes"], the same pair shape as in
             // Header(), so the kind is wrong but the form is right.
             h["prefs"]["tutorialDone"] = {"s", "yes"};
         },
         R"({"dt": 0.016})", "'tutorialDone' takes a whole number"},
        {"SettingHalfAnInteger",
         [](Json& h) {
             // A well-formed pair again, but 1.5 is no whole number, which the setting's declared
             // kind asks for.
             h["prefs"]["tutorialDone"] = {"f", 1.5};
         },
         R"({"dt": 0.016})", "'tutorialDone' takes a whole number"},
        {"SettingMalformed", [](Json& h) { h["prefs"]["tutorialDone"] = 1; }, R"({"dt": 0.016})",
         "bad setting 'tutorialDone'"},
        {"AnotherBuild", [](Json& h) { h["build"] = "0.0+old"; }, R"({"dt": 0.016})", "another build"},
    };
}

class ReplayReader : public testing::TestWithParam<Case> {
  protected:
    // The refusals about 'tutorialDone' taking a whole number rest on this declaration, so it has
    // to precede Load.
    void SetUp() override {
        eng::PlayerPrefs::DeclareKind("tutorialDone", eng::PlayerPrefs::Kind::Int);
        eng::PlayerPrefs::DeclareKind("sfxVolume", eng::PlayerPrefs::Kind::Float);
    }
    test::TempDir dir{"sushi-replay"};
};

TEST_P(ReplayReader, ReadsWhatTheCommandLineWouldAcceptAndRefusesTheRestWithOneLine) {
    Json h = Header();
    GetParam().header(h);
    const std::string path = (dir / "r.jsonl").string();
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete when the reader opens it.
    std::ofstream(path) << h.dump() << "\n" << GetParam().frame << "\n";
    eng::ReplayReader reader;
    std::string error;
    const bool ok = reader.Load(path, error);
    if (GetParam().refusal.empty()) {
        EXPECT_TRUE(ok) << error;
        ASSERT_EQ(reader.frames().size(), 1u);
    } else {
        EXPECT_FALSE(ok);
        // Only a part of the message is compared, so its wording may change around that part, but
        // it must remain one line.
        EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ReplayReader, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// Every story the panels and levels open, walked in the built tables to its end: each line's and
// step's text in the three languages, its voices (the child's lines as a boy and as a girl), the
// pictures of every child the player may be, backgrounds, effects, points and plot videos are in
// the built assets tree.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/Localization.h"
#include "src/config/DialogueConfig.h"
#include "src/config/DialogueGroupConfig.h"
#include "src/config/LevelGuideConfig.h"
#include "src/config/LevelGuideGroundConfig.h"
#include "src/config/PlotConfig.h"

namespace sprout::test {
namespace {

namespace fs = std::filesystem;

// The groups the map and the six levels open.
const int kDialogueGroups[] = {17001, 3001,  6001,  8001,  11001, 16001, 14001, 18001,
                               1001,  1002,  2001,  2002,  4001,  4002,  5001,  5002,
                               7001,  7002,  9001,  10001, 10002, 15001, 15002, 12001,
                               13001, 13002, 13003, 13004, 13005, 13006, 13007};
// Group ids looked up in LevelGuideGroundConfig. A guide group added to the game is checked here
// only once its id joins this list.
const int kGuideGroups[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009, 1010, 1011};
// The line whose text and voice the motor level passes in.
constexpr int kRecordLine = 15021;

// Kept in step with kVoiceLanguages: the guide test reads both arrays with one index, so "zh" text
// is paired with "sc" voices, "zh-HK" with "tw". Reordering one alone would check a text against
// another language's recordings.
const char* const kLanguages[] = {"zh", "zh-HK", "en"};
const char* const kVoiceLanguages[] = {"sc", "tw", "en"};
// Prefixes put before a left painting's name. A row naming "x" needs "男_亚洲_01_x.png" and five more
// pictures, one per child.
const char* const kAvatars[] = {"男_亚洲_01_", "男_欧洲_01_", "男_非洲_01_",
                                "女_亚洲_01_", "女_欧洲_01_", "女_非洲_01_"};
constexpr const char* kVoices = "Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/";
constexpr const char* kPictures = "Assets/ProjectAssets/TexturesAb/VerticalDrawing/";

// Returns the file's bytes unchanged. A file that can't be opened gives an empty string, not an
// error, so a missing table first shows up in whatever parses the text.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits a guide text at its semicolons, keeping empty pieces: "a;b" gives two pieces, "a;" gives
// "a" and an empty one, and an empty text gives one empty piece. The result therefore has at least
// one element.
std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(';', start);
        // For the last piece `end` is npos, so the length is far larger than what is left and
        // substr cuts it at the end of the text.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

class StoryContentTest : public ::testing::Test {
  protected:
    // Runs once, before the first test. The tables are static and shared by the tests here, which
    // only read them.
    static void SetUpTestSuite() {
        const fs::path tables = Root() / "Resources/Serialization";
        DialogueGroupConfig::Deserialize(Read(tables / "DialogueGroupConfig.json"));
        DialogueConfig::Deserialize(Read(tables / "DialogueConfig.json"));
        LevelGuideGroundConfig::Deserialize(Read(tables / "LevelGuideGroundConfig.json"));
        LevelGuideConfig::Deserialize(Read(tables / "LevelGuideConfig.json"));
        PlotConfig::Deserialize(Read(tables / "PlotConfig.json"));
    }
    // Runs before each test, since every test gets its own fixture and so an empty `localization`.
    // A language file that fails to load stops the test before its body, instead of flooding it
    // with missing terms.
    void SetUp() override {
        for (const auto& file : fs::directory_iterator(Root() / "Localization"))
            ASSERT_TRUE(localization.LoadFile(file.path())) << file.path();
    }
    static fs::path Root() { return SPROUT_ASSETS_DIR; }

    // Non-fatal, so one run lists all the missing files of a walk. Addresses are UTF-8 and hold
    // Chinese folder names, hence u8path.
    void ExpectFile(const std::string& address, const std::string& who) {
        EXPECT_TRUE(fs::is_regular_file(Root() / fs::u8path(address))) << who << ": " << address;
    }
    void ExpectTerm(const std::string& term, const std::string& who) {
        for (const char* language : kLanguages)
            EXPECT_FALSE(localization.Translate(term, language).empty())
                << who << ": " << term << " in " << language;
    }
    // An empty name means the row shows no picture in that place, which is allowed. Names in the
    // tables carry neither folder nor extension.
    void ExpectPicture(const std::string& name, const std::string& who) {
        if (!name.empty())
            ExpectFile(kPictures + name + ".png", who);
    }

    engine::ui::Localization localization;
};

TEST_F(StoryContentTest, EveryDialogueLineHasItsTextVoicesAndPictures) {
    int lines = 0;
    for (const int group : kDialogueGroups) {
        std::set<int> seen;
        // Follows NextId from the group's first line until -1. The step is at the bottom of the
        // body, so a `continue` added above it would repeat the same line.
        for (int id = DialogueGroupConfig::FindByID(group).StartDialogueId; id != -1;) {
            // A chain that loops back would never reach -1, so a repeated id ends the test at
            // once. The set is per group: two groups may share lines.
            ASSERT_TRUE(seen.insert(id).second) << "group " << group << " comes back to " << id;
            const auto& row = DialogueConfig::FindByID(id);
            const std::string who = "line " + std::to_string(id);
            ++lines;
            if (row.Name != "玩家")
                ExpectTerm("Dialogue/Name/" + row.Name, who);
            // Only the text and voice checks are skipped for this line; its background, pictures
            // and effect are still checked below.
            if (row.Id != kRecordLine) {
                ExpectTerm("Dialogue/" + std::to_string(id), who);
                for (const char* voice : kVoiceLanguages) {
                    const std::string stem =
                        kVoices + std::string("Dialogue_") + std::to_string(id) + "_" + voice;
                    if (row.Name == "玩家") {
                        ExpectFile(stem + "_00.mp3", who);
                        ExpectFile(stem + "_01.mp3", who);
                    } else {
                        ExpectFile(stem + ".mp3", who);
                    }
                }
            }
            EXPECT_FALSE(row.BgImg.empty()) << who << " has no background";
            if (!row.BgImg.empty())
                ExpectFile("Assets/ProjectAssets/TexturesAb/DialogueBg/" + row.BgImg + ".png", who);
            // Tested here because ExpectPicture can't see the gap: with a prefix in front, the
            // name is never empty.
            if (!row.CharacterPaintingLeft.empty())
                for (const char* avatar : kAvatars)
                    ExpectPicture(avatar + row.CharacterPaintingLeft, who);
            ExpectPicture(row.CharacterPaintingCenter, who);
            ExpectPicture(row.CharacterPaintingRight, who);
            if (!row.BgFxPrefabName.empty())
                ExpectFile("Assets/ProjectAssets/UI/Art/UIPrefab/UIDialoguePanel/" +
                               row.BgFxPrefabName + ".prefab",
                           who);
            for (const auto& code : {row.BgShowTransition, row.BgEndTransition})
                EXPECT_TRUE(code.empty() || code == "0" || code == "1") << who << ": " << code;
            EXPECT_TRUE(row.NamePos == 0 || row.NamePos == 1 || row.NamePos == 2) << who;
            id = row.NextId;
        }
    }
    // Guards against chains that end too early and so pass with little checked. One line from each
    // of the 31 groups would give only 31.
    EXPECT_GT(lines, 60);
}

TEST_F(StoryContentTest, EveryGuideStepCanRunWithItsLinesVoicesAndPoints) {
    for (const int group : kGuideGroups) {
        const auto& ground = LevelGuideGroundConfig::FindByID(group);
        // Stays null for a group without a points template, so a "Point" step in such a group
        // finds no child and fails below.
        nlohmann::json points;
        if (!ground.GuidePointsPrefab.empty()) {
            const fs::path file = Root() / fs::u8path(
                                               "Assets/ProjectAssets/UI/Art/UIPrefab/"
                                               "UILevel_GuidePanel/" +
                                               ground.GuidePointsPrefab + ".prefab");
            ASSERT_TRUE(fs::is_regular_file(file)) << file;
            points = nlohmann::json::parse(Read(file));
        }
        std::set<int> seen;
        for (int id = ground.StartGuideId; id != -1;) {
            ASSERT_TRUE(seen.insert(id).second) << "guide " << group << " comes back to " << id;
            const auto& step = LevelGuideConfig::FindByID(id);
            const std::string who = "guide step " + std::to_string(id);
            if (step.GuideAction == "Dialog") {
                ExpectTerm("Guide/" + std::to_string(id), who);
                ExpectTerm("Dialogue/Name/" + step.DialogName, who);
                ExpectPicture(step.DialogCharacterPainting, who);
                size_t count = 0;
                for (int l = 0; l < 3; ++l) {
                    const auto pieces = Pieces(
                        localization.Translate("Guide/" + std::to_string(id), kLanguages[l]));
                    // The first language sets the number of pieces; the others must split into as
                    // many.
                    if (l == 0)
                        count = pieces.size();
                    EXPECT_EQ(pieces.size(), count) << who << " in " << kLanguages[l];
                    // Each piece has its own recording, numbered from 0: step 5 with two pieces
                    // needs Guide_5_sc_0.mp3 and Guide_5_sc_1.mp3. An empty piece after a trailing
                    // semicolon needs one too.
                    for (size_t i = 0; i < pieces.size(); ++i)
                        ExpectFile(kVoices + std::string("Guide_") + std::to_string(id) + "_" +
                                       kVoiceLanguages[l] + "_" + std::to_string(i) + ".mp3",
                                   who);
                }
            } else if (step.GuideAction == "Point") {
                // The target: a path of children's names under the points template.
                const nlohmann::json* node = &points;
                std::stringstream path(step.PointPos);
                // Goes down one level per name: "A/B" looks for A among the root's children, then
                // B among A's. A name not found leaves `node` null, which ends the loop.
                for (std::string name; node && std::getline(path, name, '/');) {
                    const nlohmann::json* next = nullptr;
                    if (node->contains("children"))
                        for (const auto& child : (*node)["children"])
                            if (child.value("name", "") == name)
                                next = &child;
                    node = next;
                }
                // An empty path never enters the loop and leaves `node` at the root, so it has to
                // be refused separately.
                EXPECT_TRUE(node && !step.PointPos.empty()) << who << ": " << step.PointPos;
                EXPECT_TRUE(step.PointType == "box" || step.PointType == "round") << who;
                EXPECT_TRUE(step.WaitId == "0" || step.WaitId == "1") << who;
            } else {
                // Any action other than the two above lands here, so a misspelt one fails by name.
                EXPECT_EQ(step.GuideAction, "Wait") << who;
                EXPECT_TRUE(step.WaitId == "0" || step.WaitId == "1") << who;
            }
            id = step.NextId;
        }
    }
}

// VideoPath is stored without its extension, relative to StreamingAssets.
TEST_F(StoryContentTest, BothPlotVideosAreInTheTree) {
    for (const int plot : {1001, 1002})
        ExpectFile("StreamingAssets/" + PlotConfig::FindByID(plot).VideoPath + ".mp4",
                   "plot " + std::to_string(plot));
}

}  // namespace
}  // namespace sprout::test

// The built-in item sets against the invariants of their design, and the word-description
// resources against the word lists.
#include "src/config/TopicsData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/TestLoop.h"
#include "src/architecture/Platform.h"
#include "src/config/EmbeddedContent.h"
#include "src/config/Level_1_3_Topics_Json.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

using Groups = std::vector<Level_1_1_Topics::DataGroup>;

// Copies the digit lists out of a group so that whole groups can be compared with plain nested
// vectors.
std::vector<std::vector<int>> Trials(const Level_1_1_Topics::DataGroup& group) {
    std::vector<std::vector<int>> trials;
    for (const auto& data : group.Datas)
        trials.push_back(data.Topic);
    return trials;
}

TEST(TopicsDataTest, DigitSpanGroupsHaveTwoDifferentTrialsOfTheirLength) {
    const auto& topics = TopicsData::Level_1_1_Topics();
    struct Case {
        const char* name;
        const Groups& groups;
        size_t groupCount;
        size_t firstLength;  // group i has firstLength + i digits
        size_t trials;
    };
    // The lengths grow by one digit per group: ten groups from 3 cover lengths 3 to 12, and nine
    // groups from 2 cover 2 to 10. The two guide sets have a single group with one trial of three
    // digits.
    const Case cases[] = {
        {"GuideOrdinalNumberDatas", topics.GuideOrdinalNumberDatas, 1, 3, 1},
        {"OrdinalNumberDatas", topics.OrdinalNumberDatas, 10, 3, 2},
        {"GuideBackwardsDatas", topics.GuideBackwardsDatas, 1, 3, 1},
        {"CountBackwardsDatas", topics.CountBackwardsDatas, 9, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fatal on purpose: the checks after the loop read group 0 of three of these sets and rely
        // on the counts being right.
        ASSERT_EQ(c.groups.size(), c.groupCount);
        for (size_t i = 0; i < c.groups.size(); ++i) {
            const auto trials = Trials(c.groups[i]);
            ASSERT_EQ(trials.size(), c.trials) << "group " << i;
            for (const auto& trial : trials) {
                EXPECT_EQ(trial.size(), c.firstLength + i) << "group " << i;
                for (size_t k = 0; k < trial.size(); ++k) {
                    // Zero is excluded, so a trial uses the digits 1 to 9 only.
                    EXPECT_TRUE(trial[k] >= 1 && trial[k] <= 9) << "group " << i;
                    // The first digit has no predecessor, and k - 1 would wrap around at zero
                    // because k is unsigned.
                    if (k > 0)
                        EXPECT_NE(trial[k], trial[k - 1]) << "group " << i << " repeats a digit";
                }
            }
            // The guide groups hold one trial and have nothing to compare, so the check applies to
            // pairs only.
            if (trials.size() == 2)
                EXPECT_NE(trials[0], trials[1]) << "group " << i;
        }
    }
    const std::vector<std::vector<int>> practice = {{1, 2, 3}};
    EXPECT_EQ(Trials(topics.GuideOrdinalNumberDatas[0]), practice);
    EXPECT_EQ(Trials(topics.GuideBackwardsDatas[0]), practice);
    EXPECT_EQ(Trials(topics.CountBackwardsDatas[0]),
              (std::vector<std::vector<int>>{{2, 4}, {5, 8}}));
}

// Takes a view so that both a whole grid and a slice of it can be counted without copying. The
// cast matches the unsigned numbers the callers compare with.
size_t CountThrees(std::string_view digits) {
    return static_cast<size_t>(std::count(digits.begin(), digits.end(), '3'));
}

TEST(TopicsDataTest, CancellationGrids) {
    const auto& topics = TopicsData::Level_1_2_Topics();
    EXPECT_EQ(topics.GuideTopic, "287913454138869641893287913454198863");
    EXPECT_EQ(topics.GuideTopic.size(), 36u);
    EXPECT_EQ(CountThrees(topics.GuideTopic), 5u);
    // The authored file carries the same practice grid.
    EXPECT_EQ(nlohmann::json::parse(embedded::kCancellationJson).at("GuideTopic"),
              topics.GuideTopic);

    // Fatal because the slices below reach up to position 1000, and substr throws when its start
    // lies beyond the end.
    ASSERT_EQ(topics.Topic.size(), 1000u);
    EXPECT_TRUE(std::all_of(topics.Topic.begin(), topics.Topic.end(),
                            [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_EQ(CountThrees(topics.Topic), 48u);
    // Cuts the grid into five runs of 200 digits starting at 0, 200, 400, 600 and 800. The 48
    // threes average 9.6 per run, so the limits 8 and 12 keep them from bunching in one part of
    // the grid.
    for (size_t fifth = 0; fifth < 5; ++fifth) {
        const size_t threes = CountThrees(std::string_view(topics.Topic).substr(fifth * 200, 200));
        EXPECT_TRUE(threes >= 8 && threes <= 12) << "fifth " << fifth << " has " << threes;
    }
}

TEST(TopicsDataTest, CopyDrawingsAndTheirBounds) {
    const auto& topics = TopicsData::Level_1_2_Topics();
    EXPECT_EQ(topics.GuideCopyImg, "4");
    // The practice drawing is "4", and its limits equal those in the first row of the table below.
    EXPECT_FLOAT_EQ(topics.GuideCopyScoreMax, 0.003f);
    EXPECT_FLOAT_EQ(topics.GuideCopyScoreMin, 0.0001f);
    struct Bound {
        const char* drawing;
        float max;
        float min;
    };
    // The design's table of bounds, drawing by drawing.
    const Bound bounds[] = {
        {"4", 0.003f, 0.0001f},   {"5", 0.0006f, 0.0001f}, {"6", 0.003f, 0.0001f},
        {"7", 0.003f, 0.0001f},   {"8", 0.001f, 0.0001f},  {"9", 0.0015f, 0.0001f},
        {"10", 0.001f, 0.0001f},  {"11", 0.001f, 0.0001f}, {"12", 0.002f, 0.0001f},
        {"13", 0.002f, 0.0001f},  {"14", 0.002f, 0.0001f}, {"15", 0.004f, 0.001f},
        {"16", 0.0025f, 0.0001f}, {"17", 0.005f, 0.0001f}, {"18", 0.003f, 0.0001f},
        {"19", 0.004f, 0.0001f},  {"20", 0.008f, 0.002f},  {"21", 0.008f, 0.001f},
        {"22", 0.002f, 0.0001f},  {"23", 0.002f, -1.0f},   {"24", 0.006f, 0.0001f},
        {"25", 0.002f, 0.0001f},  {"26", 0.005f, 0.0001f}, {"27", 0.015f, 0.001f},
    };
    // Drawings and limits are kept in three parallel lists, joined only by position. All three
    // sizes must be right before the loop indexes them, and a drawing added to one list needs an
    // entry in the other two.
    ASSERT_EQ(topics.CopyImgs.size(), 24u);
    ASSERT_EQ(topics.CopyImgsScoreMax.size(), 24u);
    ASSERT_EQ(topics.CopyImgsScoreMin.size(), 24u);
    for (size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(bounds[i].drawing);
        EXPECT_EQ(topics.CopyImgs[i], bounds[i].drawing);
        EXPECT_FLOAT_EQ(topics.CopyImgsScoreMax[i], bounds[i].max);
        EXPECT_FLOAT_EQ(topics.CopyImgsScoreMin[i], bounds[i].min);
        EXPECT_LT(topics.CopyImgsScoreMin[i], topics.CopyImgsScoreMax[i]);
    }
}

TEST(TopicsDataTest, WordSetsByLanguage) {
    // Taken as a non-const reference because SetWord changes this set in place, and the change is
    // seen by every later user of it in the process.
    auto& topics = TopicsData::Level_1_3_Topics();
    struct Case {
        GameLanguage language;
        const char* guideWord;
        std::vector<std::string> firstSeven;
    };
    const Case cases[] = {
        {GameLanguage::EN,
         "Umbrella",
         {"Umbrella", "Bell", "Knife", "Hat", "Bike", "Nail", "Brave"}},
        {GameLanguage::ZH_HK, "傘", {"傘", "鐘", "小刀", "帽子", "單車", "鐵釘", "勇敢"}},
        {GameLanguage::ZH, "伞", {"伞", "钟", "小刀", "帽子", "自行车", "钉子", "勇敢"}},
    };
    // The set starts as simplified Chinese; the cases end on it again, as the process expects.
    EXPECT_EQ(topics.GuideWord, "伞");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guideWord);
        topics.SetWord(c.language);
        EXPECT_EQ(topics.GuideWord, c.guideWord);
        EXPECT_FALSE(topics.GuideWordKeyword.empty());
        // Fatal because the next check takes an iterator seven places past the start.
        ASSERT_EQ(topics.Words.size(), 32u);
        EXPECT_EQ(std::vector<std::string>(topics.Words.begin(), topics.Words.begin() + 7),
                  c.firstSeven);
        // A set drops repeats, so 32 entries mean that all the words differ.
        EXPECT_EQ(std::set<std::string>(topics.Words.begin(), topics.Words.end()).size(), 32u);
        std::vector<std::string> keyed;
        for (const auto& [word, keywords] : topics.WordsKeyword) {
            keyed.push_back(word);
            EXPECT_FALSE(keywords.empty()) << word;
        }
        // The keyword entries are expected in sorted key order, not in the order of Words, so the
        // expected list is sorted first. In English that gives Bell, Bike, Brave, Hat, Knife,
        // Nail, Umbrella.
        std::vector<std::string> sortedFirstSeven = c.firstSeven;
        std::sort(sortedFirstSeven.begin(), sortedFirstSeven.end());
        EXPECT_EQ(keyed, sortedFirstSeven) << "keywords for the first seven words only";
    }
    // A value outside the enumeration changes nothing.
    topics.SetWord(static_cast<GameLanguage>(7));
    // The last case selected simplified Chinese, so finding the same words again shows that the
    // unknown value was ignored and did not empty the set.
    EXPECT_EQ(topics.GuideWord, "伞");
    EXPECT_EQ(topics.Words.front(), "伞");
}

TEST(TopicsDataTest, ReasoningMatricesAndAnswers) {
    const auto& topics = TopicsData::Level_1_4_Topics();
    EXPECT_EQ(topics.GuideQuestionImg, "A1");
    EXPECT_EQ(topics.GuideQuestionSelect, 4);
    // 24 names, four from each of the six sets. The comparison includes their order, and the
    // embedded JSON must list the same sequence.
    const std::vector<std::string> administered = {
        "A1", "A4", "A7", "A10", "Ab2", "Ab5", "Ab8", "Ab11", "B3", "B6", "B9", "B12",
        "C1", "C3", "C6", "C8",  "D2",  "D4",  "D7",  "D10",  "E1", "E5", "E7", "E11"};
    EXPECT_EQ(topics.QuestionImgs, administered);
    EXPECT_EQ(nlohmann::json::parse(embedded::kReasoningJson).at("QuestionImgs"), administered);

    // Six sets of twelve make 72. As the loop below finds each of those names, this count also
    // rules out any further keys.
    EXPECT_EQ(topics.QuestionAnswer.size(), 72u);
    struct Set {
        const char* prefix;
        int options;
    };
    // Answers count from 1 up to the number of options, which is six in sets A, Ab and B and eight
    // in C, D and E.
    for (const Set set :
         {Set{"A", 6}, Set{"Ab", 6}, Set{"B", 6}, Set{"C", 8}, Set{"D", 8}, Set{"E", 8}}) {
        for (int i = 1; i <= 12; ++i) {
            const std::string name = set.prefix + std::to_string(i);
            auto it = topics.QuestionAnswer.find(name);
            // Fatal because the next line dereferences the iterator, which must not be the end of
            // the map.
            ASSERT_NE(it, topics.QuestionAnswer.end()) << name;
            EXPECT_TRUE(it->second >= 1 && it->second <= set.options) << name << " " << it->second;
        }
    }
    for (const auto& name : topics.QuestionImgs)
        EXPECT_TRUE(topics.QuestionAnswer.count(name)) << name;
    // Checked first since at() throws for a missing key. The practice matrix A1 has its answer in
    // two places, here and in GuideQuestionSelect, and both must be 4.
    ASSERT_TRUE(topics.QuestionAnswer.count(topics.GuideQuestionImg));
    EXPECT_EQ(topics.QuestionAnswer.at(topics.GuideQuestionImg), topics.GuideQuestionSelect);
}

// Gives each test a private copy of the three word files and a platform whose asset catalogue is
// rooted in that temporary folder, so a test may delete a file without touching the source tree.
class WordDescriptionsTest : public ::testing::Test {
  protected:
    WordDescriptionsTest()
        : catalogue(folder.Path(), loop.loop),
          platform(Platform{.loop = &loop.loop, .assets = &catalogue}) {
        // As the build lays them out: content/resources/ → Resources/.
        const auto source = std::filesystem::path(SPROUT_SOURCE_DIR) / "content/resources/word";
        for (const char* file : {"zh.json", "tw.json", "en.json"})
            folder.Write(std::string("Resources/word/") + file, testing::ReadFile(source / file));
    }
    // The word set is shared by the whole process, so the language chosen by a test is put back to
    // the one WordSetsByLanguage expects at its start.
    ~WordDescriptionsTest() override { TopicsData::Level_1_3_Topics().SetWord(GameLanguage::ZH); }

    // The declaration order matters. The catalogue is built from the folder's path and the loop,
    // and the platform holds pointers to the loop and the catalogue. Members are destroyed in
    // reverse order, so each one goes before those it depends on.
    testing::TempFolder folder;
    engine::TestLoop loop;
    engine::AssetCatalogue catalogue;
    ScopedPlatform platform;
};

TEST_F(WordDescriptionsTest, OneRecordPerWordInEachLanguage) {
    struct Case {
        GameLanguage language;
        const char* resource;
    };
    // The resource for ZH_HK is named "tw", so its name cannot be derived from the language's.
    const Case cases[] = {{GameLanguage::ZH, "word/zh"},
                          {GameLanguage::ZH_HK, "word/tw"},
                          {GameLanguage::EN, "word/en"}};
    const std::vector<std::string> order = {
        "name", "definition", "keyfeature", "relatedkeywords", "exactphrase", "exactsentence"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        EXPECT_EQ(Level_1_3_Topics_Json::ResourceName(c.language), c.resource);
        const auto list = Level_1_3_Topics_Json::LoadList(c.language);
        // Must come before the words are read: the descriptions are loaded for a given language,
        // while Words holds whichever set was selected last.
        TopicsData::Level_1_3_Topics().SetWord(c.language);
        const auto& words = TopicsData::Level_1_3_Topics().Words;
        // Descriptions and words are matched by position, so the sizes must agree before one index
        // is used for both.
        ASSERT_EQ(list.size(), words.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].name, words[i]) << i;
            EXPECT_FALSE(list[i].definition.empty()) << words[i];
            EXPECT_FALSE(list[i].keyfeature.empty()) << words[i];
            EXPECT_FALSE(list[i].relatedkeywords.empty()) << words[i];
            EXPECT_FALSE(list[i].exactphrase.empty()) << words[i];
            EXPECT_FALSE(list[i].exactsentence.empty()) << words[i];
        }
        // The files keep the record's member order, and a record writes that order back.
        const auto raw = RecordJson::Json::parse(catalogue.LoadResourceText(c.resource));
        for (const auto& record : raw) {
            std::vector<std::string> members;
            for (const auto& [key, value] : record.items())
                members.push_back(key);
            EXPECT_EQ(members, order);
        }
        // A full round trip: writing the loaded records must give the same JSON as the file, so a
        // member lost or altered on reading would show here.
        EXPECT_EQ(RecordJson::Write(list), raw);
    }
}

TEST_F(WordDescriptionsTest, MalformedOrMissingResourcesThrow) {
    // Three separate failures: an object where a list is expected, a number where text is
    // expected, and a text that breaks off.
    EXPECT_THROW(Level_1_3_Topics_Json::ParseList(R"({"name": "伞"})"), RecordJsonError);
    EXPECT_THROW(Level_1_3_Topics_Json::ParseList(R"([{"name": 3}])"), RecordJsonError);
    EXPECT_THROW(Level_1_3_Topics_Json::ParseList("[{"), RecordJsonError);
    // The constructor has already written the file, so it is removed before loading. An absent
    // resource is reported as an AssetError, not as the RecordJsonError of a bad text.
    std::filesystem::remove(folder.Path() / "Resources/word/en.json");
    EXPECT_THROW(Level_1_3_Topics_Json::LoadList(GameLanguage::EN), engine::AssetError);
}

}  // namespace
}  // namespace sprout

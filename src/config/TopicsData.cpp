/*
 * Builds the four item sets from JSON text embedded in the program and from constants written
 * here. The first call of an accessor reaches Get(), whose static Sets runs the four Make
 * functions in turn; later calls return references into the same object. Each Make function parses
 * its text first and then reads the members, and a JSON error in either step becomes a
 * std::runtime_error that starts with the file name.
 */
#include "src/config/TopicsData.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/config/EmbeddedContent.h"

namespace sprout {

namespace {

using Json = nlohmann::json;

// Covers syntax errors only. A missing key or a wrong type shows up later, when members are read,
// which is why those reads are wrapped in Reading.
Json ParseEmbedded(std::string_view file, std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string(file) + ": " + e.what());
    }
}

// Runs `read` and names the embedded file in any JSON error it raises.
template <class F>
auto Reading(std::string_view file, F read) {
    try {
        return read();
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string(file) + ": " + e.what());
    }
}

// The JSON nests three deep: groups, trials, digits. For example, [[[1,2,3]]] gives one DataGroup
// with one Data whose Topic is 1, 2, 3.
std::vector<Level_1_1_Topics::DataGroup> Groups(const Json& groups) {
    std::vector<Level_1_1_Topics::DataGroup> out;
    for (const auto& group : groups.get<std::vector<std::vector<std::vector<int>>>>()) {
        Level_1_1_Topics::DataGroup dataGroup;
        for (const auto& topic : group)
            dataGroup.Datas.push_back(Level_1_1_Topics::Data{topic});
        out.push_back(std::move(dataGroup));
    }
    return out;
}

Level_1_1_Topics MakeLevel_1_1() {
    constexpr std::string_view kFile = "content/topics/digit_span.json";
    const Json json = ParseEmbedded(kFile, embedded::kDigitSpanJson);
    return Reading(kFile, [&] {
        Level_1_1_Topics topics;
        topics.GuideOrdinalNumberDatas = Groups(json.at("GuideOrdinalNumberDatas"));
        topics.OrdinalNumberDatas = Groups(json.at("OrdinalNumberDatas"));
        topics.GuideBackwardsDatas = Groups(json.at("GuideBackwardsDatas"));
        topics.CountBackwardsDatas = Groups(json.at("CountBackwardsDatas"));
        return topics;
    });
}

Level_1_2_Topics MakeLevel_1_2() {
    constexpr std::string_view kFile = "content/topics/cancellation.json";
    const Json json = ParseEmbedded(kFile, embedded::kCancellationJson);
    Level_1_2_Topics topics;
    topics.GuideTopic = "287913454138869641893287913454198863";
    topics.Topic = Reading(kFile, [&] { return json.at("Topic").get<std::string>(); });
    // The practice drawing is also the first test drawing, and its bounds equal the first entry of
    // both lists below.
    topics.GuideCopyImg = "4";
    topics.GuideCopyScoreMax = 0.003f;
    topics.GuideCopyScoreMin = 0.0001f;
    // Both ends are included, which gives 24 names. Drawing n sits at index n - 4 in all three
    // lists, so "10" is index 6 with a maximum of 0.001; adding or removing a drawing means
    // changing all three.
    for (int drawing = 4; drawing <= 27; ++drawing)
        topics.CopyImgs.push_back(std::to_string(drawing));
    // Drawings "4" ... "27" in order.
    topics.CopyImgsScoreMax = {0.003f, 0.0006f, 0.003f, 0.003f, 0.001f,  0.0015f, 0.001f, 0.001f,
                               0.002f, 0.002f,  0.002f, 0.004f, 0.0025f, 0.005f,  0.003f, 0.004f,
                               0.008f, 0.008f,  0.002f, 0.002f, 0.006f,  0.002f,  0.005f, 0.015f};
    // The -1 at index 19 belongs to drawing "23": no score of zero or more can fall below it.
    topics.CopyImgsScoreMin = {0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f,
                               0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.001f,
                               0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.002f,  0.001f,
                               0.0001f, -1.0f,   0.0001f, 0.0001f, 0.0001f, 0.001f};
    return topics;
}

// Shares its name with the nested type, so the type has to be written Level_1_3_Topics::WordSet
// here.
Level_1_3_Topics::WordSet WordSet(const Json& json) {
    Level_1_3_Topics::WordSet set;
    set.GuideWord = json.at("GuideWord").get<std::string>();
    set.GuideWordKeyword = json.at("GuideWordKeyword").get<std::vector<std::string>>();
    set.Words = json.at("Words").get<std::vector<std::string>>();
    set.WordsKeyword =
        json.at("WordsKeyword").get<std::map<std::string, std::vector<std::string>>>();
    return set;
}

Level_1_3_Topics MakeLevel_1_3() {
    constexpr std::string_view kFile = "content/topics/vocabulary.json";
    const Json json = ParseEmbedded(kFile, embedded::kVocabularyJson);
    return Reading(kFile, [&] {
        // All three arguments have the same type, so a swapped pair would still compile; the order
        // must be zh, zh-HK, en.
        return Level_1_3_Topics(WordSet(json.at("zh")), WordSet(json.at("zh-HK")),
                                WordSet(json.at("en")));
    });
}

Level_1_4_Topics MakeLevel_1_4() {
    constexpr std::string_view kFile = "content/topics/reasoning.json";
    const Json json = ParseEmbedded(kFile, embedded::kReasoningJson);
    Level_1_4_Topics topics;
    topics.GuideQuestionImg = "A1";
    topics.GuideQuestionSelect = 4;
    topics.QuestionImgs = {"A1", "A4", "A7", "A10", "Ab2", "Ab5", "Ab8", "Ab11",
                           "B3", "B6", "B9", "B12", "C1",  "C3",  "C6",  "C8",
                           "D2", "D4", "D7", "D10", "E1",  "E5",  "E7",  "E11"};
    topics.QuestionAnswer =
        Reading(kFile, [&] { return json.at("QuestionAnswer").get<std::map<std::string, int>>(); });
    return topics;
}

}  // namespace

// The sprout:: prefix is needed because inside TopicsData the plain names mean the static
// accessors.
struct TopicsData::Sets {
    sprout::Level_1_1_Topics level_1_1 = MakeLevel_1_1();
    sprout::Level_1_2_Topics level_1_2 = MakeLevel_1_2();
    sprout::Level_1_3_Topics level_1_3 = MakeLevel_1_3();
    sprout::Level_1_4_Topics level_1_4 = MakeLevel_1_4();
};

// If a Make function throws, the static stays uninitialized and the next access builds all four
// sets again.
TopicsData::Sets& TopicsData::Get() {
    static Sets sets;
    return sets;
}

const Level_1_1_Topics& TopicsData::Level_1_1_Topics() {
    return Get().level_1_1;
}

const Level_1_2_Topics& TopicsData::Level_1_2_Topics() {
    return Get().level_1_2;
}

// The caller gets the shared instance, so a SetWord through it changes the words for every other
// user.
Level_1_3_Topics& TopicsData::Level_1_3_Topics() {
    return Get().level_1_3;
}

const Level_1_4_Topics& TopicsData::Level_1_4_Topics() {
    return Get().level_1_4;
}

}  // namespace sprout

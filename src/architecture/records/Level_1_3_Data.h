// Saved state of the vocabulary level, stored under "Level_1_3_Data".
#pragma once

#include <map>
#include <optional>
#include <tuple>

#include "src/architecture/LevelStates.h"
#include "src/architecture/RecordJson.h"
#include "src/config/Topics.h"

namespace sprout {

// A default record starts at the guide with the first word index and no topics.
struct Level_1_3_Data {
    LevelStates::UILevel_1_3_Normal_LevelStata NowLevelState =
        LevelStates::UILevel_1_3_Normal_LevelStata::Guide;
    int NowWordIdx = 0;
    // The values are int, not bool as in Level_1_4_Data, so the two maps are not interchangeable.
    std::optional<std::map<int, int>> TopicIsPass;  // created by the level
    std::optional<Topics> VocabularyTopics;
    bool IsEnd = false;

    bool operator==(const Level_1_3_Data&) const = default;

    // Lists each member under its JSON name; a member left out here would still affect equality.
    static constexpr auto Fields() {
        using D = Level_1_3_Data;
        return std::tuple{
            RecordField("NowLevelState", &D::NowLevelState),
            RecordField("NowWordIdx", &D::NowWordIdx),
            RecordField("TopicIsPass", &D::TopicIsPass),
            RecordField("VocabularyTopics", &D::VocabularyTopics),
            RecordField("IsEnd", &D::IsEnd),
        };
    }
};

}  // namespace sprout

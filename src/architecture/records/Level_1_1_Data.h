// Saved state of the auditory memory level, stored under "Level_1_1_Data".
#pragma once

#include <optional>
#include <tuple>
#include <vector>

#include "src/architecture/LevelStates.h"
#include "src/architecture/RecordJson.h"
#include "src/config/Level_1_1_Topics.h"
#include "src/config/Topics.h"

namespace sprout {

// A default-constructed record is the starting state: the ordinal-number guide, with indexes and
// counters at zero.
struct Level_1_1_Data {
    LevelStates::UILevel_1_1_LevelStata NowLevelIdx =
        LevelStates::UILevel_1_1_LevelStata::GuideOrdinalNumber;
    int NowTopicGroupIdx = 0;
    int NowTopicIdx = 0;
    int NowErrorNum = 0;
    int NowGroupPassNum = 0;
    // Both pass ids start at -1 rather than 0, so an id of 0 stays distinct from the initial
    // value.
    int OrdinalNumberPassGroupId = -1;
    int CountBackwardsPassGroupId = -1;
    int NowTopicNum = 0;
    int NowTempTestAge = 0;
    // Unset differs from present but empty here and in the two lists below; the comparison treats
    // them as unequal too.
    std::optional<Topics> OrdinalNumberTopics;
    std::optional<std::vector<Level_1_1_Topics::Data>> OrdinalEndData;
    std::optional<std::vector<Level_1_1_Topics::Data>> BackEndData;
    bool IsEnd = false;

    // Compares every member, so the topic types must be comparable as well.
    bool operator==(const Level_1_1_Data&) const = default;

    // Pairs each JSON name with a member pointer, so the description needs no instance. A new
    // member must be added here too, or it counts in the comparison but is missing from the
    // described record.
    static constexpr auto Fields() {
        using D = Level_1_1_Data;
        return std::tuple{
            RecordField("NowLevelIdx", &D::NowLevelIdx),
            RecordField("NowTopicGroupIdx", &D::NowTopicGroupIdx),
            RecordField("NowTopicIdx", &D::NowTopicIdx),
            RecordField("NowErrorNum", &D::NowErrorNum),
            RecordField("NowGroupPassNum", &D::NowGroupPassNum),
            RecordField("OrdinalNumberPassGroupId", &D::OrdinalNumberPassGroupId),
            RecordField("CountBackwardsPassGroupId", &D::CountBackwardsPassGroupId),
            RecordField("NowTopicNum", &D::NowTopicNum),
            RecordField("NowTempTestAge", &D::NowTempTestAge),
            RecordField("OrdinalNumberTopics", &D::OrdinalNumberTopics),
            RecordField("OrdinalEndData", &D::OrdinalEndData),
            RecordField("BackEndData", &D::BackEndData),
            RecordField("IsEnd", &D::IsEnd),
        };
    }
};

}  // namespace sprout

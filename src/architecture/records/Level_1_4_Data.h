// Saved state of the logical reasoning level, stored under "Level_1_4_Data". Starts in Normal:
// this level has no guide stage to resume into.
#pragma once

#include <map>
#include <optional>
#include <tuple>

#include "src/architecture/LevelStates.h"
#include "src/architecture/RecordJson.h"
#include "src/config/Topics.h"

namespace sprout {

struct Level_1_4_Data {
    LevelStates::UILevel_1_4_Normal_LevelStata NowLevelState =
        LevelStates::UILevel_1_4_Normal_LevelStata::Normal;
    int NowIdx = 0;
    std::optional<std::map<int, bool>> TopicIsPass;  // created by the level
    std::optional<Topics> LogicalTopics;
    bool IsEnd = false;

    bool operator==(const Level_1_4_Data&) const = default;

    static constexpr auto Fields() {
        using D = Level_1_4_Data;
        return std::tuple{
            RecordField("NowLevelState", &D::NowLevelState),
            RecordField("NowIdx", &D::NowIdx),
            RecordField("TopicIsPass", &D::TopicIsPass),
            RecordField("LogicalTopics", &D::LogicalTopics),
            RecordField("IsEnd", &D::IsEnd),
        };
    }
};

}  // namespace sprout

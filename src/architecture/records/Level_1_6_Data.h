// Saved state of the social level, stored under "Level_1_6_Data". Starts in Normal.
#pragma once

#include <map>
#include <optional>
#include <tuple>

#include "src/architecture/LevelStates.h"
#include "src/architecture/RecordJson.h"
#include "src/config/Topics.h"

namespace sprout {

// A default record starts at index 0 with neither scores nor topics set.
struct Level_1_6_Data {
    LevelStates::UILevel_1_6_Normal_LevelStata NowLevelState =
        LevelStates::UILevel_1_6_Normal_LevelStata::Normal;
    int NowIdx = 0;
    // Holds an int per key where Level_1_4_Data keeps a bool; unset is distinct from an empty map.
    std::optional<std::map<int, int>> TopicScore;  // created by the level
    std::optional<Topics> SocializeTopics;
    bool IsEnd = false;

    bool operator==(const Level_1_6_Data&) const = default;

    // The names are part of the stored format, so renaming one affects records that are already
    // saved.
    static constexpr auto Fields() {
        using D = Level_1_6_Data;
        return std::tuple{
            RecordField("NowLevelState", &D::NowLevelState),
            RecordField("NowIdx", &D::NowIdx),
            RecordField("TopicScore", &D::TopicScore),
            RecordField("SocializeTopics", &D::SocializeTopics),
            RecordField("IsEnd", &D::IsEnd),
        };
    }
};

}  // namespace sprout

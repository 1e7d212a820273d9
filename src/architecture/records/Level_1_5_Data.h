// Saved state of the motor level, stored under "Level_1_5_Data" (the level has no resume).
#pragma once

#include <optional>
#include <tuple>

#include "src/architecture/RecordJson.h"
#include "src/config/Topics.h"

namespace sprout {

struct Level_1_5_Data {
    std::optional<Topics> AthleticsTopics;
    bool IsEnd = false;

    bool operator==(const Level_1_5_Data&) const = default;

    static constexpr auto Fields() {
        using D = Level_1_5_Data;
        return std::tuple{
            RecordField("AthleticsTopics", &D::AthleticsTopics),
            RecordField("IsEnd", &D::IsEnd),
        };
    }
};

}  // namespace sprout

// Progress over the level map, stored under "GameLevelStorage". Field order is the JSON order.
#pragma once

#include <tuple>
#include <vector>

#include "src/architecture/BackMainState.h"
#include "src/architecture/RecordJson.h"

namespace sprout {

struct GameLevelStorageData {
    ::sprout::BackMainState BackMainState = ::sprout::BackMainState::None;
    int NowLevelId = -1;          // -1 for none
    std::vector<int> PassLevels;  // level ids in the order they were added; may repeat

    bool operator==(const GameLevelStorageData&) const = default;

    static constexpr auto Fields() {
        return std::tuple{
            RecordField("BackMainState", &GameLevelStorageData::BackMainState),
            RecordField("NowLevelId", &GameLevelStorageData::NowLevelId),
            RecordField("PassLevels", &GameLevelStorageData::PassLevels),
        };
    }
};

}  // namespace sprout

// Saved state of the copying and attention level, stored under "Level_1_2_Data".
// DrawThreeErrorRate is infinite or NaN when the net score is 0; RecordJson keeps such a record
// readable (non-finite floats are written as strings).
#pragma once

#include <map>
#include <optional>
#include <tuple>

#include "src/architecture/LevelStates.h"
#include "src/architecture/RecordJson.h"
#include "src/config/Topics.h"

namespace sprout {

struct Level_1_2_Data {
    LevelStates::UILevel_1_2_LevelType NowLevelType = LevelStates::UILevel_1_2_LevelType::DrawThree;
    LevelStates::UILevel_1_2_Normal_LevelStata DrawThreeLevelIdx =
        LevelStates::UILevel_1_2_Normal_LevelStata::GuideDrawThree;
    float DrawThreeScore = 0;
    float DrawThreeErrorRate = 0;
    LevelStates::UILevel_1_2_NormalCopy_LevelStata CopyLevelIdx =
        LevelStates::UILevel_1_2_NormalCopy_LevelStata::GuideCopy;
    int CopyNowImgIdx = 0;
    std::map<int, bool> CopyIsPass;
    int CopyContinuousErrorNumber = 0;
    std::optional<Topics> DrawThreeTopics;
    std::optional<Topics> CopyImgTopics;
    bool IsEnd = false;

    // Member-wise; a NaN error rate compares unequal, as floats do.
    bool operator==(const Level_1_2_Data&) const = default;

    static constexpr auto Fields() {
        using D = Level_1_2_Data;
        return std::tuple{
            RecordField("NowLevelType", &D::NowLevelType),
            RecordField("DrawThreeLevelIdx", &D::DrawThreeLevelIdx),
            RecordField("DrawThreeScore", &D::DrawThreeScore),
            RecordField("DrawThreeErrorRate", &D::DrawThreeErrorRate),
            RecordField("CopyLevelIdx", &D::CopyLevelIdx),
            RecordField("CopyNowImgIdx", &D::CopyNowImgIdx),
            RecordField("CopyIsPass", &D::CopyIsPass),
            RecordField("CopyContinuousErrorNumber", &D::CopyContinuousErrorNumber),
            RecordField("DrawThreeTopics", &D::DrawThreeTopics),
            RecordField("CopyImgTopics", &D::CopyImgTopics),
            RecordField("IsEnd", &D::IsEnd),
        };
    }
};

}  // namespace sprout

// The items of the visual level: the cancellation grids (cross out every 3) and the drawings to
// copy with the bounds that the image-comparison result of each copy is judged by. The one
// instance is TopicsData::Level_1_2_Topics().
#pragma once

#include <string>
#include <vector>

namespace sprout {

class Level_1_2_Topics {
  public:
    // Practice grid: 36 digits, five of them 3.
    std::string GuideTopic;
    // Test grid: 1,000 digits, 48 of them 3 (content/topics/cancellation.json).
    std::string Topic;
    std::string GuideCopyImg;
    float GuideCopyScoreMax = 0;
    float GuideCopyScoreMin = 0;
    // Picture names of the 24 drawings in test order; the bounds follow the same order.
    std::vector<std::string> CopyImgs;
    std::vector<float> CopyImgsScoreMax;
    std::vector<float> CopyImgsScoreMin;
};

}  // namespace sprout

// The picture matrices of the reasoning level: the practice matrix, the 24 administered matrices
// and the correct option (from 1) of each of the 72 matrices A1 ... E12. The one instance is
// TopicsData::Level_1_4_Topics(); the answers come from content/topics/reasoning.json.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sprout {

class Level_1_4_Topics {
  public:
    std::string GuideQuestionImg;
    int GuideQuestionSelect = 0;
    std::vector<std::string> QuestionImgs;
    std::map<std::string, int> QuestionAnswer;
};

}  // namespace sprout

// The built-in item sets of the first four levels, created together on the first access to any of
// them. Values that are part of the test design (practice grid, drawing names and their score
// bounds, practice and administered matrices) are written here; the generated item content
// (digit sequences, test grid, words, answers) comes from the embedded content/topics/ files.
// Malformed embedded content throws std::runtime_error on that first access (a broken build,
// caught by the tests).
//
// Process-wide, main thread only. Level_1_3_Topics is mutable because SetWord changes it.
#pragma once

#include "src/config/Level_1_1_Topics.h"
#include "src/config/Level_1_2_Topics.h"
#include "src/config/Level_1_3_Topics.h"
#include "src/config/Level_1_4_Topics.h"

namespace sprout {

class TopicsData {
  public:
    static const sprout::Level_1_1_Topics& Level_1_1_Topics();
    static const sprout::Level_1_2_Topics& Level_1_2_Topics();
    static sprout::Level_1_3_Topics& Level_1_3_Topics();
    static const sprout::Level_1_4_Topics& Level_1_4_Topics();

  private:
    struct Sets;
    static Sets& Get();
};

}  // namespace sprout

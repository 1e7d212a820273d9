/*
 * Serves the guides from one ConfigTable shared by the whole process; the static methods only pass
 * calls to it.
 */
#include "src/config/LevelGuideGroundConfig.h"

namespace sprout {

LevelGuideGroundConfig::Table& LevelGuideGroundConfig::Storage() {
    static Table table(kTableName);
    return table;
}

const LevelGuideGroundConfig::Row& LevelGuideGroundConfig::FindByID(int id) {
    return Storage().Find(id);
}

const std::vector<LevelGuideGroundConfig::Row>& LevelGuideGroundConfig::Rows() {
    return Storage().Rows();
}

void LevelGuideGroundConfig::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

// Rows obtained earlier from FindByID or Rows become invalid here.
void LevelGuideGroundConfig::Clear() {
    Storage().Clear();
}

}  // namespace sprout

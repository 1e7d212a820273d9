/*
 * Gives static access to the guide steps, held in one ConfigTable that all callers share.
 */
#include "src/config/LevelGuideConfig.h"

namespace sprout {

LevelGuideConfig::Table& LevelGuideConfig::Storage() {
    static Table table(kTableName);
    return table;
}

const LevelGuideConfig::Row& LevelGuideConfig::FindByID(int id) {
    return Storage().Find(id);
}

const std::vector<LevelGuideConfig::Row>& LevelGuideConfig::Rows() {
    return Storage().Rows();
}

// The old rows are dropped before parsing, so a failed text leaves no steps.
void LevelGuideConfig::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

void LevelGuideConfig::Clear() {
    Storage().Clear();
}

}  // namespace sprout

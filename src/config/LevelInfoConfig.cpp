/*
 * Holds the levels in one shared ConfigTable and hands each static call on to it.
 */
#include "src/config/LevelInfoConfig.h"

namespace sprout {

LevelInfoConfig::Table& LevelInfoConfig::Storage() {
    static Table table(kTableName);
    return table;
}

const LevelInfoConfig::Row& LevelInfoConfig::FindByID(int id) {
    return Storage().Find(id);
}

// Keeps file order, unlike the key index behind FindByID, which has no order.
const std::vector<LevelInfoConfig::Row>& LevelInfoConfig::Rows() {
    return Storage().Rows();
}

void LevelInfoConfig::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

void LevelInfoConfig::Clear() {
    Storage().Clear();
}

}  // namespace sprout

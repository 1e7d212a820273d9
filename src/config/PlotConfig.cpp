/*
 * Forwards static calls to one shared table, which is built on first use and therefore does not
 * depend on the initialization order of globals.
 */
#include "src/config/PlotConfig.h"

namespace sprout {

PlotConfig::Table& PlotConfig::Storage() {
    static Table table(kTableName);
    return table;
}

const PlotConfig::Row& PlotConfig::FindByID(int id) {
    return Storage().Find(id);
}

const std::vector<PlotConfig::Row>& PlotConfig::Rows() {
    return Storage().Rows();
}

void PlotConfig::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

void PlotConfig::Clear() {
    Storage().Clear();
}

}  // namespace sprout

/*
 * Keeps the question rows in one table created on first use; row references point into it and
 * should not be kept across Deserialize or Clear.
 */
#include "src/config/TopicLevel6Config.h"

namespace sprout {

TopicLevel6Config::Table& TopicLevel6Config::Storage() {
    static Table table(kTableName);
    return table;
}

const TopicLevel6Config::Row& TopicLevel6Config::FindByID(int id) {
    return Storage().Find(id);
}

const std::vector<TopicLevel6Config::Row>& TopicLevel6Config::Rows() {
    return Storage().Rows();
}

void TopicLevel6Config::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

void TopicLevel6Config::Clear() {
    Storage().Clear();
}

}  // namespace sprout

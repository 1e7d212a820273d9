/*
 * Forwards the static calls of the class to one shared ConfigTable, which parses the text and
 * finds rows by key.
 */
#include "src/config/DialogueConfig.h"

namespace sprout {

DialogueConfig::Table& DialogueConfig::Storage() {
    static Table table(kTableName);
    return table;
}

// The reference holds until the next Deserialize or Clear.
const DialogueConfig::Row& DialogueConfig::FindByID(int id) {
    return Storage().Find(id);
}

const std::vector<DialogueConfig::Row>& DialogueConfig::Rows() {
    return Storage().Rows();
}

void DialogueConfig::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

void DialogueConfig::Clear() {
    Storage().Clear();
}

}  // namespace sprout

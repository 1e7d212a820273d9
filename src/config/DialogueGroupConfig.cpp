/*
 * Keeps the dialogue groups in a single process-wide ConfigTable, to which every static call here
 * is passed on.
 */
#include "src/config/DialogueGroupConfig.h"

namespace sprout {

// The table is built on first use, so no start-up order matters.
DialogueGroupConfig::Table& DialogueGroupConfig::Storage() {
    static Table table(kTableName);
    return table;
}

const DialogueGroupConfig::Row& DialogueGroupConfig::FindByID(int id) {
    return Storage().Find(id);
}

const std::vector<DialogueGroupConfig::Row>& DialogueGroupConfig::Rows() {
    return Storage().Rows();
}

void DialogueGroupConfig::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

void DialogueGroupConfig::Clear() {
    Storage().Clear();
}

}  // namespace sprout

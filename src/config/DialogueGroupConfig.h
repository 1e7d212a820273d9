// A dialogue is a chain of DialogueConfig lines; a group names its first line.
// Process-wide like every table class: ConfigManager fills it once per process (see there).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigTable.h"

namespace sprout {

class DialogueGroupConfig {
  public:
    struct Row {
        int Id = 0;
        int StartDialogueId = 0;

        bool operator==(const Row&) const = default;

        static constexpr auto Fields() {
            return std::tuple{
                RecordField("Id", &Row::Id),
                RecordField("StartDialogueId", &Row::StartDialogueId),
            };
        }
    };

    static constexpr std::string_view kTableName = "DialogueGroupConfig";

    // The row whose `Id` is `id`; throws ConfigError "Config Not Found:`{0}`" when none is.
    static const Row& FindByID(int id);
    // All rows in file order.
    static const std::vector<Row>& Rows();
    // Replaces the rows with those of a table text; throws ConfigError (see ConfigTable).
    static void Deserialize(std::string_view text);
    static void Clear();

  private:
    using Table = ConfigTable<Row, &Row::Id>;
    static Table& Storage();
};

}  // namespace sprout

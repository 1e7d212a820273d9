// One guide, shown before or inside a level: its first step and the layout object that holds
// the anchor points its steps point to.
// Process-wide like every table class: ConfigManager fills it once per process (see there).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigTable.h"

namespace sprout {

class LevelGuideGroundConfig {
  public:
    struct Row {
        int Id = 0;
        int StartGuideId = 0;
        std::string GuidePointsPrefab;

        bool operator==(const Row&) const = default;

        static constexpr auto Fields() {
            return std::tuple{
                RecordField("Id", &Row::Id),
                RecordField("StartGuideId", &Row::StartGuideId),
                RecordField("GuidePointsPrefab", &Row::GuidePointsPrefab),
            };
        }
    };

    static constexpr std::string_view kTableName = "LevelGuideGroundConfig";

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

// One level of the level map (ids 1001 ... 6001); the main panel makes one button per row, in
// file order. `LevelBgImg` is indexed by the level's step.
// Process-wide like every table class: ConfigManager fills it once per process (see there).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigTable.h"

namespace sprout {

class LevelInfoConfig {
  public:
    struct Row {
        int Id = 0;
        std::string Name;
        bool IsActive = false;
        std::string BgImg;
        std::vector<std::string> LevelBgImg;
        std::string LevelEndBgImg;
        std::string LevelEndCrystalImg;

        bool operator==(const Row&) const = default;

        static constexpr auto Fields() {
            return std::tuple{
                RecordField("Id", &Row::Id),
                RecordField("Name", &Row::Name),
                RecordField("IsActive", &Row::IsActive),
                RecordField("BgImg", &Row::BgImg),
                RecordField("LevelBgImg", &Row::LevelBgImg),
                RecordField("LevelEndBgImg", &Row::LevelEndBgImg),
                RecordField("LevelEndCrystalImg", &Row::LevelEndCrystalImg),
            };
        }
    };

    static constexpr std::string_view kTableName = "LevelInfoConfig";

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

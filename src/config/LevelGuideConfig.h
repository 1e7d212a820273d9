// One guide step. `GuideAction` names the step operation ("Dialog", "Point" or "Wait");
// `NextId` -1 ends the guide.
// Process-wide like every table class: ConfigManager fills it once per process (see there).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigTable.h"

namespace sprout {

class LevelGuideConfig {
  public:
    struct Row {
        int Id = 0;
        int NextId = 0;
        std::string GuideAction;
        std::vector<std::string> DialogMsg;
        std::string PointPos;
        std::string PointType;
        std::string BoxPointFx;
        std::string WaitId;
        std::string DialogCharacterPainting;
        std::string DialogName;

        bool operator==(const Row&) const = default;

        static constexpr auto Fields() {
            return std::tuple{
                RecordField("Id", &Row::Id),
                RecordField("NextId", &Row::NextId),
                RecordField("GuideAction", &Row::GuideAction),
                RecordField("DialogMsg", &Row::DialogMsg),
                RecordField("PointPos", &Row::PointPos),
                RecordField("PointType", &Row::PointType),
                RecordField("BoxPointFx", &Row::BoxPointFx),
                RecordField("WaitId", &Row::WaitId),
                RecordField("DialogCharacterPainting", &Row::DialogCharacterPainting),
                RecordField("DialogName", &Row::DialogName),
            };
        }
    };

    static constexpr std::string_view kTableName = "LevelGuideConfig";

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

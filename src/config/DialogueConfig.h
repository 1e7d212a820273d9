// One line of a dialogue. `NextId` -1 ends the chain. Picture names are file names without
// extension; an empty name means none (or, for `BgImg`, keep the background).
// Process-wide like every table class: ConfigManager fills it once per process (see there).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigTable.h"

namespace sprout {

class DialogueConfig {
  public:
    struct Row {
        int Id = 0;
        int NextId = 0;
        std::string Msg;
        std::string Name;
        int NamePos = 0;
        std::string CharacterPaintingLeft;
        std::string CharacterPaintingCenter;
        std::string CharacterPaintingRight;
        std::string BgImg;
        std::string BgShowTransition;
        std::string BgEndTransition;
        std::string BgFxPrefabName;

        bool operator==(const Row&) const = default;

        static constexpr auto Fields() {
            return std::tuple{
                RecordField("Id", &Row::Id),
                RecordField("NextId", &Row::NextId),
                RecordField("Msg", &Row::Msg),
                RecordField("Name", &Row::Name),
                RecordField("NamePos", &Row::NamePos),
                RecordField("CharacterPaintingLeft", &Row::CharacterPaintingLeft),
                RecordField("CharacterPaintingCenter", &Row::CharacterPaintingCenter),
                RecordField("CharacterPaintingRight", &Row::CharacterPaintingRight),
                RecordField("BgImg", &Row::BgImg),
                RecordField("BgShowTransition", &Row::BgShowTransition),
                RecordField("BgEndTransition", &Row::BgEndTransition),
                RecordField("BgFxPrefabName", &Row::BgFxPrefabName),
            };
        }
    };

    static constexpr std::string_view kTableName = "DialogueConfig";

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

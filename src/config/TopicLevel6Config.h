// One question of the social level; the level plays the rows by id from 0. `AnswerStr` holds
// the answers separated by "|", best first.
// Process-wide like every table class: ConfigManager fills it once per process (see there).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigTable.h"

namespace sprout {

class TopicLevel6Config {
  public:
    struct Row {
        int Id = 0;
        std::string TopicStr;
        std::string AnswerStr;
        std::string BgPath;
        std::string CharacterPaintingLeft;
        std::string CharacterPaintingRight;

        bool operator==(const Row&) const = default;

        static constexpr auto Fields() {
            return std::tuple{
                RecordField("Id", &Row::Id),
                RecordField("TopicStr", &Row::TopicStr),
                RecordField("AnswerStr", &Row::AnswerStr),
                RecordField("BgPath", &Row::BgPath),
                RecordField("CharacterPaintingLeft", &Row::CharacterPaintingLeft),
                RecordField("CharacterPaintingRight", &Row::CharacterPaintingRight),
            };
        }
    };

    static constexpr std::string_view kTableName = "TopicLevel6Config";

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

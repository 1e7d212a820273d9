// The table generator's sample table: one column of every kind the generator writes. Loaded like
// the others; read only by the demonstration scene.
// Process-wide like every table class: ConfigManager fills it once per process (see there).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigPair.h"
#include "src/config/ConfigTable.h"

namespace sprout {

class TestConfig {
  public:
    struct Row {
        int SimpleValue = 0;
        std::vector<int> ListOfInt;
        std::vector<bool> ListOfBool;
        ConfigPair<std::string, std::string> ObjectValue;
        ConfigPair<int, int> ObjectValue2;
        std::vector<ConfigPair<int, float>> ObjectNestedInList;
        ConfigPair<ConfigPair<std::string, int>, ConfigPair<int, int>> ObjectNestedInObject;

        bool operator==(const Row&) const = default;

        static constexpr auto Fields() {
            return std::tuple{
                RecordField("SimpleValue", &Row::SimpleValue),
                RecordField("ListOfInt", &Row::ListOfInt),
                RecordField("ListOfBool", &Row::ListOfBool),
                RecordField("ObjectValue", &Row::ObjectValue),
                RecordField("ObjectValue2", &Row::ObjectValue2),
                RecordField("ObjectNestedInList", &Row::ObjectNestedInList),
                RecordField("ObjectNestedInObject", &Row::ObjectNestedInObject),
            };
        }
    };

    static constexpr std::string_view kTableName = "TestConfig";

    // The row whose `SimpleValue` is `simpleValue`; throws ConfigError "Config Not Found:`{0}`"
    // when none is.
    static const Row& FindBySimpleValue(int simpleValue);
    // All rows in file order.
    static const std::vector<Row>& Rows();
    // Replaces the rows with those of a table text; throws ConfigError (see ConfigTable).
    static void Deserialize(std::string_view text);
    static void Clear();

  private:
    using Table = ConfigTable<Row, &Row::SimpleValue>;
    static Table& Storage();
};

}  // namespace sprout

/*
 * Checks the lookup from level codes to numeric ids, including codes it must refuse.
 */
#include "src/architecture/LevelCodeTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sprout {
namespace {

// Case and spaces count: "Hearing" and " rpm" find nothing. Two codes share 2001, so an id does
// not always lead back to one code.
TEST(LevelCodeTableTest, MapsExactCodesOnly) {
    struct Case {
        std::string code;
        std::optional<int> id;
    };
    const Case cases[] = {
        {"hearing", 1001},      {"visual", 2001},
        {"attention", 2001},    {"words", 3001},
        {"rpm", 4001},          {"motion", 5001},
        {"social", 6001},       {"Hearing", std::nullopt},
        {"", std::nullopt},     {" rpm", std::nullopt},
        {"rpm ", std::nullopt}, {"1001", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelCodeTable::FindLevelId(c.code), c.id) << '"' << c.code << '"';
}

}  // namespace
}  // namespace sprout

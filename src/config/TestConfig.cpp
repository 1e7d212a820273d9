/*
 * Serves lookups by SimpleValue from one function-local table shared by all callers, so a
 * Deserialize or Clear shows in every later read.
 */
#include "src/config/TestConfig.h"

namespace sprout {

TestConfig::Table& TestConfig::Storage() {
    static Table table(kTableName);
    return table;
}

const TestConfig::Row& TestConfig::FindBySimpleValue(int simpleValue) {
    return Storage().Find(simpleValue);
}

const std::vector<TestConfig::Row>& TestConfig::Rows() {
    return Storage().Rows();
}

void TestConfig::Deserialize(std::string_view text) {
    Storage().Deserialize(text);
}

void TestConfig::Clear() {
    Storage().Clear();
}

}  // namespace sprout

// The host's test-run record (known to the start-up object as First::Data). Strings may come as
// null from the host; they then read as absent.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "src/architecture/RecordJson.h"

namespace sprout {

struct FirstData {
    std::optional<std::string> id;        // the host's test run, compared with "lumo_testId"
    std::optional<std::string> code;      // level codes the host already holds, comma-separated
    std::optional<std::string> nowcode;   // the level to play now; empty for the level map
    int sex = 0;                          // 1 boy, 2 girl, anything else boy
    std::optional<std::string> birthday;  // parsed leniently
    std::optional<std::string> userid;    // carried, not used
    std::optional<std::string> firstname;
    std::optional<std::string> lastname;
    std::optional<std::string> lang;  // "hans", "hant" or "en"

    static constexpr auto Fields() {
        return std::tuple{
            RecordField("id", &FirstData::id),
            RecordField("code", &FirstData::code),
            RecordField("nowcode", &FirstData::nowcode),
            RecordField("sex", &FirstData::sex),
            RecordField("birthday", &FirstData::birthday),
            RecordField("userid", &FirstData::userid),
            RecordField("firstname", &FirstData::firstname),
            RecordField("lastname", &FirstData::lastname),
            RecordField("lang", &FirstData::lang),
        };
    }
};

}  // namespace sprout

// The envelopes that cross the host bridge, as JSON with these member names in this order.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "src/app/FirstData.h"
#include "src/architecture/HostMessages.h"
#include "src/architecture/RecordJson.h"

namespace sprout {

// Received: {code, data}; data is read only for "startdata".
struct FlutterData {
    std::string code;
    std::optional<FirstData> data;

    static constexpr auto Fields() {
        return std::tuple{RecordField("code", &FlutterData::code),
                          RecordField("data", &FlutterData::data)};
    }
};

}  // namespace sprout

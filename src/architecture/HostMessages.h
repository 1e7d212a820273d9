// Module → host: one {code, data} envelope a line, as JSON with these members in this order; data
// is text ("" when there is none; for "answer" the result record's JSON text). The start-up
// object and the levels send through here.
// Main thread only (the platform's host bridge).
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "src/architecture/RecordJson.h"

namespace sprout {

struct SendToFlutterData {
    std::string code;
    std::string data;

    static constexpr auto Fields() {
        return std::tuple{RecordField("code", &SendToFlutterData::code),
                          RecordField("data", &SendToFlutterData::data)};
    }
};

class HostMessages {
  public:
    HostMessages() = delete;

    // Logs "发送数据到flutter " and the envelope, then sends it.
    static void SendDataToFlutter(const SendToFlutterData& data);
    // A "gamelog" line: logs "发送Log到flutter " and the text, then sends it.
    static void SendLogToFlutter(std::string_view data);
};

}  // namespace sprout

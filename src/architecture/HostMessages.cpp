/*
 * Wraps each message for the host in a JSON envelope, logs it and hands it to the bridge of the
 * platform current at the time of the call.
 */
#include "src/architecture/HostMessages.h"

#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "src/architecture/Platform.h"

namespace sprout {

void HostMessages::SendDataToFlutter(const SendToFlutterData& data) {
    std::string json = RecordJson::ToText(data);
    engine::log::Error("发送数据到flutter {}", json);
    Platform::Current().Host().SendToHost(json);
}

// Builds its own envelope instead of calling SendDataToFlutter, so the text is logged once.
void HostMessages::SendLogToFlutter(std::string_view data) {
    engine::log::Error("发送Log到flutter {}", data);
    Platform::Current().Host().SendToHost(
        RecordJson::ToText(SendToFlutterData{"gamelog", std::string(data)}));
}

}  // namespace sprout

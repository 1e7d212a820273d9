/*
 * Decodes a pose message completely before it calls the bound callback, so a listener is never
 * given a partly filled message.
 */
#include "src/feed/LumoEvent.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/Log.h"
#include "src/pose/PossJson.h"

namespace sprout {

namespace {

// at() throws on a missing member and get_to() on a wrong type; both are nlohmann exceptions,
// which ReceiveCameraData catches.
LumoEvent::Data ParseData(std::string_view text) {
    const auto j = nlohmann::json::parse(text);
    LumoEvent::Data data;
    const auto& size = j.at("size");
    size.at("width").get_to(data.size.width);
    size.at("height").get_to(data.size.height);
    j.at("poss").get_to(data.poss);
    return data;
}

}  // namespace

void LumoEvent::BindCameraData(std::function<void(Data)> callback) {
    _cameraDataCallBack = std::move(callback);
}

void LumoEvent::BindCameraChange(std::function<void()> callback) {
    _cameraChangeEnd = std::move(callback);
}

bool LumoEvent::ReceiveCameraData(std::string_view text) {
    Data data;
    // Only the parsing is guarded: an exception thrown by the callback below goes on to the caller
    // and is not logged as a bad message.
    try {
        data = ParseData(text);
    } catch (const nlohmann::json::exception& e) {
        engine::log::Warning("LumoEvent: pose message dropped: {}", e.what());
        return false;
    }
    if (_cameraDataCallBack)
        _cameraDataCallBack(std::move(data));
    return true;
}

void LumoEvent::ReceiveCameraChangeEnd() {
    if (_cameraChangeEnd)
        _cameraChangeEnd();
}

}  // namespace sprout

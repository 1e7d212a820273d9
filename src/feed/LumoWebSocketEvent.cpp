/*
 * Parses a pose message, checks all of it, and only then stores it, moves the marker nodes to the
 * first pose and passes a copy of the array on. Before Start the marker lists are empty, yet an
 * accepted message is still stored and handed over. Nodes are looked up through their handles at
 * each use, so one that has gone is skipped. SetCameraSize takes effect with the next accepted
 * message; markers already placed stay where they are.
 */
#include "src/feed/LumoWebSocketEvent.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "src/feed/LumoMarkerDepth.h"
#include "src/pose/PossJson.h"

namespace sprout {

namespace {

// Why a parsed message cannot be shown, or nothing when it can.
std::optional<std::string> RefusalOf(const std::vector<Poss>& poses) {
    if (poses.empty())
        return "it holds no pose";
    // Checks the poses that are not drawn too, because the recipient gets the whole array.
    for (size_t i = 0; i < poses.size(); ++i) {
        const auto& pose = poses[i];
        if (pose.keypoints.size() > LumoWebSocketEvent::MarkerCount ||
            pose.keypoints3D.size() > LumoWebSocketEvent::MarkerCount) {
            return fmt::format("pose {} holds {} keypoints and {} 3D keypoints (at most {} each)",
                               i, pose.keypoints.size(), pose.keypoints3D.size(),
                               LumoWebSocketEvent::MarkerCount);
        }
    }
    return std::nullopt;
}

engine::ui::Node* NodeAt(const std::vector<engine::ui::NodeHandle>& markers, size_t i) {
    return i < markers.size() ? markers[i].Get() : nullptr;
}

}  // namespace

LumoWebSocketEvent::LumoWebSocketEvent(Markers markers, PossRecipient recipient)
    : pointTemplate(markers.pointTemplate.Handle()),
      pointParent(markers.pointParent.Handle()),
      point3dTemplate(markers.point3dTemplate.Handle()),
      point3dParent(markers.point3dParent.Handle()),
      _postureManager(std::move(recipient)) {}

void LumoWebSocketEvent::Start() {
    if (started_)
        return;
    // Set whatever CreateMarkers returns, so a Start that found a template or parent gone is not
    // retried.
    started_ = true;
    _points = CreateMarkers(pointTemplate, pointParent, false);
    _points3d = CreateMarkers(point3dTemplate, point3dParent, true);
}

std::vector<engine::ui::NodeHandle> LumoWebSocketEvent::CreateMarkers(engine::ui::NodeHandle templ,
                                                                      engine::ui::NodeHandle parent,
                                                                      bool withDepth) {
    std::vector<engine::ui::NodeHandle> markers;
    auto* from = templ.Get();
    auto* under = parent.Get();
    if (from == nullptr || under == nullptr) {
        engine::log::Error("LumoWebSocketEvent: marker template or parent is gone; no markers");
        return markers;
    }
    markers.reserve(MarkerCount);
    for (size_t i = 0; i < MarkerCount; ++i) {
        auto& marker = under->AddChild(from->Clone());
        // Keeps a marker that already has a depth component from getting a second one.
        if (withDepth && marker.GetComponent<LumoMarkerDepth>() == nullptr)
            marker.AddComponent<LumoMarkerDepth>();
        markers.push_back(marker.Handle());
    }
    return markers;
}

bool LumoWebSocketEvent::ReceiveCameraData(std::string_view text) {
    // Parsed into a local, so a refused message leaves the stored poses as they were.
    std::vector<Poss> poses;
    try {
        poses = ParsePossArray(text);
    } catch (const nlohmann::json::exception& e) {
        engine::log::Warning("LumoWebSocketEvent: pose message dropped: {}", e.what());
        return false;
    }
    if (auto refusal = RefusalOf(poses)) {
        engine::log::Warning("LumoWebSocketEvent: pose message dropped: {}", *refusal);
        return false;
    }
    // RefusalOf has turned away an empty array, so front() is valid here.
    poss = std::move(poses);
    MoveMarkers(poss.front());
    if (_postureManager)
        _postureManager(poss);
    return true;
}

void LumoWebSocketEvent::MoveMarkers(const Poss& pose) {
    // Markers past the end of the pose keep their last position: with 20 keypoints, markers 20 to
    // 37 do not move.
    for (size_t i = 0; i < pose.keypoints.size(); ++i) {
        if (auto* marker = NodeAt(_points, i)) {
            const auto& k = pose.keypoints[i];
            // For a 1280 by 960 display at scale 2 the offsets are 640 and 480, so keypoint (100,
            // 50) lands at (-440, 380).
            marker->Transform().anchoredPosition = {k.x * _scale - _offSetX,
                                                    _offSetY - _scale * k.y};
        }
    }
    for (size_t i = 0; i < pose.keypoints3D.size(); ++i) {
        if (auto* marker = NodeAt(_points3d, i)) {
            const auto& k = pose.keypoints3D[i];
            // Neither scale nor offset applies to the 3D markers.
            marker->Transform().anchoredPosition = {k.x, k.y};
            if (auto* depth = marker->GetComponent<LumoMarkerDepth>())
                depth->z = k.z;
        }
    }
}

void LumoWebSocketEvent::GetMsg(const WebSocketMessage& message) {
    engine::log::Info("{}", message.data);
}

void LumoWebSocketEvent::SetCameraSize(float width, float height, float scale) {
    _offSetX = width / 2;
    _offSetY = height / 2;
    _scale = scale;
}

engine::ui::Node* LumoWebSocketEvent::Point(size_t i) const {
    return NodeAt(_points, i);
}

engine::ui::Node* LumoWebSocketEvent::Point3d(size_t i) const {
    return NodeAt(_points3d, i);
}

}  // namespace sprout

// The pose array receiver of the pose feed: takes one feed message, a JSON array of poses
// ([{"keypoints": [...], "keypoints3D": [...]}, ...]), shows the first pose as marker dots and
// hands the whole array, coordinates unchanged, to the posture recogniser.
//
// Markers: when it starts, 38 copies of pointTemplate are added under pointParent and 38 of
// point3dTemplate under point3dParent; the parents own them. Keypoint i of the first pose moves
// 2D marker i to (x · _scale − _offSetX, _offSetY − _scale · y) (picture pixels, y downward, to
// the display's centred, upward layout); 3D keypoint i moves 3D marker i to (x, y) with z kept on
// its LumoMarkerDepth.
//
// Refusals: a message that is not valid JSON of that shape, that holds no pose, or one of whose
// poses holds more than 38 keypoints or 38 3D keypoints is logged and dropped inside the receive
// operation: no marker moves, the last poses stay and nothing is handed over; no parse error
// leaves it.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ui/Node.h"
#include "engine/ui/NodeHandle.h"
#include "src/feed/WebSocketMessage.h"
#include "src/pose/Poss.h"
#include "src/pose/PostureManager.h"

namespace sprout {

class LumoWebSocketEvent {
  public:
    static constexpr size_t MarkerCount = 38;

    // The scene's marker templates and the nodes the markers go under.
    struct Markers {
        engine::ui::Node& pointTemplate;
        engine::ui::Node& pointParent;
        engine::ui::Node& point3dTemplate;
        engine::ui::Node& point3dParent;
    };
    // Where accepted poses go.
    using PossRecipient = std::function<void(std::vector<Poss>)>;

    // Hands the poses to `postureManager`, which must outlive this receiver.
    LumoWebSocketEvent(Markers markers, PostureManager& postureManager)
        : LumoWebSocketEvent(markers, [&postureManager](std::vector<Poss> poses) {
              postureManager.UpdatePoss(std::move(poses));
          }) {}
    LumoWebSocketEvent(Markers markers, PossRecipient recipient);

    // Creates the markers (once; later calls do nothing).
    void Start();

    // One feed message. Returns whether it was accepted.
    bool ReceiveCameraData(std::string_view text);

    // A server message: its text goes to the log, nothing else (which messages reach
    // ReceiveCameraData is the scene's wiring).
    void GetMsg(const WebSocketMessage& message);

    // The display's size and its pixels per picture pixel.
    void SetCameraSize(float width, float height, float scale);

    // The last accepted poses (empty at start).
    const std::vector<Poss>& Poses() const { return poss; }
    // Marker i, or null before Start or once its parent has destroyed it.
    engine::ui::Node* Point(size_t i) const;
    engine::ui::Node* Point3d(size_t i) const;

  private:
    static std::vector<engine::ui::NodeHandle> CreateMarkers(engine::ui::NodeHandle templ,
                                                             engine::ui::NodeHandle parent,
                                                             bool withDepth);
    void MoveMarkers(const Poss& pose);

    engine::ui::NodeHandle pointTemplate;
    engine::ui::NodeHandle pointParent;
    engine::ui::NodeHandle point3dTemplate;
    engine::ui::NodeHandle point3dParent;
    PossRecipient _postureManager;
    std::vector<engine::ui::NodeHandle> _points;
    std::vector<engine::ui::NodeHandle> _points3d;
    bool started_ = false;
    float _offSetX = 0;
    float _offSetY = 0;
    float _scale = 1;
    std::vector<Poss> poss;
};

}  // namespace sprout

/*
 * Drives the pose receiver with JSON arrays and checks both of its outputs: the marker nodes it
 * moves and the poses it hands to a callback. Start copies the two templates into markers,
 * SetCameraSize sets how picture pixels map to the display, and each accepted message then places
 * markers from its first pose and hands over all poses. A refused message leaves the markers, the
 * stored poses and the callback untouched. Messages may also arrive before Start or after markers
 * were destroyed.
 */
#include "src/feed/LumoWebSocketEvent.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Node.h"
#include "src/feed/CameraDisplayFit.h"
#include "src/feed/LumoMarkerDepth.h"
#include "src/pose/PossJson.h"

namespace engine::ui {
// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of Vec2. Failed position checks then show coordinates.
void PrintTo(Vec2 v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ")";
}
}  // namespace engine::ui

namespace sprout {
namespace {

using engine::ui::Node;
using engine::ui::Vec2;

// A position away from the origin tells a marker that was never moved from one that was placed at
// (0, 0).
constexpr Vec2 kTemplatePosition{7, 9};

// Keypoint i lies at (base + i, base + 2i), so no two share a position and a mix-up of index or
// axis shows. PoseWith(2, 0, 10) gives (10, 10) and (11, 12). In the 3D list x falls as i grows, y
// rises by 0.5 and z by 0.125, steps that a float holds exactly.
Poss PoseWith(size_t keypoints, size_t keypoints3D, float base = 0) {
    Poss pose;
    for (size_t i = 0; i < keypoints; ++i)
        pose.keypoints.push_back({base + i, base + 2 * i, -0.25f, 0.9f, "k" + std::to_string(i)});
    for (size_t i = 0; i < keypoints3D; ++i)
        pose.keypoints3D.push_back({base - i, base + 0.5f * i, 0.125f * i, 0.8f, "k3"});
    return pose;
}

// A scene with the two marker templates and their parents, and a receiver that records what it
// hands over.
class LumoWebSocketEventTest : public ::testing::Test {
  protected:
    // The receiver is built before the body below changes the templates. That works because the
    // copies are made in Start, which the tests call later, so the markers carry the position, the
    // size and the Dot child.
    LumoWebSocketEventTest()
        : canvas(std::make_unique<Node>("Canvas")),
          pointTemplate(canvas->AddChild("Point")),
          pointParent(canvas->AddChild("Points")),
          point3dTemplate(canvas->AddChild("Point3d")),
          point3dParent(canvas->AddChild("Points3d")),
          receiver({pointTemplate, pointParent, point3dTemplate, point3dParent},
                   [this](std::vector<Poss> poses) { handedOver.push_back(std::move(poses)); }) {
        pointTemplate.Transform().anchoredPosition = kTemplatePosition;
        pointTemplate.Transform().sizeDelta = {12, 12};
        pointTemplate.AddChild("Dot");
        point3dTemplate.Transform().anchoredPosition = kTemplatePosition;
    }

    // Requires Start to have run and the 2D markers to be alive, since the result of Point is
    // dereferenced without a check.
    std::vector<Vec2> PointPositions() const {
        std::vector<Vec2> positions;
        for (size_t i = 0; i < LumoWebSocketEvent::MarkerCount; ++i)
            positions.push_back(receiver.Point(i)->Transform().anchoredPosition);
        return positions;
    }

    std::unique_ptr<Node> canvas;
    Node& pointTemplate;
    Node& pointParent;
    Node& point3dTemplate;
    Node& point3dParent;
    // Declared before the receiver, whose callback appends to it, so the list exists before the
    // receiver is built and outlives it.
    std::vector<std::vector<Poss>> handedOver;
    LumoWebSocketEvent receiver;
};

TEST_F(LumoWebSocketEventTest, StartAddsCopiesOfTheTemplatesUnderTheParentsOnce) {
    EXPECT_EQ(receiver.Point(0), nullptr);
    receiver.Start();
    // The second Start must add nothing: the child counts below would otherwise be twice
    // MarkerCount.
    receiver.Start();

    ASSERT_EQ(pointParent.ChildCount(), LumoWebSocketEvent::MarkerCount);
    ASSERT_EQ(point3dParent.ChildCount(), LumoWebSocketEvent::MarkerCount);
    for (size_t i = 0; i < LumoWebSocketEvent::MarkerCount; ++i) {
        Node* point = receiver.Point(i);
        ASSERT_EQ(point, &pointParent.Child(i));
        EXPECT_EQ(point->Name(), "Point");
        EXPECT_EQ(point->Transform(), pointTemplate.Transform());
        EXPECT_NE(point->Find("Dot"), nullptr);
        ASSERT_EQ(receiver.Point3d(i), &point3dParent.Child(i));
        EXPECT_NE(receiver.Point3d(i)->GetComponent<LumoMarkerDepth>(), nullptr);
    }
    // An index one past the last marker gives null rather than a failure, the same answer as
    // before Start.
    EXPECT_EQ(receiver.Point(LumoWebSocketEvent::MarkerCount), nullptr);
    EXPECT_EQ(pointTemplate.Transform().anchoredPosition, kTemplatePosition);  // left as it was
}

TEST_F(LumoWebSocketEventTest, PlacesKeypointsFromPicturePixelsOnTheDisplay) {
    struct Case {
        const char* name;
        float x, y;
        Vec2 drawn;
    };
    // A 1920 × 1080 camera fitted into 960 × 540: offsets (480, 270), scale 0.5.
    const Case fitted[] = {
        {"picture centre at the display's centre", 960, 540, {0, 0}},
        {"top-left corner", 0, 0, {-480, 270}},
        {"bottom-right corner", 1920, 1080, {480, -270}},
        {"y grows downward in the picture, upward on the display", 960, 1000, {0, -230}},
    };
    const auto fit = FitCameraDisplay(1920, 1080);
    ASSERT_TRUE(fit.has_value());
    receiver.Start();
    // The receiver halves the shown size to get its offsets: a keypoint lands at (x * scale - 480,
    // 270 - y * scale). For (960, 1000) that is (480 - 480, 270 - 500), or (0, -230).
    receiver.SetCameraSize(fit->shownWidth, fit->shownHeight, fit->scale);
    Poss pose;
    for (const auto& c : fitted)
        pose.keypoints.push_back({c.x, c.y, 0, 1, c.name});
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray({pose})));
    for (size_t i = 0; i < std::size(fitted); ++i) {
        SCOPED_TRACE(fitted[i].name);
        EXPECT_EQ(receiver.Point(i)->Transform().anchoredPosition, fitted[i].drawn);
    }

    // Before any camera size: scale 1, no offsets.
    LumoWebSocketEvent fresh({pointTemplate, pointParent, point3dTemplate, point3dParent}, {});
    // This receiver never gets a size, so pixels pass through unscaled, yet y is still flipped:
    // (11, 12) is drawn at (11, -12).
    fresh.Start();
    ASSERT_TRUE(fresh.ReceiveCameraData(WritePossArray({PoseWith(2, 0, 10)})));
    EXPECT_EQ(fresh.Point(0)->Transform().anchoredPosition, (Vec2{10, -10}));
    EXPECT_EQ(fresh.Point(1)->Transform().anchoredPosition, (Vec2{11, -12}));
}

TEST_F(LumoWebSocketEventTest, Places3dMarkersAtTheKeypointsCoordinates) {
    receiver.Start();
    receiver.SetCameraSize(960, 540, 0.5f);  // applies to the 2D markers only
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray({PoseWith(0, 3, 1)})));
    for (size_t i = 0; i < 3; ++i) {
        const Node* marker = receiver.Point3d(i);
        const float fi = static_cast<float>(i);
        // Unlike the 2D markers, y keeps its sign here and no scale or offset is applied. Depth
        // goes to the LumoMarkerDepth component because the anchored position has two axes.
        EXPECT_EQ(marker->Transform().anchoredPosition, (Vec2{1 - fi, 1 + 0.5f * fi}));
        EXPECT_EQ(marker->GetComponent<LumoMarkerDepth>()->z, 0.125f * fi);
    }
    // The pose holds three 3D keypoints and no 2D ones, so the fourth 3D marker and the first 2D
    // marker must stay where the template put them.
    EXPECT_EQ(receiver.Point3d(3)->Transform().anchoredPosition, kTemplatePosition);
    EXPECT_EQ(receiver.Point(0)->Transform().anchoredPosition, kTemplatePosition);
}

TEST_F(LumoWebSocketEventTest, ShowsTheFirstPoseAndHandsOverEveryPoseUnchanged) {
    receiver.Start();
    receiver.SetCameraSize(960, 540, 0.5f);
    // The second pose has more keypoints than the first, so drawing it by mistake would move
    // markers 2 to 4, which the loop below expects at the template position.
    const std::vector<Poss> poses = {PoseWith(2, 1, 100), PoseWith(5, 5, 300)};
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray(poses)));

    const auto positions = PointPositions();
    // With scale 0.5, keypoint (100, 100) is drawn at (-430, 220) and keypoint (101, 102) at
    // (-429.5, 219).
    EXPECT_EQ(positions[0], (Vec2{100 * 0.5f - 480, 270 - 0.5f * 100}));
    EXPECT_EQ(positions[1], (Vec2{101 * 0.5f - 480, 270 - 0.5f * 102}));
    for (size_t i = 2; i < positions.size(); ++i)
        EXPECT_EQ(positions[i], kTemplatePosition) << "marker " << i;
    EXPECT_EQ(receiver.Point3d(1)->Transform().anchoredPosition, kTemplatePosition);

    ASSERT_EQ(handedOver.size(), 1u);
    ASSERT_EQ(handedOver[0].size(), 2u);
    EXPECT_EQ(WritePossArray(handedOver[0]), WritePossArray(poses));  // picture pixels, as sent
    EXPECT_EQ(WritePossArray(receiver.Poses()), WritePossArray(poses));
}

TEST_F(LumoWebSocketEventTest, RefusesMessagesItCannotShowAndChangesNothing) {
    receiver.Start();
    // An accepted message comes first so that there are shown markers and stored poses for a
    // refused one to disturb. Without it, a receiver that cleared its state on failure could pass.
    const std::vector<Poss> first = {PoseWith(3, 3, 50)};
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray(first)));
    const auto shown = PointPositions();
    const Vec2 shown3d = receiver.Point3d(0)->Transform().anchoredPosition;

    struct Case {
        const char* name;
        std::string text;
    };
    // A pose with 39 entries is refused in either list, and also in second place, although that
    // pose would not be drawn. The object case strips the outer brackets from a valid array, so
    // the pose itself is sound and the missing array is what gets it refused.
    const Case refused[] = {
        {"no pose", "[]"},
        {"39 keypoints", WritePossArray({PoseWith(39, 0)})},
        {"39 3D keypoints", WritePossArray({PoseWith(1, 39)})},
        {"39 keypoints in the second pose", WritePossArray({PoseWith(1, 1), PoseWith(39, 1)})},
        {"not JSON", "[{\"keypoints\": ["},
        {"an object, not an array",
         WritePossArray(first).substr(1, WritePossArray(first).size() - 2)},
        {"a keypoint without a name", R"([{"keypoints": [{"x": 1, "y": 2, "z": 3, "score": 1}],)"
                                      R"( "keypoints3D": []}])"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        engine::log::ScopedLogCapture log;
        EXPECT_FALSE(receiver.ReceiveCameraData(c.text));
        EXPECT_TRUE(log.Contains("LumoWebSocketEvent: pose message dropped"));
        // Checked after every refusal, because a receiver that moved markers while still
        // validating would leave a half-applied pose behind.
        EXPECT_EQ(PointPositions(), shown);
        EXPECT_EQ(receiver.Point3d(0)->Transform().anchoredPosition, shown3d);
        EXPECT_EQ(WritePossArray(receiver.Poses()), WritePossArray(first));
    }
    EXPECT_EQ(handedOver.size(), 1u);

    // 38 of each is the most a pose may hold.
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray({PoseWith(38, 38, 1)})));
    // The last keypoint has i = 37 and base 1, so it lies at (38, 75). No camera size was set, so
    // it is drawn at (38, -75).
    EXPECT_EQ(receiver.Point(37)->Transform().anchoredPosition, (Vec2{38, -75}));
    EXPECT_EQ(handedOver.size(), 2u);
}

TEST_F(LumoWebSocketEventTest, GetMsgOnlyLogsTheText) {
    receiver.Start();
    // The text is a valid pose message that ReceiveCameraData would accept, so the empty results
    // below show that GetMsg does not pass it on.
    const WebSocketMessage message{"id", nullptr, WritePossArray({PoseWith(2, 2, 5)})};
    engine::log::ScopedLogCapture log;
    receiver.GetMsg(message);
    EXPECT_TRUE(log.Contains(message.data));
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(receiver.Poses().empty());
    EXPECT_EQ(receiver.Point(0)->Transform().anchoredPosition, kTemplatePosition);
}

TEST_F(LumoWebSocketEventTest, SkipsMarkersThatAreGoneOrNotYetCreated) {
    // Before Start there are no markers, but the poses still go to the recogniser.
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray({PoseWith(2, 2)})));
    EXPECT_EQ(handedOver.size(), 1u);

    receiver.Start();
    pointParent.DestroyChildren();
    // One 3D marker is destroyed and its neighbours kept, so that the next message has to step
    // over a gap in the middle of its work.
    point3dParent.Child(0).Destroy();
    EXPECT_EQ(receiver.Point(0), nullptr);
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray({PoseWith(2, 2, 5)})));
    // Marker 1 keeps its index although the parent's first child is gone. With base 5 its keypoint
    // is (5 - 1, 5 + 0.5), which is (4, 5.5).
    EXPECT_EQ(receiver.Point3d(1)->Transform().anchoredPosition, (Vec2{4, 5.5f}));
    EXPECT_EQ(handedOver.size(), 2u);
}

}  // namespace
}  // namespace sprout

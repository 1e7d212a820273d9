/*
 * Feeds JSON text to a receiver and watches what comes out through its callbacks. A well-formed
 * message is parsed into a picture size and a list of poses and passed to the data callback, while
 * a malformed one yields false, a log entry and no call. Camera changes travel through a separate
 * callback that carries no data.
 */
#include "src/feed/LumoEvent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace sprout {
namespace {

// The second pose has two empty arrays, which is valid: both must be present, but neither needs
// entries.
constexpr const char* kMessage =
    R"({"size": {"width": 1280, "height": 720}, "poss": [{"keypoints": [{"x": 640, "y": 360,)"
    R"( "z": -0.5, "score": 0.9, "name": "nose"}], "keypoints3D": []}, {"keypoints": [],)"
    R"( "keypoints3D": []}]})";

TEST(LumoEvent, ForwardsAMessageToTheBoundCallback) {
    LumoEvent receiver;
    std::vector<LumoEvent::Data> received;
    receiver.BindCameraData([&](LumoEvent::Data data) { received.push_back(std::move(data)); });

    EXPECT_TRUE(receiver.ReceiveCameraData(kMessage));

    ASSERT_EQ(received.size(), 1u);
    const auto& data = received[0];
    EXPECT_EQ(data.size.width, 1280);
    EXPECT_EQ(data.size.height, 720);
    ASSERT_EQ(data.poss.size(), 2u);
    ASSERT_EQ(data.poss[0].keypoints.size(), 1u);
    EXPECT_EQ(data.poss[0].keypoints[0].x, 640);
    EXPECT_EQ(data.poss[0].keypoints[0].z, -0.5f);
    EXPECT_EQ(data.poss[0].keypoints[0].name, "nose");
}

TEST(LumoEvent, CallsOnlyTheCallbacksThatAreBound) {
    LumoEvent receiver;
    EXPECT_TRUE(receiver.ReceiveCameraData(kMessage));  // no callback: nothing to call
    receiver.ReceiveCameraChangeEnd();

    int changes = 0;
    receiver.BindCameraChange([&] { ++changes; });
    receiver.ReceiveCameraChangeEnd();
    receiver.ReceiveCameraChangeEnd();
    EXPECT_EQ(changes, 2);

    // Binding an empty function unbinds the earlier one, so the next change must neither reach the
    // counter nor fail on the empty function.
    receiver.BindCameraChange({});
    receiver.ReceiveCameraChangeEnd();
    EXPECT_EQ(changes, 2);
}

TEST(LumoEvent, DropsTextThatIsNotAMessageAndLogsIt) {
    // The last text lacks keypoints3D in its pose, so one incomplete pose is enough to drop the
    // whole message.
    const char* const bad[] = {
        "{\"size\": {\"width\": 1280, \"height\"",                           // cut off
        "[]",                                                                // not an object
        "{\"poss\": []}",                                                    // no size
        "{\"size\": {\"width\": 1280}, \"poss\": []}",                       // no height
        "{\"size\": {\"width\": \"1280\", \"height\": 720}, \"poss\": []}",  // width as a string
        "{\"size\": {\"width\": 1280, \"height\": 720}, \"poss\": {}}",      // poses not an array
        "{\"size\": {\"width\": 1280, \"height\": 720}, \"poss\": [{\"keypoints\": []}]}",
    };
    LumoEvent receiver;
    int calls = 0;
    receiver.BindCameraData([&](LumoEvent::Data) { ++calls; });
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A fresh capture for each text keeps the log entry of an earlier one from satisfying the
        // check.
        engine::log::ScopedLogCapture log;
        EXPECT_FALSE(receiver.ReceiveCameraData(text));
        EXPECT_TRUE(log.Contains("LumoEvent: pose message dropped"));
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace sprout

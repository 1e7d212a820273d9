// The receiver wired to the real recogniser: what is handed over is what the rules evaluate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/TestLoop.h"
#include "engine/ui/Node.h"
#include "src/feed/LumoWebSocketEvent.h"
#include "src/pose/PossJson.h"
#include "src/pose/PostureManager.h"
#include "tests/src/feed/FeedFigures.h"

namespace sprout {
namespace {

using engine::ui::Node;
using feedtest::StandingFigure;
using feedtest::TurnedLeftFigure;

class LumoWebSocketEventPostureTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, not in the order written here. The receiver takes
    // nodes from canvas and is tied to postureManager, so both must stay declared before it.
    // Recognition is started here too, so each test begins with the left-turn task already waiting
    // for poses.
    LumoWebSocketEventPostureTest()
        : postureManager(test.loop, nullptr),
          canvas(std::make_unique<Node>("Canvas")),
          receiver({canvas->AddChild("Point"), canvas->AddChild("Points"),
                    canvas->AddChild("Point3d"), canvas->AddChild("Points3d")},
                   postureManager) {
        receiver.Start();
        postureManager.StartBodyRecognition({
            .possType = PostureManager::PossType::听指令转方向左,
            .readyCallBack = [this] { events.push_back("ready"); },
            .successCallBack = [this] { events.push_back("success"); },
            .failCallBack = [this] { events.push_back("fail"); },
        });
    }

    engine::TestLoop test;
    PostureManager postureManager;
    std::unique_ptr<Node> canvas;
    LumoWebSocketEvent receiver;
    std::vector<std::string> events;
};

TEST_F(LumoWebSocketEventPostureTest, TheRecogniserJudgesTheFirstPoseOfAMessage) {
    // The turned child is second: the rules read the facing one and keep waiting.
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray({StandingFigure(), TurnedLeftFigure()})));
    // The loop has to be stepped before the events are read. Ten steps with the turned child in
    // second place bring ready but no success.
    test.Steps(10);
    EXPECT_EQ(events, (std::vector<std::string>{"ready"}));

    // Swapping the two poses is the sole change in input, so the added success comes from which
    // pose is first. Comparing the whole list also rules out a fail or a second ready.
    ASSERT_TRUE(receiver.ReceiveCameraData(WritePossArray({TurnedLeftFigure(), StandingFigure()})));
    test.Steps(10);
    EXPECT_EQ(events, (std::vector<std::string>{"ready", "success"}));
}

}  // namespace
}  // namespace sprout

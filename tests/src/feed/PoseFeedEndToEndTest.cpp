// The whole pose feed: the posefeed tool plays a keypoint stream into a real server on 127.0.0.1,
// whose messages reach the pose receiver and through it the recogniser.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/TestLoop.h"
#include "engine/ui/Node.h"
#include "src/feed/CameraDisplayFit.h"
#include "src/feed/LumoWebSocketEvent.h"
#include "src/feed/WebSocketServer.h"
#include "src/pose/PossJson.h"
#include "src/pose/PostureManager.h"
#include "tests/src/feed/FeedFigures.h"

extern char** environ;

namespace sprout {
namespace {

using feedtest::kLeftEar;
using Clock = std::chrono::steady_clock;

// A program started by the test; killed and reaped if it is still running at the end.
class ChildProcess {
  public:
    explicit ChildProcess(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The exit code once the program has ended by itself, without waiting.
    std::optional<int> Exited() {
        int status = 0;
        if (!status_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::filesystem::path StreamFile(const std::vector<PossFrame>& frames) {
    const char* env = std::getenv("SPROUT_TEST_TMP");
    const auto base =
        env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    const auto path = base / ("posefeed-turn-" + std::to_string(getpid()) + ".jsonl");
    std::ofstream out(path);
    WritePossStream(out, frames);
    return path;
}

TEST(PoseFeedEndToEnd, AStreamedTurnReachesTheRecogniser) {
    engine::TestLoop test;
    PostureManager postureManager(test.loop, nullptr);
    auto canvas = std::make_unique<engine::ui::Node>("Canvas");
    LumoWebSocketEvent receiver({canvas->AddChild("Point"), canvas->AddChild("Points"),
                                 canvas->AddChild("Point3d"), canvas->AddChild("Points3d")},
                                postureManager);
    receiver.Start();
    const auto fit = FitCameraDisplay(1280, 720);  // shown 960 × 540, scale 0.75
    ASSERT_TRUE(fit.has_value());
    receiver.SetCameraSize(fit->shownWidth, fit->shownHeight, fit->scale);

    WebSocketServer server;  // 127.0.0.1, any free port
    int messages = 0;
    bool closed = false;
    server.onMessage.Add([&](const WebSocketMessage& message) {
        ++messages;
        receiver.ReceiveCameraData(message.data);
    });
    server.onClose.Add([&](const auto&) { closed = true; });
    ASSERT_TRUE(server.Start());
    server.DeliverEveryFrame(test.loop);

    std::vector<std::string> events;
    std::optional<float> leftEarAtSuccess;
    postureManager.StartBodyRecognition({
        .possType = PostureManager::PossType::听指令转方向左,
        .readyCallBack = [&] { events.push_back("ready"); },
        .successCallBack =
            [&] {
                events.push_back("success");
                leftEarAtSuccess = receiver.Poses().at(0).keypoints.at(kLeftEar).z;
            },
        .failCallBack = [&] { events.push_back("fail"); },
    });

    // Eight frames facing the camera, then eight turned to the left.
    constexpr int kFrames = 16;
    std::vector<PossFrame> frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(
            {i / 30.0,
             {i < kFrames / 2 ? feedtest::StandingFigure() : feedtest::TurnedLeftFigure()}});
    }
    const auto stream = StreamFile(frames);
    ChildProcess posefeed({SPROUT_POSEFEED_BINARY, "127.0.0.1", std::to_string(server.Port()),
                           stream.string(), "--rate", "120"});
    ASSERT_TRUE(posefeed.Started());

    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (int frame = 0; frame < 20000 && Clock::now() < deadline; ++frame) {
        if (closed && posefeed.Exited())
            break;
        test.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    test.Steps(2);  // the recogniser's look at the last message
    std::error_code ignored;
    std::filesystem::remove(stream, ignored);

    EXPECT_EQ(posefeed.Exited(), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(messages, kFrames);
    EXPECT_EQ(events, (std::vector<std::string>{"ready", "success"}));
    EXPECT_EQ(leftEarAtSuccess, -0.2f);  // judged on a turned frame, not a facing one
    EXPECT_EQ(postureManager.CurrentPossType(), PostureManager::PossType::未选择);
    // The nose at (640, 150) of the 1280 × 720 picture, on the 960 × 540 display.
    EXPECT_EQ(receiver.Point(0)->Transform().anchoredPosition, (engine::ui::Vec2{0, 157.5f}));
}

}  // namespace
}  // namespace sprout

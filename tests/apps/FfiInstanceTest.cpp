/*
 * Tests FfiInstance from the host's side: texts go in through Deliver, from the test's thread or
 * another, and come back through a C callback that HostSide records. An echo receiver, registered
 * by Post on the module side, closes that round trip, so order, text lengths and the calling
 * thread can be checked. Nothing is answered until frames run, either by RunFrames on the caller's
 * thread or by the loop thread. The last tests check that the two ways exclude each other and that
 * a second frame loop is refused.
 */
#include "apps/ffi/FfiInstance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"

namespace sprout {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// What the host's C callback saw; filled from whichever thread runs the frames.
struct HostSide {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
    bool terminated = true;

    static void Callback(void* user, const char* text, size_t len) {
        auto* self = static_cast<HostSide*>(user);
        std::lock_guard lock(self->mutex);
        self->texts.emplace_back(text, len);
        // Once a text lacks its terminator the flag stays false. text[len] lies just past the
        // counted bytes, where a C host expects the zero.
        self->terminated = self->terminated && text[len] == '\0';
        self->threads.push_back(std::this_thread::get_id());
        self->wake.notify_all();
    }
    bool WaitForTexts(size_t count) {
        // Waits for at least `count` texts, up to ten seconds, so a lost callback fails the test
        // instead of hanging it.
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, 10s, [&] { return texts.size() >= count; });
    }
};

// Makes the module side answer every "Echo" call by sending "echo:<text>" to the host.
void RegisterEcho(FfiInstance& instance) {
    instance.Post([](engine::HostBridge& bridge) {
        bridge.RegisterReceiver("Echo", [&bridge](std::string_view text) {
            bridge.SendToHost("echo:" + std::string(text));
        });
    });
}

TEST(FfiInstanceTest, CallerDrivenFramesDeliverInOrderAndSendThroughTheCallback) {
    FfiInstance instance{engine::Settings()};
    HostSide host;
    instance.SetSendCallback(&HostSide::Callback, &host);
    RegisterEcho(instance);
    // Delivered from another thread before the first frame, then after.
    std::thread([&] { instance.Deliver("Echo", "one"); }).join();
    instance.RunFrames(1);
    // The length is given because the text holds a zero byte: "two", the zero and "x" make 5, and
    // with "echo:" in front 10 come back.
    std::thread([&] { instance.Deliver("Echo", std::string("two\0x", 5)); }).join();
    instance.RunFrames(1);
    ASSERT_TRUE(host.WaitForTexts(2));
    EXPECT_THAT(host.texts, ElementsAre("echo:one", std::string("echo:two\0x", 10)));
    EXPECT_TRUE(host.terminated);
    EXPECT_THAT(host.threads, ElementsAre(std::this_thread::get_id(), std::this_thread::get_id()));
}

TEST(FfiInstanceTest, UnknownCallsAreLoggedAndTextsWithoutCallbackDropped) {
    FfiInstance instance{engine::Settings()};
    engine::log::ScopedLogCapture capture;
    instance.Deliver("ReceiveFlutterData", R"({"x":1})");
    instance.Post([](engine::HostBridge& bridge) { bridge.SendToHost("nobody listens"); });
    instance.RunFrames(2);
    EXPECT_EQ(capture.Count(R"(host call ReceiveFlutterData: {"x":1})"), 1u);
    EXPECT_EQ(capture.Count("dropped"), 1u);
}

TEST(FfiInstanceTest, LoopThreadRunsFramesAndCallsBackOnItsOwnThread) {
    FfiInstance instance{engine::Settings()};
    HostSide host;
    instance.SetSendCallback(&HostSide::Callback, &host);
    RegisterEcho(instance);
    // Delivered before the loop thread exists, this text must be kept and answered ahead of
    // "late".
    instance.Deliver("Echo", "early");
    instance.StartLoopThread();
    instance.Deliver("Echo", "late");
    ASSERT_TRUE(host.WaitForTexts(2));
    // The thread is stopped first, since the checks below read the host's vectors without its
    // mutex.
    instance.StopLoopThread();
    EXPECT_THAT(host.texts, ElementsAre("echo:early", "echo:late"));
    EXPECT_NE(host.threads[0], std::this_thread::get_id());
    EXPECT_EQ(host.threads[0], host.threads[1]);
    instance.StopLoopThread();  // a second stop is harmless
}

TEST(FfiInstanceTest, OneWayOfRunningFramesPerInstance) {
    {
        FfiInstance instance{engine::Settings()};
        instance.StartLoopThread();
        EXPECT_THROW(instance.RunFrames(1), std::logic_error);
        EXPECT_THROW(instance.StartLoopThread(), std::logic_error);
    }
    {
        FfiInstance instance{engine::Settings()};
        // One frame run by the caller settles the choice: the loop thread is then refused, and so
        // are frames from any other thread.
        instance.RunFrames(1);
        EXPECT_THROW(instance.StartLoopThread(), std::logic_error);
        std::thread other([&] { EXPECT_THROW(instance.RunFrames(1), std::logic_error); });
        other.join();
    }
}

TEST(FfiInstanceTest, RefusedWhileAnotherFrameLoopIsAlive) {
    engine::TestLoop other;
    EXPECT_THROW(FfiInstance{engine::Settings()}, std::runtime_error);
}

}  // namespace
}  // namespace sprout

/*
 * Checks the two-way text channel between the engine and its host. Incoming calls go through
 * Deliver, which looks up a receiver by name, or else turns to the unknown-call handler or logs an
 * error. Outgoing texts go through SendToHost: InMemoryHostBridge records them in order, while
 * CallbackHostBridge passes them to a function that can be replaced at any time, even from another
 * thread. Exceptions thrown by receivers or by the send function are logged and do not reach the
 * caller.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/host/CallbackHostBridge.h"
#include "engine/host/InMemoryHostBridge.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

TEST(InMemoryHostBridgeTest, RecordsSentTextsInOrderUntilCleared) {
    InMemoryHostBridge bridge;
    bridge.SendToHost("first");
    // An empty text is a message like any other and must be recorded. The next one holds quotes
    // and a line break, which must come through unchanged.
    bridge.SendToHost("");
    bridge.SendToHost("{\"a\":\n1}");
    EXPECT_THAT(bridge.Sent(), ElementsAre("first", "", "{\"a\":\n1}"));
    bridge.ClearSent();
    EXPECT_TRUE(bridge.Sent().empty());
    bridge.SendToHost("after");
    EXPECT_THAT(bridge.Sent(), ElementsAre("after"));
}

TEST(HostBridgeTest, DeliversToTheReceiverOfTheName) {
    InMemoryHostBridge bridge;
    std::vector<std::string> calls;
    bridge.RegisterReceiver("ReceiveFlutterData", [&](std::string_view text) {
        // The view does not own its characters, so the text is copied before it is stored.
        calls.push_back("R:" + std::string(text));
    });
    bridge.RegisterReceiver("HandleWebFnCall", [&](std::string_view text) {
        calls.push_back("H:" + std::string(text));
    });
    // Called in the opposite order to the registrations, so that only the name can explain which
    // receiver ran.
    EXPECT_TRUE(bridge.Deliver("HandleWebFnCall", "1"));
    EXPECT_TRUE(bridge.Deliver("ReceiveFlutterData", "2"));
    EXPECT_THAT(calls, ElementsAre("H:1", "R:2"));
}

TEST(HostBridgeTest, UnknownNameIsFalseWithOneErrorNamingIt) {
    InMemoryHostBridge bridge;
    log::ScopedLogCapture capture;
    EXPECT_FALSE(bridge.Deliver("ReceiveFlutterData", "{}"));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, log::Level::Error);
    EXPECT_TRUE(capture.Contains("ReceiveFlutterData"));
}

TEST(HostBridgeTest, UnknownCallHandlerTakesCallsWithoutReceiver) {
    InMemoryHostBridge bridge;
    std::vector<std::string> unknown;
    // The handler takes the place of the error line, yet Deliver still returns false because no
    // receiver had the name.
    bridge.SetUnknownCallHandler([&](std::string_view name, std::string_view text) {
        unknown.push_back(std::string(name) + "=" + std::string(text));
    });
    bridge.RegisterReceiver("Known", [](std::string_view) {});
    log::ScopedLogCapture capture;
    EXPECT_FALSE(bridge.Deliver("Other", "x"));
    EXPECT_TRUE(bridge.Deliver("Known", "y"));
    EXPECT_THAT(unknown, ElementsAre("Other=x"));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(HostBridgeTest, ReRegisteringReplacesAndUnregisterRemoves) {
    InMemoryHostBridge bridge;
    std::vector<int> calls;
    bridge.RegisterReceiver("A", [&](std::string_view) { calls.push_back(1); });
    bridge.RegisterReceiver("A", [&](std::string_view) { calls.push_back(2); });
    bridge.Deliver("A", "");
    bridge.UnregisterReceiver("A");
    EXPECT_FALSE(bridge.HasReceiver("A"));
    log::ScopedLogCapture capture;
    EXPECT_FALSE(bridge.Deliver("A", ""));
    // Only the second function ran, and only once: the new registration replaced the first instead
    // of adding to it, and the call after unregistering reached nobody.
    EXPECT_THAT(calls, ElementsAre(2));
}

TEST(HostBridgeTest, ReceiverMayUnregisterItselfWhileRunning) {
    InMemoryHostBridge bridge;
    int calls = 0;
    bridge.RegisterReceiver("Once", [&](std::string_view text) {
        // Removes the function that is running at this moment. The next line still uses its
        // captures, so Deliver must keep the function alive until it returns.
        bridge.UnregisterReceiver("Once");
        calls += static_cast<int>(text.size());
    });
    EXPECT_TRUE(bridge.Deliver("Once", "abc"));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(bridge.HasReceiver("Once"));
}

TEST(HostBridgeTest, ThrowingReceiverIsLoggedWithTheCallName) {
    InMemoryHostBridge bridge;
    bridge.RegisterReceiver("HandleWebFnCall",
                            [](std::string_view) { throw std::runtime_error("bad payload"); });
    log::ScopedLogCapture capture;
    // The result is true even though the receiver throws, because it tells whether a receiver was
    // found and not whether it succeeded.
    EXPECT_TRUE(bridge.Deliver("HandleWebFnCall", "x"));
    EXPECT_EQ(capture.Count("HandleWebFnCall failed: bad payload"), 1u);
}

TEST(CallbackHostBridgeTest, ForwardsToTheCurrentFunctionAndDropsWithoutOne) {
    std::vector<std::string> first, second;
    CallbackHostBridge bridge([&](std::string_view text) { first.emplace_back(text); });
    bridge.SendToHost("a");
    bridge.SetSendFunction([&](std::string_view text) { second.emplace_back(text); });
    bridge.SendToHost("b");
    // An empty function counts as none, so the next send is dropped with one log line and is not
    // kept for later.
    bridge.SetSendFunction({});
    log::ScopedLogCapture capture;
    bridge.SendToHost("c");
    EXPECT_THAT(first, ElementsAre("a"));
    EXPECT_THAT(second, ElementsAre("b"));
    EXPECT_EQ(capture.Count("dropped"), 1u);
}

TEST(CallbackHostBridgeTest, FunctionMayBeSwappedFromAnotherThreadWhileSending) {
    CallbackHostBridge bridge;
    log::ScopedLogCapture capture;
    std::atomic<int> sends{0};
    // The swaps and the sends run with no agreed order, so the bridge has to guard the function it
    // is about to call. How many of the 200 sends arrive differs from run to run.
    std::thread swapper([&] {
        for (int i = 0; i < 200; ++i)
            bridge.SetSendFunction([&](std::string_view) { ++sends; });
    });
    for (int i = 0; i < 200; ++i)
        bridge.SendToHost("x");  // before the first swap a send is dropped with a warning
    swapper.join();
    // After the join a function is certainly in place, so this send always counts. That makes "at
    // least 1" the only bound that holds on every run.
    bridge.SendToHost("last");
    EXPECT_GE(sends.load(), 1);
}

TEST(CallbackHostBridgeTest, ThrowingFunctionIsLogged) {
    CallbackHostBridge bridge([](std::string_view) { throw std::runtime_error("host gone"); });
    log::ScopedLogCapture capture;
    // The exception must stop inside this call, since letting it out would end the test as a
    // failure.
    bridge.SendToHost("x");
    EXPECT_EQ(capture.Count("host gone"), 1u);
}

}  // namespace
}  // namespace engine

#include "src/feed/WebSocketEventQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "src/feed/WebSocketGuid.h"

namespace sprout {
namespace {

WebSocketEvent Message(int n) {
    return {std::to_string(n), WebSocketEventType::Message, nullptr, std::to_string(n)};
}

std::vector<std::string> Ids(const std::vector<WebSocketEvent>& events) {
    std::vector<std::string> ids;
    for (const auto& e : events)
        ids.push_back(e.id);
    return ids;
}

TEST(WebSocketEventQueue, DrainsEverythingInOrder) {
    WebSocketEventQueue queue(10, 1000);
    std::vector<WebSocketEvent> batch;
    batch.push_back(Message(1));
    batch.push_back(Message(2));
    ASSERT_TRUE(queue.Push(batch));
    EXPECT_TRUE(batch.empty());
    ASSERT_TRUE(queue.Push(Message(3)));
    std::vector<WebSocketEvent> out;
    queue.Drain(out);
    EXPECT_EQ(Ids(out), (std::vector<std::string>{"1", "2", "3"}));
    queue.Drain(out);
    EXPECT_TRUE(out.empty());
}

// A producer waits while its batch does not fit, and goes on once the consumer has drained.
TEST(WebSocketEventQueue, AFullQueueHoldsTheProducerBack) {
    WebSocketEventQueue queue(4, 1000);
    std::atomic<int> pushed{0};
    std::thread producer([&] {
        for (int i = 0; i < 12; ++i) {
            if (queue.Push(Message(i)))
                ++pushed;
        }
    });
    std::vector<std::string> received;
    std::vector<WebSocketEvent> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.size() < 12 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        if (pushed.load() < 4 + static_cast<int>(received.size()))
            continue;  // let the producer run into the bound before draining
        queue.Drain(out);
        EXPECT_LE(out.size(), 4u);
        for (auto& e : out)
            received.push_back(e.id);
    }
    producer.join();
    EXPECT_EQ(received, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                  "10", "11"}));
}

// The bound in text bytes holds a producer back as the bound in events does.
TEST(WebSocketEventQueue, AQueueFullOfTextHoldsTheProducerBack) {
    WebSocketEventQueue queue(100, 10);
    ASSERT_TRUE(queue.Push(Message(123456)));  // 6 bytes
    std::atomic<bool> pushed{false};
    std::thread producer([&] { pushed = queue.Push(Message(654321)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pushed.load());  // 12 bytes would not fit
    std::vector<WebSocketEvent> out;
    queue.Drain(out);
    producer.join();
    EXPECT_TRUE(pushed.load());
    queue.Drain(out);
    EXPECT_EQ(Ids(out), (std::vector<std::string>{"654321"}));
}

// Delivered events go back to a producer, to be freed on its thread.
TEST(WebSocketEventQueue, HandsDeliveredEventsBackToAProducer) {
    WebSocketEventQueue queue(10, 1000);
    ASSERT_TRUE(queue.Push(Message(1)));
    std::vector<WebSocketEvent> out;
    queue.Drain(out);
    queue.Drain(out);  // hands back event 1
    std::vector<WebSocketEvent> batch, delivered;
    batch.push_back(Message(2));
    ASSERT_TRUE(queue.Push(batch, nullptr, &delivered));
    EXPECT_EQ(Ids(delivered), (std::vector<std::string>{"1"}));
    queue.Drain(out);
    EXPECT_EQ(Ids(out), (std::vector<std::string>{"2"}));
}

TEST(WebSocketEventQueue, CloseAndCancelReleaseWaitingProducers) {
    WebSocketEventQueue queue(1, 1000);
    ASSERT_TRUE(queue.Push(Message(0)));
    std::atomic<bool> cancel{false};
    bool cancelled = true, closed = true;
    std::thread first([&] { cancelled = queue.Push(Message(1), &cancel); });
    cancel = true;
    queue.WakeProducers();
    first.join();
    EXPECT_FALSE(cancelled);
    std::thread second([&] { closed = queue.Push(Message(2)); });
    queue.Close();
    second.join();
    EXPECT_FALSE(closed);
    std::vector<WebSocketEvent> out;
    queue.Drain(out);
    EXPECT_EQ(Ids(out), (std::vector<std::string>{"0"}));
}

TEST(WebSocketGuid, GivesDistinctVersion4Text) {
    WebSocketGuid guid;
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = guid.Next();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace sprout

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

WebSocketEvent Text(int n, std::size_t size) {
    return {std::to_string(n), WebSocketEventType::Message, nullptr, std::string(size, 'x')};
}

// Delivered events come back to producers as spares, as many as each push held, with their text
// storage and without their connection; spares are bounded by twice the queue's payload bytes, and
// a text too large to keep is freed.
TEST(WebSocketEventQueue, ReusesDeliveredEventsAsSpares) {
    WebSocketEventQueue queue(10, 250);  // spares: up to 500 bytes of text storage
    const auto owner = std::make_shared<int>(0);
    const std::shared_ptr<WebSocketConnection> connection(owner, nullptr);
    std::vector<WebSocketEvent> batch;
    batch.push_back(Text(0, WebSocketEventQueue::kMaxSpareText + 1));
    for (int i = 1; i <= 6; ++i)
        batch.push_back(Text(i, 100));
    for (auto& event : batch)
        event.connection = connection;
    ASSERT_TRUE(queue.Push(batch));  // larger than the bounds: an empty queue lets it in
    std::vector<WebSocketEvent> out;
    queue.Drain(out);
    ASSERT_EQ(out.size(), 7u);
    queue.Drain(out);                 // the 7 delivered go back
    EXPECT_EQ(owner.use_count(), 2);  // `owner` and `connection`: the spares hold none
    std::vector<WebSocketEvent> spares;
    for (int i = 7; i <= 8; ++i)
        batch.push_back(Message(i));
    ASSERT_TRUE(queue.Push(batch, nullptr, &spares));
    EXPECT_EQ(spares.size(), 2u);  // as many as pushed
    for (int i = 9; i <= 16; ++i)
        batch.push_back(Message(i));
    ASSERT_TRUE(queue.Push(batch, nullptr, &spares));
    // The large text went; five of the six 100-byte texts fitted the bound.
    ASSERT_EQ(spares.size(), 6u);
    int withText = 0;
    for (const auto& spare : spares) {
        if (!spare.data)
            continue;
        ++withText;
        EXPECT_EQ(spare.data->capacity(), 100u);
    }
    EXPECT_EQ(withText, 5);
    queue.Drain(out);
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(out.front().id, "7");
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
    std::string reused;
    for (int i = 0; i < 1000; ++i) {
        guid.Next(reused);  // written over the last one
        const std::string id = i % 2 ? guid.Next() : reused;
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace sprout

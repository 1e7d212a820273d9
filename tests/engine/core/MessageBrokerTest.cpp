/*
 * Checks how MessageBroker and Observable call their handlers and when they stop. Each
 * subscription is tied to a Lifetime, and ending that object ends the subscription, even in the
 * middle of a delivery. The broker passes a message to the handlers of its exact type inside
 * Publish, while an Observable also keeps a value and hands it to a new subscriber at once.
 * Several tests publish, set, subscribe or end an owner from within a handler, which is where the
 * order of steps matters most.
 */
#include <gtest/gtest.h>

#include "engine/core/MessageBroker.h"
#include "engine/core/Observable.h"

namespace engine {
namespace {

struct Progress {
    float value;
};
struct End {};
// Converts implicitly to End, so only matching by exact type keeps it away from End handlers.
struct DerivedEnd : End {};

TEST(MessageBroker, DeliversSynchronouslyByExactType) {
    MessageBroker broker;
    Lifetime owner;
    std::vector<float> seen;
    int ends = 0;
    broker.Subscribe<Progress>(owner, [&](const Progress& p) { seen.push_back(p.value); });
    broker.Subscribe<End>(owner, [&](const End&) { ++ends; });
    broker.Publish(Progress{0.5f});
    EXPECT_EQ(seen, (std::vector<float>{0.5f})) << "delivery happens inside Publish";
    broker.Publish(DerivedEnd{});
    EXPECT_EQ(ends, 0) << "a derived type is another type";
    broker.Publish(End{});
    EXPECT_EQ(ends, 1);
}

TEST(MessageBroker, SubscribeOnceSeesTheFirstMatchingOccurrenceOnly) {
    MessageBroker broker;
    Lifetime owner;
    std::vector<float> once, filtered;
    broker.SubscribeOnce<Progress>(owner, [&](const Progress& p) { once.push_back(p.value); });
    // A message the filter rejects must not use up the subscription: 0.2 is skipped, the first 1.0
    // is taken, and the second 1.0 finds no subscriber left.
    broker.SubscribeOnce<Progress>(
        owner, [&](const Progress& p) { filtered.push_back(p.value); },
        [](const Progress& p) { return p.value >= 1; });
    for (float v : {0.2f, 1.0f, 1.0f})
        broker.Publish(Progress{v});
    EXPECT_EQ(once, (std::vector<float>{0.2f}));
    EXPECT_EQ(filtered, (std::vector<float>{1.0f}));
    EXPECT_EQ(broker.SubscriberCount<Progress>(), 0u);
}

TEST(MessageBroker, SubscribeOnceIsNotRedeliveredByAReentrantPublish) {
    MessageBroker broker;
    Lifetime owner;
    int calls = 0;
    // The nested Publish runs before this handler has returned, so the subscription has to be
    // retired before the handler is called. Retiring it afterwards would make the handler call
    // itself without end.
    broker.SubscribeOnce<End>(owner, [&](const End&) {
        ++calls;
        broker.Publish(End{});
    });
    broker.Publish(End{});
    EXPECT_EQ(calls, 1);
}

TEST(MessageBroker, SubscriptionsEndWithTheirOwner) {
    MessageBroker broker;
    auto owner = std::make_unique<Lifetime>();
    Lifetime other;
    int calls = 0;
    broker.Subscribe<End>(*owner, [&](const End&) { ++calls; });
    broker.Subscribe<End>(other, [&](const End&) { ++calls; });
    owner.reset();
    broker.Publish(End{});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(broker.SubscriberCount<End>(), 1u);
}

TEST(MessageBroker, OwnerEndedDuringDeliveryIsNotCalledAfterwards) {
    MessageBroker broker;
    auto second = std::make_unique<Lifetime>();
    Lifetime first;
    std::vector<std::string> calls;
    // This handler subscribed first, so it runs while the second one is still waiting its turn in
    // the same delivery. The broker has to check the owner just before each call, not only when
    // Publish begins.
    broker.Subscribe<End>(first, [&](const End&) {
        calls.push_back("first");
        second.reset();
    });
    broker.Subscribe<End>(*second, [&](const End&) { calls.push_back("second"); });
    broker.Publish(End{});
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(MessageBroker, SubscriberAddedDuringPublishGetsOnlyLaterMessages) {
    MessageBroker broker;
    Lifetime owner;
    int late = 0;
    bool added = false;
    broker.Subscribe<End>(owner, [&](const End&) {
        if (added)
            return;
        // Set before subscribing so that the second Publish adds nothing more, which keeps the
        // final count at exactly 50.
        added = true;
        // This many additions would make a growing array reallocate while it is being walked, so
        // the handler that is running must survive that.
        for (int i = 0; i < 50; ++i)
            broker.Subscribe<End>(owner, [&](const End&) { ++late; });
    });
    broker.Publish(End{});
    EXPECT_EQ(late, 0);
    broker.Publish(End{});
    EXPECT_EQ(late, 50);
}

TEST(MessageBroker, UnsubscribeById) {
    MessageBroker broker;
    Lifetime owner;
    int calls = 0;
    auto id = broker.Subscribe<End>(owner, [&](const End&) { ++calls; });
    broker.Unsubscribe(id);
    broker.Publish(End{});
    EXPECT_EQ(calls, 0);
}

TEST(Observable, DeliversCurrentValueThenEveryChange) {
    Observable<float> volume(0.5f);
    auto owner = std::make_unique<Lifetime>();
    std::vector<float> seen;
    // The 0.5 at the head of the expected list comes from this call. Setting 0.5 again adds
    // nothing, so three values are seen in all.
    volume.Subscribe(*owner, [&](const float& v) { seen.push_back(v); });
    volume.Set(0.5f);  // no change
    volume.Set(0.8f);
    volume.Set(0.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 0.8f, 0.0f}));
    owner.reset();
    // With no subscriber left the new value is still stored, as Get shows.
    volume.Set(1.0f);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(volume.Get(), 1.0f);
}

TEST(Observable, HandlersMaySetAgainAndEndOtherSubscribers) {
    Observable<int> level(0);
    Lifetime owner;
    auto doomed = std::make_unique<Lifetime>();
    std::vector<int> seen;
    // Subscribing the two recorders gives 0 and 0. Set(1) enters this handler first, which ends
    // the doomed subscriber and sets 2, and that nested call gives the last recorder its first 2.
    // When the outer Set goes on, the recorder gets the current value, so it sees 2 again and
    // never the outdated 1.
    level.Subscribe(owner, [&](const int& v) {
        if (v == 1) {
            doomed.reset();
            level.Set(2);  // re-entrant: prunes nothing until the outer Set is done
        }
    });
    level.Subscribe(*doomed, [&](const int& v) { seen.push_back(-v); });
    level.Subscribe(owner, [&](const int& v) { seen.push_back(v); });
    level.Set(1);
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 2, 2}));
    EXPECT_EQ(level.Get(), 2);
}

}  // namespace
}  // namespace engine

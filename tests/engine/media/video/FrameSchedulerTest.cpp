// The frame queue and the scheduler on hand-made frames: which picture is shown for a clock
// time, what is skipped, where the clock waits, and the pass markers.
#include "engine/media/video/FrameScheduler.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/media/video/FrameQueue.h"

namespace engine::video {
namespace {

using Kind = VideoFrame::Kind;

// Feeds hand-made entries through a FrameQueue into a FrameScheduler and checks clock, picture and
// markers after each Advance. Publish fills the queue before the first step and no other thread
// takes part, so a result depends on nothing but the entries and the steps. The scheduler takes
// entries whose time has come and updates the Texture passed to it. The pixel byte and the
// texture's revision show whether a picture really arrived.
struct Entry {
    Kind kind;
    double time, end;
    std::int64_t index;
};

// Publishes pictures (their first pixel byte = index) and markers.
void Publish(FrameQueue& queue, const std::vector<Entry>& entries) {
    for (const auto& e : entries) {
        VideoFrame* slot = queue.Acquire();
        // A failed ASSERT leaves this helper but not the test that called it, so a test must not
        // publish more entries than its queue has slots.
        ASSERT_NE(slot, nullptr);
        slot->kind = e.kind;
        slot->time = e.time;
        slot->end = e.end;
        slot->index = e.index;
        if (e.kind == Kind::Picture) {
            slot->Resize(2, 1);
            // The cast keeps the low 8 bits, so an index must stay below 256 to be read back from
            // the texture.
            slot->rgba[0] = static_cast<std::uint8_t>(e.index);
        }
        queue.Publish(slot);
    }
}

TEST(FrameQueue, SlotsAreBoundedAndALiveProducerTakesBackTheOldestReadyFrame) {
    FrameQueue queue(3);
    Publish(queue, {{Kind::Picture, 0, 1, 0}, {Kind::Picture, 1, 2, 1}, {Kind::Picture, 2, 3, 2}});
    EXPECT_EQ(queue.Acquire(), nullptr);
    EXPECT_FALSE(queue.HasFree());
    VideoFrame* stolen = queue.AcquireOrSteal();
    ASSERT_NE(stolen, nullptr);
    EXPECT_EQ(stolen->index, 0);
    // The stolen slot goes back as the newest frame. Time 3 keeps the ready frames in time order:
    // 1, 2, 3.
    stolen->index = 3;
    stolen->time = 3;
    queue.Publish(stolen);
    VideoFrame* held = queue.Take();
    EXPECT_EQ(held->index, 1);
    // Two ready, one with the consumer: nothing to steal from the consumer's hands.
    EXPECT_EQ(queue.AcquireOrSteal()->index, 2);
    // Index 1 is with the consumer and index 2 was just stolen, so index 3 alone is ready.
    EXPECT_EQ(queue.ReadyCount(), 1u);
    double time = 0;
    EXPECT_TRUE(queue.PeekTime(time));
    EXPECT_EQ(time, 3);
    // A frame is due once the time asked for reaches its own: 2.5 is too early for the frame at 3,
    // and exactly 3 is enough.
    EXPECT_EQ(queue.TakeDue(2.5), nullptr);
    EXPECT_EQ(queue.TakeDue(3)->index, 3);
    EXPECT_THROW(FrameQueue(0), std::invalid_argument);
}

TEST(FrameScheduler, ShowsTheNewestDuePictureAndWaitsWhereNoneHasCome) {
    struct Case {
        const char* name;
        std::vector<Entry> frames;
        std::vector<double> steps;
        // After the steps:
        std::int64_t shown;
        double clock;
        // Counts Advance calls that reported a new picture, not pictures passed: the step of 1.2
        // goes over three pictures and counts 1.
        int newPictures;
    };
    // The clock stops at a picture's end only when the queue has nothing after it. With steps 0.3
    // and 5 it stops at 1, where picture 1 ends. In the last case picture 0 ends at 0.5, but a
    // picture for time 3 is queued, so the clock runs on to 2 with picture 0 still up.
    const Case cases[] = {
        {"first picture with a zero step", {{Kind::Picture, 0, 0.5, 0}}, {0}, 0, 0, 1},
        {"one step into the second picture",
         {{Kind::Picture, 0, 0.5, 0}, {Kind::Picture, 0.5, 1, 1}, {Kind::Picture, 1, 1.5, 2}},
         {0.6},
         1,
         0.6,
         1},
        {"a long step skips to the newest due picture",
         {{Kind::Picture, 0, 0.5, 0}, {Kind::Picture, 0.5, 1, 1}, {Kind::Picture, 1, 1.5, 2}},
         {1.2},
         2,
         1.2,
         1},
        {"the clock waits at the end of the last picture when nothing more has come",
         {{Kind::Picture, 0, 0.5, 0}, {Kind::Picture, 0.5, 1, 1}},
         {0.3, 5},
         1,
         1,
         2},
        {"nothing yet: the clock stays at 0", {}, {1, 1}, -1, 0, 0},
        {"a picture not yet due keeps the clock going",
         {{Kind::Picture, 0, 0.5, 0}, {Kind::Picture, 3, 3.5, 1}},
         {2},
         0,
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameQueue queue(4);
        Publish(queue, c.frames);
        FrameScheduler scheduler;
        Texture texture;
        int newPictures = 0;
        for (double step : c.steps)
            newPictures += scheduler.Advance(step, queue, texture).newPicture ? 1 : 0;
        EXPECT_EQ(scheduler.PictureIndex(), c.shown);
        EXPECT_DOUBLE_EQ(scheduler.Clock(), c.clock);
        EXPECT_EQ(newPictures, c.newPictures);
        EXPECT_EQ(texture.revision, static_cast<std::uint64_t>(c.newPictures));
        // An index of -1 means nothing was shown, so there are no pixels to read.
        if (c.shown >= 0) {
            ASSERT_EQ(texture.width, 2);
            EXPECT_EQ(texture.rgba[0], c.shown);
        }
        // Every slot not still ready is back for the producer.
        size_t ready = queue.ReadyCount();
        size_t free = 0;
        // Takes slots until none is free, which empties the queue's free set, so this has to come
        // last. In the case with a picture at time 3, one slot is still ready and three are free.
        // A scheduler that kept the slot of the shown picture would bring the sum to 3.
        while (VideoFrame* slot = queue.Acquire()) {
            (void)slot;
            ++free;
        }
        EXPECT_EQ(free + ready, 4u);
    }
}

TEST(FrameScheduler, PassMarkersStartOverOrFinishAtTheirTime) {
    FrameQueue queue(6);
    // Times run on across the passes while the picture index starts again at 0. A marker carries
    // the number of pictures in its pass as its index, here 2.
    Publish(queue, {{Kind::Picture, 0, 1, 0},
                    {Kind::Picture, 1, 2, 1},
                    {Kind::PassEnd, 2, 2, 2},
                    {Kind::Picture, 2, 3, 0},
                    {Kind::Picture, 3, 4, 1},
                    {Kind::StreamEnd, 4, 4, 2}});
    FrameScheduler scheduler;
    Texture texture;
    auto step = scheduler.Advance(1.5, queue, texture);
    EXPECT_EQ(step.passesEnded, 0);
    EXPECT_EQ(scheduler.PictureIndex(), 1);
    EXPECT_DOUBLE_EQ(scheduler.Clock() - scheduler.PassStart(), 1.5);

    step = scheduler.Advance(1, queue, texture);  // to 2.5: past the loop point
    // The step from 1.5 to 2.5 crosses the marker at 2. That ends one pass, moves the pass start
    // to 2 and shows the picture for 2 to 3.
    EXPECT_EQ(step.passesEnded, 1);
    EXPECT_FALSE(step.finished);
    EXPECT_EQ(scheduler.PictureIndex(), 0);
    EXPECT_DOUBLE_EQ(scheduler.PassStart(), 2);
    EXPECT_DOUBLE_EQ(scheduler.Clock() - scheduler.PassStart(), 0.5);
    EXPECT_EQ(scheduler.LastPassCount(), 2);

    step = scheduler.Advance(10, queue, texture);  // far past the end
    EXPECT_TRUE(step.finished);
    EXPECT_TRUE(scheduler.Finished());
    EXPECT_EQ(scheduler.PictureIndex(), 1);
    EXPECT_DOUBLE_EQ(scheduler.Clock(), 4);  // stops at the end
    // The end of the stream starts no new pass, so the time within the pass stays at 4 - 2 = 2.
    EXPECT_DOUBLE_EQ(scheduler.PassStart(), 2);
    std::uint64_t revision = texture.revision;
    step = scheduler.Advance(1, queue, texture);
    // The step result reports the end once, on the step that reaches it. Later steps change
    // nothing.
    EXPECT_FALSE(step.finished);
    EXPECT_FALSE(step.newPicture);
    EXPECT_EQ(texture.revision, revision);
}

TEST(FrameScheduler, ALiveSourceShowsItsNewestPictureAtOnce) {
    FrameQueue queue(3);
    Publish(queue, {{Kind::Picture, 0, 0, 7}, {Kind::Picture, 0, 0, 8}});
    FrameScheduler scheduler(true);
    Texture texture;
    // Both pictures have time 0, so a step of 0 is enough. The older one is passed over and the
    // revision rises once, not twice.
    auto step = scheduler.Advance(0, queue, texture);
    EXPECT_TRUE(step.newPicture);
    EXPECT_EQ(texture.rgba[0], 8);
    EXPECT_FALSE(scheduler.Advance(0, queue, texture).newPicture);
    EXPECT_EQ(texture.revision, 1u);
}

}  // namespace
}  // namespace engine::video

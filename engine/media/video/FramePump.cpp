/*
 * Drives a source either in repeated pool jobs or in a loop on its own thread; both pass queue
 * slots through Produce. Everything the producer touches lives in Shared, which a job or the
 * thread co-owns, so it can outlive the pump. The state goes from Opening to Running or Failed,
 * and from Running to Ended or Failed, and does not come back. In Pool mode `running` admits one
 * job at a time, which lets the producer-only fields do without a lock.
 */
#include "engine/media/video/FramePump.h"

#include <chrono>

namespace engine::video {

namespace {
// How long a device thread waits before asking a source again that had no picture.
constexpr auto kAgainPause = std::chrono::milliseconds(2);
}  // namespace

FramePump::FramePump(std::unique_ptr<FrameSource> source, size_t slots, Mode mode, WorkerPool& pool,
                     bool looping)
    : shared_(std::make_shared<Shared>(std::move(source), slots, looping)),
      mode_(mode),
      pool_(pool) {
    if (mode_ == Mode::Thread) {
        shared_->running = true;
        thread_ = std::thread([shared = shared_] { RunThread(shared); });
    } else {
        Kick();
    }
}

FramePump::~FramePump() {
    shared_->stop = true;
    // The thread checks stop between steps, so this waits for an Open or Next call under way to
    // return.
    if (thread_.joinable())
        thread_.join();
}

std::string FramePump::Error() const {
    std::lock_guard lock(shared_->errorMutex);
    return shared_->error;
}

void FramePump::Kick() {
    if (mode_ != Mode::Pool || shared_->stop)
        return;
    State state = GetState();
    if (state == State::Failed)
        return;
    // Ended does not rule out a job: serviceLeft can still start one, which then calls Service and
    // fills no slots.
    bool work = state == State::Opening || shared_->serviceLeft ||
                (state == State::Running && shared_->queue.HasFree());
    // The exchange lets a single caller win; only the winner writes inFlight and posts, so two
    // jobs never share it.
    if (!work || shared_->running.exchange(true))
        return;
    // The job keeps the state alive through `inFlight`, so its closure holds a plain pointer
    // and std::function stores it without allocating.
    shared_->inFlight = shared_;
    Shared* shared = shared_.get();
    pool_.Post([shared] { RunJob(shared); });
}

void FramePump::Fail(Shared& shared, std::string error) {
    {
        std::lock_guard lock(shared.errorMutex);
        shared.error = std::move(error);
    }
    // Stored after the text, so whoever sees Failed also finds the reason.
    shared.state.store(State::Failed, std::memory_order_release);
}

bool FramePump::OpenSource(Shared& shared) {
    std::string error;
    if (!shared.source->Open(error)) {
        Fail(shared, std::move(error));
        return false;
    }
    // Filled before the release store below, so a reader that sees Running through GetState can
    // read info without a lock.
    shared.info = shared.source->Info();
    shared.opened = true;
    shared.state.store(State::Running, std::memory_order_release);
    return true;
}

// When `published` is false the caller still owns the slot and must abandon it; when true it must
// not touch it again. The return value is separate: a stream end publishes and returns false,
// while Again publishes nothing and returns true.
bool FramePump::Produce(Shared& shared, VideoFrame& slot, bool& published) {
    published = false;
    std::string error;
    switch (shared.source->Next(slot, error)) {
        case FrameSource::Result::Picture:
            slot.kind = VideoFrame::Kind::Picture;
            // Source times count from the start of the pass. If the first pass ended at 4.0, a
            // picture at 0.5 in the second goes out at 4.5.
            slot.time += shared.passStart;
            slot.end += shared.passStart;
            slot.pass = shared.pass;
            shared.lastEnd = std::max(shared.lastEnd, slot.end);
            ++shared.pictures;
            shared.queue.Publish(&slot);
            published = true;
            return true;
        case FrameSource::Result::Again:
            return true;
        case FrameSource::Result::Error:
            Fail(shared, std::move(error));
            return false;
        case FrameSource::Result::End:
            break;
    }
    // The count restarts with each pass. Without this check a looping source with no pictures
    // would publish pass ends without pause.
    if (shared.pictures == 0) {
        Fail(shared, "the source gave no picture");
        return false;
    }
    bool loop = shared.looping.load();
    slot.kind = loop ? VideoFrame::Kind::PassEnd : VideoFrame::Kind::StreamEnd;
    slot.time = slot.end = shared.lastEnd;
    slot.index = shared.pictures;
    slot.pass = shared.pass;
    // The marker goes out before Rewind, so the consumer sees the pass close even if rewinding
    // fails.
    shared.queue.Publish(&slot);
    published = true;
    if (!loop) {
        shared.state.store(State::Ended, std::memory_order_release);
        return false;
    }
    if (!shared.source->Rewind(error)) {
        Fail(shared, std::move(error));
        return false;
    }
    ++shared.pass;
    shared.passStart = shared.lastEnd;
    shared.pictures = 0;
    return true;
}

void FramePump::RunJob(Shared* state) {
    // Taken while `running` is set, before anything could post another job.
    std::shared_ptr<Shared> shared = std::move(state->inFlight);
    for (;;) {
        if (!shared->opened && !OpenSource(*shared)) {
            shared->running = false;
            return;
        }
        shared->serviceLeft = shared->source->Service();
        bool going = shared->state.load() == State::Running;
        while (going && !shared->stop) {
            VideoFrame* slot = shared->queue.Acquire();
            if (!slot)
                break;
            bool published = false;
            going = Produce(*shared, *slot, published);
            if (!published)
                shared->queue.Abandon(slot);
        }
        if (going)
            shared->serviceLeft = shared->source->Service();
        shared->running = false;
        // A Kick that came while this job was finishing saw it running and did nothing: look
        // again, so a freed slot is never left unfilled.
        bool more = going && !shared->stop && (shared->queue.HasFree() || shared->serviceLeft);
        // `running` was cleared before looking at the queue, so a Kick may have claimed it since.
        // In that case its job takes over and this one leaves.
        if (!more || shared->running.exchange(true))
            return;
    }
}

void FramePump::RunThread(const std::shared_ptr<Shared>& shared) {
    if (!OpenSource(*shared))
        return;
    while (!shared->stop) {
        VideoFrame* slot = shared->queue.AcquireOrSteal();
        if (!slot) {
            // Every slot is with the consumer.
            std::this_thread::sleep_for(kAgainPause);
            continue;
        }
        bool published = false;
        bool going = Produce(*shared, *slot, published);
        if (!published) {
            shared->queue.Abandon(slot);
            // Pauses only when the source had nothing yet; after a picture it is asked again at
            // once.
            if (going)
                std::this_thread::sleep_for(kAgainPause);
        }
        if (!going)
            return;
    }
}

}  // namespace engine::video

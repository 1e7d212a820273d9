// Runs a FrameSource away from the main thread and hands its pictures over through a bounded
// FrameQueue. Two ways to run:
//  - Pool (files, picture folders): short jobs on the loop's WorkerPool, each producing until the
//    queue is full; Kick() from the main thread, after it recycles a slot, starts the next job.
//    No pool thread is held while the queue is full, and no thread is created.
//  - Thread (a camera device, whose reads wait for the sensor): one thread of its own that keeps
//    reading; when the queue is full the oldest undelivered picture makes room.
// The first job (or the thread) opens the source, so opening a file never blocks the main thread.
//
// At the end of a pass the pump publishes an End marker; with looping it rewinds the source and
// goes on, the next pass's times continuing from the end of the last one.
//
// Threads: construct, Kick, SetLooping and the getters on the main thread. Destruction asks the
// producer to stop; a pool job still running finishes its current picture and drops the source
// on its own thread (the state is shared), a thread is joined.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/WorkerPool.h"
#include "engine/media/video/FrameQueue.h"
#include "engine/media/video/FrameSource.h"

namespace engine::video {

class FramePump {
  public:
    enum class Mode { Pool, Thread };
    enum class State { Opening, Running, Ended, Failed };

    FramePump(std::unique_ptr<FrameSource> source, size_t slots, Mode mode, WorkerPool& pool,
              bool looping);
    ~FramePump();
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    // Starts the producer if it is idle and has something to do.
    void Kick();
    // Runs the source's Service on the producer soon (it has new work: a sound output).
    void RequestService() {
        shared_->serviceLeft = true;
        Kick();
    }
    // Takes effect at the next end of a pass the producer reaches.
    void SetLooping(bool looping) { shared_->looping.store(looping); }

    State GetState() const { return shared_->state.load(std::memory_order_acquire); }
    // Valid once the state has left Opening without failing.
    const SourceInfo& Info() const { return shared_->info; }
    std::string Error() const;
    FrameQueue& Queue() { return shared_->queue; }
    // The source, for its thread-safe members (a file's sound output). Lives as long as the pump.
    FrameSource& Source() { return *shared_->source; }

  private:
    struct Shared {
        Shared(std::unique_ptr<FrameSource> s, size_t slots, bool loop)
            : source(std::move(s)), queue(slots), looping(loop) {}
        std::unique_ptr<FrameSource> source;
        FrameQueue queue;
        std::atomic<bool> looping;
        std::atomic<bool> stop{false};
        std::atomic<bool> running{false};
        std::atomic<bool> serviceLeft{false};
        std::atomic<State> state{State::Opening};
        std::shared_ptr<Shared> inFlight;  // set by Kick for the job it posts, taken by the job
        SourceInfo info;                   // written before state leaves Opening
        mutable std::mutex errorMutex;
        std::string error;
        // Producer only.
        bool opened = false;
        int pass = 0;
        double passStart = 0;
        double lastEnd = 0;
        std::int64_t pictures = 0;
    };

    static void RunJob(Shared* state);
    static void RunThread(const std::shared_ptr<Shared>& shared);
    static bool OpenSource(Shared& shared);
    // One step with `slot`; false when the producer is done (ended or failed).
    static bool Produce(Shared& shared, VideoFrame& slot, bool& published);
    static void Fail(Shared& shared, std::string error);

    std::shared_ptr<Shared> shared_;
    Mode mode_;
    WorkerPool& pool_;
    std::thread thread_;
};

}  // namespace engine::video

/*
 * Threads started by the constructor sleep until a job is queued or the stop flag is set, take
 * jobs from the front of one queue under the mutex, and run them with it released.
 */
#include "engine/core/WorkerPool.h"

#include "engine/core/Log.h"

namespace engine {

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0)
        threads = 1;
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    Stop();
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        // Already joined when the destructor calls Stop after an explicit Stop.
        if (thread.joinable())
            thread.join();
    }
}

void WorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Empty here means stopping, so a worker leaves only once the queue has drained.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // An exception that left the thread function would end the process.
        try {
            job();
        } catch (const std::exception& e) {
            log::Error("Worker job failed: {}", e.what());
        } catch (...) {
            log::Error("Worker job failed with an unknown exception");
        }
    }
}

}  // namespace engine

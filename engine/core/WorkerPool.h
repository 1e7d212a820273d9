// A fixed set of background threads that run posted jobs in order of posting. Used for decoding,
// inference and the hop of a Task to a worker. Jobs must not touch main-thread state; they hand
// results back with FrameLoop::Post. Destruction finishes the jobs already posted, then joins.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
  public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> job);
    // Finishes the jobs already posted and joins the threads; later posts are dropped.
    void Stop();
    unsigned ThreadCount() const { return static_cast<unsigned>(threads_.size()); }

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine

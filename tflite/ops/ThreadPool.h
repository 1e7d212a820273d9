// Owns a pthreadpool for the XNNPACK kernels. Kernels borrow the handle: the pool must outlive
// every kernel created with it. Runs of kernels sharing one pool must not overlap.
#pragma once

#include <pthreadpool.h>

#include <cstddef>

namespace tflite::ops {

class ThreadPool {
  public:
    // threads 0 or 1: no pool (Handle() is null, XNNPACK then runs on the calling thread).
    explicit ThreadPool(std::size_t threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    pthreadpool_t Handle() const { return pool_; }
    std::size_t Threads() const;

  private:
    pthreadpool_t pool_ = nullptr;
};

}  // namespace tflite::ops

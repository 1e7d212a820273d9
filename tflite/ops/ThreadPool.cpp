/*
 * Creates a pthreadpool only for two or more threads; otherwise the handle stays null and
 * Threads() reports 1.
 */
#include "tflite/ops/ThreadPool.h"

namespace tflite::ops {

ThreadPool::ThreadPool(std::size_t threads) {
    if (threads > 1)
        pool_ = pthreadpool_create(threads);
}

ThreadPool::~ThreadPool() {
    if (pool_ != nullptr)
        pthreadpool_destroy(pool_);
}

std::size_t ThreadPool::Threads() const {
    return pool_ != nullptr ? pthreadpool_get_threads_count(pool_) : 1;
}

}  // namespace tflite::ops

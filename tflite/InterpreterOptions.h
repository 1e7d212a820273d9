// How an Interpreter runs a model.
#pragma once

#include <memory>

#include "tflite/ops/Kernel.h"
#include "tflite/ops/ThreadPool.h"

namespace tflite {

// Xnnpack for production; Reference (plain C++ loops) as the ground truth in tests.
using Backend = ops::Backend;

struct InterpreterOptions {
    // Threads of the pool the XNNPACK kernels run on; 1 or less runs on the calling thread.
    int numThreads = 1;
    Backend backend = Backend::Xnnpack;
    // Accepted for the callers that ask for it; Sprout has no GPU path, so it is ignored with one
    // log line at creation.
    bool useGpuDelegate = false;
    // Xnnpack backend: lower the graph to XNNPACK subgraphs, partitioned around the operators
    // XNNPACK lacks (those run on their own kernels). False, or a partition XNNPACK refuses, runs
    // one XNNPACK operator per model operator.
    bool xnnpackSubgraphs = true;
    // A pool shared with other interpreters whose invokes never overlap (the two stages of one
    // pipeline); numThreads is then ignored. Two pools of all cores, each spinning while the other
    // works, make every frame many times slower than one pool.
    std::shared_ptr<ops::ThreadPool> threadPool;
};

}  // namespace tflite

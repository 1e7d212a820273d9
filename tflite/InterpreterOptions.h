// How an Interpreter runs a model.
#pragma once

#include "tflite/ops/Kernel.h"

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
};

}  // namespace tflite

// How a pose stage's interpreter is built: thread count, compute backend, and the GPU delegate the
// pipeline always asks for (there is no GPU here; the runtime accepts the flag and ignores it).
#pragma once

namespace sprout {

struct PoseInterpreterOptions {
    enum class Backend { Xnnpack, Reference };

    int threads = 2;
    Backend backend = Backend::Xnnpack;
    bool useGpuDelegate = false;
};

}  // namespace sprout

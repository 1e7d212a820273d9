// The part of a model interpreter the pose stages use: input shapes, allocation, float input and
// output buffers by index, invoke. The real one wraps tflite::Interpreter (TflitePoseInterpreter);
// tests use fakes that return prepared outputs.
//
// Errors throw std::runtime_error naming the tensor or the step. Shapes are read at load time only;
// InputData, Invoke and OutputData are the per-frame calls and must not allocate. Invoke may run on
// a worker thread; one thread at a time uses an interpreter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "src/pose/PoseInterpreterOptions.h"

namespace sprout {

class PoseInterpreter {
  public:
    virtual ~PoseInterpreter() = default;

    virtual int InputCount() const = 0;
    virtual std::vector<int> InputShape(int index) const = 0;
    virtual void ResizeInput(int index, const std::vector<int>& shape) = 0;
    virtual void AllocateTensors() = 0;
    // Valid after AllocateTensors.
    virtual std::span<float> InputData(int index) = 0;

    virtual void Invoke() = 0;

    virtual int OutputCount() const = 0;
    virtual std::vector<int> OutputShape(int index) const = 0;
    // Valid after Invoke until the next one.
    virtual std::span<const float> OutputData(int index) const = 0;
};

// Builds an interpreter that owns (or keeps) the model bytes it is given.
using PoseInterpreterFactory = std::function<std::unique_ptr<PoseInterpreter>(
    std::vector<std::uint8_t> modelBytes, const PoseInterpreterOptions& options)>;

}  // namespace sprout

// PoseInterpreter on Sprout's model runtime (tflite::Interpreter): turns its status values into
// exceptions at the pose pipeline's boundary. Owns the interpreter, which owns the model bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/pose/PoseInterpreter.h"
#include "src/pose/PoseRuntime.h"
#include "tflite/ops/ThreadPool.h"

namespace tflite {
class Interpreter;
}

namespace sprout {

class TflitePoseInterpreter final : public PoseInterpreter {
  public:
    // Throws std::runtime_error with the runtime's message when the model cannot be built.
    // `pool`, when given, is shared with the other stages of the same pipeline.
    TflitePoseInterpreter(std::vector<std::uint8_t> modelBytes,
                          const PoseInterpreterOptions& options,
                          std::shared_ptr<tflite::ops::ThreadPool> pool = nullptr);
    ~TflitePoseInterpreter() override;

    // The factory for PoseRuntime.
    static PoseInterpreterFactory Factory();
    // A runtime whose relative model paths are taken under `modelFolder`.
    static PoseRuntime Runtime(std::filesystem::path modelFolder,
                               PoseInterpreterOptions options = {});

    int InputCount() const override;
    std::vector<int> InputShape(int index) const override;
    void ResizeInput(int index, const std::vector<int>& shape) override;
    void AllocateTensors() override;
    std::span<float> InputData(int index) override;
    void Invoke() override;
    int OutputCount() const override;
    std::vector<int> OutputShape(int index) const override;
    std::span<const float> OutputData(int index) const override;

    const tflite::Interpreter& Runtime() const { return *interpreter_; }

  private:
    std::unique_ptr<tflite::Interpreter> interpreter_;
};

}  // namespace sprout

// A scripted interpreter for the pose stages' tests: declared input and output shapes, outputs
// that the test fills (or a hook fills per Invoke), counts of every call, an optional error.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/pose/PoseInterpreter.h"
#include "src/pose/PoseRuntime.h"

namespace sprout::testing {

class FakePoseInterpreter final : public PoseInterpreter {
  public:
    FakePoseInterpreter(std::vector<int> inputShape, std::vector<std::vector<int>> outputShapes)
        : inputShape_(std::move(inputShape)), outputShapes_(std::move(outputShapes)) {
        for (const auto& shape : outputShapes_) {
            size_t length = 1;
            for (int d : shape)
                length *= static_cast<size_t>(d);
            outputs.emplace_back(length, 0.0f);
        }
        outputReads.assign(outputShapes_.size(), 0);
    }

    int InputCount() const override { return 1; }
    std::vector<int> InputShape(int) const override { return inputShape_; }
    void ResizeInput(int, const std::vector<int>& shape) override { resizedTo = shape; }
    void AllocateTensors() override {
        size_t length = 1;
        for (int d : inputShape_)
            length *= static_cast<size_t>(d);
        input.assign(length, 0.0f);
        ++allocations;
    }
    std::span<float> InputData(int) override { return input; }
    void Invoke() override {
        ++invocations;
        if (onInvoke)
            onInvoke(*this);
        if (!error.empty())
            throw std::runtime_error(error);
    }
    int OutputCount() const override { return static_cast<int>(outputShapes_.size()); }
    std::vector<int> OutputShape(int index) const override { return outputShapes_.at(index); }
    std::span<const float> OutputData(int index) const override {
        ++outputReads.at(index);
        return outputs.at(index);
    }

    std::vector<float> input;
    std::vector<std::vector<float>> outputs;
    mutable std::vector<int> outputReads;
    std::vector<int> resizedTo;
    int allocations = 0;
    std::atomic<int> invocations = 0;
    std::string error;
    std::function<void(FakePoseInterpreter&)> onInvoke;

  private:
    std::vector<int> inputShape_;
    std::vector<std::vector<int>> outputShapes_;
};

inline std::unique_ptr<FakePoseInterpreter> MakeFakeDetector() {
    return std::make_unique<FakePoseInterpreter>(
        std::vector<int>{1, 224, 224, 3},
        std::vector<std::vector<int>>{{1, 2254, 12}, {1, 2254, 1}});
}

inline std::unique_ptr<FakePoseInterpreter> MakeFakeLandmark() {
    return std::make_unique<FakePoseInterpreter>(
        std::vector<int>{1, 256, 256, 3},
        std::vector<std::vector<int>>{
            {1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}});
}

// A runtime whose factory hands out prepared fakes by the model file's text ("detector",
// "landmark"); the test keeps raw pointers to drive them. The model files are written into a
// temporary folder.
class FakePoseRuntime {
  public:
    FakePoseRuntime();
    ~FakePoseRuntime();

    PoseRuntime Runtime();
    // The fakes built so far by model name (valid while the stage that owns them lives).
    FakePoseInterpreter* detector = nullptr;
    FakePoseInterpreter* landmark = nullptr;
    // Called on each new fake before it is handed out.
    std::function<void(const std::string& model, FakePoseInterpreter&)> prepare;
    std::vector<PoseInterpreterOptions> optionsSeen;
    const std::string detectorPath = "detector.tflite";
    const std::string landmarkPath = "landmark.tflite";
    std::filesystem::path folder;
};

}  // namespace sprout::testing

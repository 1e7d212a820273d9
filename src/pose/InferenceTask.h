// The inference base of the two pose model stages (PoseDetect, PoseLandmarkDetect): owns the
// interpreter, reads input 0's shape [1, height, width, channels], allocates the tensors once and
// owns the texture-to-tensor converter for that input. Derived stages fill the input in PreProcess
// and read the outputs in ReadOutputs.
//
// Threads: everything runs on the main thread except, in RunAsync, the interpreter's Invoke and
// ReadOutputs, which run on a worker. One run at a time per instance (the caller guarantees it).
// A derived destructor must call Dispose() first: it waits for a worker still inside Invoke, so
// the buffers the worker writes outlive it.
//
// Errors: load and run failures throw (std::runtime_error, std::invalid_argument); RunAsync ends
// its task with the error, or with OperationCanceled once its token is cancelled.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/core/Texture.h"
#include "src/pose/AspectMode.h"
#include "src/pose/CancellationToken.h"
#include "src/pose/PoseInterpreter.h"
#include "src/pose/PoseRuntime.h"
#include "src/pose/TextureToTensor.h"

namespace sprout {

class InferenceTask {
  public:
    explicit InferenceTask(PoseRuntime runtime);
    virtual ~InferenceTask();
    InferenceTask(const InferenceTask&) = delete;
    InferenceTask& operator=(const InferenceTask&) = delete;

    // Reads the model file whole (a relative path is taken under the runtime's model folder)
    // and loads it with the runtime's options plus the GPU delegate.
    void LoadModelFile(const std::string& modelPath);

    virtual void Load(std::vector<std::uint8_t> modelBytes, const PoseInterpreterOptions& options);
    // Frees the converter and the interpreter; waits for a worker still using them.
    virtual void Dispose();
    // Pre-process, invoke, post-process, all on the calling thread.
    virtual void Run(const engine::Texture& texture);
    // `texture` must stay alive until the task has ended.
    virtual engine::Task<void> RunAsync(const engine::Texture& texture,
                                        CancellationToken cancellation);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Channels() const { return channels_; }
    AspectMode GetAspectMode() const { return aspectMode_; }
    void SetAspectMode(AspectMode mode) { aspectMode_ = mode; }
    bool IsLoaded() const { return interpreter_ != nullptr; }

    static std::vector<std::uint8_t> ReadModelFile(const std::filesystem::path& folder,
                                                   const std::string& modelPath);

  protected:
    static constexpr int kInputTensorIndex = 0;

    virtual void PreProcess(const engine::Texture& texture) = 0;
    // ReadOutputs, then UpdateOutputs.
    virtual void PostProcess();
    virtual engine::Task<void> PreProcessAsync(const engine::Texture& texture);
    // The main-thread part of the asynchronous post-processing (after ReadOutputs on the worker).
    virtual engine::Task<void> PostProcessAsync();
    // Checks the output tensors against the buffers; called once after allocation.
    virtual void InitializeInputsAndOutputs() {}
    virtual std::unique_ptr<TextureToTensor> CreateTextureConverter();

    // Copies the outputs into the stage's buffers; may run on a worker thread.
    virtual void ReadOutputs() = 0;
    // Main thread, after ReadOutputs.
    virtual void UpdateOutputs() {}

    PoseInterpreter& Interpreter();
    const TextureToTensor& Converter() const;
    std::span<float> InputTensor();
    // Copies output `index` into `buffer`; throws when the sizes differ.
    void ReadOutput(int index, std::span<float> buffer);
    // Checks at load time that output `index` holds `expected` floats.
    void RequireOutputLength(int index, size_t expected, const char* what);

  private:
    // Shared with a run on a worker, so a disposed task is never touched again by it.
    struct WorkerGate {
        std::mutex mutex;
        bool disposed = false;
    };

    PoseRuntime runtime_;
    std::unique_ptr<PoseInterpreter> interpreter_;
    std::unique_ptr<TextureToTensor> converter_;
    std::shared_ptr<WorkerGate> gate_ = std::make_shared<WorkerGate>();
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    AspectMode aspectMode_ = AspectMode::Fit;
};

}  // namespace sprout

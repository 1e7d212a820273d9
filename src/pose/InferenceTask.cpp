/*
 * Runs one model through load, input conversion, inference and output handling, leaving the
 * model-specific steps to virtual hooks. Loading builds and checks an interpreter, then publishes
 * it under the gate's mutex together with the input size and the converter made from it. A run
 * fills the input, invokes, copies the outputs out and lets the stage update from them. The
 * asynchronous run does the middle two steps on a pool thread while holding the mutex that Dispose
 * also takes, so the interpreter cannot be freed under a running Invoke.
 */
#include "src/pose/InferenceTask.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/Awaiters.h"

namespace sprout {

InferenceTask::InferenceTask(PoseRuntime runtime) : runtime_(std::move(runtime)) {}

InferenceTask::~InferenceTask() {
    // Virtual dispatch no longer reaches derived classes here, so this runs the base Dispose;
    // after an earlier Dispose it only resets empty pointers.
    Dispose();
}

std::vector<std::uint8_t> InferenceTask::ReadModelFile(const std::filesystem::path& folder,
                                                       const std::string& modelPath) {
    if (modelPath.empty())
        throw std::runtime_error("pose model: no model path is set");
    std::filesystem::path path(modelPath);
    // An absolute path ignores the folder; "a.bin" under "models" becomes "models/a.bin".
    if (path.is_relative())
        path = folder / path;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("pose model: cannot open " + path.string());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error("pose model: " + path.string() + " is empty");
    return bytes;
}

void InferenceTask::LoadModelFile(const std::string& modelPath) {
    // Works on a copy, so the delegate is switched on for this load without changing the runtime's
    // own options.
    PoseInterpreterOptions options = runtime_.interpreterOptions;
    options.useGpuDelegate = true;
    Load(ReadModelFile(runtime_.modelFolder, modelPath), options);
}

void InferenceTask::Load(std::vector<std::uint8_t> modelBytes,
                         const PoseInterpreterOptions& options) {
    if (!runtime_.createInterpreter)
        throw std::runtime_error("pose model: the runtime has no interpreter factory");
    // Until the lock below, the new interpreter is only a local, so a model rejected by these
    // checks leaves the loaded one in place.
    auto interpreter = runtime_.createInterpreter(std::move(modelBytes), options);
    if (!interpreter)
        throw std::runtime_error("pose model: the interpreter could not be built");
    if (interpreter->InputCount() < 1)
        throw std::runtime_error("pose model: the model has no input");
    const std::vector<int> shape = interpreter->InputShape(kInputTensorIndex);
    // Batch size must be 1; a shape of [1, 200, 100, 3] gives height 200, width 100 and 3
    // channels.
    if (shape.size() != 4 || shape[0] != 1 || shape[1] <= 0 || shape[2] <= 0 || shape[3] <= 0)
        throw std::runtime_error(
            "pose model: input 0 is not an image [1, height, width, channels]");
    for (int i = 0; i < interpreter->InputCount(); ++i)
        interpreter->ResizeInput(i, interpreter->InputShape(i));
    interpreter->AllocateTensors();

    std::lock_guard lock(gate_->mutex);
    interpreter_ = std::move(interpreter);
    height_ = shape[1];
    width_ = shape[2];
    channels_ = shape[3];
    // Both hooks depend on the members set just above: the output checks go through Interpreter()
    // and the converter takes its size from them. They run with the gate's mutex held, which is
    // not recursive, so an override must not call Dispose.
    InitializeInputsAndOutputs();
    converter_ = CreateTextureConverter();
    // Reopens the gate, so a disposed task can be loaded again.
    gate_->disposed = false;
}

void InferenceTask::Dispose() {
    // Blocks for as long as a worker is inside Invoke or ReadOutputs.
    std::lock_guard lock(gate_->mutex);
    gate_->disposed = true;
    converter_.reset();
    interpreter_.reset();
}

std::unique_ptr<TextureToTensor> InferenceTask::CreateTextureConverter() {
    return std::make_unique<TextureToTensor>(
        TextureToTensor::Options{.width = width_, .height = height_, .channels = channels_});
}

PoseInterpreter& InferenceTask::Interpreter() {
    if (!interpreter_)
        throw std::logic_error("pose model: not loaded (or disposed)");
    return *interpreter_;
}

const TextureToTensor& InferenceTask::Converter() const {
    if (!converter_)
        throw std::logic_error("pose model: not loaded (or disposed)");
    return *converter_;
}

std::span<float> InferenceTask::InputTensor() {
    return Interpreter().InputData(kInputTensorIndex);
}

void InferenceTask::ReadOutput(int index, std::span<float> buffer) {
    std::span<const float> data = Interpreter().OutputData(index);
    // Checked before the copy, which would otherwise run past the shorter of the two spans.
    if (data.size() != buffer.size())
        throw std::runtime_error("pose model: output " + std::to_string(index) + " holds " +
                                 std::to_string(data.size()) + " values, expected " +
                                 std::to_string(buffer.size()));
    std::copy(data.begin(), data.end(), buffer.begin());
}

void InferenceTask::RequireOutputLength(int index, size_t expected, const char* what) {
    PoseInterpreter& interpreter = Interpreter();
    if (index >= interpreter.OutputCount())
        throw std::runtime_error(std::string("pose model: output ") + std::to_string(index) + " (" +
                                 what + ") is missing");
    // The element count is the product of the dimensions: [1, 4, 3] gives 12.
    size_t length = 1;
    for (int d : interpreter.OutputShape(index))
        length *= static_cast<size_t>(d);
    if (length != expected)
        throw std::runtime_error(std::string("pose model: output ") + std::to_string(index) + " (" +
                                 what + ") holds " + std::to_string(length) + " values, expected " +
                                 std::to_string(expected));
}

void InferenceTask::PostProcess() {
    ReadOutputs();
    UpdateOutputs();
}

void InferenceTask::Run(const engine::Texture& texture) {
    PreProcess(texture);
    Interpreter().Invoke();
    PostProcess();
}

engine::Task<void> InferenceTask::PreProcessAsync(const engine::Texture& texture) {
    PreProcess(texture);
    co_return;
}

engine::Task<void> InferenceTask::PostProcessAsync() {
    // ReadOutputs is left out because RunAsync has already called it on the worker.
    UpdateOutputs();
    co_return;
}

engine::Task<void> InferenceTask::RunAsync(const engine::Texture& texture,
                                           CancellationToken cancellation) {
    cancellation.ThrowIfCancellationRequested();
    Interpreter();  // fails here, on the main thread, when not loaded
    co_await PreProcessAsync(texture);

    // From here `this` may be disposed by its owner; the gate says whether it still may be used.
    std::shared_ptr<WorkerGate> gate = gate_;
    // The input tensor is already filled, so the worker never touches the texture.
    co_await engine::SwitchToThreadPool();
    std::exception_ptr error;
    {
        std::lock_guard lock(gate->mutex);
        // Members may be used only inside this check; the local `gate` keeps the mutex and flag
        // alive even if the task itself is gone.
        if (!gate->disposed) {
            try {
                interpreter_->Invoke();
                ReadOutputs();
            } catch (...) {
                // Carried back to the main thread, so the caller never resumes with an error on
                // the worker.
                error = std::current_exception();
            }
        }
    }
    co_await engine::SwitchToMainThread();
    // Tested through the local gate before any member is used. Disposal and cancellation both take
    // precedence over an inference error, which is then dropped.
    if (gate->disposed)
        throw OperationCanceled();
    cancellation.ThrowIfCancellationRequested();
    if (error)
        std::rethrow_exception(error);
    co_await PostProcessAsync();
}

}  // namespace sprout

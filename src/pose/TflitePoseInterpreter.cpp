/*
 * Runs a pose model on a tflite interpreter and turns the runtime's failures into
 * std::runtime_error. The factory gives each stage its own interpreter, while stages that ask in
 * turn for the same thread count share one pool. A caller resizes the inputs if needed, allocates
 * the tensors, fills the input span, invokes and then reads the output span. Failed statuses and
 * null tensor pointers both end as exceptions, so callers need no checks of their own after a
 * call.
 */
#include "src/pose/TflitePoseInterpreter.h"

#include <algorithm>

#include <stdexcept>
#include <string>

#include "tflite/Interpreter.h"

namespace sprout {

namespace {
void Check(const tflite::Status& status, const char* step) {
    if (!status.IsOk())
        throw std::runtime_error(std::string("pose model: ") + step + ": " + status.Message());
}
}  // namespace

// Creation can fail, and the throw then leaves no object behind; that is why the other methods use
// interpreter_ without testing it.
TflitePoseInterpreter::TflitePoseInterpreter(std::vector<std::uint8_t> modelBytes,
                                             const PoseInterpreterOptions& options,
                                             std::shared_ptr<tflite::ops::ThreadPool> pool) {
    tflite::InterpreterOptions runtimeOptions;
    runtimeOptions.numThreads = options.threads;
    runtimeOptions.threadPool = std::move(pool);
    // Any backend other than Reference selects Xnnpack.
    runtimeOptions.backend = options.backend == PoseInterpreterOptions::Backend::Reference
                                 ? tflite::Backend::Reference
                                 : tflite::Backend::Xnnpack;
    runtimeOptions.useGpuDelegate = options.useGpuDelegate;
    auto created = tflite::Interpreter::Create(std::move(modelBytes), runtimeOptions);
    if (!created.IsOk())
        throw std::runtime_error("pose model: " + created.Message());
    // Taken only after the IsOk test above, since a failed result has no interpreter to give.
    interpreter_ = std::move(created).Value();
}

// Defaulted here rather than in the header, where tflite::Interpreter is only forward-declared:
// unique_ptr needs the complete type to delete it.
TflitePoseInterpreter::~TflitePoseInterpreter() = default;

PoseInterpreterFactory TflitePoseInterpreter::Factory() {
    // The stages of one pipeline never run at the same time: they share one pool of threads.
    // Copies of the factory (one per stage) share the holder, and so the pool.
    auto shared = std::make_shared<std::shared_ptr<tflite::ops::ThreadPool>>();
    return [shared](std::vector<std::uint8_t> bytes, const PoseInterpreterOptions& options) {
        // Raised to at least 1 before the cast, because a negative count would turn into a huge
        // size_t; 0 and -2 both give a pool of one thread.
        auto threads = static_cast<std::size_t>(std::max(1, options.threads));
        auto& pool = *shared;
        // Made on the first call and again when the count changes: requests for 4, 4 and 2 threads
        // build two pools. Replacing the pool drops only the holder's reference, not those held
        // elsewhere.
        if (!pool || pool->Threads() != threads)
            pool = std::make_shared<tflite::ops::ThreadPool>(threads);
        return std::make_unique<TflitePoseInterpreter>(std::move(bytes), options, pool);
    };
}

PoseRuntime TflitePoseInterpreter::Runtime(std::filesystem::path modelFolder,
                                           PoseInterpreterOptions options) {
    return PoseRuntime{std::move(modelFolder), Factory(), options};
}

int TflitePoseInterpreter::InputCount() const {
    return static_cast<int>(interpreter_->InputCount());
}

std::vector<int> TflitePoseInterpreter::InputShape(int index) const {
    const auto shape = interpreter_->InputTensorShape(static_cast<size_t>(index));
    return {shape.begin(), shape.end()};
}

void TflitePoseInterpreter::ResizeInput(int index, const std::vector<int>& shape) {
    const std::vector<std::int32_t> dims(shape.begin(), shape.end());
    Check(interpreter_->ResizeInputTensor(static_cast<size_t>(index), dims), "resize input");
}

void TflitePoseInterpreter::AllocateTensors() {
    Check(interpreter_->AllocateTensors(), "allocate tensors");
}

// The span is a view, not a copy: writing to it fills the model's input in place. Its length
// counts floats, not bytes.
std::span<float> TflitePoseInterpreter::InputData(int index) {
    float* data = interpreter_->InputData(static_cast<size_t>(index));
    if (!data)
        throw std::runtime_error("pose model: input " + std::to_string(index) +
                                 " is not allocated");
    return {data, interpreter_->InputElementCount(static_cast<size_t>(index))};
}

void TflitePoseInterpreter::Invoke() {
    Check(interpreter_->Invoke(), "invoke");
}

int TflitePoseInterpreter::OutputCount() const {
    return static_cast<int>(interpreter_->OutputCount());
}

std::vector<int> TflitePoseInterpreter::OutputShape(int index) const {
    const auto shape = interpreter_->OutputTensorShape(static_cast<size_t>(index));
    return {shape.begin(), shape.end()};
}

// A read-only view of the interpreter's own buffer; copy the values if they must outlive the next
// run.
std::span<const float> TflitePoseInterpreter::OutputData(int index) const {
    const float* data = interpreter_->OutputData(static_cast<size_t>(index));
    if (!data)
        throw std::runtime_error("pose model: output " + std::to_string(index) +
                                 " is not available");
    return {data, interpreter_->OutputElementCount(static_cast<size_t>(index))};
}

}  // namespace sprout

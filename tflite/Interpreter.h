// Runs one .tflite model (its first subgraph) on Sprout's own runtime: the bounds-checked reader
// (tflite/model), load-time folding of constant DEQUANTIZE and DENSIFY, and the kernels of
// tflite/ops on XNNPACK or the reference backend.
//
// On the Xnnpack backend the plan is lowered to XNNPACK subgraphs (XnnPartition), split by
// Partitioner around the operators that run on Sprout's own kernels: CONCATENATION, which
// XNNPACK's subgraph API lacks, 1x1 convolutions (SparseConv1x1 for mostly-zero filters,
// DenseConv1x1 for the rest), convolutions with very few outputs (NarrowConv2D) or very few
// inputs (ImageConv2D, the first layer on the picture) and depthwise convolutions with few
// channels (DirectDepthwise).
// Tensors crossing a split live in the arena; a partition XNNPACK refuses is logged and runs one
// kernel per operator.
//
// Use: Create → (InputTensorShape, ResizeInputTensor) → AllocateTensors → fill InputData(i) →
// Invoke → read OutputData(i); Invoke may be repeated.
//
// Ownership: the interpreter owns a copy of the model bytes (pass an rvalue vector to hand it
// over without a copy); the model view and the constants taken from the file point into it for
// the interpreter's whole life (kernels copy or pack what they keep). It owns its thread pool, its
// kernels and XNNPACK runtimes, and the one arena that holds every run-time tensor outside them.
// Pointers from InputData and OutputData stay valid until the interpreter is destroyed.
//
// Errors: values, never exceptions. Create refuses a malformed file or an operator Sprout does
// not run, naming the node and tensor; Invoke allocates nothing and returns a Status.
// Threads: use an interpreter from one thread at a time.
#pragma once

#include "tflite/InterpreterOptions.h"
#include "tflite/XnnPartition.h"
#include "tflite/model/ConstantFolder.h"
#include "tflite/model/Model.h"
#include "tflite/model/Status.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/ThreadPool.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tflite {

class Interpreter {
  public:
    static Result<std::unique_ptr<Interpreter>> Create(std::vector<std::uint8_t> modelBytes,
                                                       const InterpreterOptions& options = {});
    static Result<std::unique_ptr<Interpreter>> CreateFromFile(
        const std::filesystem::path& path, const InterpreterOptions& options = {});

    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    std::size_t InputCount() const { return graph().inputs.size(); }
    std::size_t OutputCount() const { return graph().outputs.size(); }
    // Empty for an index out of range.
    std::span<const std::int32_t> InputTensorShape(std::size_t index) const;
    std::span<const std::int32_t> OutputTensorShape(std::size_t index) const;
    std::string InputName(std::size_t index) const;
    std::string OutputName(std::size_t index) const;

    // Only the declared shape is accepted (the plan is static); anything else is an error.
    Status ResizeInputTensor(std::size_t index, std::span<const std::int32_t> shape);

    // Plans the arena once and binds every kernel's buffers; later calls do nothing.
    Status AllocateTensors();

    // Null before AllocateTensors or for an index out of range. Element counts follow the shapes.
    float* InputData(std::size_t index);
    const float* OutputData(std::size_t index) const;
    std::size_t InputElementCount(std::size_t index) const;
    std::size_t OutputElementCount(std::size_t index) const;

    Status Invoke();

    // For tests and logs.
    const Model& GetModel() const { return model_; }
    std::size_t PlannedOperatorCount() const { return steps_.size(); }
    std::size_t FoldedOperatorCount() const { return constants_.foldedCount; }
    std::size_t ArenaBytes() const { return arenaBytes_; }
    // The pool the kernels run on (shared when the options gave one).
    const ops::ThreadPool& ThreadPoolInUse() const { return *pool_; }
    Backend GetBackend() const { return options_.backend; }
    // XNNPACK subgraphs that run, and the planned operators they cover (the rest run per operator).
    std::size_t XnnPartitionCount() const { return partitions_.size(); }
    std::size_t XnnLoweredOperatorCount() const { return loweredCount_; }
    // 1x1 convolutions run on Sprout's sparse and dense kernels (Xnnpack backend with subgraphs).
    std::size_t SparseConvolutionCount() const { return sparseCount_; }
    std::size_t DenseConvolutionCount() const { return denseCount_; }
    // Convolutions with at most NarrowConv2D::kMaxOutChannels outputs run on Sprout's own kernel.
    std::size_t NarrowConvolutionCount() const { return narrowCount_; }
    // Convolutions with at most ImageConv2D::kMaxInChannels inputs, likewise.
    std::size_t ImageConvolutionCount() const { return imageCount_; }
    // Depthwise convolutions on DirectDepthwise.
    std::size_t DirectDepthwiseCount() const { return depthwiseCount_; }
    // Residual depthwise → 1x1 → ADD blocks run as one DepthwiseBlock.
    std::size_t DepthwiseBlockCount() const { return blockCount_; }

    // A 1x1 convolution whose filter has at least this fraction of zeros runs sparse.
    static constexpr double kSparseZeroFraction = 0.6;
    // Depthwise convolutions with at most this many channels run on DirectDepthwise (above it
    // XNNPACK's indirection costs less than its sums).
    static constexpr std::size_t kDirectDepthwiseMaxChannels = 24;

  private:
    struct Step {
        std::size_t opIndex = 0;
        std::string node;
        std::unique_ptr<ops::Kernel> kernel;
        std::vector<std::int32_t> runInputs;
        std::int32_t output = -1;
        bool aliasesInput = false;
        // A DepthwiseBlock (on an ADD) runs this step's operator: it runs nothing itself.
        bool fusedAway = false;
        bool fusedBlock = false;  // this step runs a DepthwiseBlock
        bool fusedPad = false;    // this convolution reads the input of a PAD fused into it
        // Bound once by AllocateTensors.
        std::vector<const float*> inputData;
        float* outputData = nullptr;
    };
    // One entry of the run order: a partition, or one step on its own kernel.
    struct Unit {
        XnnPartition* partition = nullptr;
        std::size_t step = 0;
    };
    struct ArenaDeleter {
        void operator()(std::uint8_t* arena) const;
    };

    Interpreter(std::vector<std::uint8_t> bytes, const InterpreterOptions& options);
    Status Load();
    void LowerToXnnpack();
    // Sprout's own kernel for a step (1x1 convolutions, sparse or dense; narrow ones; ones on the
    // image; depthwise ones with few channels), or null.
    std::unique_ptr<ops::Kernel> OwnKernelFor(const Step& step);
    bool IsPadOutput(std::int32_t tensor) const;
    // A convolution step's constants and geometry; valid only for CONV_2D and DEPTHWISE_CONV_2D
    // (multiplier 1) with None or Relu6 that Sprout's own kernels could take.
    struct ConvSpec {
        bool valid = false;
        bool depthwise = false;
        bool pointwise = false;  // 1x1, stride 1, no dilation
        ops::Window2D window;
        std::span<const float> weights, bias;
        float min = -std::numeric_limits<float>::infinity();
        float max = std::numeric_limits<float>::infinity();
        std::size_t batch = 0, inChannels = 0, outChannels = 0;
        std::int32_t input = -1;
    };
    ConvSpec DescribeConv(const Step& step) const;
    // Per tensor: how many steps (and graph outputs) read it, and the step that writes it (-1).
    struct Dataflow {
        std::vector<std::size_t> readers;
        std::vector<std::int64_t> producer;
    };
    Dataflow StepDataflow() const;
    // depthwise → 1x1 → ADD with the depthwise input, on wide maps of few channels: one
    // DepthwiseBlock on the ADD step.
    void FuseDepthwiseBlocks();
    // PAD (of height and width) → convolution that ImageConv2D takes: the convolution reads the
    // PAD's input with the padding in its window, and the PAD does not run.
    void FusePadsIntoImageConvolutions();
    const SubGraph& graph() const { return model_.subgraphs.front(); }
    const float* TensorData(std::int32_t tensor) const;

    std::vector<std::uint8_t> bytes_;
    InterpreterOptions options_;
    Model model_;
    FoldedConstants constants_;
    // Declared before the kernels: they borrow the pool, so it must be destroyed after them.
    std::shared_ptr<ops::ThreadPool> pool_;
    std::vector<Step> steps_;
    std::vector<std::unique_ptr<XnnPartition>> partitions_;
    std::vector<Unit> schedule_;
    std::size_t loweredCount_ = 0;
    std::size_t sparseCount_ = 0;
    std::size_t denseCount_ = 0;
    std::size_t narrowCount_ = 0;
    std::size_t imageCount_ = 0;
    std::size_t depthwiseCount_ = 0;
    std::size_t blockCount_ = 0;
    std::unique_ptr<std::uint8_t, ArenaDeleter> arena_;
    std::size_t arenaBytes_ = 0;
    std::vector<float*> tensorData_;  // per tensor: its place in the arena, or null
};

}  // namespace tflite

/*
 * Turns the bytes of a TFLite model into a list of steps and runs them on the CPU. Load folds
 * constants, checks the graph and builds one kernel per remaining operator. With the XNNPACK
 * backend and subgraphs enabled, LowerToXnnpack then fuses patterns, swaps in Sprout's own kernels
 * and groups other operators into partitions. The result is schedule_, whose units name either a
 * partition or an index into steps_. Callers go through Create, AllocateTensors, filling
 * InputData, Invoke and reading OutputData, in that order. AllocateTensors places the run-time
 * tensors in one arena and stores the pointers that Invoke uses.
 */
#include "tflite/Interpreter.h"

#include "engine/core/Log.h"
#include "tflite/ArenaPlanner.h"
#include "tflite/DenseConv1x1.h"
#include "tflite/DepthwiseBlock.h"
#include "tflite/DirectDepthwise.h"
#include "tflite/ImageConv2D.h"
#include "tflite/NarrowConv2D.h"
#include "tflite/OpRegistry.h"
#include "tflite/Partitioner.h"
#include "tflite/SparseConv1x1.h"
#include "tflite/model/ModelReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

namespace tflite {
namespace {

// The index must be a valid tensor of the graph; negative markers for omitted inputs have to be
// filtered out first, as Load does.
std::string TensorText(const SubGraph& graph, std::int32_t index) {
    return "tensor " + std::to_string(index) + " \"" + graph.tensors[index].name + "\"";
}

std::string ShapeText(std::span<const std::int32_t> shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i)
        text += (i ? "," : "") + std::to_string(shape[i]);
    return text + "]";
}

// A scalar has an empty shape and counts as 1 element, because the product starts at 1.
std::size_t ElementCount(const Tensor& tensor) {
    std::size_t count = 1;
    for (std::int32_t d : tensor.shape)
        count *= static_cast<std::size_t>(d);
    return count;
}

// Custom operators share one builtin code, so their own string is what tells them apart in
// messages.
std::string OperatorName(const Model& model, const Operator& op) {
    const OperatorCode& code = model.operatorCodes[op.opcodeIndex];
    if (code.builtinCode == static_cast<std::int32_t>(BuiltinOperator::Custom))
        return "CUSTOM \"" + code.customCode + "\"";
    return BuiltinOperatorName(code.builtinCode);
}

}  // namespace

// Must stay the counterpart of the aligned operator new[] in AllocateTensors. Memory from the
// aligned form may not go to the plain delete.
void Interpreter::ArenaDeleter::operator()(std::uint8_t* arena) const {
    ::operator delete[](arena, std::align_val_t{ArenaPlanner::kAlignment});
}

// Takes over the bytes without parsing them. The work that can fail is in Load, which can return a
// Status where a constructor could not.
Interpreter::Interpreter(std::vector<std::uint8_t> bytes, const InterpreterOptions& options)
    : bytes_(std::move(bytes)), options_(options) {}

Interpreter::~Interpreter() = default;

Result<std::unique_ptr<Interpreter>> Interpreter::Create(std::vector<std::uint8_t> modelBytes,
                                                         const InterpreterOptions& options) {
    // Load runs before the caller sees the object, so a model that fails halfway is destroyed here
    // and not handed out.
    std::unique_ptr<Interpreter> interpreter(new Interpreter(std::move(modelBytes), options));
    try {
        SPROUT_TRY(interpreter->Load());
    } catch (const std::exception& e) {
        // Exceptions from parsing or kernel construction, a failed allocation for example, become
        // a Status too, so callers have one error path for these.
        return Status::Error(std::string("model: loading failed: ") + e.what());
    }
    return interpreter;
}

Result<std::unique_ptr<Interpreter>> Interpreter::CreateFromFile(
    const std::filesystem::path& path, const InterpreterOptions& options) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Status::Error("cannot open model file " + path.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad())
        return Status::Error("cannot read model file " + path.string());
    // The result of Create is passed on with the bare file name added to an error; the directory
    // is left out of that message.
    auto interpreter = Create(std::move(bytes), options);
    if (!interpreter.IsOk())
        return interpreter.GetStatus().WithContext(path.filename().string());
    return interpreter;
}

// Walks the operators in model order and accepts the graph if each input is ready when it is read.
// The kernels built here are a complete runnable plan, which LowerToXnnpack may later replace in
// part.
Status Interpreter::Load() {
    if (options_.useGpuDelegate)
        engine::log::Info("tflite: GPU delegate requested and ignored; running on the CPU ({})",
                          ops::ToString(options_.backend));
    SPROUT_ASSIGN(model_, ModelReader::Read(bytes_));
    {
        auto folded = ConstantFolder::Fold(model_, 0);
        if (!folded.IsOk())
            return folded.GetStatus().WithContext("model: subgraph 0");
        constants_ = std::move(folded).Value();
    }
    const SubGraph& g = graph();
    const std::size_t tensorCount = g.tensors.size();
    // Marks tensors whose value is known or will have been written by this point of the walk.
    // Constants, including the results of folding, are ready from the start; graph inputs and
    // operator outputs are added as they come.
    std::vector<bool> available(tensorCount, false);
    for (std::size_t t = 0; t < tensorCount; ++t)
        available[t] = !constants_.data[t].empty();

    for (std::size_t i = 0; i < g.inputs.size(); ++i) {
        const std::int32_t t = g.inputs[i];
        const Tensor& tensor = g.tensors[t];
        if (tensor.type != TensorType::Float32)
            return Status::Error("input " + std::to_string(i) + " (" + TensorText(g, t) + ") is " +
                                 TensorTypeName(tensor.type) + "; only FLOAT32 is supported");
        // Callers write into their input buffers, and a constant has no arena storage to write to.
        // A tensor listed twice among the inputs also stops here, because its first mention set
        // the flag.
        if (available[t])
            return Status::Error("input " + std::to_string(i) + " (" + TensorText(g, t) +
                                 ") is a constant");
        available[t] = true;
    }

    // Zero and negative thread counts mean one thread. A pool passed in the options takes
    // precedence, and its own size then counts, not numThreads.
    const int threads = options_.numThreads < 1 ? 1 : options_.numThreads;
    pool_ = options_.threadPool
                ? options_.threadPool
                : std::make_shared<ops::ThreadPool>(static_cast<std::size_t>(threads));
    const ops::KernelFactory factory(options_.backend, pool_->Handle());
    const OpRegistry& registry = OpRegistry::Builtin();

    for (std::size_t o = 0; o < g.operators.size(); ++o) {
        // The result of a folded operator is already in constants_, so it gets no step. Step
        // numbers and operator numbers therefore differ, and opIndex links a step back to its
        // operator.
        if (constants_.folded[o])
            continue;
        const Operator& op = g.operators[o];
        const std::string name = OperatorName(model_, op);
        const std::string node = "operator " + std::to_string(o) + " (" + name + ")";
        const std::int32_t code = model_.operatorCodes[op.opcodeIndex].builtinCode;
        const OpRegistry::Registration* registration = registry.Find(code);
        if (registration == nullptr) {
            // These two operators work through folding alone. They get their own message because
            // the same operator with a constant input would have loaded.
            if (code == static_cast<std::int32_t>(BuiltinOperator::Dequantize) ||
                code == static_cast<std::int32_t>(BuiltinOperator::Densify))
                return Status::Error(node + ": only constant inputs are folded; " + name +
                                     " of a run-time tensor is not supported");
            return Status::Error(node + ": operator " + name +
                                 " is not supported by Sprout's runtime");
        }
        // Type 0 means the operator carries no options table and is accepted. Any other mismatch
        // would give the builder the options of a different operator.
        if (op.optionsType != 0 &&
            op.optionsType != static_cast<std::uint8_t>(registration->options))
            return Status::Error(node + ": builtin_options type " + std::to_string(op.optionsType) +
                                 " does not belong to " + name);
        // Step has room for one output, and the fusions rely on a tensor having a single producing
        // step.
        if (op.outputs.size() != 1)
            return Status::Error(node + ": has " + std::to_string(op.outputs.size()) +
                                 " outputs, expected 1");
        const std::int32_t out = op.outputs[0];
        const Tensor& output = g.tensors[out];
        if (output.type != TensorType::Float32)
            return Status::Error(node + ": output " + TensorText(g, out) + " is " +
                                 TensorTypeName(output.type) + "; only FLOAT32 is supported");
        // Each tensor has one writer. This keeps the producer table of StepDataflow unambiguous
        // and stops an operator from overwriting a constant or a graph input.
        if (available[out])
            return Status::Error(node + ": output " + TensorText(g, out) +
                                 " is already a constant, an input or another operator's output");
        for (std::size_t i = 0; i < op.inputs.size(); ++i) {
            const std::int32_t in = op.inputs[i];
            // A negative index stands for an omitted optional input, such as a missing bias.
            if (in < 0)
                continue;
            if (g.tensors[in].sparsity)
                return Status::Error(node + ": input " + std::to_string(i) + " (" +
                                     TensorText(g, in) + ") is sparse; only DENSIFY reads it");
            // Rejects graphs whose operators are not in execution order, and cycles with them.
            // Later passes depend on that order when they go through steps_ from front to back.
            if (!available[in])
                return Status::Error(node + ": input " + std::to_string(i) + " (" +
                                     TensorText(g, in) + ") is read before it is written");
        }
        const OpContext context{g, constants_, op, node, factory};
        SPROUT_ASSIGN(BuiltOp built, registration->build(context));
        Step step;
        step.opIndex = o;
        step.node = node;
        step.kernel = std::move(built.kernel);
        step.runInputs = std::move(built.runInputs);
        step.output = out;
        step.aliasesInput = built.aliasesInput;
        steps_.push_back(std::move(step));
        // Set after the input checks, so an operator that reads its own output is refused.
        available[out] = true;
    }
    for (std::size_t i = 0; i < g.outputs.size(); ++i) {
        const std::int32_t t = g.outputs[i];
        // An output may be a constant or a graph input as well, since both count as available.
        // OutputData covers the constant case.
        if (!available[t])
            return Status::Error("output " + std::to_string(i) + " (" + TensorText(g, t) +
                                 ") is never written");
        if (g.tensors[t].type != TensorType::Float32)
            return Status::Error("output " + std::to_string(i) + " (" + TensorText(g, t) + ") is " +
                                 TensorTypeName(g.tensors[t].type) + "; only FLOAT32 is supported");
    }
    // The default plan has one unit per step in model order. It stays in force when subgraphs are
    // switched off or another backend is chosen.
    for (std::size_t s = 0; s < steps_.size(); ++s)
        schedule_.push_back({nullptr, s});
    if (options_.backend == Backend::Xnnpack && options_.xnnpackSubgraphs)
        LowerToXnnpack();
    return Status::Ok();
}

// Collects what the own kernels need to know about a convolution, reading the model and not the
// step's kernel or runInputs. Each early return leaves valid unset, and callers must test it
// before using other fields. An invalid result is no error: the step just keeps its present way of
// running.
Interpreter::ConvSpec Interpreter::DescribeConv(const Step& step) const {
    ConvSpec spec;
    const SubGraph& g = graph();
    const Operator& op = g.operators[step.opIndex];
    const std::int32_t code = model_.operatorCodes[op.opcodeIndex].builtinCode;
    const bool conv = code == static_cast<std::int32_t>(BuiltinOperator::Conv2D);
    spec.depthwise = code == static_cast<std::int32_t>(BuiltinOperator::DepthwiseConv2D);
    if ((!conv && !spec.depthwise) || op.inputs.size() < 2)
        return spec;
    const auto& in = g.tensors[op.inputs[0]].shape;
    const auto& filter = g.tensors[op.inputs[1]].shape;
    if (in.size() != 4 || filter.size() != 4 || filter[3] <= 0)
        return spec;
    const auto bytes = constants_.data[op.inputs[1]];
    // A filter computed at run time has no constant bytes, so its weights are empty here and the
    // size test further down turns the step away. The spans point into constant data and own
    // nothing.
    spec.weights = {reinterpret_cast<const float*>(bytes.data()), bytes.size() / sizeof(float)};
    if (op.inputs.size() > 2 && op.inputs[2] >= 0) {
        const auto b = constants_.data[op.inputs[2]];
        spec.bias = {reinterpret_cast<const float*>(b.data()), b.size() / sizeof(float)};
    }
    // Window geometry of either kind of convolution.
    Padding padding = Padding::Valid;
    int strideH = 1, strideW = 1, dilationH = 1, dilationW = 1;
    Activation activation = Activation::None;
    if (const auto* o = std::get_if<Conv2DOptions>(&op.options); conv && o != nullptr) {
        padding = o->padding;
        strideH = o->strideH;
        strideW = o->strideW;
        dilationH = o->dilationH;
        dilationW = o->dilationW;
        activation = o->activation;
    } else if (const auto* d = std::get_if<DepthwiseConv2DOptions>(&op.options);
               spec.depthwise && d != nullptr && std::max(1, d->depthMultiplier) == 1) {
        padding = d->padding;
        strideH = d->strideH;
        strideW = d->strideW;
        dilationH = d->dilationH;
        dilationW = d->dilationW;
        activation = d->activation;
    } else {
        return spec;
    }
    // Relu6 becomes a clamp to [0, 6], and no activation keeps the limits ConvSpec starts with.
    // Other activations are left to the general kernels.
    if (activation == Activation::Relu6) {
        spec.min = 0.0f;
        spec.max = 6.0f;
    } else if (activation != Activation::None) {
        return spec;
    }
    spec.batch = static_cast<std::size_t>(in[0]);
    // Convolution filters are stored [out, H, W, in] and depthwise filters [1, H, W, channels], so
    // the output count comes from a different dimension in each.
    spec.outChannels = static_cast<std::size_t>(conv ? filter[0] : filter[3]);
    spec.inChannels = static_cast<std::size_t>(in[3]);
    // The sizes must agree before a kernel indexes the spans without checks. A 3x3 filter from 3
    // to 24 channels needs 24 * 3 * 3 * 3 = 648 weights and, if there is a bias, 24 values. A
    // grouped convolution fails because filter[3] is smaller than the input's channel count.
    if (static_cast<std::size_t>(filter[3]) != (conv ? spec.inChannels : spec.outChannels) ||
        (spec.depthwise && filter[0] != 1) ||
        spec.weights.size() !=
            static_cast<std::size_t>(filter[0] * filter[1] * filter[2] * filter[3]) ||
        (!spec.bias.empty() && spec.bias.size() != spec.outChannels))
        return spec;
    auto window = ops::ResolveWindow(
        padding == Padding::Same ? ops::Padding::Same : ops::Padding::Valid, in[1], in[2],
        filter[1], filter[2], strideH, strideW, dilationH, dilationW);
    if (!window.IsOk())
        return spec;
    spec.window = window.Value();
    // Such a convolution mixes channels and touches no neighbouring pixels, so no padding or
    // border handling is needed.
    spec.pointwise = conv && strideH == 1 && strideW == 1 && dilationH == 1 && dilationW == 1 &&
                     filter[1] == 1 && filter[2] == 1;
    spec.input = op.inputs[0];
    spec.valid = true;
    return spec;
}

// Picks the kernel that replaces XNNPACK for this step, or returns null to leave the step
// available for a partition. The kinds are tried in a fixed order: depthwise, 1x1, narrow, image.
// The counters rise along with each choice and feed the debug line of LowerToXnnpack, so calling
// this twice for one step would count it twice.
std::unique_ptr<ops::Kernel> Interpreter::OwnKernelFor(const Step& step) {
    const ConvSpec s = DescribeConv(step);
    if (!s.valid)
        return nullptr;
    if (s.depthwise) {
        // XNNPACK is the faster one on many channels; a PAD in front stays fused into XNNPACK's.
        if (s.batch != 1 || !DirectDepthwise::Supports(s.inChannels) ||
            s.inChannels > kDirectDepthwiseMaxChannels || IsPadOutput(s.input))
            return nullptr;
        ++depthwiseCount_;
        return std::make_unique<DirectDepthwise>(s.window, s.inChannels, s.weights, s.bias, s.min,
                                                 s.max, pool_->Handle());
    }
    if (s.pointwise) {
        // With a 1x1 window, batches are just more pixels in a row: 2 batches of 32x32 give 2048.
        // That is why this branch accepts any batch size.
        const std::size_t pixels = s.batch * static_cast<std::size_t>(s.window.inH) *
                                   static_cast<std::size_t>(s.window.inW);
        // The share of zero weights decides here: at or above the threshold the sparse kernel is
        // taken, below it the dense one.
        if (SparseConv1x1::ZeroFraction(s.weights) >= kSparseZeroFraction) {
            ++sparseCount_;
            return std::make_unique<SparseConv1x1>(pixels, s.inChannels, s.outChannels, s.weights,
                                                   s.bias, s.min, s.max, pool_->Handle());
        }
        ++denseCount_;
        return std::make_unique<DenseConv1x1>(pixels, s.inChannels, s.outChannels, s.weights,
                                              s.bias, s.min, s.max, pool_->Handle());
    }
    // The kernels below slide a window over one image and know no batch dimension.
    if (s.batch != 1)
        return nullptr;
    // Tried before ImageConv2D, so a shape that both support goes here.
    // FusePadsIntoImageConvolutions repeats this precedence in its conditions; change both
    // together.
    if (NarrowConv2D::Supports(s.inChannels, s.outChannels)) {
        ++narrowCount_;
        return std::make_unique<NarrowConv2D>(s.window, s.inChannels, s.outChannels, s.weights,
                                              s.bias, s.min, s.max, pool_->Handle());
    }
    if (ImageConv2D::Supports(s.inChannels, s.outChannels)) {
        ++imageCount_;
        return std::make_unique<ImageConv2D>(s.window, s.inChannels, s.outChannels, s.weights,
                                             s.bias, s.min, s.max, pool_->Handle());
    }
    return nullptr;
}

// Counts the readers of each tensor and notes the step that writes it, with -1 for graph inputs
// and constants. The tables are a snapshot: a fusion changes runInputs, so a later pass has to ask
// again.
Interpreter::Dataflow Interpreter::StepDataflow() const {
    const SubGraph& g = graph();
    Dataflow flow{std::vector<std::size_t>(g.tensors.size(), 0),
                  std::vector<std::int64_t>(g.tensors.size(), -1)};
    for (std::size_t s = 0; s < steps_.size(); ++s) {
        // A step that reads one tensor twice, as in x + x, counts as two readers.
        for (std::int32_t in : steps_[s].runInputs)
            ++flow.readers[in];
        flow.producer[steps_[s].output] = static_cast<std::int64_t>(s);
    }
    // Being a graph output counts as a reader. A tensor with one consuming step that is also an
    // output has 2 readers, so the fusions do not remove it.
    for (std::int32_t t : g.outputs)
        ++flow.readers[t];
    return flow;
}

// Looks for ADD(x, pointwise(depthwise(x))) and lets one DepthwiseBlock compute all three. The
// block takes the place of the ADD step; the two convolutions stay in steps_ as empty entries so
// that the step indices in schedules and tables remain valid.
void Interpreter::FuseDepthwiseBlocks() {
    const SubGraph& g = graph();
    const auto [readers, producer] = StepDataflow();
    auto isCode = [&](const Step& step, BuiltinOperator code) {
        return model_.operatorCodes[g.operators[step.opIndex].opcodeIndex].builtinCode ==
               static_cast<std::int32_t>(code);
    };
    for (Step& add : steps_) {
        if (!isCode(add, BuiltinOperator::Add) || add.runInputs.size() != 2)
            continue;
        const auto* addOptions = std::get_if<AddOptions>(&g.operators[add.opIndex].options);
        const Activation addActivation = addOptions ? addOptions->activation : Activation::None;
        // The block ends in a clamp, so it can express Relu6 or no activation but nothing else.
        if (addActivation != Activation::None && addActivation != Activation::Relu6)
            continue;
        // ADD may have the convolution branch on either side, so both are tried. The other side
        // must then prove to be the residual.
        for (std::size_t side = 0; side < 2; ++side) {
            const std::int32_t residual = add.runInputs[1 - side];
            const std::int64_t pwAt = producer[add.runInputs[side]];
            // The intermediate result vanishes in the fusion, so the ADD has to be its one reader.
            // A negative producer means a graph input or a constant.
            if (pwAt < 0 || readers[add.runInputs[side]] != 1)
                continue;
            Step& pw = steps_[pwAt];
            const ConvSpec p = DescribeConv(pw);
            // The input and output channel counts must match, because the result is added to the
            // tensor that entered the block.
            if (!p.valid || !p.pointwise || p.depthwise || p.inChannels != p.outChannels ||
                p.batch != 1)
                continue;
            const std::int64_t dwAt = producer[p.input];
            if (dwAt < 0 || readers[p.input] != 1)
                continue;
            Step& dw = steps_[dwAt];
            const ConvSpec d = DescribeConv(dw);
            // The depthwise step must start from the very tensor the ADD reads on its other side.
            // Equal shapes rule out a stride that shrinks the image and an ADD that broadcasts.
            if (!d.valid || !d.depthwise || d.batch != 1 || d.input != residual ||
                d.inChannels != p.inChannels || !DepthwiseBlock::Supports(d.window, d.inChannels) ||
                g.tensors[residual].shape != g.tensors[add.output].shape)
                continue;
            const DepthwiseBlock::Range addRange =
                addActivation == Activation::Relu6
                    ? DepthwiseBlock::Range{0.0f, 6.0f}
                    : DepthwiseBlock::Range{-std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::infinity()};
            // Weights and biases come from constant data, not from the kernels released below, so
            // the order of the two does not matter to them.
            add.kernel = std::make_unique<DepthwiseBlock>(
                d.window, d.inChannels, d.weights, d.bias, DepthwiseBlock::Range{d.min, d.max},
                p.weights, p.bias, DepthwiseBlock::Range{p.min, p.max}, addRange, pool_->Handle());
            // From here the step needs the residual alone. The operator in the model still says
            // ADD with two inputs, so later code has to look at the step's flags.
            add.runInputs = {residual};
            add.fusedBlock = true;
            for (Step* fused : {&dw, &pw}) {
                fused->fusedAway = true;
                fused->kernel.reset();
                // Without inputs the step adds no readers in StepDataflow and does not prolong a
                // tensor's life in AllocateTensors.
                fused->runInputs.clear();
            }
            ++blockCount_;
            break;
        }
    }
}

// Lets ImageConv2D treat the zeros of a preceding PAD as window padding, which saves the copy into
// a larger tensor. It runs after FuseDepthwiseBlocks and takes fresh dataflow tables, since that
// pass changed the steps.
void Interpreter::FusePadsIntoImageConvolutions() {
    const SubGraph& g = graph();
    const auto [readers, producer] = StepDataflow();
    for (Step& conv : steps_) {
        // DescribeConv looks at the model and would still describe a convolution that already runs
        // inside a block, so the flags are tested first.
        if (conv.fusedAway || conv.fusedBlock)
            continue;
        const ConvSpec s = DescribeConv(conv);
        // Accepts just the convolutions for which OwnKernelFor would pick ImageConv2D.
        if (!s.valid || s.depthwise || s.pointwise || s.batch != 1 ||
            NarrowConv2D::Supports(s.inChannels, s.outChannels) ||
            !ImageConv2D::Supports(s.inChannels, s.outChannels))
            continue;
        const std::int64_t padAt = producer[s.input];
        // If another step or a graph output needs the padded tensor, the PAD has to keep running.
        if (padAt < 0 || readers[s.input] != 1)
            continue;
        Step& pad = steps_[padAt];
        const Operator& op = g.operators[pad.opIndex];
        // Exactly two operator inputs, the data and the paddings, mean that no separate fill value
        // is given.
        if (model_.operatorCodes[op.opcodeIndex].builtinCode !=
                static_cast<std::int32_t>(BuiltinOperator::Pad) ||
            pad.runInputs.size() != 1 || op.inputs.size() != 2)
            continue;
        // {before, after} for N, H, W, C; only H and W may be padded.
        const auto bytes = constants_.data[op.inputs[1]];
        std::array<std::int32_t, 8> p{};
        // The paddings must be constant: a run-time tensor has no bytes here and fails the size
        // test, which expects 8 values of 4 bytes.
        if (g.tensors[op.inputs[1]].type != TensorType::Int32 || bytes.size() != sizeof(p))
            continue;
        std::memcpy(p.data(), bytes.data(), sizeof(p));
        // Padding the batch or the channels cannot be expressed as window padding, and negative
        // amounts would crop the image.
        if (p[0] != 0 || p[1] != 0 || p[6] != 0 || p[7] != 0 ||
            std::any_of(p.begin(), p.end(), [](std::int32_t v) { return v < 0; }))
            continue;
        // The zeros the PAD would write become window padding over its input.
        ops::Window2D w = s.window;
        // The output size stays as it is, because input plus padding is the same extent as before.
        // A 256x256 image padded by {0, 1} to 257 gives 128 rows at 3x3, stride 2. Now inH is 256
        // and padBottom 1: the last output row, 127, reaches input row 254 + 2 = 256, which
        // PixelScalar skips as outside.
        w.inH -= p[2] + p[3];
        w.inW -= p[4] + p[5];
        w.padTop += p[2];
        w.padBottom += p[3];
        w.padLeft += p[4];
        w.padRight += p[5];
        if (w.inH <= 0 || w.inW <= 0)
            continue;
        conv.kernel = std::make_unique<ImageConv2D>(w, s.inChannels, s.outChannels, s.weights,
                                                    s.bias, s.min, s.max, pool_->Handle());
        // The convolution now reads what the PAD read. Kernel and input must change together,
        // since the new window describes the smaller image.
        conv.runInputs = {pad.runInputs.front()};
        // The flag keeps LowerToXnnpack from asking OwnKernelFor, which would build a kernel for
        // the padded size again.
        conv.fusedPad = true;
        pad.fusedAway = true;
        pad.kernel.reset();
        pad.runInputs.clear();
        // OwnKernelFor is not called for this step, so it is counted here.
        ++imageCount_;
    }
}

// Searches the steps for the writer of the tensor. Graph inputs and constants have no writing step
// and give false.
bool Interpreter::IsPadOutput(std::int32_t tensor) const {
    for (const Step& step : steps_)
        if (step.output == tensor)
            return model_.operatorCodes[graph().operators[step.opIndex].opcodeIndex].builtinCode ==
                   static_cast<std::int32_t>(BuiltinOperator::Pad);
    return false;
}

// Rebuilds the schedule in three stages: fuse patterns, mark which steps XNNPACK may take, then
// build the partitions. The fusions come first because the partitioner must see the inputs that
// the steps finally read.
void Interpreter::LowerToXnnpack() {
    const SubGraph& g = graph();
    FuseDepthwiseBlocks();
    FusePadsIntoImageConvolutions();
    std::vector<Partitioner::Node> nodes;
    for (Step& step : steps_) {
        Partitioner::Node node;
        for (std::int32_t in : step.runInputs)
            if (constants_.data[in].empty())
                node.inputs.push_back(in);
        node.output = step.output;
        // XNNPACK's subgraph API has every operator Sprout runs except CONCATENATION; 1x1,
        // narrow and some depthwise convolutions run on Sprout's own kernels.
        node.delegable = model_.operatorCodes[g.operators[step.opIndex].opcodeIndex].builtinCode !=
                         static_cast<std::int32_t>(BuiltinOperator::Concatenation);
        if (step.fusedAway || step.fusedBlock || step.fusedPad) {
            // Runs inside a DepthwiseBlock or a convolution (or is one); the fused-away steps
            // have no inputs.
            node.delegable = false;
        } else if (auto own = OwnKernelFor(step)) {
            step.kernel = std::move(own);
            node.delegable = false;
        }
        // One node per step, fused-away ones included. Node n and steps_[n] must correspond,
        // because the plan refers to steps by these numbers.
        nodes.push_back(std::move(node));
    }
    const Partitioner::Plan plan = Partitioner::Split(nodes, g.outputs);
    const XnnPartition::Source source{model_, g, constants_};
    std::vector<Unit> schedule;
    for (const Partitioner::Unit& unit : plan.schedule) {
        if (!unit.isPartition) {
            // The index of a unit counts steps here, but partitions when isPartition is set.
            schedule.push_back({nullptr, unit.index});
            continue;
        }
        const Partitioner::Partition& part = plan.partitions[unit.index];
        std::vector<std::size_t> operators;
        for (std::size_t n : part.nodes)
            operators.push_back(steps_[n].opIndex);
        auto built =
            XnnPartition::Create(source, operators, part.inputs, part.outputs, pool_->Handle());
        // A refusal is not an error. The nodes are scheduled one by one and run on the kernels
        // that Load built, which is why those kernels are released after success and not before.
        if (!built.IsOk()) {
            engine::log::Info(
                "tflite: XNNPACK refused a subgraph of {} operators ({}); they run one kernel "
                "each",
                operators.size(), built.Message());
            for (std::size_t n : part.nodes)
                schedule.push_back({nullptr, n});
            continue;
        }
        // The partition packed its own weights; the per-operator kernels are not needed.
        for (std::size_t n : part.nodes)
            steps_[n].kernel.reset();
        loweredCount_ += part.nodes.size();
        partitions_.push_back(std::move(built).Value());
        // The unit borrows the partition, which partitions_ owns. Growing that vector moves the
        // owning pointers but not the partitions, so the address holds. The step number 0 is
        // unused for such a unit.
        schedule.push_back({partitions_.back().get(), 0});
    }
    schedule_ = std::move(schedule);
    engine::log::Debug(
        "tflite: {} of {} operators in {} XNNPACK subgraphs; own kernels: {} sparse and {} dense "
        "1x1, "
        "{} narrow, {} on the image, {} depthwise",
        loweredCount_, steps_.size(), partitions_.size(), sparseCount_, denseCount_, narrowCount_,
        imageCount_, depthwiseCount_);
}

std::span<const std::int32_t> Interpreter::InputTensorShape(std::size_t index) const {
    // An index out of range gives an empty span, which is also the shape of a scalar; compare with
    // InputCount to tell them apart.
    if (index >= InputCount())
        return {};
    return graph().tensors[graph().inputs[index]].shape;
}

std::span<const std::int32_t> Interpreter::OutputTensorShape(std::size_t index) const {
    if (index >= OutputCount())
        return {};
    return graph().tensors[graph().outputs[index]].shape;
}

std::string Interpreter::InputName(std::size_t index) const {
    return index < InputCount() ? graph().tensors[graph().inputs[index]].name : std::string();
}

std::string Interpreter::OutputName(std::size_t index) const {
    return index < OutputCount() ? graph().tensors[graph().outputs[index]].name : std::string();
}

// Kernels and windows are built for the declared shape in Load, so the one request that succeeds
// is for that same shape. Lengths are compared too: [1,8] does not match [1,8,1].
Status Interpreter::ResizeInputTensor(std::size_t index, std::span<const std::int32_t> shape) {
    if (index >= InputCount())
        return Status::Error("input " + std::to_string(index) + " does not exist (" +
                             std::to_string(InputCount()) + " inputs)");
    const auto declared = InputTensorShape(index);
    if (std::equal(declared.begin(), declared.end(), shape.begin(), shape.end()))
        return Status::Ok();
    return Status::Error("input " + std::to_string(index) + " (" +
                         TensorText(graph(), graph().inputs[index]) + "): resizing " +
                         ShapeText(declared) + " to " + ShapeText(shape) +
                         " is not supported; only the declared shape is");
}

// Finds out during which units each tensor is needed, has the planner place them in one block, and
// hands the addresses to partitions and steps. Time is counted in schedule positions, so the
// schedule must be final by now.
Status Interpreter::AllocateTensors() {
    // A further call keeps the existing arena, and pointers that callers obtained earlier stay
    // valid.
    if (arena_)
        return Status::Ok();
    const SubGraph& g = graph();
    const std::size_t tensorCount = g.tensors.size();
    const std::int64_t end = static_cast<std::int64_t>(schedule_.size());

    // Storage roots: a RESHAPE that aliases (run on its own) shares its input's root. Tensors
    // inside an XNNPACK partition get no storage here.
    std::vector<std::int32_t> root(tensorCount);
    for (std::size_t t = 0; t < tensorCount; ++t)
        root[t] = static_cast<std::int32_t>(t);
    // Going in schedule order resolves chains: with A reshaped to B and B to C, root[B] becomes A
    // first, and then root[C] takes root[B], which is A.
    for (const Unit& unit : schedule_)
        if (unit.partition == nullptr && steps_[unit.step].aliasesInput)
            root[steps_[unit.step].output] = root[steps_[unit.step].runInputs[0]];

    // Lies below -1, the earliest real time, so the maximum for last needs no special case. The
    // minimum for first does need one.
    constexpr std::int64_t kUnused = -2;
    std::vector<std::int64_t> first(tensorCount, kUnused);
    std::vector<std::int64_t> last(tensorCount, kUnused);
    // Widens the lifetime of the tensor's storage root to include the given time, so reading an
    // alias keeps the original alive. Constants have their own memory and are passed over.
    auto touch = [&](std::int32_t tensor, std::int64_t at) {
        if (!constants_.data[tensor].empty())
            return;
        const std::int32_t r = root[tensor];
        first[r] = first[r] == kUnused ? at : std::min(first[r], at);
        last[r] = std::max(last[r], at);
    };
    // Inputs and outputs live across the whole plan, so they keep their values between invokes.
    for (std::int32_t t : g.inputs) {
        // With 5 units, a graph input lives from -1 to 5, while a tensor written by unit 2 and
        // last read by unit 4 lives from 2 to 4 and can share space with others.
        touch(t, -1);
        touch(t, end);
    }
    for (std::int64_t u = 0; u < end; ++u) {
        const Unit& unit = schedule_[u];
        if (unit.partition != nullptr) {
            // A partition counts as one moment. Its inputs and outputs are touched at the same
            // time, so their lifetimes overlap there.
            for (std::int32_t t : unit.partition->Inputs())
                touch(t, u);
            for (std::int32_t t : unit.partition->Outputs())
                touch(t, u);
            continue;
        }
        const Step& step = steps_[unit.step];
        // Its output exists nowhere, since the fused kernel works without it. Touching it would
        // reserve memory for nothing.
        if (step.fusedAway)
            continue;
        for (std::int32_t in : step.runInputs)
            touch(in, u);
        touch(step.output, u);
    }
    // Keeps an output alive from the unit that writes it to the end, so the plan sees it as in use
    // by all later units.
    for (std::int32_t t : g.outputs)
        touch(t, end);

    std::vector<ArenaPlanner::Request> requests;
    std::vector<std::int32_t> requestTensor;
    for (std::size_t t = 0; t < tensorCount; ++t) {
        // Aliases use the storage of their root, and tensors that no unit touches need none. What
        // remains has one request per root; a 1x256x256x8 tensor asks for 524288 * 4 = 2097152
        // bytes.
        if (root[t] != static_cast<std::int32_t>(t) || first[t] == kUnused)
            continue;
        requests.push_back({ElementCount(g.tensors[t]) * sizeof(float), first[t], last[t]});
        requestTensor.push_back(static_cast<std::int32_t>(t));
    }
    const ArenaPlanner::Plan plan = ArenaPlanner::Place(requests);
    try {
        arena_.reset(static_cast<std::uint8_t*>(
            ::operator new[](plan.arenaBytes == 0 ? ArenaPlanner::kAlignment : plan.arenaBytes,
                             std::align_val_t{ArenaPlanner::kAlignment})));
    } catch (const std::bad_alloc&) {
        return Status::Error("cannot allocate an arena of " + std::to_string(plan.arenaBytes) +
                             " bytes");
    }
    // An input that the caller leaves unfilled thus starts as 0.0.
    std::memset(arena_.get(), 0, plan.arenaBytes);
    arenaBytes_ = plan.arenaBytes;

    tensorData_.assign(tensorCount, nullptr);
    std::vector<float*> rootData(tensorCount, nullptr);
    for (std::size_t r = 0; r < requests.size(); ++r)
        rootData[requestTensor[r]] = reinterpret_cast<float*>(arena_.get() + plan.offsets[r]);
    // Stays null for constants and for tensors hidden inside a partition or a fused block.
    for (std::size_t t = 0; t < tensorCount; ++t)
        tensorData_[t] = rootData[root[t]];

    for (const Unit& unit : schedule_) {
        if (unit.partition != nullptr) {
            // Addresses can be bound now because all offsets are settled. Invoke uses what is
            // stored here and looks nothing up again.
            SPROUT_TRY(unit.partition->Bind(tensorData_));
            continue;
        }
        Step& step = steps_[unit.step];
        step.inputData.clear();
        // TensorData covers both kinds of input: constants point to their own data, the rest into
        // the arena.
        for (std::int32_t in : step.runInputs)
            step.inputData.push_back(TensorData(in));
        step.outputData = tensorData_[step.output];
    }
    return Status::Ok();
}

// Constants are checked first, since their entry in tensorData_ is null. Before AllocateTensors,
// run-time tensors give null.
const float* Interpreter::TensorData(std::int32_t tensor) const {
    const auto constant = constants_.data[tensor];
    if (!constant.empty())
        return reinterpret_cast<const float*>(constant.data());
    return tensorData_.empty() ? nullptr : tensorData_[tensor];
}

// Returns writable arena memory, or null for an index out of range or before AllocateTensors. The
// caller fills it before Invoke.
float* Interpreter::InputData(std::size_t index) {
    if (index >= InputCount() || tensorData_.empty())
        return nullptr;
    return tensorData_[graph().inputs[index]];
}

const float* Interpreter::OutputData(std::size_t index) const {
    if (index >= OutputCount() || tensorData_.empty())
        return nullptr;
    // Goes through TensorData because an output may be a constant, which has no place in the
    // arena.
    return TensorData(graph().outputs[index]);
}

std::size_t Interpreter::InputElementCount(std::size_t index) const {
    return index < InputCount() ? ElementCount(graph().tensors[graph().inputs[index]]) : 0;
}

std::size_t Interpreter::OutputElementCount(std::size_t index) const {
    return index < OutputCount() ? ElementCount(graph().tensors[graph().outputs[index]]) : 0;
}

// Runs the units in schedule order and stops at the first failure. Outputs may then hold results
// of this run, of the previous one, or of neither.
Status Interpreter::Invoke() {
    if (!arena_)
        return Status::Error("Invoke before AllocateTensors");
    try {
        for (const Unit& unit : schedule_) {
            if (unit.partition != nullptr) {
                SPROUT_TRY(unit.partition->Invoke());
                continue;
            }
            Step& step = steps_[unit.step];
            // An aliasing step has its result in place already, as output and input share an
            // address. A fused-away step has no kernel left to run.
            if (step.aliasesInput || step.fusedAway)
                continue;
            const ops::Status status = step.kernel->Run(step.inputData, step.outputData);
            // The node text adds the operator's number and name, which the kernel itself does not
            // know.
            if (!status.IsOk())
                return Status::Error(step.node + ": " + status.Message());
        }
    } catch (const std::exception& e) {
        return Status::Error(std::string("Invoke failed: ") + e.what());
    } catch (...) {
        return Status::Error("Invoke failed with an unknown exception");
    }
    return Status::Ok();
}

}  // namespace tflite

/*
 * Turns a list of graph operators into one XNNPACK runtime and runs it. Create registers the
 * boundary tensors, decides which PADs disappear into a following convolution, then walks the
 * operators in order and has Lowering define a node for each one left. Tensors are defined on
 * first use and their ids cached, which is how one node's output becomes the next node's input.
 * Create and Bind number the external values independently, inputs first and then outputs, so the
 * two must stay in step. The calls go Create, Bind, Invoke, and Invoke refuses to run before a
 * successful Bind.
 */
#include "tflite/XnnPartition.h"

#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace tflite {
namespace {

// The subgraph is needed only until the runtime exists, so Create holds it in this owner and every
// early return through SPROUT_TRY frees it too.
struct SubgraphDeleter {
    void operator()(xnn_subgraph_t subgraph) const { xnn_delete_subgraph(subgraph); }
};
using SubgraphPtr = std::unique_ptr<xnn_subgraph, SubgraphDeleter>;

// Converts the ops layer's status into this layer's type and puts the node text in front, so a
// failure tells which operator or tensor caused it.
Status Check(xnn_status status, const std::string& node, const char* call) {
    const ops::Status checked = ops::xnnpack::Check(status, "XNNPACK", call);
    return checked.IsOk() ? Status::Ok() : Status::Error(node + ": " + checked.Message());
}

// The default is unbounded on both sides, which XNNPACK takes as no clamping of the output.
struct Range {
    float min = -std::numeric_limits<float>::infinity();
    float max = std::numeric_limits<float>::infinity();
};

// Only activations that are a plain clamp can be folded into a node's output range. Any other one
// is an error, which makes Create give up the whole partition.
Result<Range> RangeOf(Activation activation, const std::string& node) {
    switch (activation) {
        case Activation::None:
            return Range{};
        case Activation::Relu:
            return Range{0.0f, std::numeric_limits<float>::infinity()};
        case Activation::ReluN1To1:
            return Range{-1.0f, 1.0f};
        case Activation::Relu6:
            return Range{0.0f, 6.0f};
        default:
            return Status::Error(node + ": fused activation " +
                                 std::string(ActivationName(activation)) +
                                 " has no XNNPACK output range");
    }
}

ops::Padding ToOps(Padding padding) {
    return padding == Padding::Same ? ops::Padding::Same : ops::Padding::Valid;
}

// Returns the options by value, and default-constructed ones when the operator carries a different
// alternative, so callers need no check of their own.
template <class T>
T OptionsOf(const Operator& op) {
    if (const T* options = std::get_if<T>(&op.options))
        return *options;
    return T{};
}

// Spatial padding a fused PAD adds in front of a convolution.
struct ExtraPad {
    // All zeros means that no PAD was fused, so Define can add these amounts without testing for
    // one.
    std::uint32_t top = 0, bottom = 0, left = 0, right = 0;
};

// Defines nodes and values in a subgraph it does not own. It keeps references to the source, so
// the source and the subgraph must both outlive it. SetExternal has to be called for the boundary
// tensors before the first Define or Value.
class Lowering {
  public:
    Lowering(const XnnPartition::Source& source, xnn_subgraph_t subgraph)
        : s_(source), g_(source.graph), subgraph_(subgraph) {}

    // Only records the id and flags; Value applies them when it defines the tensor. A call made
    // after that would have no effect, because the cached id is returned from then on.
    void SetExternal(std::int32_t tensor, std::uint32_t id, std::uint32_t flags) {
        external_[tensor] = {id, flags};
    }

    // Reads a constant tensor through memcpy, so the bytes need no particular alignment. A tensor
    // without constant data gives an empty vector, and bytes beyond the last whole integer are
    // dropped.
    std::vector<std::int32_t> Int32s(std::int32_t tensor) const {
        const auto data = s_.constants.data[tensor];
        std::vector<std::int32_t> values(data.size() / sizeof(std::int32_t));
        if (!values.empty())
            std::memcpy(values.data(), data.data(), values.size() * sizeof(std::int32_t));
        return values;
    }

    const Tensor& TensorAt(std::int32_t tensor) const { return g_.tensors[tensor]; }
    // Looks at the data table and not at the producing operator, so the output of a folded
    // operator counts as a constant as well.
    bool IsConstant(std::int32_t tensor) const { return !s_.constants.data[tensor].empty(); }
    BuiltinOperator CodeOf(const Operator& op) const {
        return static_cast<BuiltinOperator>(s_.model.operatorCodes[op.opcodeIndex].builtinCode);
    }

    // Returns the XNNPACK id of a tensor and defines the tensor on its first use. Later calls must
    // get the same id: a second definition would be a separate value, and the node reading it
    // would be cut off from the node that writes it.
    Result<std::uint32_t> Value(std::int32_t tensor, const std::string& node) {
        if (const auto found = ids_.find(tensor); found != ids_.end())
            return found->second;
        const Tensor& t = g_.tensors[tensor];
        if (t.type != TensorType::Float32)
            return Status::Error(node + ": tensor " + std::to_string(tensor) + " is " +
                                 TensorTypeName(t.type) + "; only FLOAT32 is lowered");
        std::vector<std::size_t> dims(t.shape.begin(), t.shape.end());
        const auto data = s_.constants.data[tensor];
        // A tensor that is not on the boundary keeps the invalid external id and no flags, which
        // makes it internal to the subgraph, with an id chosen by XNNPACK.
        std::uint32_t externalId = XNN_INVALID_VALUE_ID;
        std::uint32_t flags = 0;
        if (const auto e = external_.find(tensor); e != external_.end()) {
            externalId = e->second.first;
            flags = e->second.second;
        }
        std::uint32_t id = XNN_INVALID_VALUE_ID;
        // A non-null data pointer makes the value static, which is how weights and biases get in.
        // With a null one the contents are produced or supplied at run time.
        SPROUT_TRY(Check(
            xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(),
                                    dims.empty() ? nullptr : dims.data(),
                                    data.empty() ? nullptr : data.data(), externalId, flags, &id),
            node + ": tensor " + std::to_string(tensor) + " \"" + t.name + "\"",
            "xnn_define_tensor_value"));
        ids_[tensor] = id;
        return id;
    }

    // Bias id, or XNN_INVALID_VALUE_ID when the operator has none.
    Result<std::uint32_t> OptionalValue(const Operator& op, std::size_t input,
                                        const std::string& node) {
        // A missing bias shows up either as a shorter input list or as a negative index, and both
        // must be caught before the index is used.
        if (input >= op.inputs.size() || op.inputs[input] < 0)
            return XNN_INVALID_VALUE_ID;
        return Value(op.inputs[input], node);
    }

    // Adds the node for one operator. The first input comes as a parameter because a convolution
    // with a fused PAD reads the PAD's input instead of its own op.inputs[0]. The caller has
    // already checked that there is a first input and exactly one output. Operand values are
    // defined before the node, since the node refers to them by id.
    Status Define(const Operator& op, const std::string& node, std::int32_t input,
                  const ExtraPad& extra) {
        const std::int32_t out = op.outputs[0];
        const auto& inShape = g_.tensors[input].shape;
        const auto& outShape = g_.tensors[out].shape;
        switch (CodeOf(op)) {
            case BuiltinOperator::Conv2D: {
                const auto o = OptionsOf<Conv2DOptions>(op);
                // The filter is laid out as output channels, height, width, input channels, so the
                // kernel size is at 1 and 2 and the channel counts passed below are at 3 and 0.
                const auto& filter = g_.tensors[op.inputs[1]].shape;
                SPROUT_ASSIGN(const auto w,
                              Window(ToOps(o.padding), inShape, filter[1], filter[2], o.strideH,
                                     o.strideW, o.dilationH, o.dilationW, node));
                SPROUT_ASSIGN(const Range range, RangeOf(o.activation, node));
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto weights, Value(op.inputs[1], node));
                SPROUT_ASSIGN(const auto bias, OptionalValue(op, 2, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                // Extra amounts are passed only to convolutions with Valid padding, which have
                // none of their own, so the sums equal the PAD. With 1 row above and 2 below, the
                // top padding is 0 + 1 and the bottom padding 0 + 2.
                return Check(
                    xnn_define_convolution_2d(
                        subgraph_, w.padTop + extra.top, w.padRight + extra.right,
                        w.padBottom + extra.bottom, w.padLeft + extra.left, w.kernelH, w.kernelW,
                        w.strideH, w.strideW, w.dilationH, w.dilationW, /*groups=*/1,
                        static_cast<std::size_t>(filter[3]), static_cast<std::size_t>(filter[0]),
                        range.min, range.max, in, weights, bias, output, 0),
                    node, "xnn_define_convolution_2d");
            }
            case BuiltinOperator::DepthwiseConv2D: {
                const auto o = OptionsOf<DepthwiseConv2DOptions>(op);
                const auto& filter = g_.tensors[op.inputs[1]].shape;
                SPROUT_ASSIGN(const auto w,
                              Window(ToOps(o.padding), inShape, filter[1], filter[2], o.strideH,
                                     o.strideW, o.dilationH, o.dilationW, node));
                SPROUT_ASSIGN(const Range range, RangeOf(o.activation, node));
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto weights, Value(op.inputs[1], node));
                SPROUT_ASSIGN(const auto bias, OptionalValue(op, 2, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                // The channel count is taken from the input and the multiplier says how many
                // outputs each channel yields: 8 channels with a multiplier of 2 give 16. The
                // multiplier is raised to at least 1 before the cast, so a zero or negative option
                // cannot become zero or a huge unsigned number. Reading inShape[3] relies on
                // Window having rejected other ranks.
                return Check(xnn_define_depthwise_convolution_2d(
                                 subgraph_, w.padTop + extra.top, w.padRight + extra.right,
                                 w.padBottom + extra.bottom, w.padLeft + extra.left, w.kernelH,
                                 w.kernelW, w.strideH, w.strideW, w.dilationH, w.dilationW,
                                 static_cast<std::uint32_t>(std::max(1, o.depthMultiplier)),
                                 static_cast<std::size_t>(inShape[3]), range.min, range.max, in,
                                 weights, bias, output, 0),
                             node, "xnn_define_depthwise_convolution_2d");
            }
            // Pooling has no filter tensor, so the window size comes from the options and the
            // dilation is fixed at 1. The extra padding is not used, because PADs are fused only
            // into convolutions.
            case BuiltinOperator::MaxPool2D: {
                const auto o = OptionsOf<Pool2DOptions>(op);
                SPROUT_ASSIGN(const auto w, Window(ToOps(o.padding), inShape, o.filterH, o.filterW,
                                                   o.strideH, o.strideW, 1, 1, node));
                SPROUT_ASSIGN(const Range range, RangeOf(o.activation, node));
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                return Check(
                    xnn_define_max_pooling_2d(subgraph_, w.padTop, w.padRight, w.padBottom,
                                              w.padLeft, w.kernelH, w.kernelW, w.strideH, w.strideW,
                                              1, 1, range.min, range.max, in, output, 0),
                    node, "xnn_define_max_pooling_2d");
            }
            case BuiltinOperator::Add: {
                SPROUT_ASSIGN(const Range range,
                              RangeOf(OptionsOf<AddOptions>(op).activation, node));
                SPROUT_ASSIGN(const auto a, Value(op.inputs[0], node));
                SPROUT_ASSIGN(const auto b, Value(op.inputs[1], node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                return Check(xnn_define_add2(subgraph_, range.min, range.max, a, b, output, 0),
                             node, "xnn_define_add2");
            }
            case BuiltinOperator::Pad: {
                const auto paddings = Int32s(op.inputs[1]);
                std::vector<std::size_t> pre, post;
                // The paddings are pairs of before and after, one pair per dimension. For example,
                // 0,0,1,2,3,4,0,0 gives pre 0,1,3,0 and post 0,2,4,0. Negative amounts are refused
                // because the cast to size_t would turn them into huge ones.
                for (std::size_t d = 0; d + 1 < paddings.size(); d += 2) {
                    if (paddings[d] < 0 || paddings[d + 1] < 0)
                        return Status::Error(node + ": negative padding is not lowered");
                    pre.push_back(static_cast<std::size_t>(paddings[d]));
                    post.push_back(static_cast<std::size_t>(paddings[d + 1]));
                }
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                // Reached only by PADs that were not fused. The fill value is zero, the same value
                // that a convolution's implicit padding supplies.
                return Check(xnn_define_static_constant_pad(subgraph_, pre.data(), post.data(),
                                                            0.0f, in, output, 0),
                             node, "xnn_define_static_constant_pad");
            }
            case BuiltinOperator::ResizeBilinear: {
                const auto o = OptionsOf<ResizeBilinearOptions>(op);
                std::uint32_t flags = 0;
                // With no flag XNNPACK samples at half-pixel centres, so that mode needs none.
                // Aligned corners take precedence if both options are set, and with neither set
                // the legacy TensorFlow coordinates are requested.
                if (o.alignCorners) {
                    flags = XNN_FLAG_ALIGN_CORNERS;
                } else if (!o.halfPixelCenters) {
                    flags = XNN_FLAG_TENSORFLOW_LEGACY_MODE;
                }
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                // The target size is read from the output tensor's shape and not from the
                // operator's size operand.
                return Check(xnn_define_static_resize_bilinear_2d(
                                 subgraph_, static_cast<std::size_t>(outShape[1]),
                                 static_cast<std::size_t>(outShape[2]), in, output, flags),
                             node, "xnn_define_static_resize_bilinear_2d");
            }
            case BuiltinOperator::DepthToSpace: {
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                const auto block = OptionsOf<DepthToSpaceOptions>(op).blockSize;
                return Check(xnn_define_depth_to_space(subgraph_, in, output,
                                                       static_cast<std::uint32_t>(block), 0),
                             node, "xnn_define_depth_to_space");
            }
            case BuiltinOperator::Reshape: {
                // The new shape also comes from the output tensor, so a shape operand or a
                // wildcard dimension in it needs no handling here.
                std::vector<std::size_t> dims(outShape.begin(), outShape.end());
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                return Check(
                    xnn_define_static_reshape(subgraph_, dims.size(), dims.data(), in, output, 0),
                    node, "xnn_define_static_reshape");
            }
            case BuiltinOperator::Logistic: {
                SPROUT_ASSIGN(const auto in, Value(input, node));
                SPROUT_ASSIGN(const auto output, Value(out, node));
                return Check(xnn_define_sigmoid(subgraph_, in, output, 0), node,
                             "xnn_define_sigmoid");
            }
            default:
                return Status::Error(node + ": has no XNNPACK subgraph node");
        }
    }

  private:
    // Works out the padding for the given input height and width. The rank test must come first,
    // since in[1] and in[2] are read right after it.
    static Result<ops::Window2D> Window(ops::Padding padding, const std::vector<std::int32_t>& in,
                                        int kernelH, int kernelW, int strideH, int strideW,
                                        int dilationH, int dilationW, const std::string& node) {
        if (in.size() != 4)
            return Status::Error(node + ": input must be NHWC (rank 4)");
        auto w = ops::ResolveWindow(padding, in[1], in[2], kernelH, kernelW, strideH, strideW,
                                    dilationH, dilationW);
        if (!w.IsOk())
            return Status::Error(node + ": " + w.Message());
        return w.Value();
    }

    const XnnPartition::Source& s_;
    const SubGraph& g_;
    xnn_subgraph_t subgraph_;
    // Tensor index to XNNPACK value id, filled by Value only after a definition succeeded.
    std::unordered_map<std::int32_t, std::uint32_t> ids_;
    // Tensor index to external id and flags, for boundary tensors only.
    std::unordered_map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> external_;
};

std::string NodeText(const XnnPartition::Source& s, std::size_t o) {
    const Operator& op = s.graph.operators[o];
    return "operator " + std::to_string(o) + " (" +
           BuiltinOperatorName(s.model.operatorCodes[op.opcodeIndex].builtinCode) + ")";
}

}  // namespace

// Works in two passes over the operators. A PAD comes before the convolution that reads it, so all
// fusions must be settled before any node is defined; otherwise the PAD would already be in the
// subgraph. On any error the half-built partition and subgraph are released and only the status is
// returned.
Result<std::unique_ptr<XnnPartition>> XnnPartition::Create(const Source& source,
                                                           std::span<const std::size_t> operators,
                                                           std::span<const std::int32_t> inputs,
                                                           std::span<const std::int32_t> outputs,
                                                           pthreadpool_t threadpool) {
    if (const ops::Status init = ops::xnnpack::EnsureInitialized(); !init.IsOk())
        return Status::Error(init.Message());
    const SubGraph& g = source.graph;
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<XnnPartition> partition(new XnnPartition());
    partition->inputs_.assign(inputs.begin(), inputs.end());
    partition->outputs_.assign(outputs.begin(), outputs.end());

    xnn_subgraph_t raw = nullptr;
    // The count reserves the ids from 0 up to the number of boundary tensors for external values,
    // so each id handed out below must stay under it.
    SPROUT_TRY(Check(
        xnn_create_subgraph(static_cast<std::uint32_t>(inputs.size() + outputs.size()), 0, &raw),
        "partition", "xnn_create_subgraph"));
    const SubgraphPtr subgraph(raw);
    Lowering lowering(source, subgraph.get());
    // Ids run on from the inputs into the outputs: with two inputs and one output, the inputs get
    // 0 and 1 and the output gets 2. Bind repeats this numbering.
    std::uint32_t id = 0;
    for (std::int32_t t : inputs)
        lowering.SetExternal(t, id++, XNN_VALUE_FLAG_EXTERNAL_INPUT);
    for (std::int32_t t : outputs)
        lowering.SetExternal(t, id++, XNN_VALUE_FLAG_EXTERNAL_OUTPUT);

    // Readers of each run-time tensor in the whole graph: a PAD is fused only into its sole reader.
    std::vector<std::size_t> readers(g.tensors.size(), 0);
    // Folded operators do not run, so their reads do not count. Being an output of the graph or of
    // this partition counts as a read, since the tensor must then really be produced. A PAD output
    // read by one convolution and also exported by the partition reaches 2 and is not fused.
    for (std::size_t o = 0; o < g.operators.size(); ++o)
        if (!source.constants.folded[o])
            for (std::int32_t in : g.operators[o].inputs)
                if (in >= 0)
                    ++readers[in];
    for (std::int32_t t : g.outputs)
        ++readers[t];
    for (std::int32_t t : outputs)
        ++readers[t];

    std::unordered_map<std::int32_t, std::size_t> padOf;  // PAD output → the PAD operator
    // Only PADs of this partition are collected, because a PAD that runs elsewhere cannot be
    // dropped from here.
    for (std::size_t o : operators) {
        const Operator& op = g.operators[o];
        if (lowering.CodeOf(op) == BuiltinOperator::Pad)
            padOf[op.outputs[0]] = o;
    }
    // Indexed by operator: marks the PADs to leave out. The map below is keyed by the convolution
    // and holds the tensor it reads instead, with the padding to add.
    std::vector<bool> fused(g.operators.size(), false);
    std::unordered_map<std::size_t, std::pair<std::int32_t, ExtraPad>> fusedInto;
    for (std::size_t o : operators) {
        const Operator& op = g.operators[o];
        const BuiltinOperator code = lowering.CodeOf(op);
        Padding padding = Padding::Same;
        if (code == BuiltinOperator::Conv2D)
            padding = OptionsOf<Conv2DOptions>(op).padding;
        else if (code == BuiltinOperator::DepthwiseConv2D)
            padding = OptionsOf<DepthwiseConv2DOptions>(op).padding;
        else
            continue;
        const auto pad = padOf.find(op.inputs[0]);
        // Same padding depends on the size of the padded input, so it cannot be combined with a
        // PAD by adding amounts. A second reader would need the PAD's output, which no longer
        // exists after fusion.
        if (padding != Padding::Valid || pad == padOf.end() || readers[op.inputs[0]] != 1)
            continue;
        const Operator& padOp = g.operators[pad->second];
        const std::int32_t padInput = padOp.inputs[0];
        const auto p = lowering.Int32s(padOp.inputs[1]);
        // A fusible PAD has four pairs, with nothing added to the batch (0 and 1) or channel (6
        // and 7) dimension, as a convolution pads only height and width. For example,
        // 0,0,1,1,2,2,0,0 becomes top 1, bottom 1, left 2, right 2. The size test also stops
        // paddings that are not constant, for which the vector is empty, before any element is
        // read.
        if (lowering.IsConstant(padInput) || lowering.TensorAt(padInput).shape.size() != 4 ||
            p.size() != 8 || p[0] != 0 || p[1] != 0 || p[6] != 0 || p[7] != 0 || p[2] < 0 ||
            p[3] < 0 || p[4] < 0 || p[5] < 0)
            continue;
        fused[pad->second] = true;
        fusedInto[o] = {
            padInput, ExtraPad{static_cast<std::uint32_t>(p[2]), static_cast<std::uint32_t>(p[3]),
                               static_cast<std::uint32_t>(p[4]), static_cast<std::uint32_t>(p[5])}};
        ++partition->fusedPads_;
    }

    for (std::size_t o : operators) {
        if (fused[o])
            continue;
        const Operator& op = g.operators[o];
        const std::string node = NodeText(source, o);
        // Define uses inputs[0] and outputs[0] without checking, so this test has to come before
        // it.
        if (op.inputs.empty() || op.inputs[0] < 0 || op.outputs.size() != 1)
            return Status::Error(node + ": unexpected inputs or outputs");
        std::int32_t input = op.inputs[0];
        ExtraPad extra;
        if (const auto f = fusedInto.find(o); f != fusedInto.end()) {
            input = f->second.first;
            extra = f->second.second;
        }
        SPROUT_TRY(lowering.Define(op, node, input, extra));
    }
    // A boundary tensor no operator here touches cannot be defined (the caller's plan is wrong).
    for (std::int32_t t : inputs)
        SPROUT_TRY(lowering.Value(t, "partition input"));

    xnn_runtime_t runtime = nullptr;
    SPROUT_TRY(Check(
        xnn_create_runtime_v2(subgraph.get(), threadpool, XNN_FLAG_SPARSE_INFERENCE, &runtime),
        "partition", "xnn_create_runtime_v2"));
    // From here the partition owns the runtime and deletes it, while the subgraph is freed when
    // this function returns.
    partition->runtime_.reset(runtime);
    return partition;
}

// Rebuilds the external ids in the order Create assigned them and pairs each with its tensor's
// storage. A null entry is refused before XNNPACK is called, and bound_ is set only once the setup
// has succeeded.
Status XnnPartition::Bind(std::span<float* const> tensorData) {
    std::vector<xnn_external_value> values;
    std::uint32_t id = 0;
    for (const auto* list : {&inputs_, &outputs_}) {
        for (std::int32_t t : *list) {
            if (tensorData[t] == nullptr)
                return Status::Error("partition: tensor " + std::to_string(t) + " has no storage");
            values.push_back({id++, tensorData[t]});
        }
    }
    SPROUT_TRY(Check(xnn_setup_runtime(runtime_.get(), values.size(), values.data()), "partition",
                     "xnn_setup_runtime"));
    bound_ = true;
    return Status::Ok();
}

// Reads and writes the buffers given to Bind directly, so they must still be valid and at the same
// addresses.
Status XnnPartition::Invoke() {
    if (!bound_)
        return Status::Error("partition: Invoke before Bind");
    return Check(xnn_invoke_runtime(runtime_.get()), "partition", "xnn_invoke_runtime");
}

}  // namespace tflite

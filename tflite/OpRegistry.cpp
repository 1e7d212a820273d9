/*
 * Turns a model operator into a prepared kernel. A builder checks the operator's inputs, reads any
 * options it has, asks the context's factory for a kernel and passes the outcome to Finish, which
 * either names the node in an error or packs the kernel with the tensors it reads at run time. The
 * table in Builtin ties operator codes to builders, and Find looks a code up. NeedInputs has to
 * come first in a builder, because later helpers index the operator's input list unchecked. Inputs
 * are addressed by position in that list, whose entries are tensor indices, negative for an input
 * left out.
 */
#include "tflite/OpRegistry.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tflite {
namespace {

// Names an input for an error message. The input must be present, since its index addresses the
// tensor list directly.
std::string TensorText(const OpContext& c, std::size_t input) {
    const std::int32_t index = c.op.inputs[input];
    return "input " + std::to_string(input) + " (tensor " + std::to_string(index) + " \"" +
           c.graph.tensors[index].name + "\")";
}

// Requires the first `least` inputs to be present; later positions may be absent or negative, as a
// convolution's bias may. NeedInputs(c, 2, 3) takes {5, 6} and {5, 6, -1} but refuses {5, -1, 7}.
Status NeedInputs(const OpContext& c, std::size_t least, std::size_t most) {
    const std::size_t count = c.op.inputs.size();
    if (count < least || count > most)
        return Status::Error(c.node + ": has " + std::to_string(count) + " inputs, expected " +
                             (least == most
                                  ? std::to_string(least)
                                  : std::to_string(least) + " to " + std::to_string(most)));
    for (std::size_t i = 0; i < least; ++i)
        if (c.op.inputs[i] < 0)
            return Status::Error(c.node + ": input " + std::to_string(i) + " is missing");
    return Status::Ok();
}

// A float32 tensor the kernel reads at run time (computed, a graph input, or a constant).
Status RunInput(const OpContext& c, std::size_t input) {
    // The index is used untested, so the caller must have ruled out a missing input, through
    // NeedInputs or, in BuildConcatenation, its own loop.
    const Tensor& tensor = c.graph.tensors[c.op.inputs[input]];
    if (tensor.type != TensorType::Float32)
        return Status::Error(c.node + ": " + TensorText(c, input) + " is " +
                             TensorTypeName(tensor.type) + "; only FLOAT32 is supported");
    return Status::Ok();
}

// Gives a constant float input as a shape and a float view of its bytes. With `optional` set, an
// absent or negative input yields a default ConstTensor, which is how a missing bias reaches the
// factory; an optional input that is present must pass the same checks as a required one.
Result<ops::ConstTensor> ConstFloat(const OpContext& c, std::size_t input, bool optional) {
    if (input >= c.op.inputs.size() || c.op.inputs[input] < 0) {
        if (optional)
            return ops::ConstTensor{};
        return Status::Error(c.node + ": input " + std::to_string(input) + " is missing");
    }
    const std::int32_t index = c.op.inputs[input];
    const Tensor& tensor = c.graph.tensors[index];
    const auto data = c.constants.data[index];
    // Only constants have bytes here, so empty data marks a run-time tensor. A constant with zero
    // elements is refused too.
    if (data.empty())
        return Status::Error(c.node + ": " + TensorText(c, input) + " must be constant");
    if (tensor.type != TensorType::Float32)
        return Status::Error(c.node + ": " + TensorText(c, input) + " is " +
                             TensorTypeName(tensor.type) + "; only FLOAT32 is supported");
    // The bytes are reinterpreted, not converted, and the count is rounded down to whole floats:
    // 4096 bytes give 1024 values.
    return ops::ConstTensor{ops::Shape(std::span<const std::int32_t>(tensor.shape)),
                            std::span<const float>(reinterpret_cast<const float*>(data.data()),
                                                   data.size() / sizeof(float))};
}

// Copies a constant INT32 input into a vector. The input must be present, because its index is
// used before any test.
Result<std::vector<std::int32_t>> ConstInt32(const OpContext& c, std::size_t input) {
    const std::int32_t index = c.op.inputs[input];
    const Tensor& tensor = c.graph.tensors[index];
    const auto data = c.constants.data[index];
    if (tensor.type != TensorType::Int32)
        return Status::Error(c.node + ": " + TensorText(c, input) + " is " +
                             TensorTypeName(tensor.type) + "; expected INT32");
    // A declared shape starting with 0 makes an empty list legal, and it comes back as an empty
    // vector. A tensor of shape [2] without bytes is refused as not constant.
    if (data.empty() && !tensor.shape.empty() && tensor.shape[0] != 0)
        return Status::Error(c.node + ": " + TensorText(c, input) + " must be constant");
    std::vector<std::int32_t> values(data.size() / 4);
    // memcpy works whatever the alignment of the source bytes; it is skipped for an empty vector,
    // whose data pointer may be null.
    if (!values.empty())
        std::memcpy(values.data(), data.data(), values.size() * 4);
    return values;
}

ops::Shape ShapeOf(const OpContext& c, std::int32_t index) {
    return ops::Shape(std::span<const std::int32_t>(c.graph.tensors[index].shape));
}
ops::Shape InputShape(const OpContext& c, std::size_t input) {
    return ShapeOf(c, c.op.inputs[input]);
}
// Every builder passes this declared shape to the factory, so the operator must have at least one
// output.
ops::Shape OutputShape(const OpContext& c) {
    return ShapeOf(c, c.op.outputs[0]);
}

ops::Padding ToOps(Padding padding) {
    return padding == Padding::Same ? ops::Padding::Same : ops::Padding::Valid;
}

// Both kernel backends implement no activation and RELU6; anything else is refused here, where
// the node can be named.
Result<ops::Activation> ToOps(const OpContext& c, Activation activation) {
    switch (activation) {
        case Activation::None:
            return ops::Activation::None;
        case Activation::Relu6:
            return ops::Activation::Relu6;
        default:
            return Status::Error(c.node + ": fused activation " + ActivationName(activation) +
                                 " is not supported (NONE or RELU6)");
    }
}

// Falls back to a default-constructed T when the operator holds no options or those of another
// type. The builder then works with T's initial values and no error is raised.
template <class T>
T OptionsOf(const OpContext& c) {
    if (const T* options = std::get_if<T>(&c.op.options))
        return *options;
    return T{};
}

// runInputs lists tensor indices in the order the kernel receives them at Run. Value() is reached
// only once the result is known to hold a kernel, whose ownership then moves into the BuiltOp.
Result<BuiltOp> Finish(const OpContext& c, ops::KernelResult kernel,
                       std::vector<std::int32_t> runInputs) {
    if (!kernel.IsOk())
        return Status::Error(c.node + ": " + kernel.Message());
    BuiltOp built;
    built.kernel = std::move(kernel).Value();
    built.runInputs = std::move(runInputs);
    return built;
}

// Position 1 is the filter and position 2 the bias. Both must be constants and go to the factory
// here, which leaves input 0 as the only tensor passed at run time.
Result<BuiltOp> BuildConv2D(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 2, 3));
    SPROUT_TRY(RunInput(c, 0));
    SPROUT_ASSIGN(auto filter, ConstFloat(c, 1, false));
    SPROUT_ASSIGN(auto bias, ConstFloat(c, 2, true));
    const auto o = OptionsOf<Conv2DOptions>(c);
    ops::Conv2DParams params;
    params.padding = ToOps(o.padding);
    params.strideH = o.strideH;
    params.strideW = o.strideW;
    params.dilationH = o.dilationH;
    params.dilationW = o.dilationW;
    SPROUT_ASSIGN(params.activation, ToOps(c, o.activation));
    return Finish(c, c.factory.Conv2D(params, InputShape(c, 0), filter, bias, OutputShape(c)),
                  {c.op.inputs[0]});
}

// Follows the input rules of BuildConv2D. The depth multiplier is forwarded without being compared
// with the shapes here.
Result<BuiltOp> BuildDepthwiseConv2D(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 2, 3));
    SPROUT_TRY(RunInput(c, 0));
    SPROUT_ASSIGN(auto filter, ConstFloat(c, 1, false));
    SPROUT_ASSIGN(auto bias, ConstFloat(c, 2, true));
    const auto o = OptionsOf<DepthwiseConv2DOptions>(c);
    ops::DepthwiseConv2DParams params;
    params.padding = ToOps(o.padding);
    params.strideH = o.strideH;
    params.strideW = o.strideW;
    params.dilationH = o.dilationH;
    params.dilationW = o.dilationW;
    params.depthMultiplier = o.depthMultiplier;
    SPROUT_ASSIGN(params.activation, ToOps(c, o.activation));
    return Finish(c,
                  c.factory.DepthwiseConv2D(params, InputShape(c, 0), filter, bias, OutputShape(c)),
                  {c.op.inputs[0]});
}

// Both operands are passed at run time, even if one is a constant, in the same order as their
// shapes go to the factory.
Result<BuiltOp> BuildAdd(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 2, 2));
    SPROUT_TRY(RunInput(c, 0));
    SPROUT_TRY(RunInput(c, 1));
    ops::AddParams params;
    SPROUT_ASSIGN(params.activation, ToOps(c, OptionsOf<AddOptions>(c).activation));
    return Finish(c, c.factory.Add(params, InputShape(c, 0), InputShape(c, 1), OutputShape(c)),
                  {c.op.inputs[0], c.op.inputs[1]});
}

Result<BuiltOp> BuildPad(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 2, 2));
    SPROUT_TRY(RunInput(c, 0));
    SPROUT_ASSIGN(const auto paddings, ConstInt32(c, 1));
    const Tensor& tensor = c.graph.tensors[c.op.inputs[1]];
    const std::size_t rank = c.graph.tensors[c.op.inputs[0]].shape.size();
    // The tests run left to right, so shape[1] is read only once the rank is known to be 2. A
    // negative shape[0] becomes a huge unsigned number and fails to match. Testing paddings.size()
    // keeps the loop below inside the vector.
    if (tensor.shape.size() != 2 || tensor.shape[1] != 2 ||
        static_cast<std::size_t>(tensor.shape[0]) != rank || paddings.size() != 2 * rank)
        return Status::Error(c.node + ": " + TensorText(c, 1) + " must be [" +
                             std::to_string(rank) + ",2]");
    ops::PadParams params;
    // The values lie flat, before and after for each dimension in turn: with {0,0, 1,2, 3,4, 0,0},
    // d = 1 yields {1, 2}.
    for (std::size_t d = 0; d < rank; ++d)
        params.paddings.push_back({paddings[2 * d], paddings[2 * d + 1]});
    return Finish(c, c.factory.Pad(params, InputShape(c, 0), OutputShape(c)), {c.op.inputs[0]});
}

// Pooling has no weights: the window and strides come from the options alone, and input 0 is the
// only tensor read.
Result<BuiltOp> BuildMaxPool2D(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 1, 1));
    SPROUT_TRY(RunInput(c, 0));
    const auto o = OptionsOf<Pool2DOptions>(c);
    ops::Pool2DParams params;
    params.padding = ToOps(o.padding);
    params.strideH = o.strideH;
    params.strideW = o.strideW;
    params.filterH = o.filterH;
    params.filterW = o.filterW;
    SPROUT_ASSIGN(params.activation, ToOps(c, o.activation));
    return Finish(c, c.factory.MaxPool2D(params, InputShape(c, 0), OutputShape(c)),
                  {c.op.inputs[0]});
}

Result<BuiltOp> BuildResizeBilinear(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 2, 2));
    SPROUT_TRY(RunInput(c, 0));
    SPROUT_ASSIGN(const auto size, ConstInt32(c, 1));
    const auto& out = c.graph.tensors[c.op.outputs[0]].shape;
    // The size input, height then width, only confirms dimensions 1 and 2 of the declared output;
    // the factory gets the target size through OutputShape. {256, 256} agrees with [1, 256, 256,
    // 8]. The rank is tested before those dimensions are read.
    if (size.size() != 2 || out.size() != 4 || size[0] != out[1] || size[1] != out[2])
        return Status::Error(c.node + ": " + TensorText(c, 1) +
                             " does not match the output's height and width");
    const auto o = OptionsOf<ResizeBilinearOptions>(c);
    ops::ResizeBilinearParams params;
    params.alignCorners = o.alignCorners;
    params.halfPixelCenters = o.halfPixelCenters;
    return Finish(c, c.factory.ResizeBilinear(params, InputShape(c, 0), OutputShape(c)),
                  {c.op.inputs[0]});
}

// The block size goes to the factory as the options hold it, without a check against the channel
// count here.
Result<BuiltOp> BuildDepthToSpace(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 1, 1));
    SPROUT_TRY(RunInput(c, 0));
    ops::DepthToSpaceParams params;
    params.blockSize = OptionsOf<DepthToSpaceOptions>(c).blockSize;
    return Finish(c, c.factory.DepthToSpace(params, InputShape(c, 0), OutputShape(c)),
                  {c.op.inputs[0]});
}

Result<BuiltOp> BuildReshape(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 1, 2));
    SPROUT_TRY(RunInput(c, 0));
    // The output tensor's declared shape is the one used; a shape input, when given, must agree.
    const auto& out = c.graph.tensors[c.op.outputs[0]].shape;
    std::vector<std::int32_t> requested;
    // A shape input takes precedence over the shape in the options; an index of -1 counts as not
    // given.
    if (c.op.inputs.size() == 2 && c.op.inputs[1] >= 0) {
        SPROUT_ASSIGN(requested, ConstInt32(c, 1));
    } else {
        requested = OptionsOf<ReshapeOptions>(c).newShape;
    }
    // An empty request leaves nothing to compare. Otherwise the ranks must match and -1 accepts
    // whatever the output declares: {1, -1} agrees with [1, 1404].
    if (!requested.empty()) {
        bool agrees = requested.size() == out.size();
        // Having `agrees` in the condition skips the loop when the ranks differ, so requested[d]
        // is never read past its end.
        for (std::size_t d = 0; agrees && d < out.size(); ++d)
            agrees = requested[d] == out[d] || requested[d] == -1;
        if (!agrees)
            return Status::Error(c.node + ": the requested shape disagrees with the output's");
    }
    SPROUT_ASSIGN(auto built,
                  Finish(c, c.factory.Reshape(InputShape(c, 0), OutputShape(c)), {c.op.inputs[0]}));
    // Empty constant data means the input gets its values at run time, so sharing its storage is
    // possible. A constant input leaves the flag false, and the kernel has to run.
    built.aliasesInput = c.constants.data[c.op.inputs[0]].empty();
    return built;
}

Result<BuiltOp> BuildConcatenation(const OpContext& c) {
    // The upper bound follows the actual count, so only an operator without inputs fails the count
    // check.
    SPROUT_TRY(NeedInputs(c, 1, std::max<std::size_t>(1, c.op.inputs.size())));
    std::vector<ops::Shape> shapes;
    for (std::size_t i = 0; i < c.op.inputs.size(); ++i) {
        // NeedInputs vouched for input 0 only; the others are tested here before RunInput and
        // InputShape use their index.
        if (c.op.inputs[i] < 0)
            return Status::Error(c.node + ": input " + std::to_string(i) + " is missing");
        SPROUT_TRY(RunInput(c, i));
        shapes.push_back(InputShape(c, i));
    }
    const auto o = OptionsOf<ConcatenationOptions>(c);
    ops::ConcatenationParams params;
    params.axis = o.axis;
    SPROUT_ASSIGN(params.activation, ToOps(c, o.activation));
    // All inputs are passed at run time in the model's order, which is also the order of `shapes`.
    return Finish(c, c.factory.Concatenation(params, shapes, OutputShape(c)), c.op.inputs);
}

// Needs only the two shapes, as the operator carries neither options nor a fused activation.
Result<BuiltOp> BuildLogistic(const OpContext& c) {
    SPROUT_TRY(NeedInputs(c, 1, 1));
    SPROUT_TRY(RunInput(c, 0));
    return Finish(c, c.factory.Logistic(InputShape(c, 0), OutputShape(c)), {c.op.inputs[0]});
}

}  // namespace

const OpRegistry& OpRegistry::Builtin() {
    // Built on the first call, once even if threads race for it, and kept until the program ends,
    // so pointers from Find into it stay valid that long. A new operator needs a row here as well
    // as a builder.
    static const OpRegistry registry({
        {BuiltinOperator::Conv2D, OptionsType::Conv2D, &BuildConv2D},
        {BuiltinOperator::DepthwiseConv2D, OptionsType::DepthwiseConv2D, &BuildDepthwiseConv2D},
        {BuiltinOperator::Add, OptionsType::Add, &BuildAdd},
        {BuiltinOperator::Pad, OptionsType::Pad, &BuildPad},
        {BuiltinOperator::MaxPool2D, OptionsType::Pool2D, &BuildMaxPool2D},
        {BuiltinOperator::ResizeBilinear, OptionsType::ResizeBilinear, &BuildResizeBilinear},
        {BuiltinOperator::DepthToSpace, OptionsType::DepthToSpace, &BuildDepthToSpace},
        {BuiltinOperator::Reshape, OptionsType::Reshape, &BuildReshape},
        {BuiltinOperator::Concatenation, OptionsType::Concatenation, &BuildConcatenation},
        {BuiltinOperator::Logistic, OptionsType::None, &BuildLogistic},
    });
    return registry;
}

// Compares as integers, so a code unknown to the enum can be looked up too; without an entry it
// gives nullptr.
const OpRegistry::Registration* OpRegistry::Find(std::int32_t builtinCode) const {
    for (const Registration& r : registrations_)
        if (static_cast<std::int32_t>(r.code) == builtinCode)
            return &r;
    return nullptr;
}

}  // namespace tflite

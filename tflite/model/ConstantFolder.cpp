/*
 * Evaluates before inference the DENSIFY and FLOAT16 to FLOAT32 DEQUANTIZE operators whose input
 * is constant. Fold first fills a table, indexed by tensor, with views of the model's buffers,
 * then walks the operators in order and writes each result into the same table, so the output of a
 * DENSIFY can feed a later DEQUANTIZE. The views point either into the model or into arrays owned
 * by the result, so the model must outlive the result.
 */
#include "tflite/model/ConstantFolder.h"

#include "tflite/model/Densifier.h"
#include "tflite/model/Half.h"

#include <cstring>
#include <string>

namespace tflite {
namespace {

// Copies bytes into an array owned by the result and returns a view of it. The view stays valid
// when the storage vector grows, because only the owning pointers move and not the arrays. Size
// zero still allocates a byte but gives an empty view.
std::span<const std::uint8_t> Keep(FoldedConstants& out, const std::uint8_t* bytes,
                                   std::size_t size) {
    // new[] returns storage aligned for any fundamental type.
    auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    // The source may be null when there is nothing to copy, and memcpy does not allow null even
    // for zero bytes.
    if (size != 0)
        std::memcpy(copy.get(), bytes, size);
    std::span<const std::uint8_t> view(copy.get(), size);
    out.storage.push_back(std::move(copy));
    return view;
}

std::string Name(const SubGraph& subgraph, std::int32_t index) {
    return "tensor " + std::to_string(index) + " \"" + subgraph.tensors[index].name + "\"";
}

}  // namespace

// In the returned table an empty view means that the tensor has no constant data. Malformed
// foldable operators are errors, while those with a run-time input are passed over and stay
// unfolded.
Result<FoldedConstants> ConstantFolder::Fold(const Model& model, std::size_t subgraphIndex) {
    if (subgraphIndex >= model.subgraphs.size())
        return Status::Error("subgraph " + std::to_string(subgraphIndex) + " does not exist");
    const SubGraph& subgraph = model.subgraphs[subgraphIndex];
    FoldedConstants out;
    out.data.resize(subgraph.tensors.size());
    out.folded.assign(subgraph.operators.size(), false);

    for (std::size_t t = 0; t < subgraph.tensors.size(); ++t) {
        const Tensor& tensor = subgraph.tensors[t];
        if (tensor.buffer >= model.buffers.size())
            continue;  // refused by ModelReader::Validate
        const auto data = model.buffers[tensor.buffer].data;
        if (data.empty())
            continue;
        // Data is copied only when its address is not a multiple of the element size, so that it
        // can be read as typed values. A FLOAT32 buffer at an address that leaves 2 modulo 4 is
        // copied, for instance. A type with size zero is used in place.
        const std::size_t align = TensorTypeSize(tensor.type);
        const bool aligned =
            align == 0 || reinterpret_cast<std::uintptr_t>(data.data()) % align == 0;
        out.data[t] = aligned ? data : Keep(out, data.data(), data.size());
    }

    for (std::size_t o = 0; o < subgraph.operators.size(); ++o) {
        const Operator& op = subgraph.operators[o];
        if (op.opcodeIndex >= model.operatorCodes.size())
            continue;
        const std::int32_t code = model.operatorCodes[op.opcodeIndex].builtinCode;
        const bool densify = code == static_cast<std::int32_t>(BuiltinOperator::Densify);
        const bool dequantize = code == static_cast<std::int32_t>(BuiltinOperator::Dequantize);
        if (!densify && !dequantize)
            continue;
        const std::string node =
            "operator " + std::to_string(o) + " (" + BuiltinOperatorName(code) + ")";
        if (op.inputs.size() != 1 || op.outputs.size() != 1)
            return Status::Error(node + ": expects one input and one output");
        const std::int32_t in = op.inputs[0];
        const std::int32_t outIndex = op.outputs[0];
        if (in < 0 || outIndex < 0 || static_cast<std::size_t>(in) >= subgraph.tensors.size() ||
            static_cast<std::size_t>(outIndex) >= subgraph.tensors.size())
            return Status::Error(node + ": tensor index out of range");
        const Tensor& input = subgraph.tensors[in];
        const Tensor& output = subgraph.tensors[outIndex];
        // Only constants are folded; anything else is left to the plan, which refuses it.
        if (out.data[in].empty())
            continue;
        // Besides a buffer in the file, this catches a second folded operator that writes the same
        // tensor.
        if (!out.data[outIndex].empty())
            return Status::Error(node + ": output " + Name(subgraph, outIndex) +
                                 " already holds constant data");
        // Both operators change only the encoding or the element type, so the shape must carry
        // over unchanged.
        if (input.shape != output.shape)
            return Status::Error(node + ": " + Name(subgraph, in) + " and " +
                                 Name(subgraph, outIndex) + " differ in shape");

        if (densify) {
            if (!input.sparsity)
                return Status::Error(node + ": input " + Name(subgraph, in) + " is not sparse");
            if (input.type != output.type)
                return Status::Error(node + ": input and output types differ");
            // Needs only the element size, not the type, so FLOAT16 weights come out as dense
            // FLOAT16 and still need the DEQUANTIZE.
            auto dense = Densifier::Densify(input.shape, *input.sparsity, out.data[in],
                                            TensorTypeSize(input.type));
            if (!dense.IsOk())
                return dense.GetStatus().WithContext(node + ": " + Name(subgraph, in));
            // The dense result is local to this block, so its bytes are copied into storage that
            // lives as long as the view.
            out.data[outIndex] = Keep(out, dense->data(), dense->size());
        } else {
            // A sparse buffer lists only its stored elements, so converting it directly would not
            // give one value per position of the shape.
            if (input.sparsity)
                return Status::Error(node + ": input " + Name(subgraph, in) +
                                     " is sparse; DENSIFY it first");
            if (input.type != TensorType::Float16 || output.type != TensorType::Float32)
                return Status::Error(node + ": only FLOAT16 to FLOAT32 is supported, not " +
                                     TensorTypeName(input.type) + " to " +
                                     TensorTypeName(output.type));
            const auto half = out.data[in];
            // The count follows from the bytes present: 6 bytes are 3 halves and become 12 bytes
            // of floats.
            const std::size_t count = half.size() / 2;
            auto floats = std::make_unique<std::uint8_t[]>(count * 4 == 0 ? 1 : count * 4);
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t h;
                std::memcpy(&h, half.data() + 2 * i, 2);
                const float f = HalfToFloat(h);
                std::memcpy(floats.get() + 4 * i, &f, 4);
            }
            // The view must be taken before the move, which leaves the local pointer null but the
            // array at the same address.
            out.data[outIndex] = std::span<const std::uint8_t>(floats.get(), count * 4);
            out.storage.push_back(std::move(floats));
        }
        // Tells later stages that this operator need not run; XnnPartition, for one, ignores its
        // reads when it counts the readers of a tensor.
        out.folded[o] = true;
        ++out.foldedCount;
    }
    return out;
}

}  // namespace tflite

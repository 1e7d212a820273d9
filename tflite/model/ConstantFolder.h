// Load-time folding of the constant-preparing operators of a subgraph: DENSIFY of a sparse
// constant (to a dense one) and DEQUANTIZE of a float16 constant (to float32, exactly). After
// Fold, each folded operator is marked and its output is a constant, so the execution plan leaves
// these operators out.
//
// Every constant of the result is aligned to its element size: data borrowed from the file is
// used in place when it is aligned and copied otherwise. The result borrows the model's bytes
// (through Model::buffers) and owns what it computed.
#pragma once

#include "tflite/model/Model.h"
#include "tflite/model/Status.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tflite {

struct FoldedConstants {
    // Per tensor: its constant bytes (dense), or empty for a tensor computed at run time.
    std::vector<std::span<const std::uint8_t>> data;
    // Per operator: true when folded away.
    std::vector<bool> folded;
    std::size_t foldedCount = 0;
    // Storage of the computed and realigned constants that `data` points into.
    std::vector<std::unique_ptr<std::uint8_t[]>> storage;
};

class ConstantFolder {
  public:
    static Result<FoldedConstants> Fold(const Model& model, std::size_t subgraphIndex = 0);
};

}  // namespace tflite

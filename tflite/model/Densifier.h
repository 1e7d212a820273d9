// Expands a sparse constant tensor (TFLite's sparsity format, a variant of TACO) into a dense,
// row-major one. The format: dimensions (d0..dn-1), optionally k block dimensions; a traversal
// order over the n + k expanded dimensions; per expanded dimension either DENSE (every index
// stored implicitly, dense_size of them) or SPARSE_CSR (array_segments delimit, per position of
// the previous level, a run of array_indices, the coordinates present). The leaf positions index
// the stored values.
//
// Every count, index and segment is checked, so malformed metadata gives an error, never a write
// or read out of bounds. Stateless.
#pragma once

#include "tflite/model/Model.h"
#include "tflite/model/Status.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tflite {

class Densifier {
  public:
    // `values` holds the stored elements, `elementSize` bytes each; the result holds
    // product(shape) elements, zero where nothing is stored.
    static Result<std::vector<std::uint8_t>> Densify(std::span<const std::int32_t> shape,
                                                     const Sparsity& sparsity,
                                                     std::span<const std::uint8_t> values,
                                                     std::size_t elementSize);
};

}  // namespace tflite

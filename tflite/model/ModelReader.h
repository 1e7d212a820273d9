// Reads a .tflite file (FlatBuffers, identifier "TFL3", schema version 3) into a Model and checks
// that it holds together: every index in range, dimensions not negative, each constant tensor's
// buffer as large as its shape and type say. The file is outside input: any fault gives an error
// naming the subgraph, tensor, operator or field, and nothing is read outside `bytes`.
//
// The Model borrows `bytes` for its buffers' contents; keep them alive and unchanged while it is
// used. Stateless, thread-safe.
#pragma once

#include "tflite/model/Model.h"
#include "tflite/model/Status.h"

#include <cstdint>
#include <span>

namespace tflite {

class ModelReader {
  public:
    static Result<Model> Read(std::span<const std::uint8_t> bytes);

    // Limits that keep a hostile file from asking for huge allocations.
    static constexpr std::size_t kMaxRank = 16;
    static constexpr std::uint64_t kMaxTensorBytes = std::uint64_t{1} << 30;

    // Checks the references inside a model (also run by Read).
    static Status Validate(const Model& model);
};

}  // namespace tflite

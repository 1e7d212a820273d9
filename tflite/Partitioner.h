// Splits an execution plan into XNNPACK partitions around the operators XNNPACK lacks.
//
// A delegable node joins the earliest partition that follows everything it reads; a node that is
// not delegable runs in the gap after the last partition it depends on, and what reads its output
// joins a later partition. Partitions and gaps alternate in the schedule, so each partition runs
// as one XNNPACK runtime whose external values are the tensors crossing its boundary.
// Pure planning over tensor indices: no XNNPACK, no model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tflite {

class Partitioner {
  public:
    struct Node {
        std::vector<std::int32_t> inputs;  // run-time tensors only (no constants)
        std::int32_t output = -1;
        bool delegable = false;
    };
    struct Partition {
        std::vector<std::size_t> nodes;     // in plan order
        std::vector<std::int32_t> inputs;   // read here, written elsewhere (or graph inputs)
        std::vector<std::int32_t> outputs;  // written here, read elsewhere or graph outputs
    };
    struct Unit {
        bool isPartition = false;
        std::size_t index = 0;  // into partitions, or a node
    };
    struct Plan {
        std::vector<Partition> partitions;
        std::vector<Unit> schedule;
    };

    // `nodes` in a valid execution order; every tensor a node reads is a graph input or an
    // earlier node's output.
    static Plan Split(std::span<const Node> nodes, std::span<const std::int32_t> graphOutputs);
};

}  // namespace tflite

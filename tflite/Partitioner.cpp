/*
 * Plans in three passes: it gives each node a level from the nodes it reads, turns the levels into
 * a schedule in which a level's partition runs before its gap nodes, then lists the tensors that
 * cross partition boundaries. The node order must already be executable, since a level is computed
 * from producers seen earlier.
 */
#include "tflite/Partitioner.h"

#include <algorithm>
#include <unordered_map>

namespace tflite {

Partitioner::Plan Partitioner::Split(std::span<const Node> nodes,
                                     std::span<const std::int32_t> graphOutputs) {
    // level[n]: the partition of a delegable node, the gap (after that partition) of another.
    std::vector<std::size_t> level(nodes.size(), 0);
    std::unordered_map<std::int32_t, std::size_t> producer;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        std::size_t at = 0;
        for (std::int32_t in : nodes[n].inputs) {
            // A tensor without a producer is a graph input and holds nothing back. For a delegable
            // A, a non-delegable B reading A, and a delegable C reading both, the levels are 0, 0
            // and 1.
            const auto p = producer.find(in);
            if (p == producer.end())
                continue;
            const std::size_t from = p->second;
            // A gap's output reaches partitions from the next one on, and later nodes of its gap.
            const bool afterGap = !nodes[from].delegable && nodes[n].delegable;
            at = std::max(at, level[from] + (afterGap ? 1 : 0));
        }
        level[n] = at;
        producer[nodes[n].output] = n;
    }

    std::size_t levels = 0;
    for (std::size_t l : level)
        levels = std::max(levels, l + 1);
    std::vector<std::vector<std::size_t>> partitionNodes(levels), gapNodes(levels);
    for (std::size_t n = 0; n < nodes.size(); ++n)
        (nodes[n].delegable ? partitionNodes : gapNodes)[level[n]].push_back(n);

    Plan plan;
    std::vector<std::size_t> partitionOf(nodes.size(), SIZE_MAX);
    for (std::size_t l = 0; l < levels; ++l) {
        // A level may hold gap nodes only, as when the first node is not delegable. It then gets
        // no partition, so partition indices can be lower than levels.
        if (!partitionNodes[l].empty()) {
            for (std::size_t n : partitionNodes[l])
                partitionOf[n] = plan.partitions.size();
            plan.schedule.push_back({true, plan.partitions.size()});
            plan.partitions.push_back({partitionNodes[l], {}, {}});
        }
        for (std::size_t n : gapNodes[l])
            plan.schedule.push_back({false, n});
    }

    auto addOnce = [](std::vector<std::int32_t>& list, std::int32_t tensor) {
        if (std::find(list.begin(), list.end(), tensor) == list.end())
            list.push_back(tensor);
    };
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        for (std::int32_t in : nodes[n].inputs) {
            const auto p = producer.find(in);
            const std::size_t from = p == producer.end() ? SIZE_MAX : partitionOf[p->second];
            const std::size_t to = partitionOf[n];
            // Equal means internal to one partition, or SIZE_MAX on both sides: a gap node reading
            // a graph input or another gap node's output.
            if (from == to)
                continue;
            if (to != SIZE_MAX)
                addOnce(plan.partitions[to].inputs, in);
            if (from != SIZE_MAX)
                addOnce(plan.partitions[from].outputs, in);
        }
    }
    // A graph output read only inside its own partition crosses no boundary above, so it is added
    // here.
    for (std::int32_t t : graphOutputs) {
        const auto p = producer.find(t);
        if (p != producer.end() && partitionOf[p->second] != SIZE_MAX)
            addOnce(plan.partitions[partitionOf[p->second]].outputs, t);
    }
    return plan;
}

}  // namespace tflite

/*
 * Turns a sparse constant into a dense row-major buffer by walking its traversal order as a tree.
 * Densify bounds the output size, has Check validate the metadata and derive the expanded sizes,
 * zero-fills the buffer, then starts Visit at level 0, position 0. Each Visit call fixes one
 * coordinate and passes its child a position; at the leaf, the coordinates give the destination
 * and the position gives the source. Check must run before Visit, which relies on the sizes, block
 * links and coordinate slots prepared there.
 */
#include "tflite/model/Densifier.h"

#include "tflite/model/ModelReader.h"

#include <cstring>
#include <string>

namespace tflite {
namespace {

// Holds the state of one expansion, so the recursion passes only a level and a position. It
// borrows the shape, metadata, values and output buffer, which must all outlive it.
class Expansion {
  public:
    Expansion(std::span<const std::int32_t> shape, const Sparsity& sparsity,
              std::span<const std::uint8_t> values, std::size_t elementSize,
              std::vector<std::uint8_t>& out)
        : shape_(shape),
          sparsity_(sparsity),
          values_(values),
          elementSize_(elementSize),
          out_(out) {}

    Status Check();
    Status Visit(std::size_t level, std::uint64_t position);

  private:
    std::span<const std::int32_t> shape_;
    const Sparsity& sparsity_;
    std::span<const std::uint8_t> values_;
    std::size_t elementSize_;
    std::vector<std::uint8_t>& out_;
    // The first n entries are the original dimensions, counted in blocks where a dimension is
    // blocked; the k block sizes follow. Shape [4, 6] with a block of 2 on dimension 1 gives [4,
    // 3, 2].
    std::vector<std::int64_t> sizes_;        // per expanded dimension
    std::vector<std::int64_t> blockOf_;      // per original dimension: its block dimension or -1
    std::vector<std::int64_t> coordinates_;  // per expanded dimension, during the walk
    // Exclusive upper bound for leaf positions, counted in elements rather than bytes.
    std::uint64_t valueCount_ = 0;
};

// Validates the metadata in dependency order: list lengths, permutation, block links, block sizes,
// then the original sizes that are divided by them. Segment contents are left to Visit, since
// which ones are needed depends on the positions reached. Shape entries must already be
// non-negative, which Densify ensures.
Status Expansion::Check() {
    const std::size_t n = shape_.size();
    const std::size_t k = sparsity_.blockMap.size();
    const std::size_t levels = n + k;
    if (k > n)
        return Status::Error("block_map has " + std::to_string(k) + " entries for " +
                             std::to_string(n) + " dimensions");
    if (sparsity_.traversalOrder.size() != levels)
        return Status::Error("traversal_order has " +
                             std::to_string(sparsity_.traversalOrder.size()) +
                             " entries, expected " + std::to_string(levels));
    if (sparsity_.dimMetadata.size() != levels)
        return Status::Error("dim_metadata has " + std::to_string(sparsity_.dimMetadata.size()) +
                             " entries, expected " + std::to_string(levels));
    std::vector<bool> seen(levels, false);
    for (std::size_t l = 0; l < levels; ++l) {
        const std::int32_t dim = sparsity_.traversalOrder[l];
        // The range tests come before seen[dim], so a bad entry is never used as a subscript. With
        // exactly `levels` entries, all in range and none repeated, every dimension occurs once.
        if (dim < 0 || static_cast<std::size_t>(dim) >= levels || seen[dim])
            return Status::Error("traversal_order is not a permutation of the " +
                                 std::to_string(levels) + " dimensions");
        seen[dim] = true;
    }
    blockOf_.assign(n, -1);
    sizes_.assign(levels, 0);
    for (std::size_t b = 0; b < k; ++b) {
        const std::int32_t dim = sparsity_.blockMap[b];
        if (dim < 0 || static_cast<std::size_t>(dim) >= n || blockOf_[dim] != -1)
            return Status::Error("block_map entry " + std::to_string(b) + " (" +
                                 std::to_string(dim) + ") is not a distinct dimension");
        // Block b is expanded dimension n + b, so with n = 2 the first block is dimension 2. The
        // -1 test above rejects a second block on the same dimension.
        blockOf_[dim] = static_cast<std::int64_t>(n + b);
    }
    // Sizes of the expanded dimensions: block sizes come from their (dense) metadata.
    for (std::size_t l = 0; l < levels; ++l) {
        const std::size_t dim = static_cast<std::size_t>(sparsity_.traversalOrder[l]);
        if (dim < n)
            continue;
        const DimensionMetadata& meta = sparsity_.dimMetadata[l];
        // A positive size is required because the next loop divides by it.
        if (meta.format != DimensionType::Dense || meta.denseSize <= 0)
            return Status::Error("block dimension " + std::to_string(dim) +
                                 " needs a positive DENSE size");
        sizes_[dim] = meta.denseSize;
    }
    for (std::size_t d = 0; d < n; ++d) {
        std::int64_t size = shape_[d];
        if (blockOf_[d] >= 0) {
            const std::int64_t block = sizes_[blockOf_[d]];
            // The dense shape must divide into whole blocks: size 6 with block 2 leaves 3 blocks,
            // while size 5 is an error. Size 0 passes and leaves 0 blocks.
            if (size % block != 0)
                return Status::Error("dimension " + std::to_string(d) + " of size " +
                                     std::to_string(size) + " is not a multiple of its block " +
                                     std::to_string(block));
            size /= block;
        }
        sizes_[d] = size;
    }
    for (std::size_t l = 0; l < levels; ++l) {
        const std::size_t dim = static_cast<std::size_t>(sparsity_.traversalOrder[l]);
        const DimensionMetadata& meta = sparsity_.dimMetadata[l];
        // This needs its own pass, because the sizes of the original dimensions are known only
        // now. Visit takes its loop bound from sizes_, so a differing dense_size would shift every
        // position computed below that level.
        if (meta.format == DimensionType::Dense && meta.denseSize != sizes_[dim])
            return Status::Error("dim_metadata " + std::to_string(l) + ": dense_size " +
                                 std::to_string(meta.denseSize) + " differs from the size " +
                                 std::to_string(sizes_[dim]) + " of dimension " +
                                 std::to_string(dim));
        if (meta.format == DimensionType::SparseCsr && meta.arraySegments.empty())
            return Status::Error("dim_metadata " + std::to_string(l) +
                                 ": SPARSE_CSR without array_segments");
    }
    // Zero is tested first, which keeps the remainder from dividing by zero.
    if (elementSize_ == 0 || values_.size() % elementSize_ != 0)
        return Status::Error("values of " + std::to_string(values_.size()) +
                             " bytes are not whole elements of " + std::to_string(elementSize_));
    valueCount_ = values_.size() / elementSize_;
    coordinates_.assign(levels, 0);
    return Status::Ok();
}

// Recurses one level per expanded dimension. `position` numbers the entry reached in the previous
// level; the root has the single position 0. A tensor without dimensions has no levels, so the
// first call is already the leaf and copies stored value 0.
Status Expansion::Visit(std::size_t level, std::uint64_t position) {
    const std::size_t levels = sizes_.size();
    if (level == levels) {
        if (position >= valueCount_)
            return Status::Error("a stored position (" + std::to_string(position) +
                                 ") is beyond the " + std::to_string(valueCount_) +
                                 " stored values");
        std::uint64_t index = 0;
        for (std::size_t d = 0; d < shape_.size(); ++d) {
            std::int64_t c = coordinates_[d];
            // Rebuilds the original coordinate from block number and offset within the block:
            // block 1 of size 2 with offset 1 is coordinate 3.
            if (blockOf_[d] >= 0)
                c = c * sizes_[blockOf_[d]] + coordinates_[blockOf_[d]];
            // Accumulates the row-major index. For shape [4, 4], coordinates (2, 1) give 2 * 4 + 1
            // = 9. Each c is below shape_[d], so the index stays below the element count that out_
            // was sized for.
            index = index * static_cast<std::uint64_t>(shape_[d]) + static_cast<std::uint64_t>(c);
        }
        std::memcpy(out_.data() + index * elementSize_, values_.data() + position * elementSize_,
                    elementSize_);
        return Status::Ok();
    }
    const std::size_t dim = static_cast<std::size_t>(sparsity_.traversalOrder[level]);
    const DimensionMetadata& meta = sparsity_.dimMetadata[level];
    if (meta.format == DimensionType::Dense) {
        const std::int64_t size = sizes_[dim];
        for (std::int64_t i = 0; i < size; ++i) {
            coordinates_[dim] = i;
            // Dense children are numbered consecutively under their parent: position 2 at a level
            // of size 3 has children 6, 7 and 8.
            SPROUT_TRY(Visit(level + 1, position * static_cast<std::uint64_t>(size) +
                                            static_cast<std::uint64_t>(i)));
        }
        return Status::Ok();
    }
    const auto& segments = meta.arraySegments;
    const auto& indices = meta.arrayIndices;
    const std::string where = "dim_metadata " + std::to_string(level);
    // A run needs both its start and its end, so position p reads segments p and p + 1.
    if (position + 1 >= segments.size())
        return Status::Error(where + ": array_segments has " + std::to_string(segments.size()) +
                             " entries, position " + std::to_string(position) + " needs more");
    const std::int64_t begin = segments[position];
    const std::int64_t end = segments[position + 1];
    // These bounds keep indices[j] inside the array for the whole loop. Equal begin and end are
    // valid and mean that nothing is stored under this position.
    if (begin < 0 || end < begin || static_cast<std::uint64_t>(end) > indices.size())
        return Status::Error(where + ": segment [" + std::to_string(begin) + ", " +
                             std::to_string(end) + ") is not within the " +
                             std::to_string(indices.size()) + " array_indices");
    for (std::int64_t j = begin; j < end; ++j) {
        const std::int32_t c = indices[j];
        if (c < 0 || c >= sizes_[dim])
            return Status::Error(where + ": index " + std::to_string(c) + " is outside dimension " +
                                 std::to_string(dim) + " of size " + std::to_string(sizes_[dim]));
        coordinates_[dim] = c;
        // The child's position is the entry's place in array_indices, not its coordinate. With
        // segments [0, 2, 3], position 1 covers only j = 2, so its child gets position 2.
        SPROUT_TRY(Visit(level + 1, static_cast<std::uint64_t>(j)));
    }
    return Status::Ok();
}

}  // namespace

Result<std::vector<std::uint8_t>> Densifier::Densify(std::span<const std::int32_t> shape,
                                                     const Sparsity& sparsity,
                                                     std::span<const std::uint8_t> values,
                                                     std::size_t elementSize) {
    std::uint64_t elements = 1;
    for (std::int32_t d : shape) {
        if (d < 0)
            return Status::Error("shape has a negative dimension");
        elements *= static_cast<std::uint64_t>(d);
        // The limit is tested after each factor, so an oversized product is stopped before the
        // next multiplication. Check has not yet rejected a zero element size, so the max keeps
        // the bound effective for that case too.
        if (elements * std::max<std::size_t>(elementSize, 1) > ModelReader::kMaxTensorBytes)
            return Status::Error("dense tensor would be too large");
    }
    std::vector<std::uint8_t> out;
    Expansion expansion(shape, sparsity, values, elementSize, out);
    SPROUT_TRY(expansion.Check());
    // Sized only after Check, so malformed metadata is reported before the allocation. The zeros
    // are the final value of every element Visit does not write.
    out.assign(elements * elementSize, 0);
    // An empty tensor has no destination for any stored value, so the walk is skipped.
    if (elements == 0)
        return out;
    SPROUT_TRY(expansion.Visit(0, 0));
    return out;
}

}  // namespace tflite

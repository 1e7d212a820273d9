/*
 * Checks that sparse tensor data expands into a plain row-major array and that inconsistent
 * metadata is refused with a message naming the fault. One 4×4 matrix is encoded in four layouts,
 * and each must expand to the same floats. The malformed cases take the first of those layouts,
 * damage one rule and look for a fragment of the error text. Densifier::Densify gets the dense
 * shape, the sparsity, the raw value bytes and the element size, so the float helpers here convert
 * to and from bytes around it.
 */
#include "tflite/model/Densifier.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tflite {
namespace {

// The 4×4 matrix every case below encodes.
const std::vector<float> kDense = {1, 0, 2, 3,  //
                                   0, 4, 0, 0,  //
                                   0, 0, 5, 0,  //
                                   0, 0, 0, 6};

// Sets the size alone, because a dense dimension visits each of its positions and needs no
// segments or indices.
DimensionMetadata DenseDim(std::int32_t size) {
    DimensionMetadata d;
    d.format = DimensionType::Dense;
    d.denseSize = size;
    return d;
}
// Entry i of the level above owns the indices from segments[i] up to but not including segments[i
// + 1], so there is one segment entry more than there are parents. With {0, 3, 4, 5, 6}, row 0
// owns three indices and the other rows one each.
DimensionMetadata CsrDim(std::vector<std::int32_t> segments, std::vector<std::int32_t> indices) {
    DimensionMetadata d;
    d.format = DimensionType::SparseCsr;
    d.arraySegments = std::move(segments);
    d.arrayIndices = std::move(indices);
    return d;
}

// The span points into the vector's storage, so the vector must outlive it and must not be resized
// while it is in use.
std::span<const std::uint8_t> AsBytes(const std::vector<float>& v) {
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(float)};
}

// Expects a byte count divisible by four, because the copy length is the full byte count while the
// target has room for whole floats.
std::vector<float> AsFloats(const std::vector<std::uint8_t>& bytes) {
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

struct Layout {
    const char* name;
    Sparsity sparsity;
    std::vector<float> values;
};

std::vector<Layout> Layouts() {
    // Traversal order {1, 0} walks columns first: column 2 owns [2, 4), which is rows 0 and 2 with
    // values 2 and 5. In the block layout, dimensions 2 and 3 are the 2×2 blocks mapped onto rows
    // and columns. Block row 0 holds block columns 0 and 1, and block row 1 holds block column 1.
    // Each block stores its four values row by row, zeros included, so the first is 1, 0, 0, 4.
    return {
        {"row-major CSR",
         {{0, 1}, {}, {DenseDim(4), CsrDim({0, 3, 4, 5, 6}, {0, 2, 3, 1, 2, 3})}},
         {1, 2, 3, 4, 5, 6}},
        {"column-major CSR",
         {{1, 0}, {}, {DenseDim(4), CsrDim({0, 1, 2, 4, 6}, {0, 1, 0, 2, 0, 3})}},
         {1, 4, 2, 5, 3, 6}},
        {"2x2 blocks, sparse block columns",
         {{0, 1, 2, 3},
          {0, 1},
          {DenseDim(2), CsrDim({0, 2, 3}, {0, 1, 1}), DenseDim(2), DenseDim(2)}},
         {1, 0, 0, 4, 2, 3, 0, 0, 5, 0, 0, 6}},
        {"all dense", {{0, 1}, {}, {DenseDim(4), DenseDim(4)}}, kDense},
    };
}

TEST(Densifier, ExpandsEachLayoutToTheSameMatrix) {
    const std::vector<std::int32_t> shape = {4, 4};
    for (const Layout& layout : Layouts()) {
        // The last argument is the element size in bytes. Values are moved as opaque bytes, which
        // lets the same code serve float16 weights.
        auto dense = Densifier::Densify(shape, layout.sparsity, AsBytes(layout.values), 4);
        ASSERT_TRUE(dense.IsOk()) << layout.name << ": " << dense.Message();
        EXPECT_EQ(AsFloats(*dense), kDense) << layout.name;
    }
}

TEST(Densifier, MalformedMetadataNamesTheFault) {
    const std::vector<std::int32_t> shape = {4, 4};
    // Row-major CSR. Dimension 0 is the dense rows and dimension 1 the compressed columns, which
    // is what the dimMetadata numbers in the cases refer to.
    const Sparsity base = Layouts()[0].sparsity;
    const std::vector<float> values = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        void (*breakIt)(Sparsity&, std::vector<float>&);
        const char* expected;
    };
    // Expected fragments follow from segments {0, 3, 4, 5, 6}. Setting entry 4 to 60 turns the
    // last row into [5, 60), and setting entry 2 to 1 turns row 1 into [3, 1). With five values
    // left, the sixth index asks for position 5.
    const Case cases[] = {
        {"segment beyond the indices",
         [](Sparsity& s, std::vector<float>&) { s.dimMetadata[1].arraySegments[4] = 60; },
         "segment [5, 60) is not within the 6 array_indices"},
        {"decreasing segments",
         [](Sparsity& s, std::vector<float>&) { s.dimMetadata[1].arraySegments[2] = 1; },
         "segment [3, 1)"},
        {"negative segment",
         [](Sparsity& s, std::vector<float>&) { s.dimMetadata[1].arraySegments[0] = -1; },
         "segment [-1, 3)"},
        {"too few segments",
         [](Sparsity& s, std::vector<float>&) { s.dimMetadata[1].arraySegments.resize(3); },
         "array_segments has 3 entries"},
        {"index outside the dimension",
         [](Sparsity& s, std::vector<float>&) { s.dimMetadata[1].arrayIndices[1] = 4; },
         "index 4 is outside dimension 1 of size 4"},
        {"traversal order not a permutation",
         [](Sparsity& s, std::vector<float>&) {
             // The length is right, so the repeated 0 is what must be noticed.
             s.traversalOrder = {0, 0};
         },
         "traversal_order is not a permutation"},
        {"traversal order too short",
         [](Sparsity& s, std::vector<float>&) { s.traversalOrder = {0}; },
         "traversal_order has 1 entries, expected 2"},
        {"dense size mismatch",
         [](Sparsity& s, std::vector<float>&) { s.dimMetadata[0].denseSize = 5; },
         "dense_size 5 differs from the size 4 of dimension 0"},
        {"too few values", [](Sparsity&, std::vector<float>& v) { v.resize(5); },
         "a stored position (5) is beyond the 5 stored values"},
        {"block map out of range",
         [](Sparsity& s, std::vector<float>&) {
             // The matrix has dimensions 0 and 1, so a block cannot map to 2. The traversal order
             // and metadata grow to three entries to keep their counts consistent with one block
             // dimension.
             s.blockMap = {2};
             s.traversalOrder = {0, 1, 2};
             s.dimMetadata.push_back(DenseDim(2));
         },
         "block_map entry 0 (2) is not a distinct dimension"},
        {"block not dividing the dimension",
         [](Sparsity& s, std::vector<float>&) {
             // Four columns cannot be cut into whole blocks of three.
             s.blockMap = {1};
             s.traversalOrder = {0, 1, 2};
             s.dimMetadata.push_back(DenseDim(3));
         },
         "dimension 1 of size 4 is not a multiple of its block 3"},
        {"sparse block dimension",
         [](Sparsity& s, std::vector<float>&) {
             // A block has a fixed extent, so its dimension must be dense. Here the added
             // dimension is compressed.
             s.blockMap = {1};
             s.traversalOrder = {0, 1, 2};
             s.dimMetadata.push_back(CsrDim({0, 1}, {0}));
         },
         "block dimension 2 needs a positive DENSE size"},
    };
    for (const Case& c : cases) {
        // Fresh copies keep the damage of one case out of the next.
        Sparsity sparsity = base;
        std::vector<float> v = values;
        c.breakIt(sparsity, v);
        auto dense = Densifier::Densify(shape, sparsity, AsBytes(v), 4);
        ASSERT_FALSE(dense.IsOk()) << c.name;
        EXPECT_NE(dense.Message().find(c.expected), std::string::npos)
            << c.name << ": " << dense.Message();
    }
}

TEST(Densifier, RefusesAHugeDenseShape) {
    // 2^20 · 2^20 elements of 4 bytes come to 2^42 bytes. The segments are also far too few for
    // 2^20 rows, so expecting "too large" means that the size is refused before the segments are
    // examined.
    const std::vector<std::int32_t> shape = {1 << 20, 1 << 20};
    const Sparsity sparsity{{0, 1}, {}, {DenseDim(1 << 20), CsrDim({0, 0}, {})}};
    auto dense = Densifier::Densify(shape, sparsity, {}, 4);
    ASSERT_FALSE(dense.IsOk());
    EXPECT_NE(dense.Message().find("too large"), std::string::npos) << dense.Message();
}

}  // namespace
}  // namespace tflite

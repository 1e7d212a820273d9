/*
 * Moves groups of channels into spatial blocks, making the image block_ times taller and wider
 * with fewer channels. Run() only rearranges values: each input element is copied to one output
 * position.
 */
#include "tflite/ops/reference/DepthToSpace.h"

namespace tflite::ops::reference {

DepthToSpace::DepthToSpace(int blockSize, const Shape& input)
    : block_(blockSize),
      batch_(input.Dim(0)),
      inH_(input.Dim(1)),
      inW_(input.Dim(2)),
      inC_(input.Dim(3)) {}

Status DepthToSpace::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("DEPTH_TO_SPACE: expects 1 input");
    const float* in = inputs[0];
    // Relies on a non-zero block size and on inC_ being a multiple of its square; otherwise the
    // division would drop the leftover channels.
    const int outC = inC_ / (block_ * block_);
    const int outH = inH_ * block_;
    const int outW = inW_ * block_;
    for (int n = 0; n < batch_; ++n) {
        for (int y = 0; y < inH_; ++y) {
            for (int x = 0; x < inW_; ++x) {
                for (int i = 0; i < block_; ++i) {
                    for (int j = 0; j < block_; ++j) {
                        for (int c = 0; c < outC; ++c) {
                            const std::size_t from =
                                ((static_cast<std::size_t>(n) * inH_ + y) * inW_ + x) * inC_ +
                                (static_cast<std::size_t>(i) * block_ + j) * outC + c;
                            // With block 2 and input [1,1,2,4], outC is 1 and outW is 4: for x 0,
                            // i 1, j 0, input element 2 goes to output element 4, the start of the
                            // second row.
                            const std::size_t to =
                                ((static_cast<std::size_t>(n) * outH + y * block_ + i) * outW +
                                 x * block_ + j) *
                                    outC +
                                c;
                            output[to] = in[from];
                        }
                    }
                }
            }
        }
    }
    return Status::Ok();
}

}  // namespace tflite::ops::reference

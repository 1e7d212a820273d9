/*
 * Computes the output shape of an operator from its parameters and input shapes, or an error that
 * starts with the operator's name. The convolution and pooling functions share ResolveWindow,
 * which turns padding mode, stride and dilation into output sizes and explicit pad amounts;
 * KernelFactory.cpp calls it again to hand the same window to the kernel. Each shape function
 * tests validity and rank before it reads single dimensions, so the order of its checks has to
 * stay. Nothing is kept between calls.
 */
#include "tflite/ops/OutputShapes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tflite::ops {
namespace {

Status Fail(const char* op, const std::string& what) {
    return Status::Error(std::string(op) + ": " + what);
}

// Output length along one axis. Dilation spreads the kernel, so size 3 at dilation 2 covers 5
// inputs. Same rounds in / stride up and ignores the kernel: 7 at stride 2 gives 4. Valid counts
// the positions that fit entirely: (7 - 5) / 2 + 1 = 2. A kernel longer than the input gives 0,
// which ResolveWindow reports as an error.
int OutSize(Padding padding, int in, int kernel, int stride, int dilation) {
    const int effective = (kernel - 1) * dilation + 1;
    if (padding == Padding::Same)
        return (in + stride - 1) / stride;
    return in >= effective ? (in - effective) / stride + 1 : 0;
}

}  // namespace

// Its messages carry no operator name, because several operators share it; the shape functions add
// theirs through Fail.
Result<Window2D> ResolveWindow(Padding padding, int inH, int inW, int kernelH, int kernelW,
                               int strideH, int strideW, int dilationH, int dilationW) {
    if (kernelH < 1 || kernelW < 1)
        return Status::Error("window size must be at least 1");
    // Must come before OutSize, which divides by the stride.
    if (strideH < 1 || strideW < 1)
        return Status::Error("strides must be at least 1");
    if (dilationH < 1 || dilationW < 1)
        return Status::Error("dilations must be at least 1");
    Window2D w;
    w.inH = inH;
    w.inW = inW;
    w.kernelH = kernelH;
    w.kernelW = kernelW;
    w.strideH = strideH;
    w.strideW = strideW;
    w.dilationH = dilationH;
    w.dilationW = dilationW;
    w.outH = OutSize(padding, inH, kernelH, strideH, dilationH);
    w.outW = OutSize(padding, inW, kernelW, strideW, dilationW);
    if (w.outH < 1 || w.outW < 1) {
        return Status::Error("window " + std::to_string(kernelH) + "x" + std::to_string(kernelW) +
                             " does not fit the " + std::to_string(inH) + "x" +
                             std::to_string(inW) + " input");
    }
    // Same pads by what the last window position needs beyond the input. With input 8, kernel 3
    // and stride 2 the output is 4, so the total is 3 * 2 + 3 - 8 = 1. Halving rounds down, so top
    // and left get 0 and the odd unit goes to bottom and right. The max with 0 covers strides that
    // skip past the end: kernel 1 gives 6 + 1 - 8 = -1, meaning no padding.
    if (padding == Padding::Same) {
        const int totalH =
            std::max((w.outH - 1) * strideH + (kernelH - 1) * dilationH + 1 - inH, 0);
        const int totalW =
            std::max((w.outW - 1) * strideW + (kernelW - 1) * dilationW + 1 - inW, 0);
        w.padTop = totalH / 2;
        w.padBottom = totalH - w.padTop;
        w.padLeft = totalW / 2;
        w.padRight = totalW - w.padLeft;
    }
    return w;
}

Result<Shape> Conv2DOutputShape(const Conv2DParams& p, const Shape& input, const Shape& filter) {
    const char* op = "CONV_2D";
    if (!input.IsValid() || input.Rank() != 4) {
        return Fail(op, "input " + input.ToString() + " must be NHWC (rank 4)");
    }
    if (!filter.IsValid() || filter.Rank() != 4) {
        return Fail(op, "filter " + filter.ToString() + " must be OHWI (rank 4)");
    }
    // The filter must span all input channels, so grouped convolution is refused here.
    if (filter.Dim(3) != input.Dim(3)) {
        return Fail(op, "filter " + filter.ToString() + " has " + std::to_string(filter.Dim(3)) +
                            " input channels, input " + input.ToString() + " has " +
                            std::to_string(input.Dim(3)));
    }
    auto w = ResolveWindow(p.padding, input.Dim(1), input.Dim(2), filter.Dim(1), filter.Dim(2),
                           p.strideH, p.strideW, p.dilationH, p.dilationW);
    if (!w.IsOk())
        return Fail(op, w.Message());
    // Batch comes from the input and channels from the filter: [1,8,8,4] with filter [16,3,3,4],
    // Same and stride 2 gives [1,4,4,16].
    return Shape{input.Dim(0), w->outH, w->outW, filter.Dim(0)};
}

Result<Shape> DepthwiseConv2DOutputShape(const DepthwiseConv2DParams& p, const Shape& input,
                                         const Shape& filter) {
    const char* op = "DEPTHWISE_CONV_2D";
    if (!input.IsValid() || input.Rank() != 4) {
        return Fail(op, "input " + input.ToString() + " must be NHWC (rank 4)");
    }
    if (!filter.IsValid() || filter.Rank() != 4 || filter.Dim(0) != 1) {
        return Fail(op, "filter " + filter.ToString() + " must be [1,H,W,C*multiplier]");
    }
    if (p.depthMultiplier < 1) {
        return Fail(
            op, "depth multiplier " + std::to_string(p.depthMultiplier) + " must be at least 1");
    }
    // Each input channel yields depthMultiplier outputs, so 4 channels with multiplier 2 need a
    // last filter dimension of 8.
    if (filter.Dim(3) != input.Dim(3) * p.depthMultiplier) {
        return Fail(op, "filter " + filter.ToString() + " must have " +
                            std::to_string(input.Dim(3)) + " x " +
                            std::to_string(p.depthMultiplier) + " output channels for input " +
                            input.ToString());
    }
    auto w = ResolveWindow(p.padding, input.Dim(1), input.Dim(2), filter.Dim(1), filter.Dim(2),
                           p.strideH, p.strideW, p.dilationH, p.dilationW);
    if (!w.IsOk())
        return Fail(op, w.Message());
    return Shape{input.Dim(0), w->outH, w->outW, filter.Dim(3)};
}

Result<Shape> MaxPool2DOutputShape(const Pool2DParams& p, const Shape& input) {
    const char* op = "MAX_POOL_2D";
    if (!input.IsValid() || input.Rank() != 4) {
        return Fail(op, "input " + input.ToString() + " must be NHWC (rank 4)");
    }
    auto w = ResolveWindow(p.padding, input.Dim(1), input.Dim(2), p.filterH, p.filterW, p.strideH,
                           p.strideW, 1, 1);
    if (!w.IsOk())
        return Fail(op, w.Message());
    // Pooling works on each channel separately, so the channel count passes through unchanged.
    return Shape{input.Dim(0), w->outH, w->outW, input.Dim(3)};
}

Result<Shape> AddOutputShape(const Shape& a, const Shape& b) {
    const char* op = "ADD";
    if (!a.IsValid() || !b.IsValid()) {
        return Fail(op, "invalid input shape " + a.ToString() + " or " + b.ToString());
    }
    const int rank = std::max(a.Rank(), b.Rank());
    std::vector<std::int32_t> dims(static_cast<std::size_t>(rank));
    for (int i = 0; i < rank; ++i) {
        // Align from the last dimension; a missing dimension counts as 1.
        const int ia = a.Rank() - rank + i;
        // For ranks 4 and 1 the shorter shape's index runs -3, -2, -1, 0, so its single dimension
        // lines up with the last one of the other.
        const int ib = b.Rank() - rank + i;
        const std::int32_t da = ia >= 0 ? a.Dim(ia) : 1;
        const std::int32_t db = ib >= 0 ? b.Dim(ib) : 1;
        if (da != db && da != 1 && db != 1) {
            return Fail(op,
                        "inputs " + a.ToString() + " and " + b.ToString() + " do not broadcast");
        }
        // Takes the other side's size when this one is 1. After the test above, the two sizes are
        // otherwise equal or db is 1, so da is the answer.
        dims[static_cast<std::size_t>(i)] = da == 1 ? db : da;
    }
    return Shape(std::span<const std::int32_t>(dims));
}

Result<Shape> PadOutputShape(const PadParams& p, const Shape& input) {
    const char* op = "PAD";
    if (!input.IsValid())
        return Fail(op, "invalid input shape " + input.ToString());
    // Needed before the loop, which indexes paddings by input dimension.
    if (p.paddings.size() != static_cast<std::size_t>(input.Rank())) {
        return Fail(op, std::to_string(p.paddings.size()) + " padding pairs for input " +
                            input.ToString() + " of rank " + std::to_string(input.Rank()));
    }
    std::vector<std::int32_t> dims(static_cast<std::size_t>(input.Rank()));
    for (int i = 0; i < input.Rank(); ++i) {
        const auto& pair = p.paddings[static_cast<std::size_t>(i)];
        if (pair[0] < 0 || pair[1] < 0) {
            return Fail(op, "negative padding on dimension " + std::to_string(i));
        }
        // Input [1,8,8,3] with pairs {0,0}, {1,1}, {0,1}, {0,0} becomes [1,10,9,3]; unpadded
        // dimensions still need their zero pair.
        dims[static_cast<std::size_t>(i)] = input.Dim(i) + pair[0] + pair[1];
    }
    return Shape(std::span<const std::int32_t>(dims));
}

Result<Shape> DepthToSpaceOutputShape(const DepthToSpaceParams& p, const Shape& input) {
    const char* op = "DEPTH_TO_SPACE";
    if (!input.IsValid() || input.Rank() != 4) {
        return Fail(op, "input " + input.ToString() + " must be NHWC (rank 4)");
    }
    // Also keeps the divisor b2 below from being zero.
    if (p.blockSize < 1) {
        return Fail(op, "block size " + std::to_string(p.blockSize) + " must be at least 1");
    }
    const int b2 = p.blockSize * p.blockSize;
    if (input.Dim(3) % b2 != 0) {
        return Fail(op, "input " + input.ToString() + " channels are not a multiple of " +
                            std::to_string(b2));
    }
    // Channels are traded for area and the element count stays the same: [1,4,4,8] with block 2
    // becomes [1,8,8,2].
    return Shape{input.Dim(0), input.Dim(1) * p.blockSize, input.Dim(2) * p.blockSize,
                 input.Dim(3) / b2};
}

Result<Shape> ConcatenationOutputShape(const ConcatenationParams& p,
                                       std::span<const Shape> inputs) {
    const char* op = "CONCATENATION";
    if (inputs.empty())
        return Fail(op, "no inputs");
    const Shape& first = inputs[0];
    if (!first.IsValid() || first.Rank() == 0) {
        return Fail(op, "input 0 " + first.ToString() + " must have rank 1 or more");
    }
    const int rank = first.Rank();
    const int axis = p.axis < 0 ? p.axis + rank : p.axis;
    if (axis < 0 || axis >= rank) {
        return Fail(op, "axis " + std::to_string(p.axis) + " out of range for rank " +
                            std::to_string(rank));
    }
    // Starts from the first input's sizes, which is why the loop begins at 1 and adds just the
    // axis dimension of the others: [1,4,4,3] and [1,4,4,5] on axis 3 give [1,4,4,8].
    std::vector<std::int32_t> dims(first.Dims().begin(), first.Dims().end());
    for (std::size_t k = 1; k < inputs.size(); ++k) {
        const Shape& s = inputs[k];
        bool match = s.IsValid() && s.Rank() == rank;
        // Starting from match keeps Dim from being called on an invalid shape or one of another
        // rank, and stops at the first difference. The concatenation axis itself may differ.
        for (int i = 0; match && i < rank; ++i)
            match = i == axis || s.Dim(i) == first.Dim(i);
        if (!match) {
            return Fail(op, "input " + std::to_string(k) + " " + s.ToString() +
                                " does not match input 0 " + first.ToString() + " off axis " +
                                std::to_string(axis));
        }
        dims[static_cast<std::size_t>(axis)] += s.Dim(axis);
    }
    return Shape(std::span<const std::int32_t>(dims));
}

}  // namespace tflite::ops

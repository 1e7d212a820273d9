// Geometry the direct convolution kernels share: the output columns whose window lies inside
// the input's width (the rest are border pixels, summed tap by tap), and how many output rows
// make one item of the pool's work.
#pragma once

#include "tflite/ops/OutputShapes.h"

#include <pthreadpool.h>

#include <algorithm>
#include <cstddef>

namespace tflite {

struct ColumnRange {
    std::size_t begin = 0, end = 0;  // [begin, end)
};

// Columns ox with 0 <= ox * stride - padLeft and ox * stride - padLeft + span < inW.
inline ColumnRange InteriorColumns(const ops::Window2D& w) {
    const int span = (w.kernelW - 1) * w.dilationW;
    const int first = (w.padLeft + w.strideW - 1) / w.strideW;
    const int lastStart = w.inW - 1 - span + w.padLeft;  // largest ox * stride
    const int end = lastStart < 0 ? 0 : lastStart / w.strideW + 1;
    return {static_cast<std::size_t>(std::clamp(first, 0, w.outW)),
            static_cast<std::size_t>(std::clamp(end, first, w.outW))};
}

// One output row: the border columns pixel by pixel (`pixel(ox)`), the interior in groups of
// `group` (`groupAt(ox)`). A tail shorter than a group is one more group ending at the interior's
// end, recomputing a few pixels, when the interior holds a whole group; else pixel by pixel.
template <class Pixel, class Group>
void WalkRow(ColumnRange interior, int outW, int group, Pixel&& pixel, Group&& groupAt) {
    const auto begin = static_cast<int>(interior.begin);
    const auto end = static_cast<int>(interior.end);
    int ox = 0;
    for (; ox < begin; ++ox)
        pixel(ox);
    for (; ox + group <= end; ox += group)
        groupAt(ox);
    if (ox < end && end - begin >= group) {
        groupAt(end - group);
        ox = end;
    }
    for (; ox < outW; ++ox)
        pixel(ox);
}

// About four items per thread of the pool.
inline std::size_t RowsPerItem(int outH, pthreadpool_t threadpool) {
    const std::size_t threads =
        threadpool != nullptr ? std::max<std::size_t>(1, pthreadpool_get_threads_count(threadpool))
                              : 1;
    return std::max<std::size_t>(1, static_cast<std::size_t>(outH) / (4 * threads));
}

}  // namespace tflite

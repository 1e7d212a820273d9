// The check the direct convolution kernels share: one CONV_2D shape run on the kernel and on the
// reference convolution with the same random filter, bias and input; outputs compared, and
// sentinels past the output's end left untouched.
#pragma once

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/ThreadPool.h"
#include "tflite/ops/reference/Conv2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tflite::testing {

struct ConvCase {
    const char* name;
    int height, width, in, out, kernelH, kernelW, stride, dilation;
    ops::Padding padding;
    bool bias;
    ops::Activation activation;
    std::size_t threads;
};

inline std::string ConvCaseName(const ::testing::TestParamInfo<ConvCase>& info) {
    return info.param.name;
}

// Kernel(window, in, out, filter, bias, min, max, threadpool), as the direct kernels are built.
template <class Kernel>
void ExpectMatchesReferenceConv(const ConvCase& c) {
    const auto window = ops::ResolveWindow(c.padding, c.height, c.width, c.kernelH, c.kernelW,
                                           c.stride, c.stride, c.dilation, c.dilation);
    ASSERT_TRUE(window.IsOk()) << window.Message();
    const ops::Window2D& w = window.Value();
    const auto filter = ops::testing::RandomData(c.out * c.kernelH * c.kernelW * c.in, 21);
    const auto bias = c.bias ? ops::testing::RandomData(c.out, 22) : std::vector<float>{};
    const auto input = ops::testing::RandomData(c.height * c.width * c.in, 23, -3.0f, 3.0f);
    const ops::ActivationRange range = ops::RangeOf(c.activation);

    const std::vector<float> zeros(c.out, 0.0f);
    ops::reference::Conv2D reference(w, 1, c.in, c.out,
                                     {ops::Shape{c.out, c.kernelH, c.kernelW, c.in}, filter},
                                     {ops::Shape{c.out}, c.bias ? bias : zeros}, range);
    const std::vector<const float*> inputs{input.data()};
    const std::size_t count = static_cast<std::size_t>(w.outH * w.outW * c.out);
    const auto expected = ops::testing::RunKernel(reference, inputs, count);

    ops::ThreadPool pool(c.threads);
    Kernel conv(w, c.in, c.out, filter, bias, range.min, range.max, pool.Handle());
    std::vector<float> output(count + 16, -99.0f);
    ASSERT_TRUE(conv.Run(inputs, output.data()).IsOk());
    ops::testing::ExpectClose({output.begin(), output.begin() + count}, expected, 1e-4f, 1e-4f);
    for (std::size_t k = count; k < output.size(); ++k)
        EXPECT_EQ(output[k], -99.0f) << c.name;
}

}  // namespace tflite::testing

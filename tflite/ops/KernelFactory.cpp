#include "tflite/ops/KernelFactory.h"

namespace tflite::ops {
namespace {
KernelResult NotYet(const char* op) {
    return Status::Error(std::string(op) + ": not built yet");
}
}  // namespace

KernelFactory::KernelFactory(Backend backend, pthreadpool_t threadpool)
    : backend_(backend), threadpool_(threadpool) {}

KernelResult KernelFactory::Conv2D(const Conv2DParams&, const Shape&, const ConstTensor&,
                                   const ConstTensor&, const Shape&) const {
    (void)threadpool_;
    return NotYet("CONV_2D");
}
KernelResult KernelFactory::DepthwiseConv2D(const DepthwiseConv2DParams&, const Shape&,
                                            const ConstTensor&, const ConstTensor&,
                                            const Shape&) const {
    return NotYet("DEPTHWISE_CONV_2D");
}
KernelResult KernelFactory::Add(const AddParams&, const Shape&, const Shape&, const Shape&) const {
    return NotYet("ADD");
}
KernelResult KernelFactory::Pad(const PadParams&, const Shape&, const Shape&) const {
    return NotYet("PAD");
}
KernelResult KernelFactory::MaxPool2D(const Pool2DParams&, const Shape&, const Shape&) const {
    return NotYet("MAX_POOL_2D");
}
KernelResult KernelFactory::ResizeBilinear(const ResizeBilinearParams&, const Shape&,
                                           const Shape&) const {
    return NotYet("RESIZE_BILINEAR");
}
KernelResult KernelFactory::DepthToSpace(const DepthToSpaceParams&, const Shape&,
                                         const Shape&) const {
    return NotYet("DEPTH_TO_SPACE");
}
KernelResult KernelFactory::Reshape(const Shape&, const Shape&) const {
    return NotYet("RESHAPE");
}
KernelResult KernelFactory::Concatenation(const ConcatenationParams&, std::span<const Shape>,
                                          const Shape&) const {
    return NotYet("CONCATENATION");
}
KernelResult KernelFactory::Logistic(const Shape&, const Shape&) const {
    return NotYet("LOGISTIC");
}

}  // namespace tflite::ops

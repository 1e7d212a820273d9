// The operators Sprout's runtime runs, registered explicitly: one entry per builtin code with the
// options table it expects and the function that turns a model operator into a prepared kernel.
// An operator whose code is not here is refused at load, naming the operator and its node.
#pragma once

#include "tflite/model/ConstantFolder.h"
#include "tflite/model/Model.h"
#include "tflite/model/Status.h"
#include "tflite/ops/KernelFactory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tflite {

// What a builder sees of one operator.
struct OpContext {
    const SubGraph& graph;
    const FoldedConstants& constants;
    const Operator& op;
    const std::string& node;  // "operator 12 (CONV_2D)", the prefix of every error
    const ops::KernelFactory& factory;
};

// A model operator turned into a kernel.
struct BuiltOp {
    std::unique_ptr<ops::Kernel> kernel;
    // Tensors passed to Kernel::Run, in order (activations, or constants the kernel reads as
    // inputs).
    std::vector<std::int32_t> runInputs;
    // RESHAPE of a run-time tensor: the output shares the input's storage and nothing runs.
    bool aliasesInput = false;
};

class OpRegistry {
  public:
    using Builder = Result<BuiltOp> (*)(const OpContext& context);
    struct Registration {
        BuiltinOperator code;
        OptionsType options;  // the options table the operator carries (None: no table)
        Builder build;
    };

    // CONV_2D, DEPTHWISE_CONV_2D, ADD, PAD, MAX_POOL_2D, RESIZE_BILINEAR, DEPTH_TO_SPACE,
    // RESHAPE, CONCATENATION, LOGISTIC.
    static const OpRegistry& Builtin();

    const Registration* Find(std::int32_t builtinCode) const;
    std::span<const Registration> All() const { return registrations_; }

  private:
    explicit OpRegistry(std::vector<Registration> registrations)
        : registrations_(std::move(registrations)) {}
    std::vector<Registration> registrations_;
};

}  // namespace tflite

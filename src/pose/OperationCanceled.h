// The error that ends an asynchronous pose call whose cancellation token was cancelled.
#pragma once

#include <stdexcept>

namespace sprout {

class OperationCanceled : public std::runtime_error {
  public:
    OperationCanceled() : std::runtime_error("the operation was cancelled") {}
};

}  // namespace sprout

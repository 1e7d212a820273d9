// Hands out tokens and cancels them all at once (for owners without a Lifetime, and for tests).
#pragma once

#include <atomic>
#include <memory>

#include "src/pose/CancellationToken.h"

namespace sprout {

class CancellationSource {
  public:
    CancellationToken Token() const { return CancellationToken::FromFlag(flag_); }
    void Cancel() { flag_->store(true, std::memory_order_release); }
    bool IsCancellationRequested() const { return flag_->load(std::memory_order_acquire); }

  private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace sprout

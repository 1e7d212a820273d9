// A token that tells an asynchronous call to stop at its next check. It is cancelled when its
// owner's Lifetime ends (the usual case: the panel that feeds the camera is destroyed) or when a
// CancellationSource it came from is cancelled. A default token is never cancelled.
//
// Checked on the main thread only; the source may be cancelled from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "engine/core/Lifetime.h"
#include "src/pose/OperationCanceled.h"

namespace sprout {

class CancellationToken {
  public:
    CancellationToken() = default;
    // Cancelled once `owner` ends.
    static CancellationToken FromLifetime(const engine::Lifetime& owner) {
        CancellationToken token;
        token.owner_ = owner.Token();
        token.hasOwner_ = true;
        return token;
    }
    static CancellationToken FromFlag(std::shared_ptr<const std::atomic<bool>> flag) {
        CancellationToken token;
        token.flag_ = std::move(flag);
        return token;
    }

    bool IsCancellationRequested() const {
        if (hasOwner_ && owner_.expired())
            return true;
        return flag_ && flag_->load(std::memory_order_acquire);
    }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested())
            throw OperationCanceled();
    }

  private:
    engine::LifetimeToken owner_;
    bool hasOwner_ = false;
    std::shared_ptr<const std::atomic<bool>> flag_;
};

}  // namespace sprout

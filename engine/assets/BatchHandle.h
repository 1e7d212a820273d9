// The caller's view of a batch load (AssetCatalogue::LoadBatch): progress, completion and the
// assets that loaded. Copies share one batch; releasing it (AssetCatalogue::Release(handle))
// through any copy drops the batch's references and empties Assets() for all of them, while
// asset pointers already taken stay valid.
//
// Main thread only. Progress() and Done() are cheap and allocate nothing: poll them every frame.
// Nothing here throws, except Wait() on a default-constructed handle (std::logic_error).
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetType.h"
#include "engine/assets/BatchState.h"
#include "engine/core/Task.h"

namespace engine {

template <AssetKind T>
class BatchHandle {
  public:
    BatchHandle() = default;
    explicit BatchHandle(std::shared_ptr<BatchState> state) : state_(std::move(state)) {}

    bool Valid() const { return state_ != nullptr; }
    OperationId Id() const { return state_ ? state_->id : 0; }

    // Fraction of the (unique) addresses finished, loaded or failed: 0..1, never decreasing.
    float Progress() const { return state_ ? state_->Progress() : 0.0f; }
    bool Done() const { return state_ && state_->Done(); }

    // Completes when every address has finished; at once when the batch is done already.
    Task<void> Wait() const {
        if (!state_)
            throw std::logic_error("Wait on an empty BatchHandle");
        return WaitFor(state_);
    }

    // The assets that loaded so far, in no defined order.
    std::vector<std::shared_ptr<const T>> Assets() const {
        std::vector<std::shared_ptr<const T>> assets;
        if (!state_)
            return assets;
        assets.reserve(state_->assets.size());
        for (const ErasedAsset& asset : state_->assets)
            assets.push_back(std::static_pointer_cast<const T>(asset));
        return assets;
    }

    std::size_t FailedCount() const { return state_ ? state_->failed : 0; }
    std::vector<std::string> Addresses() const {
        if (!state_)
            return {};
        return state_->addresses;
    }

  private:
    static Task<void> WaitFor(std::shared_ptr<BatchState> state) { co_await state->completed; }

    std::shared_ptr<BatchState> state_;
};

}  // namespace engine

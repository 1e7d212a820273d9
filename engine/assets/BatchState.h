// The shared state of one batch load, owned jointly by the cache and every BatchHandle copy.
// Main thread only; the cache writes it as addresses finish, handles read it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/assets/AssetType.h"
#include "engine/assets/OperationInfo.h"
#include "engine/core/CompletionSource.h"

namespace engine {

struct BatchState {
    BatchState(OperationId id, AssetType type, std::vector<std::string> addresses)
        : id(id), type(type), addresses(std::move(addresses)) {}

    OperationId id;
    AssetType type;
    std::vector<std::string> addresses;  // unique, in the order asked
    std::size_t finished = 0;            // loaded or failed
    std::size_t failed = 0;
    std::vector<ErasedAsset> assets;  // in order of completion; emptied by release
    std::vector<std::string> held;    // addresses whose cache entries this batch references
    bool released = false;
    CompletionSource<void> completed;

    bool Done() const { return finished >= addresses.size(); }
    float Progress() const {
        return addresses.empty()
                   ? 1.0f
                   : static_cast<float>(finished) / static_cast<float>(addresses.size());
    }
};

}  // namespace engine

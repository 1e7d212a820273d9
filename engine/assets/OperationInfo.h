// One load operation that the catalogue still holds, as listed by
// AssetCatalogue::CachedOperations(): a single load (one address of one kind, however many times
// it was loaded) or a batch. Releasing its id referenceCount times ends it. A plain value: a
// snapshot, not updated as loads go on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

using OperationId = std::uint64_t;

enum class OperationKind { Single, Batch };

struct OperationInfo {
    OperationId id = 0;
    OperationKind kind = OperationKind::Single;
    std::string type;                    // the asset kind's name, e.g. "Sprite"
    std::vector<std::string> addresses;  // single: its address; batch: as asked, duplicates removed
    int referenceCount = 0;              // single: loads not yet released; batch: 1
    bool done = true;                    // false while a batch is still loading
};

}  // namespace engine

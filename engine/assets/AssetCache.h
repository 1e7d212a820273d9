// The type-erased core behind AssetCatalogue: cache entries per (address, kind) with reference
// counts, in-flight loads shared by everyone who asks, batches, and the worker jobs that read and
// decode. Use it through AssetCatalogue.
//
// Threading: main thread only (std::logic_error otherwise). Worker jobs hold only a weak_ptr to
// the cache, which they never lock; their results come back through FrameLoop::Post and are
// dropped when the cache has gone.
//
// References: an entry counts the single-load references handed out (one per successful Load)
// and the batches that hold it; at zero of both it is evicted. A reference is taken when the
// asset reaches its caller, so a load whose awaiting routine has ended takes none.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/assets/AssetType.h"
#include "engine/assets/BatchState.h"
#include "engine/assets/OperationInfo.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Task.h"

namespace engine {

class AssetCache : public std::enable_shared_from_this<AssetCache> {
  public:
    AssetCache(std::filesystem::path root, FrameLoop& loop);
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // One reference on success; AssetError otherwise. Holds only `cache` weakly while it waits.
    static Task<ErasedAsset> Load(std::weak_ptr<AssetCache> cache, std::string address,
                                  AssetType type);
    std::shared_ptr<BatchState> LoadBatch(std::vector<std::string> addresses, AssetType type);

    // One single-load reference of `address`: of `type`, or without it of the oldest single
    // load of that address. False (and a warning) when none is held.
    bool Release(std::string_view address, std::optional<std::type_index> type);
    // One reference of an operation (single load or batch). False (and a warning) when unknown.
    bool Release(OperationId id);
    void ReleaseAll();

    std::vector<OperationInfo> Operations() const;
    bool IsCached(std::string_view address, std::type_index type) const;
    std::uint64_t FileReads() const { return fileReads_; }

    // Ends the cache: everything is dropped, and loads still in flight fail with AssetError on
    // the next frame (never inside Close, so no caller's code runs inside a destructor).
    void Close();

  private:
    using Waiter = std::function<void(const ErasedAsset&, const std::exception_ptr&)>;
    using Key = std::pair<std::string, std::type_index>;

    struct Entry {
        Entry(std::string address, AssetType type) : address(std::move(address)), type(type) {}
        std::string address;
        AssetType type;
        ErasedAsset asset;  // null until loaded
        bool loading = false;
        std::uint64_t loadId = 0;
        std::vector<Waiter> waiters;
        int singleReferences = 0;
        OperationId singleOperation = 0;  // while singleReferences > 0
        int batchReferences = 0;
    };

    void RequireMainThread() const;
    // Gives the asset to `waiter` now when cached, else when its load ends (starting one).
    void Request(const std::string& address, const AssetType& type, Waiter waiter);
    void StartLoad(const std::shared_ptr<Entry>& entry);
    void Finish(const Key& key, std::uint64_t loadId, ErasedAsset asset, std::exception_ptr error);
    void OnBatchItem(const std::shared_ptr<BatchState>& batch, const std::string& address,
                     const ErasedAsset& asset, const std::exception_ptr& error);
    ErasedAsset TakeCached(const std::string& address, const AssetType& type);
    // The entry that keeps `asset` (made ready if needed); null once closed.
    Entry* Hold(const std::string& address, const AssetType& type, const ErasedAsset& asset);
    void AddSingleReference(Entry& entry);
    void DropSingle(Entry& entry);
    void ReleaseBatch(BatchState& batch);
    void EvictIfUnused(const Key& key);

    std::filesystem::path root_;
    FrameLoop& loop_;
    std::map<Key, std::shared_ptr<Entry>> entries_;
    std::map<OperationId, std::shared_ptr<BatchState>> batches_;
    OperationId nextOperationId_ = 1;
    std::uint64_t nextLoadId_ = 1;
    std::uint64_t fileReads_ = 0;
    bool closed_ = false;
};

}  // namespace engine

// The asset catalogue: everything the module shows or plays is loaded through it by address, in
// the manner of a game engine's addressable assets. An address is a project path with extension
// under the assets root ("Assets/ProjectAssets/TexturesAb/DialogueBg/bg01.png"; see AssetFiles.h
// for the mapping and the addresses that are refused). The caller's type parameter picks the
// kind: TextAsset, BytesAsset, Sprite, AudioClip or PrefabAsset (see AssetType.h for adding one).
//
//   auto bg = co_await catalogue.Load<Sprite>("Assets/.../bg01.png");     // one reference
//   auto batch = catalogue.LoadBatch<AudioClip>({"Assets/.../a.mp3", ...});
//   while (!batch.Done()) { ShowProgress(batch.Progress()); co_await NextFrame(); }
//   ...
//   catalogue.Release("Assets/.../bg01.png");  catalogue.Release(batch);   // or ReleaseAll()
//
// Loading: files are read and decoded on the loop's WorkerPool; results are handed over on the
// main thread through FrameLoop::Post, so a load that reads a file ends on a later frame. An
// address already cached as that kind (by a single load or a batch) loads at once, without a
// frame and without reading the file. Loads of one address and kind that overlap share one read
// and decode.
//
// References: every successful Load takes one reference on that address and kind; a batch holds
// one on each address it loaded. Release drops one; at zero the cache evicts the asset (pointers
// already handed out stay valid; the next load reads the file again). CachedOperations lists what
// is held, so teardown can release each operation as many times as it was taken (ReleaseAll).
//
// Batches: LoadBatch loads the union of its addresses (duplicates count once). An address that
// fails is logged as a warning naming it, and the batch completes with the rest. An empty batch
// is done at once (progress 1) when LoadBatch returns.
//
// Threading: main thread only (std::logic_error otherwise); the FrameLoop must outlive the
// catalogue. Destroying the catalogue while loads are in flight is safe: their worker jobs
// finish and are dropped, awaiting loads fail with AssetError on the next frame, and batches
// finish with what they had.
//
// Error policy (engine layer): a load that cannot deliver throws AssetError, whose message names
// the address, to its awaiter; batches log instead of throwing; Release of something not held
// returns false and logs a warning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/assets/AssetCache.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/AssetType.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BatchHandle.h"
#include "engine/assets/BytesAsset.h"
#include "engine/assets/OperationInfo.h"
#include "engine/assets/PrefabAsset.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Task.h"

namespace engine {

class AssetCatalogue {
  public:
    explicit AssetCatalogue(std::filesystem::path root, FrameLoop& loop = FrameLoop::Require());
    ~AssetCatalogue();
    AssetCatalogue(const AssetCatalogue&) = delete;
    AssetCatalogue& operator=(const AssetCatalogue&) = delete;

    const std::filesystem::path& Root() const { return cache_->Root(); }

    template <AssetKind T>
    Task<std::shared_ptr<const T>> Load(std::string address) {
        return Cast<T>(AssetCache::Load(cache_, std::move(address), AssetType::Of<T>()));
    }

    template <AssetKind T>
    BatchHandle<T> LoadBatch(std::vector<std::string> addresses) {
        return BatchHandle<T>(cache_->LoadBatch(std::move(addresses), AssetType::Of<T>()));
    }

    // The built-in text resources, by name without extension ("Serialization/DialogueConfig"):
    // root/Resources/<name>.json, else root/Resources/<name>.txt (byte-order mark removed).
    // Read at once on the calling (main) thread and not cached: for small configuration texts.
    // AssetError naming `name` when it is refused or neither file can be read.
    std::string LoadResourceText(std::string_view name) const;

    // One reference of the single loads of `address`: of kind T, or without T of the kind that
    // was loaded first.
    template <AssetKind T>
    bool Release(std::string_view address) {
        return cache_->Release(address, std::type_index(typeid(T)));
    }
    bool Release(std::string_view address) { return cache_->Release(address, std::nullopt); }
    // The batch's references; its handles' Assets() become empty.
    template <AssetKind T>
    bool Release(const BatchHandle<T>& batch) {
        return cache_->Release(batch.Id());
    }
    // One reference of a listed operation.
    bool Release(OperationId id) { return cache_->Release(id); }
    // Releases every operation listed by CachedOperations() as many times as it is held. Loads
    // still in flight take their reference when they end.
    void ReleaseAll() { cache_->ReleaseAll(); }

    // Operations still held (single loads and batches, loading or done), oldest first.
    std::vector<OperationInfo> CachedOperations() const { return cache_->Operations(); }

    template <AssetKind T>
    bool IsCached(std::string_view address) const {
        return cache_->IsCached(address, std::type_index(typeid(T)));
    }

    // Files read since construction (for diagnostics and tests).
    std::uint64_t FileReads() const { return cache_->FileReads(); }

  private:
    template <AssetKind T>
    static Task<std::shared_ptr<const T>> Cast(Task<ErasedAsset> load) {
        co_return std::static_pointer_cast<const T>(co_await std::move(load));
    }

    std::shared_ptr<AssetCache> cache_;
};

}  // namespace engine

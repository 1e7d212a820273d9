/*
 * Loads assets on worker threads and keeps them by reference count. Request either answers a
 * waiter from an entry or queues it there; StartLoad sends the read and decode to a worker, and
 * the result returns through the frame loop to Finish, which runs the queued waiters. A waiter
 * wakes a Load or counts an address of a batch, and both use Hold to take their reference. An
 * entry without references is evicted unless it is loading. After Close, Hold refuses, so late
 * results are delivered without being kept.
 */
#include "engine/assets/AssetCache.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetFiles.h"
#include "engine/core/CompletionSource.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

AssetCache::AssetCache(std::filesystem::path root, FrameLoop& loop)
    : root_(std::move(root)), loop_(loop) {}

void AssetCache::RequireMainThread() const {
    if (!loop_.IsMainThread())
        throw std::logic_error("the asset catalogue is main-thread only");
}

Task<ErasedAsset> AssetCache::Load(std::weak_ptr<AssetCache> weak, std::string address,
                                   AssetType type) {
    CompletionSource<ErasedAsset> source;
    {
        // This strong reference ends with the block, before the co_await, so a waiting load does
        // not keep the cache alive.
        auto cache = weak.lock();
        if (!cache || cache->closed_)
            throw AssetError(address, "the asset catalogue has been destroyed");
        cache->RequireMainThread();
        CheckAddress(address);
        if (ErasedAsset cached = cache->TakeCached(address, type))
            co_return cached;
        cache->Request(address, type,
                       [source](const ErasedAsset& asset, const std::exception_ptr& error) mutable {
                           if (error) {
                               source.TrySetException(error);
                           } else {
                               source.TrySetResult(asset);
                           }
                       });
    }
    // Resumed inside Finish, or on a later frame with an error after Close.
    ErasedAsset asset = co_await source;
    // The cache may have closed or gone while this load waited; the asset is then still returned,
    // but no reference is counted.
    if (auto cache = weak.lock()) {
        if (Entry* entry = cache->Hold(address, type, asset))
            cache->AddSingleReference(*entry);
    }
    co_return asset;
}

std::shared_ptr<BatchState> AssetCache::LoadBatch(std::vector<std::string> addresses,
                                                  AssetType type) {
    RequireMainThread();
    std::vector<std::string> unique;
    std::unordered_set<std::string> seen;
    unique.reserve(addresses.size());
    // Keeps the first appearance of each address, in order: a, b, a becomes a, b, and the batch
    // then counts to 2.
    for (std::string& address : addresses) {
        if (seen.insert(address).second)
            unique.push_back(std::move(address));
    }
    auto batch = std::make_shared<BatchState>(nextOperationId_++, type, std::move(unique));
    if (closed_) {
        batch->released = true;
        batch->completed.TrySetResult();
        return batch;
    }
    batches_.emplace(batch->id, batch);
    if (batch->addresses.empty()) {
        batch->completed.TrySetResult();
        return batch;
    }
    // Copies: a callback that runs at once (a cached address) may release the batch.
    std::vector<std::string> pending = batch->addresses;
    for (const std::string& address : pending) {
        try {
            CheckAddress(address);
        } catch (const AssetError&) {
            OnBatchItem(batch, address, nullptr, std::current_exception());
            continue;
        }
        Request(address, type,
                [weak = weak_from_this(), batch, address](const ErasedAsset& asset,
                                                          const std::exception_ptr& error) {
                    if (auto cache = weak.lock()) {
                        cache->OnBatchItem(batch, address, asset, error);
                    } else if (!batch->Done()) {
                        // The catalogue has gone: count the address as failed.
                        ++batch->failed;
                        if (++batch->finished == batch->addresses.size())
                            batch->completed.TrySetResult();
                    }
                });
    }
    return batch;
}

// Each address of a batch must be counted once, whether it loaded, failed or arrived after a
// release, because `finished` is what ends the batch. A released batch still counts but takes no
// reference, since ReleaseBatch has already run and nothing would give that reference back.
void AssetCache::OnBatchItem(const std::shared_ptr<BatchState>& batch, const std::string& address,
                             const ErasedAsset& asset, const std::exception_ptr& error) {
    if (error) {
        ++batch->failed;
        log::Warning("Asset batch {} ({}) goes on without an address: {}", batch->id,
                     batch->type.name, Describe(error));
    } else if (!batch->released) {
        if (Entry* entry = Hold(address, batch->type, asset)) {
            ++entry->batchReferences;
            batch->assets.push_back(asset);
            batch->held.push_back(address);
        }
    }
    ++batch->finished;
    if (batch->Done())
        batch->completed.TrySetResult();
}

void AssetCache::Request(const std::string& address, const AssetType& type, Waiter waiter) {
    Key key{address, type.id};
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(key, std::make_shared<Entry>(address, type)).first;
    } else if (!it->second->loading && it->second->asset) {
        // A copy, because the waiter may release the entry's last reference and erase the entry
        // while the asset is in use.
        ErasedAsset asset = it->second->asset;
        waiter(asset, nullptr);
        return;
    }
    std::shared_ptr<Entry> entry = it->second;
    entry->waiters.push_back(std::move(waiter));
    if (!entry->loading)
        StartLoad(entry);
}

void AssetCache::StartLoad(const std::shared_ptr<Entry>& entry) {
    // Callers must have run CheckAddress already: a refusal by ResolveAddress below would come
    // after `loading` is set and leave the entry loading for good.
    entry->loading = true;
    entry->loadId = nextLoadId_++;
    ++fileReads_;
    // The job copies what it needs: it must not reach the entry or the cache from a worker.
    loop_.Workers().Post([weak = weak_from_this(), loop = &loop_,
                          key = Key{entry->address, entry->type.id}, loadId = entry->loadId,
                          path = ResolveAddress(root_, entry->address),
                          decode = entry->type.decode]() mutable {
        const std::string& address = key.first;
        ErasedAsset asset;
        std::exception_ptr error;
        try {
            asset = decode(address, ReadAssetBytes(address, path));
        } catch (const AssetError&) {
            error = std::current_exception();
        } catch (const std::exception& e) {
            error = std::make_exception_ptr(AssetError(address, e.what()));
        } catch (...) {
            error = std::make_exception_ptr(AssetError(address, "the decoder failed"));
        }
        loop->Post([weak = std::move(weak), key = std::move(key), loadId, asset = std::move(asset),
                    error]() mutable {
            if (auto cache = weak.lock())
                cache->Finish(key, loadId, std::move(asset), error);
        });
    });
}

void AssetCache::Finish(const Key& key, std::uint64_t loadId, ErasedAsset asset,
                        std::exception_ptr error) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second->loading || it->second->loadId != loadId)
        return;
    std::shared_ptr<Entry> entry = it->second;
    // Taken out, and `loading` cleared, before any waiter runs, so one that asks for the same
    // address again meets a settled entry and does not alter the list being walked.
    std::vector<Waiter> waiters = std::move(entry->waiters);
    entry->waiters.clear();
    entry->loading = false;
    if (error) {
        // The asset can be set even though this read failed: while an earlier load runs its
        // waiters, one may evict the entry and start a new load, and the next waiter's Hold then
        // puts the old asset into the new entry.
        if (!entry->asset)
            entries_.erase(it);  // a later load tries the file again
    } else {
        entry->asset = asset;
    }
    // Waiters may re-enter the cache (load, release, even destroy the catalogue).
    auto keepAlive = shared_from_this();
    for (Waiter& waiter : waiters)
        waiter(asset, error);
    // Evicts the asset when no waiter took a reference, for instance when the only batch asking
    // for it was released meanwhile.
    if (!error)
        EvictIfUnused(key);
}

ErasedAsset AssetCache::TakeCached(const std::string& address, const AssetType& type) {
    auto it = entries_.find(Key{address, type.id});
    if (it == entries_.end() || !it->second->asset)
        return nullptr;
    AddSingleReference(*it->second);
    return it->second->asset;
}

AssetCache::Entry* AssetCache::Hold(const std::string& address, const AssetType& type,
                                    const ErasedAsset& asset) {
    if (closed_)
        return nullptr;
    Key key{address, type.id};
    auto it = entries_.find(key);
    // An earlier waiter of the same load may have evicted the entry. With two waiting loads, the
    // first can take the count from 0 to 1 and back to 0; the second then rebuilds the entry
    // around the asset it was given.
    if (it == entries_.end())
        it = entries_.emplace(key, std::make_shared<Entry>(address, type)).first;
    if (!it->second->asset)
        it->second->asset = asset;
    return it->second.get();
}

// Single loads of one entry share an operation id, assigned when the count leaves 0. Two loads
// give count 2 and one id; the second release clears it, and a later load gets a new, higher one.
void AssetCache::AddSingleReference(Entry& entry) {
    if (entry.singleReferences++ == 0)
        entry.singleOperation = nextOperationId_++;
}

void AssetCache::DropSingle(Entry& entry) {
    if (--entry.singleReferences == 0)
        entry.singleOperation = 0;
    EvictIfUnused(Key{entry.address, entry.type.id});
}

// `key` may be the map's own key, as in ReleaseBatch, so it must not be read after the erase. A
// loading entry stays even without references, because its waiters are stored in it; Finish calls
// this again after a successful load.
void AssetCache::EvictIfUnused(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    const Entry& entry = *it->second;
    if (!entry.loading && entry.singleReferences == 0 && entry.batchReferences == 0)
        entries_.erase(it);
}

bool AssetCache::Release(std::string_view address, std::optional<std::type_index> type) {
    RequireMainThread();
    Entry* oldest = nullptr;
    for (auto& [key, entry] : entries_) {
        // Entries held only by batches are skipped. Without a type the lowest operation id wins:
        // of two kinds with ids 3 and 7, the one with 3 is released.
        if (key.first != address || entry->singleReferences == 0 || (type && key.second != *type))
            continue;
        if (!oldest || entry->singleOperation < oldest->singleOperation)
            oldest = entry.get();
    }
    if (!oldest) {
        log::Warning("Asset release of '{}': no load of it is held", address);
        return false;
    }
    DropSingle(*oldest);
    return true;
}

bool AssetCache::Release(OperationId id) {
    RequireMainThread();
    if (auto it = batches_.find(id); it != batches_.end()) {
        std::shared_ptr<BatchState> batch = it->second;
        batches_.erase(it);
        ReleaseBatch(*batch);
        return true;
    }
    for (auto& [key, entry] : entries_) {
        if (entry->singleReferences > 0 && entry->singleOperation == id) {
            // The loop must end here, since DropSingle may erase the element it stands on.
            DropSingle(*entry);
            return true;
        }
    }
    log::Warning("Asset release of operation {}: no such operation is held", id);
    return false;
}

void AssetCache::ReleaseBatch(BatchState& batch) {
    // Set first, so that addresses still loading take no reference when they arrive; `held` lists
    // just those that did take one, which keeps the counts balanced.
    batch.released = true;
    for (const std::string& address : batch.held) {
        auto it = entries_.find(Key{address, batch.type.id});
        if (it == entries_.end())
            continue;
        --it->second->batchReferences;
        EvictIfUnused(it->first);
    }
    batch.held.clear();
    batch.assets.clear();
}

void AssetCache::ReleaseAll() {
    RequireMainThread();
    // Operations() returns a copy, so the releases may erase from both maps during the loop. A
    // single load with count 3 is released three times, a batch once.
    for (const OperationInfo& operation : Operations()) {
        for (int i = 0; i < operation.referenceCount; ++i)
            Release(operation.id);
    }
}

std::vector<OperationInfo> AssetCache::Operations() const {
    RequireMainThread();
    std::vector<OperationInfo> operations;
    for (const auto& [key, entry] : entries_) {
        if (entry->singleReferences > 0) {
            // Reported as done because a reference is counted only once the asset has arrived. The
            // id dates from that moment too, not from the request, and so decides the place in the
            // sorted list.
            operations.push_back({entry->singleOperation,
                                  OperationKind::Single,
                                  std::string(entry->type.name),
                                  {entry->address},
                                  entry->singleReferences,
                                  true});
        }
    }
    for (const auto& [id, batch] : batches_) {
        operations.push_back({id, OperationKind::Batch, std::string(batch->type.name),
                              batch->addresses, 1, batch->Done()});
    }
    std::sort(operations.begin(), operations.end(),
              [](const OperationInfo& a, const OperationInfo& b) { return a.id < b.id; });
    return operations;
}

bool AssetCache::IsCached(std::string_view address, std::type_index type) const {
    RequireMainThread();
    auto it = entries_.find(Key{std::string(address), type});
    return it != entries_.end() && it->second->asset != nullptr;
}

void AssetCache::Close() {
    if (closed_)
        return;
    closed_ = true;
    for (auto& [key, entry] : entries_) {
        if (entry->waiters.empty())
            continue;
        // The task owns the waiters and a copy of the address, and so needs neither the entry nor
        // the cache when it runs.
        loop_.Post([waiters = std::move(entry->waiters), address = entry->address]() mutable {
            auto error = std::make_exception_ptr(
                AssetError(address, "the asset catalogue was destroyed before the load ended"));
            for (Waiter& waiter : waiters)
                waiter(nullptr, error);
        });
    }
    entries_.clear();
    // Unlike ReleaseBatch, this leaves the assets in place, so a batch keeps what had already
    // arrived.
    for (auto& [id, batch] : batches_)
        batch->released = true;
    batches_.clear();
}

}  // namespace engine

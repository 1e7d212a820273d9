// A KeyValueStore kept in one SQLite file: the player's settings and progress.
//
// All values are read into memory at Open, so Gets never touch the disk. Sets and deletes change
// the memory view at once and are queued; Flush writes the queue in one transaction, so a crash
// keeps either all writes of a flush or none of them.
//
// Durability: WAL journal with synchronous=FULL. A completed Flush survives the process being
// killed at any moment (that alone would hold with NORMAL, since the OS already has the WAL
// bytes) and also survives power loss or an OS crash, at the cost of one fsync per Flush. Flush
// is a save point (level end, settings closed), not a per-frame call, so that cost is paid rarely.
// The database file is never left half-created: a new store is built beside it and renamed into
// place.
//
// Privacy: the store holds a child's personal data, so the folders Open creates are 0700 and the
// database and its side files 0600 whatever the umask (an existing store is made 0600 at Open).
//
// Error policy: Open throws StoreError naming the file when it cannot be opened or is not a store.
// A file that is not a store is left byte-for-byte as it was: its header is checked by reading it
// before SQLite opens it, so no journal or WAL is created beside it. After Open nothing throws;
// Flush returns false and logs (see KeyValueStore).
//
// Limits: one SqliteStore per file at a time (another writer would not be seen by the memory
// view). Not thread-safe.
#pragma once

#include "engine/store/KeyValueStore.h"
#include "engine/store/StoreError.h"
#include "engine/store/ValueMap.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

class SqliteStore final : public KeyValueStore {
    // Lets only Open construct, while std::make_unique still works.
    class Token {
        explicit Token() = default;
        friend class SqliteStore;
    };

  public:
    // Written into the SQLite header (application_id, user_version): a file without them is not
    // ours, which is decided without letting SQLite touch it.
    static constexpr std::int32_t kApplicationId = 0x53707274;  // "Sprt"
    static constexpr std::int32_t kSchemaVersion = 1;

    // Opens the store at `path`, creating the file and its parent folders when absent (an empty
    // file counts as absent). Throws StoreError.
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& path);

    struct Database;
    SqliteStore(Token, std::filesystem::path path, std::unique_ptr<Database> database,
                ValueMap values);

    // Flushes pending writes; logs an error if that fails, never throws.
    ~SqliteStore() override;

    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
    void SetString(std::string_view key, std::string_view value) override;

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    void SetInt(std::string_view key, int value) override;

    float GetFloat(std::string_view key, float defaultValue = 0) const override;
    void SetFloat(std::string_view key, float value) override;

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;

    bool Flush() override;

    const std::filesystem::path& Path() const { return path_; }
    bool HasPendingWrites() const { return deleteAllPending_ || !pending_.empty(); }

  private:
    void Queue(std::string_view key, std::optional<StoreValue> value);
    bool WritePending();

    std::filesystem::path path_;
    std::unique_ptr<Database> database_;
    ValueMap values_;
    // Key -> new value, or nullopt for a delete; applied after the table is cleared when
    // deleteAllPending_ is set.
    std::unordered_map<std::string, std::optional<StoreValue>> pending_;
    bool deleteAllPending_ = false;
};

}  // namespace engine

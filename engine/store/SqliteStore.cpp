/*
 * Keeps the whole store in memory and uses SQLite to load it once and to save changes. Open
 * creates the file if needed, checks its header and schema, and reads the rows into values_, from
 * which the Gets answer. A Set or Delete changes that map at once and notes the key's latest state
 * in pending_; Flush writes those notes in one transaction. A new kind of write has to update
 * both, or memory and file drift apart.
 */
#include "engine/store/SqliteStore.h"

#include "engine/core/Log.h"
#include "engine/core/PrivateFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// STRICT with an ANY column keeps each value exactly as bound (no text-to-number affinity, no
// integer-valued REAL turned into an integer); `type` says which Get may read it.
constexpr const char* kCreateTable =
    "CREATE TABLE entries("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type INTEGER NOT NULL CHECK (type IN (0, 1, 2)), "
    "value ANY) STRICT, WITHOUT ROWID";

// How long a statement waits for a lock held by another connection before it fails; a Flush can
// block its caller for that time.
constexpr int kBusyTimeoutMs = 1000;
// The database and the side files SQLite keeps beside it.
constexpr const char* kStoreFiles[] = {"", "-wal", "-shm", "-journal"};
// The fixed-size header at the start of an SQLite file, which holds both numbers CheckHeader
// compares.
constexpr std::size_t kHeaderSize = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with the terminating zero

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Appends to the full name and leaves the extension alone: "save.db" with "-wal" gives
// "save.db-wal", the name SQLite itself uses.
fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

// SQLite usually returns a handle even when opening fails. It gets its owner before the result is
// checked, so the throw closes it, and its message is read while it is still open. Without a
// handle only the code's general text is left.
Connection OpenConnection(const fs::path& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        throw StoreError(path, std::string("cannot open: ") +
                                   (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

void Exec(sqlite3* db, const fs::path& path, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw StoreError(path, std::string(sql) + ": " + sqlite3_errmsg(db));
    }
}

// Compiles just the first statement in `sql`, so each caller passes a single one; the
// multi-statement setup in CreateStore goes through Exec.
Statement Prepare(sqlite3* db, const fs::path& path, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        throw StoreError(path, std::string(sql) + ": " + sqlite3_errmsg(db));
    }
    return Statement(raw);
}

// Takes the length from SQLite, so text with a zero byte inside comes back whole. The text is
// fetched before its length because fetching may convert the value. NULL gives an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

void SetJournalToWal(sqlite3* db, const fs::path& path) {
    Statement statement = Prepare(db, path, "PRAGMA journal_mode=WAL");
    std::string mode;
    if (sqlite3_step(statement.get()) == SQLITE_ROW)
        mode = ColumnText(statement.get(), 0);
    if (mode != "wal") {
        throw StoreError(path, "cannot switch to WAL journal: " +
                                   (mode.empty() ? std::string(sqlite3_errmsg(db)) : mode));
    }
}

// A rename is recorded in the folder, so the folder needs its own sync to make the new name
// survive a power loss. This is best effort: a failure is not reported. A bare file name has an
// empty parent, which stands for the current folder.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// remove returns false both for a missing file and for an error, so the warning appears only when
// something was really deleted.
void RemoveIfPresent(const fs::path& path) {
    std::error_code ec;
    if (fs::remove(path, ec))
        log::Warning("store: removed stale {}", path.string());
}

// An error from file_size, as for a missing file, counts as empty.
bool IsEmptyOrAbsent(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec || size == 0;
}

// Builds a complete store beside `path` and renames it into place, so a crash during creation
// never leaves a half-made file under the store's name.
void CreateStore(const fs::path& path) {
    std::error_code ec;
    if (path.has_parent_path()) {
        ec = files::CreatePrivateFolders(path.parent_path());
        if (ec)
            throw StoreError(path, "cannot create folder: " + ec.message());
    }
    // Side files of an absent or empty database belong to nothing; SQLite would apply a stale WAL
    // to the new file.
    for (const char* suffix : std::span(kStoreFiles).subspan(1))
        RemoveIfPresent(WithSuffix(path, suffix));

    // Leftovers of a creation that was cut short have to go first: CREATE TABLE would fail on a
    // table that already exists. The first suffix is empty, so the loop covers the temporary file
    // itself too.
    const fs::path temporary = WithSuffix(path, ".creating");
    for (const char* suffix : kStoreFiles) {
        fs::remove(WithSuffix(temporary, suffix), ec);
    }
    // Made 0600 before SQLite opens it: its WAL and shared-memory files take the same mode.
    if (auto error = files::MakePrivate(temporary, true))
        throw StoreError(path, "cannot create: " + error.message());
    {
        // The block ends the connection before the rename. Closing the last connection moves the
        // WAL's content into the main file and removes the side files, so one complete file is
        // moved.
        Connection db = OpenConnection(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // One transaction, so the two identifying numbers and the table appear together or not at
        // all.
        const std::string setup =
            fmt::format("BEGIN; PRAGMA application_id={}; PRAGMA user_version={}; {}; COMMIT;",
                        SqliteStore::kApplicationId, SqliteStore::kSchemaVersion, kCreateTable);
        Exec(db.get(), temporary, setup.c_str());
        // After the table exists, so that the schema is in the main file, never only in a WAL.
        SetJournalToWal(db.get(), temporary);
    }
    // Replaces an empty file of that name in one step.
    fs::rename(temporary, path, ec);
    if (ec)
        throw StoreError(path, "cannot move new store into place: " + ec.message());
    SyncFolder(path.parent_path());
    log::Info("store: created {}", path.string());
}

// SQLite stores header numbers with the high byte first: 00 00 01 02 gives 258. Each byte is
// widened before its shift, since a high byte shifted by 24 would not fit a signed int.
std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Reads the SQLite header ourselves, so a foreign file is rejected before SQLite could create a
// journal or WAL beside it.
void CheckHeader(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw StoreError(path, "cannot read: " + std::generic_category().message(errno));
    std::array<unsigned char, kHeaderSize> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    // A file shorter than the header is refused here, before the offsets below are used. The
    // comparison includes the terminating zero.
    if (static_cast<std::size_t>(in.gcount()) != header.size() ||
        std::memcmp(header.data(), kSqliteMagic, sizeof kSqliteMagic) != 0) {
        throw StoreError(path, "not an SQLite database, so not a store");
    }
    const auto applicationId = static_cast<std::int32_t>(BigEndian32(&header[68]));
    if (applicationId != SqliteStore::kApplicationId) {
        throw StoreError(path, fmt::format("an SQLite database of another application "
                                           "(application_id {:#x}), not a store",
                                           static_cast<std::uint32_t>(applicationId)));
    }
    // The version must match exactly; an older store is refused like a newer one, as nothing here
    // converts it.
    const auto version = static_cast<std::int32_t>(BigEndian32(&header[60]));
    if (version != SqliteStore::kSchemaVersion) {
        throw StoreError(path, fmt::format("store schema version {} is not supported (expected {})",
                                           version, SqliteStore::kSchemaVersion));
    }
}

// Turns each column into "name type notnull pk" and joins them in table order, so one string
// comparison catches a missing, extra, reordered or retyped column. A missing table gives no rows
// and hence an empty string.
void CheckSchema(sqlite3* db, const fs::path& path) {
    Statement statement = Prepare(db, path,
                                  "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || pk "
                                  "FROM pragma_table_info('entries') ORDER BY cid");
    std::string columns;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        columns += ColumnText(statement.get(), 0) + ";";
    }
    if (rc != SQLITE_DONE)
        throw StoreError(path, std::string("unreadable: ") + sqlite3_errmsg(db));
    if (columns != "key TEXT 1 1;type INTEGER 1 0;value ANY 0 0;") {
        throw StoreError(path, columns.empty()
                                   ? "unexpected schema: no table 'entries'"
                                   : "unexpected schema of table 'entries': " + columns);
    }
}

// Expects the columns key, type, value. The type numbers are the variant indexes that BindValue
// writes, 0 string, 1 int, 2 float, so reordering StoreValue would misread existing files. A value
// whose storage does not fit its type gives nullopt.
std::optional<StoreValue> ReadValue(sqlite3_stmt* statement) {
    const int column = 2;
    const int storage = sqlite3_column_type(statement, column);
    switch (sqlite3_column_int(statement, 1)) {
        case 0:
            if (storage == SQLITE_TEXT)
                return ColumnText(statement, column);
            break;
        case 1:
            if (storage == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(statement, column);
                // A number such as 3000000000 fits SQLite's 64 bits but not an int; it is rejected
                // here, not cut down to another value.
                if (value >= std::numeric_limits<int>::min() &&
                    value <= std::numeric_limits<int>::max()) {
                    return static_cast<int>(value);
                }
            }
            break;
        case 2:
            // SQLite stores a NaN as NULL.
            if (storage == SQLITE_NULL)
                return std::numeric_limits<float>::quiet_NaN();
            // BindValue widened the float to a double, which is exact, so narrowing it again
            // returns the same float.
            if (storage == SQLITE_FLOAT) {
                return static_cast<float>(sqlite3_column_double(statement, column));
            }
            break;
    }
    return std::nullopt;
}

// A malformed row is left out of the map but stays in the file: Gets return the default, and a
// later Set of that key overwrites the row. An error while stepping, in contrast, fails the whole
// load.
ValueMap LoadValues(sqlite3* db, const fs::path& path) {
    ValueMap values;
    Statement statement = Prepare(db, path, "SELECT key, type, value FROM entries");
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        std::string key = ColumnText(statement.get(), 0);
        if (auto value = ReadValue(statement.get())) {
            values.Set(key, std::move(*value));
        } else {
            log::Warning("store '{}': skipping malformed value of key '{}'", path.string(), key);
        }
    }
    if (rc != SQLITE_DONE)
        throw StoreError(path, std::string("unreadable: ") + sqlite3_errmsg(db));
    return values;
}

}  // namespace

// The open connection with the statements that flushes reuse, prepared once by OpenDatabase.
struct SqliteStore::Database {
    // Declared first so that it is closed after the statements are finalized.
    Connection connection;
    Statement begin;
    Statement commit;
    Statement upsert;
    Statement remove;
    Statement removeAll;
};

namespace {

// Runs a prepared statement to completion and readies it for the next use.
bool Run(sqlite3_stmt* statement) {
    // The result is kept from the step, while reset and clearing run after a failure too: a
    // statement that was not reset could not be bound again. Clearing also drops the pointers that
    // BindKey and BindValue left in it.
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the key must stay alive and
// unchanged until Run has finished. In WritePending the entries of pending_ see to that.
bool BindKey(sqlite3_stmt* statement, const std::string& key) {
    return sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) ==
           SQLITE_OK;
}

// Fills parameters 2 and 3: the int 7 becomes type 1, value 7. NaN becomes type 2 with NULL, which
// ReadValue turns back into NaN. Text is bound without a copy, as in BindKey.
bool BindValue(sqlite3_stmt* statement, const StoreValue& value) {
    int rc = sqlite3_bind_int(statement, 2, static_cast<int>(value.index()));
    if (rc != SQLITE_OK)
        return false;
    if (const auto* text = std::get_if<std::string>(&value)) {
        rc = sqlite3_bind_text64(statement, 3, text->data(), text->size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    } else if (const auto* number = std::get_if<int>(&value)) {
        rc = sqlite3_bind_int(statement, 3, *number);
    } else {
        const float real = std::get<float>(value);
        rc = std::isnan(real) ? sqlite3_bind_null(statement, 3)
                              : sqlite3_bind_double(statement, 3, real);
    }
    return rc == SQLITE_OK;
}

std::unique_ptr<SqliteStore::Database> OpenDatabase(const fs::path& path) {
    auto database = std::make_unique<SqliteStore::Database>();
    database->connection = OpenConnection(path, SQLITE_OPEN_READWRITE);
    sqlite3* db = database->connection.get();
    // SQLite may fall back to read-only access although read-write was requested. Without this
    // check the problem could surface much later, at a flush.
    if (sqlite3_db_readonly(db, "main") == 1)
        throw StoreError(path, "file is read-only");
    // Checked before anything is written.
    CheckSchema(db, path);
    SetJournalToWal(db, path);
    // Makes each commit sync the WAL, so a flush that reported success survives a power loss. The
    // setting belongs to the connection, not the file, so it is made at each opening.
    Exec(db, path, "PRAGMA synchronous=FULL");
    // Takes the write lock at the start, so a store locked by another connection fails here and
    // not halfway through the writes.
    database->begin = Prepare(db, path, "BEGIN IMMEDIATE");
    database->commit = Prepare(db, path, "COMMIT");
    database->upsert = Prepare(db, path,
                               "INSERT INTO entries(key, type, value) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT(key) DO UPDATE SET type = ?2, value = ?3");
    database->remove = Prepare(db, path, "DELETE FROM entries WHERE key = ?1");
    database->removeAll = Prepare(db, path, "DELETE FROM entries");
    return database;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::is_directory(status))
        throw StoreError(path, "is a folder, not a file");
    // An empty file holds nothing to lose, unless a WAL beside it holds the data.
    if (!fs::exists(status) || (fs::is_regular_file(status) && IsEmptyOrAbsent(path) &&
                                IsEmptyOrAbsent(WithSuffix(path, "-wal")))) {
        CreateStore(path);
    }
    // A store created just above passes through the same checks and loading as an old one.
    CheckHeader(path);
    // A store made before files were private, or copied in: it holds the child's data.
    for (const char* suffix : kStoreFiles) {
        if (auto error = files::MakePrivate(WithSuffix(path, suffix)))
            log::Warning("store: cannot make {} private: {}", WithSuffix(path, suffix).string(),
                         error.message());
    }
    auto database = OpenDatabase(path);
    // Loaded before the SqliteStore exists, so a throw here cannot run a destructor that flushes.
    ValueMap values = LoadValues(database->connection.get(), path);
    return std::make_unique<SqliteStore>(Token{}, path, std::move(database), std::move(values));
}

SqliteStore::SqliteStore(Token, fs::path path, std::unique_ptr<Database> database, ValueMap values)
    : path_(std::move(path)), database_(std::move(database)), values_(std::move(values)) {}

// A store dropped with unsaved writes still tries once to save them; the database closes after
// this body, when the members are destroyed.
SqliteStore::~SqliteStore() {
    try {
        if (HasPendingWrites() && !Flush()) {
            log::Error("store '{}': writes since the last flush are lost", path_.string());
        }
    } catch (...) {
        // A destructor must not throw; Flush itself only logs, so this is out of memory at worst.
    }
}

std::string SqliteStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return values_.GetString(key, defaultValue);
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
    Queue(key, StoreValue(std::string(value)));
}

int SqliteStore::GetInt(std::string_view key, int defaultValue) const {
    return values_.GetInt(key, defaultValue);
}

void SqliteStore::SetInt(std::string_view key, int value) {
    Queue(key, StoreValue(value));
}

float SqliteStore::GetFloat(std::string_view key, float defaultValue) const {
    return values_.GetFloat(key, defaultValue);
}

void SqliteStore::SetFloat(std::string_view key, float value) {
    Queue(key, StoreValue(value));
}

bool SqliteStore::HasKey(std::string_view key) const {
    return values_.Contains(key);
}

// Queued even when the map lacks the key, since the file may hold a malformed row under it that
// LoadValues skipped.
void SqliteStore::DeleteKey(std::string_view key) {
    Queue(key, std::nullopt);
}

// Earlier queued writes are dropped because the deletion would wipe them anyway; later ones
// collect in pending_ and are written after it. Set a, DeleteAll, Set b thus ends with b alone.
void SqliteStore::DeleteAll() {
    values_.Clear();
    pending_.clear();
    deleteAllPending_ = true;
}

// A value means set and nullopt means delete. Only the latest state of a key is kept, so three
// Sets of one key cost one upsert. The map takes its copy first, because the last line moves the
// value away.
void SqliteStore::Queue(std::string_view key, std::optional<StoreValue> value) {
    if (value) {
        values_.Set(key, *value);
    } else {
        values_.Erase(key);
    }
    pending_.insert_or_assign(std::string(key), std::move(value));
}

bool SqliteStore::Flush() {
    if (!HasPendingWrites())
        return true;
    if (!WritePending()) {
        sqlite3* db = database_->connection.get();
        // Copied before the rollback, which would replace the message.
        const std::string reason = sqlite3_errmsg(db);
        // Autocommit is off only while a transaction is open. It is on when BEGIN failed or SQLite
        // has already rolled back by itself; a transaction left open would make the next BEGIN
        // fail.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        log::Error("store '{}': flush of {} writes failed, kept for the next flush: {}",
                   path_.string(), pending_.size() + (deleteAllPending_ ? 1 : 0), reason);
        return false;
    }
    // Reached only after the commit, so a failed flush leaves both records as they were for the
    // next try.
    pending_.clear();
    deleteAllPending_ = false;
    return true;
}

// Stops at the first failure and may leave the transaction open; Flush, its caller, rolls it back.
bool SqliteStore::WritePending() {
    Database& db = *database_;
    if (!Run(db.begin.get()))
        return false;
    // Has to run before the loop, or it would delete the rows written in this same flush.
    if (deleteAllPending_ && !Run(db.removeAll.get()))
        return false;
    for (const auto& [key, value] : pending_) {
        sqlite3_stmt* statement = value ? db.upsert.get() : db.remove.get();
        if (!BindKey(statement, key) || (value && !BindValue(statement, *value)) ||
            !Run(statement)) {
            return false;
        }
    }
    return Run(db.commit.get());
}

}  // namespace engine

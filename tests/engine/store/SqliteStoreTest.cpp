// SqliteStore beyond the shared contract: the file it creates, what happens to pending writes,
// and refusing files that are not stores without changing a byte of them.
#include "engine/store/SqliteStore.h"

#include "engine/core/Log.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

using sprout::testing::ReadFile;
using sprout::testing::TempFolder;
using sprout::testing::WriteFile;
namespace fs = std::filesystem;

// A plain SQLite connection, to build foreign files and to play a second writer.
class RawDatabase {
  public:
    explicit RawDatabase(const fs::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Exec(const std::string& sql) {
        // The message is allocated by SQLite and must go back through sqlite3_free, which accepts
        // the null left by success.
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }

  private:
    sqlite3* db_ = nullptr;
};

const std::string kOurId = std::to_string(SqliteStore::kApplicationId);

// Returns bare names, so a failed comparison prints just the leftovers. The suffix is appended to
// the whole file name: prefs.db gives prefs.db-wal, not prefs-wal.
std::vector<std::string> SideFiles(const fs::path& path) {
    std::vector<std::string> found;
    for (const char* suffix : {"-wal", "-shm", "-journal", ".creating"}) {
        fs::path side = path;
        side += suffix;
        if (fs::exists(side))
            found.push_back(side.filename().string());
    }
    return found;
}

class SqliteStoreTest : public ::testing::Test {
  protected:
    TempFolder dir_;
    fs::path path_ = dir_.Path() / "prefs.db";
};

TEST_F(SqliteStoreTest, CreatesFoldersAndAWalModeStoreFile) {
    const fs::path nested = dir_.Path() / "save" / "玩家" / "prefs.db";
    {
        // The inner scope closes the store before the file is read. Closing the last connection to
        // a WAL database folds the log into the main file and removes -wal and -shm, which the
        // final check relies on.
        auto store = SqliteStore::Open(nested);
        EXPECT_EQ(store->Path(), nested);
        EXPECT_FALSE(store->HasKey("anything"));
    }
    const std::string bytes = ReadFile(nested);
    ASSERT_GE(bytes.size(), 100u);
    // The length is passed explicitly because the 16-byte magic ends in a NUL, which the
    // one-argument string constructor would drop.
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    // File format write/read versions 2 mean WAL.
    EXPECT_EQ(bytes[18], 2);
    EXPECT_EQ(bytes[19], 2);
    EXPECT_TRUE(SideFiles(nested).empty());
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// The usual umask would make everything readable by every local user.
class ScopedUmask {
  public:
    // umask is process-wide and returns the mask it replaces, which the destructor puts back so
    // that later tests are unaffected.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

// Under mask 022 an ordinary create would give 0755 folders and 0644 files, so 0700 and 0600 have
// to come from the store itself. The store stays open during the checks because closing it would
// remove -wal and -shm.
TEST_F(SqliteStoreTest, TheChildsDataIsForTheOwnerOnlyWhateverTheUmask) {
    ScopedUmask usual(022);
    const fs::path folder = dir_.Path() / "data" / "sprout";
    const fs::path path = folder / "sprout.db";
    auto store = SqliteStore::Open(path);
    store->SetString("UserDataStorage", R"({"Firstname":"小"})");
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(ModeOf(dir_.Path() / "data"), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path file = path;
        file += suffix;
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(ModeOf(file), 0600u) << file;
    }
}

TEST_F(SqliteStoreTest, AnExistingReadableStoreIsMadePrivateWhenOpened) {
    ScopedUmask usual(022);
    // The temporary store is destroyed at the end of this statement, and its destructor writes the
    // value and closes the file before the permissions are loosened.
    SqliteStore::Open(path_)->SetInt("a", 1);
    fs::permissions(path_, fs::perms(0644));
    fs::permissions(dir_.Path(), fs::perms(0755));
    auto store = SqliteStore::Open(path_);
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_EQ(ModeOf(path_), 0600u);
    EXPECT_EQ(ModeOf(dir_.Path()), 0755u) << "a folder the store did not make is left as it is";
}

// A zero-length file has no SQLite header, yet it is not treated as foreign: Open succeeds and the
// file holds values afterwards.
TEST_F(SqliteStoreTest, EmptyFileIsTakenAsANewStore) {
    WriteFile(path_, "");
    auto store = SqliteStore::Open(path_);
    store->SetInt("a", 1);
    ASSERT_TRUE(store->Flush());
    store.reset();
    EXPECT_EQ(SqliteStore::Open(path_)->GetInt("a"), 1);
}

TEST_F(SqliteStoreTest, DestructorFlushesPendingWrites) {
    {
        auto store = SqliteStore::Open(path_);
        store->SetString("language", "zh-HK");
        store->SetInt("level", 3);
        EXPECT_TRUE(store->HasPendingWrites());
    }
    auto store = SqliteStore::Open(path_);
    EXPECT_FALSE(store->HasPendingWrites());
    EXPECT_EQ(store->GetString("language"), "zh-HK");
    EXPECT_EQ(store->GetInt("level"), 3);
}

// A flush that fails drops nothing: the new values stay readable and pending, and the next flush
// writes them all.
TEST_F(SqliteStoreTest, FailedFlushKeepsWritesForTheNextFlush) {
    auto store = SqliteStore::Open(path_);
    store->SetInt("kept", 1);
    ASSERT_TRUE(store->Flush());
    store->SetInt("kept", 2);
    store->SetInt("new", 3);
    {
        // Another writer holds the lock past the store's busy timeout.
        RawDatabase other(path_);
        // In WAL mode this takes the single write lock, so Flush cannot write and returns false
        // once it stops waiting.
        other.Exec("BEGIN EXCLUSIVE");
        log::ScopedLogCapture capture;
        EXPECT_FALSE(store->Flush());
        EXPECT_TRUE(capture.Contains("flush"));
        EXPECT_TRUE(capture.Contains(path_.string()));
        other.Exec("COMMIT");
    }
    EXPECT_TRUE(store->HasPendingWrites());
    EXPECT_EQ(store->GetInt("kept"), 2);
    ASSERT_TRUE(store->Flush());
    EXPECT_FALSE(store->HasPendingWrites());
    store.reset();

    auto reopened = SqliteStore::Open(path_);
    EXPECT_EQ(reopened->GetInt("kept"), 2);
    EXPECT_EQ(reopened->GetInt("new"), 3);
}

TEST_F(SqliteStoreTest, RefusesAFolder) {
    fs::create_directories(path_);
    try {
        SqliteStore::Open(path_);
        FAIL() << "opened a folder";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Path(), path_);
        EXPECT_NE(std::string(error.what()).find("folder"), std::string::npos) << error.what();
    }
}

// One file the store must refuse: how to build it and what the refusal must say. make has to close
// whatever it opens, since the test requires that no side files exist before Open.
struct ForeignFile {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;  // fragment of the error message
};

// gtest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ForeignFile& file, std::ostream* out) {
    *out << file.name;
}

std::string RandomBytes(size_t count) {
    std::mt19937 random(20240607);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

const ForeignFile kForeignFiles[] = {
    {"RandomBytes", [](const fs::path& p) { WriteFile(p, RandomBytes(8192)); },
     "not an SQLite database"},
    {"TextFile", [](const fs::path& p) { WriteFile(p, "volume=0.8\nlanguage=zh\n音量=高\n"); },
     "not an SQLite database"},
    {"OnlyTheSqliteMagic",
     [](const fs::path& p) { WriteFile(p, std::string("SQLite format 3\0", 16)); },
     "not an SQLite database"},
    {"OtherApplicationsDatabase",
     [](const fs::path& p) {
         RawDatabase(p).Exec(
             "CREATE TABLE scores(name TEXT, points INTEGER);"
             "INSERT INTO scores VALUES ('a', 1)");
     },
     "another application"},
    {"OtherApplicationsWalDatabase",
     [](const fs::path& p) {
         // The table has the store's own name and the file is in WAL mode like a store. The
         // application id, left unset, is what gives it away, as the expected message shows.
         RawDatabase(p).Exec(
             "PRAGMA journal_mode=WAL; CREATE TABLE entries(key TEXT, value);"
             "INSERT INTO entries VALUES ('a', 1)");
     },
     "another application"},
    {"OurIdWithoutTheTable",
     [](const fs::path& p) {
         RawDatabase(p).Exec("PRAGMA application_id=" + kOurId +
                             "; PRAGMA user_version=1; CREATE TABLE other(x)");
     },
     "no table 'entries'"},
    {"OurIdWithAnotherTableShape",
     [](const fs::path& p) {
         // A table named entries exists this time, so the check must compare its definition and
         // not just its name.
         RawDatabase(p).Exec("PRAGMA application_id=" + kOurId +
                             "; PRAGMA user_version=1; PRAGMA journal_mode=WAL;"
                             "CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT)");
     },
     "unexpected schema"},
    {"NewerSchemaVersion",
     [](const fs::path& p) {
         // This table has the wrong shape too, yet the message must name the version, so the
         // version has to be checked before the schema.
         RawDatabase(p).Exec("PRAGMA application_id=" + kOurId +
                             "; PRAGMA user_version=2; CREATE TABLE entries(x)");
     },
     "schema version 2"},
    {"StoreWithGarbagePages",
     [](const fs::path& p) {
         {
             auto store = SqliteStore::Open(p);
             for (int i = 0; i < 200; ++i)
                 store->SetString("k" + std::to_string(i), "value");
         }
         std::string bytes = ReadFile(p);
         // The first 100 bytes are the SQLite header, which holds the magic, the application id
         // and the user version. Keeping them lets those values still read as a store's, so the
         // damage shows up in what follows. The file size does not change.
         const std::string garbage = RandomBytes(bytes.size() - 100);
         bytes.replace(100, garbage.size(), garbage);
         WriteFile(p, bytes);
     },
     "prefs.db"},
};

class SqliteStoreForeignFileTest : public ::testing::TestWithParam<ForeignFile> {
  protected:
    TempFolder dir_;
    fs::path path_ = dir_.Path() / "prefs.db";
};

TEST_P(SqliteStoreForeignFileTest, IsRefusedByNameAndLeftUntouched) {
    GetParam().make(path_);
    // Side files left by make would fail the last check for the wrong reason.
    ASSERT_TRUE(SideFiles(path_).empty());
    const std::string before = ReadFile(path_);
    // Equal bytes alone would miss a rewrite with identical content; the modification time catches
    // that.
    const auto modified = fs::last_write_time(path_);

    try {
        SqliteStore::Open(path_);
        FAIL() << "opened a file that is not a store";
    } catch (const StoreError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }

    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_EQ(fs::last_write_time(path_), modified);
    EXPECT_EQ(SideFiles(path_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteStoreForeignFileTest, ::testing::ValuesIn(kForeignFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine

// The KeyValueStore contract, run against every implementation: MemoryStore, SqliteStore as
// written, and SqliteStore closed and reopened between the writes and the reads (so each case
// also checks what reaches the file).
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using sprout::testing::TempFolder;
using namespace std::string_literals;

// Runs the same typed tests on three backends, each of which offers Store() and Reopen(). A test
// writes through Store(), calls Reopen() and reads through Store() again, so one body covers both
// the live store and the file. Each test has its own fixture and so its own backend, and no key
// carries over from one test to the next. Store() has to be called afresh after Reopen(), because
// the reopened backend replaces the store object and an older reference would dangle.
class MemoryBackend {
  public:
    KeyValueStore& Store() { return store_; }
    void Reopen() {}

  private:
    MemoryStore store_;
};

class SqliteBackend {
  public:
    KeyValueStore& Store() { return *store_; }
    void Reopen() {}

  protected:
    // The order of these two members matters: the initialiser of store_ uses the folder's path,
    // and destruction in reverse order ends the store before the folder object.
    TempFolder dir_;
    std::unique_ptr<SqliteStore> store_ = SqliteStore::Open(dir_.Path() / "prefs.db");
};

class ReopenedSqliteBackend : public SqliteBackend {
  public:
    // Hides the base's Reopen, which is not virtual. This works because the fixture holds the
    // backend by its concrete type; through a SqliteBackend reference the empty one would run.
    void Reopen() {
        // On failure this returns from Reopen only. The test body goes on, with the old store
        // still open.
        ASSERT_TRUE(store_->Flush());
        // The old store is destroyed first. Assigning directly would open the second store while
        // the first still held the same file.
        store_.reset();
        store_ = SqliteStore::Open(dir_.Path() / "prefs.db");
    }
};

// The tests reach these members through this->, because in a typed test the fixture is a dependent
// base class in which plain names are not looked up.
template <class Backend>
class KeyValueStoreTest : public ::testing::Test {
  protected:
    KeyValueStore& Store() { return backend_.Store(); }
    // Between writes and reads: a no-op for the in-memory view, a close and open for the file.
    void Reopen() { backend_.Reopen(); }

    Backend backend_;
};

class BackendNames {
  public:
    template <class T>
    static std::string GetName(int) {
        // The comparison is of exact types, so ReopenedSqliteBackend does not match its base class
        // and falls through to the last name.
        if (std::is_same_v<T, MemoryBackend>)
            return "Memory";
        if (std::is_same_v<T, SqliteBackend>)
            return "Sqlite";
        // A further type added to Backends would get this name as well unless it has its own check
        // above.
        return "SqliteReopened";
    }
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend, ReopenedSqliteBackend>;
// The names become part of the suite's name, as in KeyValueStoreTest/Sqlite, which can be used in
// a test filter.
TYPED_TEST_SUITE(KeyValueStoreTest, Backends, BackendNames);

// Bit-exact, so that -0 differs from 0; any NaN equals any NaN.
bool SameFloat(float a, float b) {
    // Has to come before the bit comparison, since NaN has many bit patterns and two of them may
    // differ.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // With == the values 0.0f and -0.0f would count as equal; their bits differ in the sign.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

TYPED_TEST(KeyValueStoreTest, AbsentKeyGivesTheCallersDefault) {
    EXPECT_FALSE(this->Store().HasKey("missing"));
    // Without a default argument the getters fall back to an empty string, 0 and 0.0f.
    EXPECT_EQ(this->Store().GetString("missing"), "");
    EXPECT_EQ(this->Store().GetString("missing", "fallback"), "fallback");
    EXPECT_EQ(this->Store().GetInt("missing"), 0);
    EXPECT_EQ(this->Store().GetInt("missing", -7), -7);
    EXPECT_EQ(this->Store().GetFloat("missing"), 0.0f);
    EXPECT_EQ(this->Store().GetFloat("missing", 2.5f), 2.5f);
}

TYPED_TEST(KeyValueStoreTest, StringsRoundTripExactly) {
    // The s suffix keeps the characters after the embedded zero, which a plain literal would lose
    // on conversion. The long value ends in "end" so that a cut-off tail would show.
    const std::vector<std::string> values = {
        "",
        "plain",
        "玩家设置：音量与语言",
        "emoji 🌱 and accents é",
        "embedded\0zero"s,
        "\xff\xfe not UTF-8",
        std::string(100 * 1024, 'x') + "end",
        "{\"json\": [1, 2, 3], \"quote\": \"'\"}",
    };
    for (size_t i = 0; i < values.size(); ++i) {
        this->Store().SetString("s" + std::to_string(i), values[i]);
    }
    this->Reopen();
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(this->Store().HasKey("s" + std::to_string(i)));
        // "default" is not among the values, so a lost entry cannot pass for the stored empty
        // string.
        EXPECT_EQ(this->Store().GetString("s" + std::to_string(i), "default"), values[i]);
    }
}

TYPED_TEST(KeyValueStoreTest, IntsRoundTripExactly) {
    // The two limits would show a value that is narrowed or loses its sign on the way.
    const std::vector<int> values = {
        0, 1, -1, 42, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (size_t i = 0; i < values.size(); ++i) {
        this->Store().SetInt("i" + std::to_string(i), values[i]);
    }
    this->Reopen();
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(this->Store().GetInt("i" + std::to_string(i), 12345), values[i]) << i;
    }
}

TYPED_TEST(KeyValueStoreTest, FloatsRoundTripExactly) {
    using limits = std::numeric_limits<float>;
    // 0.1f has no exact binary form and denorm_min() is the smallest positive float, so storing
    // too few digits or flushing tiny values to zero would show. min() is the smallest normal
    // positive value; lowest() is the most negative one.
    const std::vector<float> values = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       0.1f,
                                       -3.25f,
                                       limits::max(),
                                       limits::min(),
                                       limits::lowest(),
                                       limits::denorm_min(),
                                       limits::infinity(),
                                       -limits::infinity(),
                                       limits::quiet_NaN()};
    for (size_t i = 0; i < values.size(); ++i) {
        this->Store().SetFloat("f" + std::to_string(i), values[i]);
    }
    this->Reopen();
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(this->Store().HasKey("f" + std::to_string(i)));
        const float read = this->Store().GetFloat("f" + std::to_string(i), 99.0f);
        EXPECT_TRUE(SameFloat(read, values[i])) << read << " vs " << values[i];
    }
}

TYPED_TEST(KeyValueStoreTest, GetOfAnotherTypeGivesTheDefault) {
    // All three entries hold a form of 7, so a getter that converted between types would return 7
    // instead of the default.
    this->Store().SetString("string", "7");
    this->Store().SetInt("int", 7);
    this->Store().SetFloat("float", 7.0f);
    this->Reopen();

    struct Case {
        const char* key;
        bool isString, isInt, isFloat;
    };
    for (const Case& c : {Case{"string", true, false, false}, Case{"int", false, true, false},
                          Case{"float", false, false, true}}) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(this->Store().HasKey(c.key));
        // Exactly one getter per key may see the value. HasKey, in contrast, is true whatever the
        // type.
        EXPECT_EQ(this->Store().GetString(c.key, "d"), c.isString ? "7" : "d");
        EXPECT_EQ(this->Store().GetInt(c.key, -1), c.isInt ? 7 : -1);
        EXPECT_EQ(this->Store().GetFloat(c.key, -1.0f), c.isFloat ? 7.0f : -1.0f);
    }
}

TYPED_TEST(KeyValueStoreTest, SetReplacesValueAndType) {
    this->Store().SetString("k", "text");
    this->Store().SetInt("k", 5);
    this->Store().SetInt("n", 1);
    this->Store().SetInt("n", 2);
    this->Reopen();
    // A key has one value of one type: the string is gone once the int is set, and is not kept
    // beside it.
    EXPECT_EQ(this->Store().GetString("k", "gone"), "gone");
    EXPECT_EQ(this->Store().GetInt("k"), 5);
    EXPECT_EQ(this->Store().GetInt("n"), 2);

    // This replacement comes after the reopen, so for that backend it overwrites an entry read
    // from the file and not one just written.
    this->Store().SetFloat("k", 0.5f);
    this->Reopen();
    EXPECT_EQ(this->Store().GetInt("k", -1), -1);
    EXPECT_EQ(this->Store().GetFloat("k"), 0.5f);
}

TYPED_TEST(KeyValueStoreTest, EmptyStringIsAValueNotAnAbsence) {
    this->Store().SetString("empty", "");
    this->Reopen();
    EXPECT_TRUE(this->Store().HasKey("empty"));
    EXPECT_EQ(this->Store().GetString("empty", "default"), "");
    EXPECT_FALSE(this->Store().HasKey("absent"));
    EXPECT_EQ(this->Store().GetString("absent", "default"), "default");
}

TYPED_TEST(KeyValueStoreTest, KeysAreComparedAsExactBytes) {
    // Neighbouring keys differ only in case, in a space or after an embedded zero. Keys that were
    // folded, trimmed or cut would share an entry, and the later index would win: with case
    // ignored, "Key" would read 1 instead of 0.
    const std::vector<std::string> keys = {
        "Key",   "key",   "key ", " key", "",
        "k\0a"s, "k\0b"s, "语言", "語言", "'; DROP TABLE entries; --"};
    for (size_t i = 0; i < keys.size(); ++i)
        this->Store().SetInt(keys[i], static_cast<int>(i));
    this->Reopen();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(this->Store().GetInt(keys[i], -1), static_cast<int>(i)) << i;
    }
    // "k" was never set; it would exist only if "k\0a" or "k\0b" had been cut at the zero.
    EXPECT_FALSE(this->Store().HasKey("k"));
}

TYPED_TEST(KeyValueStoreTest, DeleteKeyRemovesOnlyThatKey) {
    this->Store().SetString("a", "1");
    this->Store().SetInt("b", 2);
    // Reopened before and after the deletes, so the reopened backend must remove the key from the
    // file itself and not just from memory.
    this->Reopen();
    this->Store().DeleteKey("a");
    // Deleting a key that does not exist must change nothing.
    this->Store().DeleteKey("never-set");
    this->Reopen();
    EXPECT_FALSE(this->Store().HasKey("a"));
    EXPECT_EQ(this->Store().GetString("a", "gone"), "gone");
    EXPECT_EQ(this->Store().GetInt("b"), 2);

    // A deleted key can be set again, and the new value must survive the reopen.
    this->Store().SetString("a", "back");
    this->Reopen();
    EXPECT_EQ(this->Store().GetString("a"), "back");
}

TYPED_TEST(KeyValueStoreTest, DeleteAllRemovesEverythingBeforeItOnly) {
    this->Store().SetInt("old", 1);
    this->Store().SetString("older", "x");
    this->Reopen();
    // Written after the reopen, so DeleteAll meets both entries from before it and one that has
    // not been flushed by Reopen.
    this->Store().SetInt("unflushed", 3);
    this->Store().DeleteAll();
    // Must survive: the writes have to take effect in the order of the calls, or the deletion
    // would take this entry too.
    this->Store().SetInt("after", 4);
    this->Reopen();
    EXPECT_FALSE(this->Store().HasKey("old"));
    EXPECT_FALSE(this->Store().HasKey("older"));
    EXPECT_FALSE(this->Store().HasKey("unflushed"));
    EXPECT_EQ(this->Store().GetInt("after"), 4);
}

TYPED_TEST(KeyValueStoreTest, FlushKeepsTheValuesReadable) {
    this->Store().SetString("name", "小明");
    EXPECT_TRUE(this->Store().Flush());
    EXPECT_TRUE(this->Store().Flush());  // nothing pending
    this->Reopen();
    // The value must come through repeated flushes unchanged; the reopened backend flushes once
    // more inside Reopen.
    EXPECT_EQ(this->Store().GetString("name"), "小明");
}

}  // namespace
}  // namespace engine

/*
 * Checks reading of flatbuffer tables: scalars, strings, vectors and defaults, and refusal of data
 * that points or runs outside the file. The inputs are written by the small builder from the
 * testing namespace and opened with FlatTable::Root, which checks the file identifier. Fields are
 * then read one at a time, each read returning a result that can fail by itself. That is why the
 * damage tests expect Root to succeed and the later field read to fail.
 */
#include "tflite/model/FlatTable.h"

#include "tests/tflite/FlatBuilder.h"
#include "tflite/model/FlatVector.h"

#include <gtest/gtest.h>

namespace tflite {
namespace {

using namespace tflite::testing;

// A field pairs its slot in the vtable with the name that appears in error messages. Slot 9 lies
// past the slots written by Sample(), so it reads as absent.
constexpr Field kA{0, "a"};
constexpr Field kB{1, "b"};
constexpr Field kName{2, "name"};
constexpr Field kValues{3, "values"};
constexpr Field kAbsent{9, "absent"};

// Scalars are stored inside the table. The string and the vector are stored elsewhere, and the
// table holds offsets to them.
std::vector<std::uint8_t> Sample() {
    return FlatWriter::Finish(
        Table({Scalar<std::int32_t>(0, -7), Scalar<std::int8_t>(1, 3), Child(2, String("conv")),
               Child(3, Scalars(std::vector<std::int32_t>{4, 5, 6}))}),
        "TEST");
}

TEST(FlatTable, ReadsScalarsStringsAndVectors) {
    const auto bytes = Sample();
    auto root = FlatTable::Root(bytes, "TEST");
    ASSERT_TRUE(root.IsOk()) << root.Message();
    // The second argument is the default for an absent field. It differs from the stored -7, so a
    // reader that returned the default would fail here.
    EXPECT_EQ(*root->Scalar<std::int32_t>(kA, 0), -7);
    EXPECT_EQ(*root->Scalar<std::int8_t>(kB, 0), 3);
    EXPECT_EQ(*root->Scalar<std::int32_t>(kAbsent, 42), 42);
    EXPECT_EQ(**root->String(kName), "conv");
    // The second argument is the element size in bytes, used to check that the whole vector lies
    // within the file.
    auto values = root->Vector(kValues, 4);
    ASSERT_TRUE(values.IsOk() && values->has_value());
    EXPECT_EQ((*values)->ToVector<std::int32_t>(), (std::vector<std::int32_t>{4, 5, 6}));
    // A missing table is not an error: the read succeeds and yields an empty optional.
    EXPECT_FALSE(root->Table(kAbsent)->has_value());
}

TEST(FlatTable, ReadingAFieldAsAWiderTypeThanStoredIsRefused) {
    const auto bytes = Sample();
    auto root = FlatTable::Root(bytes, "TEST");
    ASSERT_TRUE(root.IsOk());
    // Field values is the last 4 bytes of the inline table: an 8-byte read would leave it.
    auto wide = root->Scalar<std::int64_t>(kValues, 0);
    EXPECT_FALSE(wide.IsOk());
    EXPECT_NE(wide.Message().find("field values"), std::string::npos) << wide.Message();
}

TEST(FlatTable, DamageIsReportedNotRead) {
    const auto good = Sample();
    // The first four bytes of a flatbuffer hold the position of the root table. The cases leave
    // them alone, so this value holds for each damaged copy.
    std::uint32_t root;
    std::memcpy(&root, good.data(), 4);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> breakIt;
        std::function<Status(const FlatTable&)> read;
        const char* expected;
    };
    // Follows the format by hand to the string's length word. The table starts with a signed
    // distance back to its vtable. The vtable has two 16-bit sizes (4 bytes), then one 16-bit
    // entry per slot, hence 4 + 2 · 2 for slot 2. That entry locates the field in the table, and
    // the field holds an offset counted from its own position.
    auto stringField = [&](const std::vector<std::uint8_t>& b) {
        std::int32_t toVtable;
        std::memcpy(&toVtable, b.data() + root, 4);
        std::uint16_t offset;
        std::memcpy(&offset, b.data() + root - toVtable + 4 + 2 * 2, 2);
        std::uint32_t relative;
        std::memcpy(&relative, b.data() + root + offset, 4);
        return root + offset + relative;
    };
    const std::vector<Case> cases = {
        {"string without a terminator",
         [&](auto& b) {
             // Skips the 4-byte length and the four letters of "conv" to reach the terminating
             // zero.
             const std::size_t at = stringField(b);
             b[at + 4 + 4] = 'x';
         },
         [](const FlatTable& t) { return StatusOf(t.String(kName)); }, "has no terminating zero"},
        {"string longer than the file",
         [&](auto& b) {
             const std::uint32_t huge = 0x7fffffff;
             std::memcpy(b.data() + stringField(b), &huge, 4);
         },
         [](const FlatTable& t) { return StatusOf(t.String(kName)); },
         "name: vector of 2147483647 elements"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.breakIt(bytes);
        // Root must accept both files, since the damage lies in a string that has not been read
        // yet.
        auto table = FlatTable::Root(bytes, "TEST");
        ASSERT_TRUE(table.IsOk()) << c.name;
        const Status status = c.read(*table);
        ASSERT_FALSE(status.IsOk()) << c.name;
        EXPECT_NE(status.Message().find(c.expected), std::string::npos)
            << c.name << ": " << status.Message();
    }
}

// Any byte but 0 is true, read without copying the byte into a bool (undefined for 2..255).
TEST(FlatTable, BoolsReadAnyNonZeroByteAsTrue) {
    for (const std::uint8_t byte : {0x00, 0x01, 0x02, 0x80, 0xff}) {
        const auto bytes = FlatWriter::Finish(
            Table({Scalar<std::uint8_t>(0, byte), Child(3, Bytes({0x01, byte}))}), "TEST");
        auto root = FlatTable::Root(bytes, "TEST");
        ASSERT_TRUE(root.IsOk()) << root.Message();
        const bool expected = byte != 0;
        // The default is the opposite of the expected value, so falling back to it cannot pass for
        // a correct read.
        EXPECT_EQ(*root->Scalar<bool>(kA, !expected), expected) << int{byte};
        auto values = root->Vector(kValues, 1);
        ASSERT_TRUE(values.IsOk() && values->has_value());
        EXPECT_EQ((*values)->ToVector<bool>(), (std::vector<bool>{true, expected})) << int{byte};
    }
}

TEST(FlatTable, ShortFilesAreRefused) {
    // Sizes 0 and 3 cannot hold the 4-byte root offset. Sizes 4 and 7 can, but end before the
    // identifier is complete at byte 8.
    for (std::size_t size : {0, 3, 4, 7}) {
        const std::vector<std::uint8_t> bytes(size, 0);
        EXPECT_FALSE(FlatTable::Root(bytes, "TEST").IsOk()) << size;
    }
}

}  // namespace
}  // namespace tflite

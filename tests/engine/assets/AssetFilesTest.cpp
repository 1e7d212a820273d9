// Address checks and the address / resource-name to file mapping.
#include "engine/assets/AssetFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetError.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using sprout::testing::TempFolder;

struct AddressCase {
    std::string address;
    bool accepted;
};

// Has no state of its own; it only ties the address table to the test body below.
class AssetFilesAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AssetFilesAddressTest, AcceptsRelativePathsOnly) {
    const AddressCase& c = GetParam();
    if (c.accepted) {
        EXPECT_NO_THROW(CheckAddress(c.address));
        // The accepted address is joined to the root as written. Path equality goes element by
        // element, so the "." in "Assets/./a..b/c...txt" has to survive.
        EXPECT_EQ(ResolveAddress("/root", c.address), std::filesystem::path("/root") / c.address);
        return;
    }
    try {
        ResolveAddress("/root", c.address);
        ADD_FAILURE() << "accepted " << c.address;
    } catch (const AssetError& e) {
        EXPECT_EQ(e.Address(), c.address);
        std::string printable = c.address;
        // what() is a C string that a raw NUL would cut short, so the message is expected to spell
        // it out: the address a, NUL, b appears as 'a\x00b'. Only the first NUL is replaced here,
        // which suits the table's single case.
        if (auto nul = printable.find('\0'); nul != std::string::npos)
            printable.replace(nul, 1, "\\x00");
        EXPECT_NE(std::string(e.what()).find("'" + printable + "'"), std::string::npos) << e.what();
    }
}

// Dots are refused only when a whole segment is "..", so "..hidden" and "a..b" pass. "Assets/.."
// is refused although it would lead no higher than the root, and backslashes count as separators.
// The NUL case needs its explicit length of 3, or the string would end after "a".
INSTANTIATE_TEST_SUITE_P(
    Table, AssetFilesAddressTest,
    ::testing::Values(AddressCase{"Assets/ProjectAssets/TexturesAb/DialogueBg/bg01.png", true},
                      AddressCase{"a.txt", true}, AddressCase{"Assets/./a..b/c...txt", true},
                      AddressCase{"Assets/..hidden/x", true}, AddressCase{"", false},
                      AddressCase{"/etc/passwd", false}, AddressCase{"\\server\\share", false},
                      AddressCase{"C:/Windows/x", false}, AddressCase{"..", false},
                      AddressCase{"../outside.txt", false}, AddressCase{"Assets/../../x", false},
                      AddressCase{"Assets/..", false}, AddressCase{"Assets\\..\\..\\x", false},
                      AddressCase{std::string("a\0b", 3), false}));

TEST(AssetFilesTest, NameIsTheLastSegmentWithoutExtension) {
    EXPECT_EQ(AssetName("Assets/ProjectAssets/TexturesAb/DialogueBg/bg01.png"), "bg01");
    // Only the part after the last dot is dropped.
    EXPECT_EQ(AssetName("clip.final.mp3"), "clip.final");
    EXPECT_EQ(AssetName("Assets/noext"), "noext");
    // A leading dot does not start an extension, so the name is not left empty.
    EXPECT_EQ(AssetName("Assets/.hidden"), ".hidden");
}

TEST(AssetFilesTest, ResourcePrefersJsonThenText) {
    TempFolder folder;
    folder.Write("Resources/Serialization/Both.json", "{}");
    folder.Write("Resources/Serialization/Both.txt", "text");
    folder.Write("Resources/Serialization/OnlyText.txt", "text");
    EXPECT_EQ(ResolveResource(folder.Path(), "Serialization/Both"),
              folder.Path() / "Resources/Serialization/Both.json");
    EXPECT_EQ(ResolveResource(folder.Path(), "Serialization/OnlyText"),
              folder.Path() / "Resources/Serialization/OnlyText.txt");
    EXPECT_THROW(ResolveResource(folder.Path(), "Serialization/Missing"), AssetError);
    // Without the ".." check this would lead back to Both.json, which exists, so the error can
    // only come from the form of the address.
    EXPECT_THROW(ResolveResource(folder.Path(), "../Resources/Serialization/Both"), AssetError);
}

TEST(AssetFilesTest, ReadsWholeFilesAndNamesTheAddressWhenItCannot) {
    TempFolder folder;
    // The explicit length keeps the NUL and what follows it: four bytes in all.
    std::string bytes("a\0b\xff", 4);
    auto path = folder.Write("Assets/raw.bin", bytes);
    auto read = ReadAssetBytes("Assets/raw.bin", path);
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    // An empty file is a valid asset, unlike a missing one.
    EXPECT_TRUE(ReadAssetBytes("Assets/empty", folder.Write("Assets/empty", "")).empty());
    // "Assets" exists as a folder only because the writes above created it.
    for (const char* missing : {"Assets/none.bin", "Assets"}) {  // absent, and a folder
        try {
            ReadAssetBytes(missing, folder.Path() / missing);
            ADD_FAILURE() << "read " << missing;
        } catch (const AssetError& e) {
            EXPECT_EQ(e.Address(), missing);
        }
    }
}

}  // namespace
}  // namespace engine

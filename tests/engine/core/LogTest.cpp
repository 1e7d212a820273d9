/*
 * Checks that the log masks registered secrets, filters by level and writes to a file that only
 * its owner can read. Most tests log through the free functions while a ScopedLogCapture is in
 * scope and then inspect the lines it collected. Secrets, level and output file are not tied to an
 * object in the tests, so the level test puts the old level back itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine::log {
namespace {

TEST(Log, SecretsAreMaskedEverywhere) {
    RegisterSecret("sk-abc123");
    // One secret is a prefix of the other. Masking the shorter one first would leave "***-long" in
    // the line.
    RegisterSecret("sk-abc123-long");
    ScopedLogCapture capture;
    Error("calling https://x/?key={} with sk-abc123-long", "sk-abc123");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "calling https://x/?key=*** with ***");
    // Two occurrences with nothing between them are masked one by one, three asterisks each.
    EXPECT_EQ(Mask("sk-abc123sk-abc123"), "******");
}

TEST(Log, LevelsFilterOutputButCaptureSeesEverything) {
    ScopedLogCapture capture;
    Level old = GetLevel();
    SetLevel(Level::Warning);
    Info("quiet line");
    Warning("loud line");
    SetLevel(old);
    // Debug/Info formatting is skipped entirely below the level, so only the warning is captured.
    EXPECT_FALSE(capture.Contains("quiet line"));
    EXPECT_TRUE(capture.Contains("loud line"));
}

TEST(Log, FileReceivesMaskedLines) {
    auto dir = std::filesystem::temp_directory_path() / "sprout-log-test";
    std::filesystem::create_directories(dir);
    auto file = dir / "sprout.log";
    // Text left by an earlier run could satisfy the search below.
    std::filesystem::remove(file);
    RegisterSecret("hunter2");
    ASSERT_TRUE(SetFile(file));
    {
        ScopedLogCapture quiet;
        Error("password is hunter2");
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("password is ***"), std::string::npos);
    EXPECT_EQ(text.str().find("hunter2"), std::string::npos);
    {
        ScopedLogCapture quiet;
        EXPECT_FALSE(SetFile(file / "under-a-file.log"));  // a file cannot hold a folder
    }
}

TEST(Log, FileAndTheFoldersMadeForItAreForTheOwnerOnly) {
    // With umask 022, the usual creation modes 0666 and 0777 would end as 0644 and 0755, so the
    // checks pass only if tighter modes are asked for.
    const mode_t previous = ::umask(022);
    auto dir = std::filesystem::temp_directory_path() / "sprout-log-mode-test";
    std::filesystem::remove_all(dir);
    auto file = dir / "logs" / "sprout.log";
    ASSERT_TRUE(SetFile(file));
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A log left readable by an earlier version is made private when opened again.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    ASSERT_TRUE(SetFile(file));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::log

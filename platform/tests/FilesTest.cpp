#include <gtest/gtest.h>

#include <vector>

#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

TEST(ReplaceFileAtomically, WritesNewAndReplacesOldLeavingNoTempFile) {
    TempFolder temp;
    auto file = temp.Path() / "runs.data";
    ASSERT_TRUE(platform::ReplaceFileAtomically(file, std::string("first\0x", 7)));
    EXPECT_EQ(platform::ReadWholeFile(file), std::string("first\0x", 7));
    ASSERT_TRUE(platform::ReplaceFileAtomically(file, "second"));
    EXPECT_EQ(platform::ReadWholeFile(file), "second");
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(temp.Path()))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST(ReplaceFileAtomically, FailedRenameKeepsTheTargetAndRemovesTheTempFile) {
    TempFolder temp;
    auto target = temp.Path() / "busy";
    std::filesystem::create_directories(target / "inside");
    std::string error;
    EXPECT_FALSE(platform::ReplaceFileAtomically(target, "new", &error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(temp.Path()))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST(ReplaceFileAtomically, MissingFolderFailsWithAnError) {
    TempFolder temp;
    std::string error;
    EXPECT_FALSE(platform::ReplaceFileAtomically(temp.Path() / "no" / "file", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::ReadWholeFile(temp.Path() / "no" / "file").has_value());
}

TEST(WalkFolder, VisitsDepthFirstInNameOrderWithoutFollowingLinks) {
    TempFolder temp;
    std::filesystem::create_directories(temp.Path() / "b" / "c");
    platform::ReplaceFileAtomically(temp.Path() / "a.txt", "12345");
    platform::ReplaceFileAtomically(temp.Path() / "b" / "c" / "d.txt", "1");
    std::filesystem::create_directory_symlink(temp.Path(), temp.Path() / "loop");

    std::vector<std::string> seen;
    ASSERT_TRUE(platform::WalkFolder(temp.Path(), [&](const platform::FolderEntry& e) {
        seen.push_back(std::to_string(e.depth) + ":" + e.relative + (e.isFolder ? "/" : "") + ":" +
                       std::to_string(e.size));
        return true;
    }));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0:a.txt:5", "0:b/:0", "1:b/c/:0", "2:b/c/d.txt:1", "0:loop:0"}));
    EXPECT_FALSE(
        platform::WalkFolder(temp.Path() / "missing", [](const platform::FolderEntry&) { return true; }));
}

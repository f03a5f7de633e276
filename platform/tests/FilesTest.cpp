/*
 * Runs the platform's file helpers on real files, each test in a temporary folder of its own, and
 * checks what a call leaves behind as well as what it returns. Most files are made with
 * ReplaceFileAtomically and read back with ReadWholeFile, so the tests of copying, writing in
 * place and removing temp files stand on the first tests here. Failures are brought about with
 * real obstacles such as links, folders, a FIFO or a missing parent. Counting the entries of the
 * folder shows whether a temp file was left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <vector>

#include "platform/Files.h"
#include "platform/tests/TempFolder.h"

TEST(ReplaceFileAtomically, WritesNewAndReplacesOldLeavingNoTempFile) {
    TempFolder temp;
    auto file = temp.Path() / "runs.data";
    // The length is given because the text holds a zero byte: built from the literal alone, the
    // string would end after the 5 bytes of "first" and the test would not show that all 7 are
    // written.
    ASSERT_TRUE(platform::ReplaceFileAtomically(file, std::string("first\0x", 7)));
    EXPECT_EQ(platform::ReadWholeFile(file), std::string("first\0x", 7));
    ASSERT_TRUE(platform::ReplaceFileAtomically(file, "second"));
    EXPECT_EQ(platform::ReadWholeFile(file), "second");
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(temp.Path()))
        ++count;
    // Just the target itself; a temp file left by either of the two replaces would make it 2 or
    // more.
    EXPECT_EQ(count, 1u);
}

TEST(ReplaceFileAtomically, FailedRenameKeepsTheTargetAndRemovesTheTempFile) {
    TempFolder temp;
    auto target = temp.Path() / "busy";
    // A file cannot be renamed over a folder, so the new content gets written and the replace
    // fails only at its last step, when there is a temp file to clean up.
    std::filesystem::create_directories(target / "inside");
    std::string error;
    EXPECT_FALSE(platform::ReplaceFileAtomically(target, "new", &error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(temp.Path()))
        ++count;
    // The iterator does not go down into folders, so "busy" counts as one and "inside" does not
    // count.
    EXPECT_EQ(count, 1u);
}

TEST(ReplaceFileAtomically, MissingFolderFailsWithAnError) {
    TempFolder temp;
    std::string error;
    // The folder "no" does not exist, so there is no place for the new file and none is made on
    // the way.
    EXPECT_FALSE(platform::ReplaceFileAtomically(temp.Path() / "no" / "file", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::ReadWholeFile(temp.Path() / "no" / "file").has_value());
}

TEST(WriteFileAt, WritesInPlaceAndPastTheEndOfAnExistingFileOnly) {
    TempFolder temp;
    auto file = temp.Path() / "held.data";
    ASSERT_TRUE(platform::ReplaceFileAtomically(file, "0123456789"));
    struct Case {
        const char* name;
        std::uint64_t offset;
        const char* data;
        const char* after;
    };
    // The rows build on each other and must stay in this order. The 10 bytes become "01ab456789";
    // "XYZ" at 8 then replaces "89" and adds one byte, which makes 11; "!" at 11 is exactly the
    // end and makes 12.
    const Case cases[] = {
        {"inside", 2, "ab", "01ab456789"},
        {"over the end", 8, "XYZ", "01ab4567XYZ"},
        {"right after the end", 11, "!", "01ab4567XYZ!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::WriteFileAt(file, c.offset, c.data));
        EXPECT_EQ(platform::ReadWholeFile(file), c.after);
    }
    EXPECT_TRUE(platform::SyncFile(file));
    // No file is made, and a link is not written through.
    std::string error;
    // Unlike a replace, a write in place needs the file to be there already.
    EXPECT_FALSE(platform::WriteFileAt(temp.Path() / "missing", 0, "x", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "missing"));
    std::filesystem::create_symlink(file, temp.Path() / "link");
    EXPECT_FALSE(platform::WriteFileAt(temp.Path() / "link", 0, "x"));
    EXPECT_FALSE(platform::SyncFile(temp.Path() / "missing"));
    // Had the write gone through the link, the file would now start with "x" instead of "0".
    EXPECT_EQ(platform::ReadWholeFile(file), "01ab4567XYZ!");
}

TEST(WalkFolder, VisitsDepthFirstInNameOrderWithoutFollowingLinks) {
    TempFolder temp;
    std::filesystem::create_directories(temp.Path() / "b" / "c");
    platform::ReplaceFileAtomically(temp.Path() / "a.txt", "12345");
    platform::ReplaceFileAtomically(temp.Path() / "b" / "c" / "d.txt", "1");
    // The link leads back to the root of the walk, so a walk that followed it would meet the same
    // tree again and again.
    std::filesystem::create_directory_symlink(temp.Path(), temp.Path() / "loop");

    std::vector<std::string> seen;
    ASSERT_TRUE(platform::WalkFolder(temp.Path(), [&](const platform::FolderEntry& e) {
        // Each entry becomes depth, relative path and size in one string, with a slash behind
        // folders: "2:b/c/d.txt:1" is a file of one byte two levels below the root.
        seen.push_back(std::to_string(e.depth) + ":" + e.relative + (e.isFolder ? "/" : "") + ":" +
                       std::to_string(e.size));
        return true;
    }));
    // A folder comes before its content, and all of "b" comes before "loop". Folders report size
    // 0, and so does the link, which is listed as a plain entry without the slash of a folder.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0:a.txt:5", "0:b/:0", "1:b/c/:0", "2:b/c/d.txt:1", "0:loop:0"}));
    EXPECT_FALSE(
        platform::WalkFolder(temp.Path() / "missing", [](const platform::FolderEntry&) { return true; }));
}

namespace files_test {

// Counts the direct entries of a folder, folders and links among them, so that a temp file left
// behind shows as one too many.
size_t EntryCount(const std::filesystem::path& folder) {
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(CopyFileDurably, CopiesOverTheTargetLeavingNoTempFile) {
    TempFolder temp;
    // The 11 bytes hold a zero and a byte outside ASCII, so a copy that treated them as text would
    // show. The space behind \xFF also ends the escape; a "d" directly after it would be read as a
    // further hex digit.
    const std::string content("Runs\0\xFF data", 11);
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "from.data", content));
    // With an old target longer than the 11 new bytes, a copy that wrote over it without cutting
    // it would leave a tail of the old text.
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "to.data", "old and longer than the copy"));
    std::string error;
    ASSERT_TRUE(platform::CopyFileDurably(temp.Path() / "from.data", temp.Path() / "to.data", &error))
        << error;
    EXPECT_EQ(platform::ReadWholeFile(temp.Path() / "to.data"), content);
    EXPECT_EQ(platform::ReadWholeFile(temp.Path() / "from.data"), content);
    EXPECT_EQ(EntryCount(temp.Path()), 2u);

    // An empty file copies as an empty file.
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "empty.data", ""));
    // The target still holds the 11 bytes of the copy before, so a copy that did nothing for an
    // empty source would be noticed.
    ASSERT_TRUE(platform::CopyFileDurably(temp.Path() / "empty.data", temp.Path() / "to.data"));
    EXPECT_EQ(platform::ReadWholeFile(temp.Path() / "to.data"), "");
}

TEST(CopyFileDurably, RefusesLinksFoldersAndMissingFilesAndKeepsTheTarget) {
    TempFolder temp;
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "real.data", "real"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "to.data", "kept"));
    std::filesystem::create_symlink(temp.Path() / "real.data", temp.Path() / "link.data");
    std::filesystem::create_directory(temp.Path() / "folder.data");
    struct Row {
        const char* name;
        const char* from;
        const char* error;
    };
    // The link and the missing file already fail at the open, while a folder can be opened for
    // reading and is refused for its type, hence the other message.
    const Row rows[] = {
        {"symbolic link", "link.data", "cannot open"},
        {"folder", "folder.data", "not a regular file"},
        {"missing", "missing.data", "cannot open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string error;
        EXPECT_FALSE(platform::CopyFileDurably(temp.Path() / row.from, temp.Path() / "to.data", &error));
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        // Checked after every row, since all rows share this one target and a refusal must come
        // before it is touched.
        EXPECT_EQ(platform::ReadWholeFile(temp.Path() / "to.data"), "kept");
    }
    // The three sources that exist and the target; a refused copy adds nothing.
    EXPECT_EQ(EntryCount(temp.Path()), 4u);
}

TEST(CopyFileDurably, FailedRenameRemovesTheTempFile) {
    TempFolder temp;
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "from.data", "new"));
    // The source is a good file, so the copy gets as far as the rename, which fails because the
    // target is a folder.
    std::filesystem::create_directories(temp.Path() / "busy" / "inside");
    std::string error;
    EXPECT_FALSE(platform::CopyFileDurably(temp.Path() / "from.data", temp.Path() / "busy", &error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "busy" / "inside"));
    EXPECT_EQ(EntryCount(temp.Path()), 2u);
}

TEST(CopyFileDurably, ReplacesALinkAtTheTargetWithoutWritingThroughIt) {
    TempFolder temp;
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "from.data", "new"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "victim", "untouched"));
    // The rename at the end of a copy replaces the name "to.data" itself. Opening the target for
    // writing would instead follow the link and overwrite "victim".
    std::filesystem::create_symlink(temp.Path() / "victim", temp.Path() / "to.data");
    ASSERT_TRUE(platform::CopyFileDurably(temp.Path() / "from.data", temp.Path() / "to.data"));
    EXPECT_FALSE(std::filesystem::is_symlink(temp.Path() / "to.data"));
    EXPECT_EQ(platform::ReadWholeFile(temp.Path() / "to.data"), "new");
    EXPECT_EQ(platform::ReadWholeFile(temp.Path() / "victim"), "untouched");
}

// The bounded reader of a file a user or a peer named: what is no regular file is refused without
// waiting for it (a FIFO without a writer would block a plain open for ever), and a file is read
// only up to its bound.
TEST(ReadRegularFile, ReadsRegularFilesWithinTheBoundAndRefusesEverythingElseAtOnce) {
    TempFolder temp;
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "ten.data", "0123456789"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "empty.data", ""));
    // Nobody opens the other end of this FIFO, so a reader that waited for a writer would hang the
    // test rather than fail it.
    ASSERT_EQ(::mkfifo((temp.Path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(temp.Path() / "folder");
    std::filesystem::create_symlink(temp.Path() / "ten.data", temp.Path() / "link.data");
    std::filesystem::create_symlink(temp.Path() / "fifo", temp.Path() / "link.fifo");
    using platform::ReadFileResult;
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::uintmax_t bound;
        bool follow;
        ReadFileResult result;
        const char* bytes;
    };
    // The bound itself is still allowed: 10 bytes pass with a bound of 10 and are too large with
    // 9, and an empty file passes with 0. Links are judged by what they lead to when followed, so
    // the one to the FIFO is no regular file; when not followed, a link fails at the open even
    // though its target is a regular file.
    for (const Case& c : {
             Case{"a file within its bound", temp.Path() / "ten.data", 10, true, ReadFileResult::kRead,
                  "0123456789"},
             Case{"an empty file", temp.Path() / "empty.data", 0, true, ReadFileResult::kRead, ""},
             Case{"one byte past the bound", temp.Path() / "ten.data", 9, true, ReadFileResult::kTooLarge,
                  ""},
             Case{"a FIFO without a writer", temp.Path() / "fifo", 1 << 20, true,
                  ReadFileResult::kNotRegularFile, ""},
             Case{"a link to a FIFO", temp.Path() / "link.fifo", 1 << 20, true,
                  ReadFileResult::kNotRegularFile, ""},
             Case{"an endless device", "/dev/zero", 1 << 20, true, ReadFileResult::kNotRegularFile, ""},
             Case{"a folder", temp.Path() / "folder", 1 << 20, true, ReadFileResult::kNotRegularFile, ""},
             Case{"a missing file", temp.Path() / "missing", 1 << 20, true, ReadFileResult::kCannotOpen, ""},
             Case{"a link, followed", temp.Path() / "link.data", 10, true, ReadFileResult::kRead,
                  "0123456789"},
             Case{"a link, not followed", temp.Path() / "link.data", 10, false, ReadFileResult::kCannotOpen,
                  ""},
         }) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that the rows expecting no bytes prove that the reader empties the
        // string on failure too.
        std::string bytes = "stale";
        std::error_code error;
        EXPECT_EQ(platform::ReadRegularFile(c.path, c.bound, bytes, &error, c.follow), c.result);
        EXPECT_EQ(bytes, c.bytes);
        // The error code is set only when the open failed. A file that is too large or not regular
        // is told by the result alone, so a caller cannot go by the code to learn whether it was
        // read.
        EXPECT_EQ(static_cast<bool>(error), c.result == ReadFileResult::kCannotOpen);
    }
}

}  // namespace files_test

// Temp files of a write whose process ended go; those of a running process, files that only look
// alike, and folders stay.
TEST(RemoveStaleTempFiles, RemovesOnlyTheTempFilesOfProcessesThatEnded) {
    TempFolder temp;
    // The child ends at once and serves only to give a process number that was real and belongs to
    // a process that has ended.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit leaves without running the exit handlers or flushing the buffers the child got from
    // the test program.
    if (child == 0)
        ::_exit(0);
    int status = 0;
    // Until it is waited for, an ended child stays in the process table and its number still
    // counts as in use, so the temp files would seem to belong to a living process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string ended = std::to_string(child);
    const std::string running = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A temp name is the target's name, ".tmp", the process number, "_" and digits up to the end.
    // The rows that stay each break one part: another process, no number at all, no digits after
    // "_", a letter behind them, a letter before the process number, or nothing in front of
    // ".tmp".
    const Case cases[] = {
        {"Events.data.tmp" + ended + "_12345", true},
        {"Runs.data.tmp" + ended + "_0", true},
        {"Events.data.tmp" + running + "_77", false},
        {"Notes.tmp", false},
        {"Events.data.tmp" + ended + "_", false},
        {"Events.data.tmp" + ended + "_1x", false},
        {"Events.data.tmpx" + ended + "_1", false},
        {".tmp" + ended + "_1", false},
        {"Events.data", false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / c.name, "bytes"));
    // The name fits the pattern and its process has ended, so only being a folder keeps it.
    std::filesystem::create_directory(temp.Path() / ("Backup.tmp" + ended + "_3"));

    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.removed)
            expected.push_back(c.name);
    std::vector<std::string> removed = platform::RemoveStaleTempFiles(temp.Path());
    // A folder is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(temp.Path() / c.name), !c.removed);
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / ("Backup.tmp" + ended + "_3")));
}

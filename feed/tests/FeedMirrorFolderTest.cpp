// Received pages written below a mirror folder: names that would leave it write nothing, a reader
// never sees half a replaced file, and the caps on files and bytes refuse what is past them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "feed/FeedMirrorFolder.h"
#include "platform/tests/TempFolder.h"

namespace feedmirrorfolder_test {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file below `folder`, as "/"-separated relative paths.
std::string Listing(const std::filesystem::path& folder) {
    std::string listing;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file())
            listing += std::filesystem::relative(it->path(), folder).generic_string() + "\n";
    return listing;
}

TEST(FeedMirrorFolderTest, WritesInsideTheFolderOnlyAndRemovesChildren) {
    TempFolder temp;
    const std::filesystem::path root = temp.Path() / "rds";
    const std::filesystem::path outside = temp.Path() / "outside";
    std::filesystem::create_directories(outside);
    CFeedMirrorFolder mirror(root);

    std::filesystem::path written;
    ASSERT_EQ(mirror.Write("42/results/", "current.html", "<p>1</p>", &written),
              CFeedMirrorFolder::EWrite::kWritten);
    EXPECT_EQ(written, root / "42" / "results" / "current.html");
    EXPECT_EQ(ReadAll(written), "<p>1</p>");
    ASSERT_EQ(mirror.Write("42", "index.html", "<p>start</p>"), CFeedMirrorFolder::EWrite::kWritten);

    // A folder of the mirror that links outside must not carry a write out with it.
    std::filesystem::create_directories(root / "42");
    std::filesystem::create_directory_symlink(outside, root / "42" / "linked");

    const struct {
        const char* folder;
        const char* name;
    } hostile[] = {
        {"42/../..", "x.html"},  {"/tmp", "x.html"},          {"42", ".."},        {"42", ""},
        {"42//a", "x.html"},     {"42\\..", "x.html"},        {"42", "a/../../x"}, {"C:", "x.html"},
        {"42/linked", "x.html"}, {"42/linked/sub", "x.html"}, {"42", "x\nhtml"},
    };
    for (const auto& entry : hostile) {
        SCOPED_TRACE(std::string(entry.folder) + " | " + entry.name);
        EXPECT_EQ(mirror.Write(entry.folder, entry.name, "bad"), CFeedMirrorFolder::EWrite::kRefusedPath);
    }
    EXPECT_EQ(Listing(outside), "");
    EXPECT_FALSE(std::filesystem::exists(outside / "sub"));
    EXPECT_EQ(Listing(temp.Path()), "rds/42/index.html\nrds/42/results/current.html\n");
    EXPECT_EQ(mirror.GetFileCount(), 2u);

    // Removing takes a direct child only, and a linked child as the link.
    std::filesystem::create_directory_symlink(outside, root / "7");
    std::ofstream(outside / "keep.txt") << "keep";
    EXPECT_TRUE(mirror.RemoveChild("7"));
    EXPECT_EQ(ReadAll(outside / "keep.txt"), "keep");
    for (const char* name : {"..", "42/results", "", ".", "/"})
        EXPECT_FALSE(mirror.RemoveChild(name)) << name;
    EXPECT_TRUE(std::filesystem::exists(root / "42" / "results" / "current.html"));
    EXPECT_TRUE(mirror.RemoveChild("42"));
    EXPECT_FALSE(std::filesystem::exists(root / "42"));
    EXPECT_EQ(mirror.GetFileCount(), 0u);
    EXPECT_EQ(mirror.GetTotalBytes(), 0u);
    EXPECT_FALSE(mirror.RemoveChild("42"));
}

TEST(FeedMirrorFolderTest, AReaderSeesTheOldFileOrTheNewOneNeverHalf) {
    TempFolder temp;
    CFeedMirrorFolder mirror(temp.Path());
    const std::string small(100, 'a');
    const std::string large(256 * 1024, 'b');
    ASSERT_EQ(mirror.Write("s", "page.html", small), CFeedMirrorFolder::EWrite::kWritten);
    const std::filesystem::path path = temp.Path() / "s" / "page.html";

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::string seen = ReadAll(path);
            if (seen != small && seen != large)
                ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(mirror.Write("s", "page.html", i % 2 == 0 ? large : small),
                  CFeedMirrorFolder::EWrite::kWritten);
    // Whatever the machine's speed, the reader has read while the writes went on.
    while (reads.load() < 5)
        std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // No temp file stays behind.
    EXPECT_EQ(Listing(temp.Path()), "s/page.html\n");
    EXPECT_EQ(mirror.GetTotalBytes(), small.size());
}

TEST(FeedMirrorFolderTest, CapsOnFilesAndBytesRefuseWhatIsPastThem) {
    TempFolder temp;
    CFeedMirrorFolder mirror(temp.Path(), 1000, 3);
    EXPECT_EQ(mirror.Write("a", "1", std::string(400, 'x')), CFeedMirrorFolder::EWrite::kWritten);
    EXPECT_EQ(mirror.Write("a", "2", std::string(400, 'x')), CFeedMirrorFolder::EWrite::kWritten);
    // Past the bytes: refused, the old files stay as they were.
    EXPECT_EQ(mirror.Write("a", "3", std::string(201, 'y')), CFeedMirrorFolder::EWrite::kOverLimit);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "a" / "3"));
    // A replacement counts its new size instead of the old one.
    EXPECT_EQ(mirror.Write("a", "2", std::string(600, 'z')), CFeedMirrorFolder::EWrite::kWritten);
    EXPECT_EQ(mirror.GetTotalBytes(), 1000u);
    EXPECT_EQ(mirror.Write("a", "2", std::string(601, 'z')), CFeedMirrorFolder::EWrite::kOverLimit);
    EXPECT_EQ(ReadAll(temp.Path() / "a" / "2"), std::string(600, 'z'));
    // Past the number of files.
    EXPECT_EQ(mirror.Write("a", "2", "z"), CFeedMirrorFolder::EWrite::kWritten);
    EXPECT_EQ(mirror.Write("b", "3", "y"), CFeedMirrorFolder::EWrite::kWritten);
    EXPECT_EQ(mirror.Write("b", "4", "y"), CFeedMirrorFolder::EWrite::kOverLimit);
    EXPECT_EQ(mirror.GetRefusedCount(), 3u);
    // Removing a folder gives its room back.
    EXPECT_TRUE(mirror.RemoveChild("a"));
    EXPECT_EQ(mirror.Write("b", "4", "y"), CFeedMirrorFolder::EWrite::kWritten);
    EXPECT_EQ(mirror.GetFileCount(), 2u);
}

}  // namespace feedmirrorfolder_test

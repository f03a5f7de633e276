// The test file calls that the crash tests of the data folder stand on: they see every call of the
// file helpers, a crash at a call leaves what a killed process leaves, the power-failure model
// keeps only what was synced, and a failing kind of call fails the helper without a trace.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileCalls.h"
#include "platform/Files.h"
#include "platform/tests/FaultyFileCalls.h"
#include "platform/tests/TempFolder.h"

namespace faulty_file_calls_test {

using faultyfiles::CallKind;
using faultyfiles::FaultyFileCalls;

std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string() + "=" +
                        platform::ReadWholeFile(entry.path()).value_or("<folder>"));
    std::sort(names.begin(), names.end());
    return names;
}

class FaultyFileCallsTest : public ::testing::Test {
protected:
    FaultyFileCallsTest() : data(temp.Path() / "Data") {
        std::filesystem::create_directories(data);
        EXPECT_TRUE(platform::ReplaceFileAtomically(data / "Runs.data", "old runs"));
    }
    TempFolder temp;
    std::filesystem::path data;
};

TEST_F(FaultyFileCallsTest, SeesEveryCallOfAWholeReplaceAndNoneOutsideItsFolder) {
    FaultyFileCalls calls(data);
    calls.Install();
    ASSERT_TRUE(platform::ReplaceFileAtomically(data / "Runs.data", "new runs"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(temp.Path() / "elsewhere", "x"));
    ASSERT_TRUE(platform::WriteFileAt(data / "Runs.data", 8, "!"));
    ASSERT_TRUE(platform::SyncFile(data / "Runs.data"));
    calls.Uninstall();
    std::vector<std::string> seen;
    for (const faultyfiles::FileCall& call : calls.calls)
        seen.push_back(std::string(faultyfiles::KindName(call.kind)) + " " +
                       (call.path.rfind("Runs.data.tmp", 0) == 0 ? "temp" : call.path) +
                       (call.to.empty() ? "" : " -> " + call.to));
    EXPECT_EQ(seen, (std::vector<std::string>{"open temp", "write temp", "fsync temp",
                                              "rename temp -> Runs.data", "folder fsync ", "open Runs.data",
                                              "pwrite Runs.data", "open Runs.data", "fdatasync Runs.data"}));
}

// A crash at call N in a child process, against the image the hook took before call N in
// another: the image is what a killed process leaves, and the file is old or new, never torn.
TEST_F(FaultyFileCallsTest, ACrashAtACallLeavesWhatTheImageBeforeItHolds) {
    std::size_t count = 0;
    {
        FaultyFileCalls calls(data);
        calls.Install();
        ASSERT_TRUE(platform::ReplaceFileAtomically(data / "Runs.data", "new runs"));
        count = calls.Count();
    }
    ASSERT_TRUE(platform::ReplaceFileAtomically(data / "Runs.data", "old runs"));
    for (std::size_t n = 1; n <= count + 1; ++n) {
        SCOPED_TRACE(n);
        const std::filesystem::path image = temp.Path() / ("image" + std::to_string(n));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FaultyFileCalls calls(data);
            calls.crashAt = n;
            calls.before = [&](const faultyfiles::FileCall& call) {
                if (call.index == n)
                    calls.CrashImage(image);
            };
            calls.Install();
            platform::ReplaceFileAtomically(data / "Runs.data", "new runs");
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), n <= count ? faultyfiles::kCrashStatus : 0);
        const std::string runs = *platform::ReadWholeFile(data / "Runs.data");
        EXPECT_TRUE(runs == "old runs" || runs == "new runs") << runs;
        EXPECT_EQ(runs == "new runs", n > 4) << "the rename is call 4";
        if (n <= count) {
            EXPECT_EQ(Listing(image), Listing(data));
        }
        // The next round starts from the old file without a temp file left.
        for (const auto& entry : std::filesystem::directory_iterator(data))
            std::filesystem::remove(entry.path());
        ASSERT_TRUE(platform::ReplaceFileAtomically(data / "Runs.data", "old runs"));
    }
}

TEST_F(FaultyFileCallsTest, APowerLossKeepsOnlyWhatWasSynced) {
    FaultyFileCalls calls(data);
    calls.Install();
    const auto image = [&](const std::string& name) {
        calls.PowerLossImage(temp.Path() / name);
        return Listing(temp.Path() / name);
    };
    ASSERT_TRUE(platform::WriteFileAt(data / "Runs.data", 0, "NEW"));
    EXPECT_EQ(image("written"), (std::vector<std::string>{"Runs.data=old runs"}));
    ASSERT_TRUE(platform::SyncFile(data / "Runs.data"));
    EXPECT_EQ(image("synced"), (std::vector<std::string>{"Runs.data=NEW runs"}));

    // A file made and synced, and a rename, count once their folder was synced.
    auto& system = platform::GetFileCalls();
    const int fd = system.Open((data / "Events.data").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(system.Write(fd, "events", 6), 6);
    ASSERT_EQ(system.FSync(fd), 0);
    system.Close(fd);
    ASSERT_EQ(system.Rename((data / "Runs.data").c_str(), (data / "Runs.moved").c_str()), 0);
    EXPECT_EQ(image("unsynced folder"), (std::vector<std::string>{"Runs.data=NEW runs"}));
    ASSERT_TRUE(platform::SyncFolder(data));
    EXPECT_EQ(image("synced folder"),
              (std::vector<std::string>{"Events.data=events", "Runs.moved=NEW runs"}));

    // A whole replace is durable once it returned; a cut without a sync is not.
    ASSERT_TRUE(platform::ReplaceFileAtomically(data / "Events.data", "more events"));
    const int cut = system.Open((data / "Runs.moved").c_str(), O_RDWR | O_CLOEXEC, 0);
    ASSERT_EQ(system.FTruncate(cut, 2), 0);
    system.Close(cut);
    EXPECT_EQ(image("replaced"),
              (std::vector<std::string>{"Events.data=more events", "Runs.moved=NEW runs"}));
    EXPECT_EQ(calls.CountOf(CallKind::FolderSync), 2u);
}

// Each kind of call of a whole replace failing with a full or a broken disk: the replace says
// so, the file stays as it was and no temp file is left; a replace after the disk works again
// goes through.
TEST_F(FaultyFileCallsTest, AFailingKindOfCallFailsTheReplaceAndLeavesTheOldFile) {
    const CallKind kinds[] = {CallKind::Open, CallKind::Write, CallKind::FSync, CallKind::Rename,
                              CallKind::FolderSync};
    for (const int error : {ENOSPC, EIO})
        for (const CallKind kind : kinds) {
            SCOPED_TRACE(std::string(faultyfiles::KindName(kind)) + " " + std::strerror(error));
            FaultyFileCalls calls(data);
            calls.failKind = kind;
            calls.failErrno = error;
            calls.Install();
            std::string reason;
            EXPECT_FALSE(platform::ReplaceFileAtomically(data / "Runs.data", "new runs", &reason));
            EXPECT_NE(reason.find(std::strerror(error)), std::string::npos) << reason;
            EXPECT_EQ(calls.failed, 1u);
            calls.PowerLossImage(temp.Path() / "lost");
            EXPECT_EQ(Listing(temp.Path() / "lost"), (std::vector<std::string>{"Runs.data=old runs"}));
            std::filesystem::remove_all(temp.Path() / "lost");
            if (kind != CallKind::FolderSync) {
                EXPECT_EQ(Listing(data), (std::vector<std::string>{"Runs.data=old runs"}));
            }
            calls.failKind.reset();
            EXPECT_TRUE(platform::ReplaceFileAtomically(data / "Runs.data", "new runs"));
            EXPECT_EQ(Listing(data), (std::vector<std::string>{"Runs.data=new runs"}));
            calls.Uninstall();
            ASSERT_TRUE(platform::ReplaceFileAtomically(data / "Runs.data", "old runs"));
        }
}

}  // namespace faulty_file_calls_test

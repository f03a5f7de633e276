/*
 * Checks that a named lock has one holder at a time and comes free when the holder drops it or
 * dies. A held lock is an object returned by TryAcquire, and it lasts as long as that object;
 * IsHeld asks without taking it. The lock folder is a setting of the whole process, which the
 * fixture sets anew before each test. Two tests start a second process, to see the lock from
 * outside and to show that a started program does not keep it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/InstanceLock.h"
#include "platform/tests/TempFolder.h"

// POSIX leaves it to the program to declare this variable; it hands our environment on to the
// spawned program.
extern char** environ;

using platform::InstanceLock;

namespace instance_lock_test {

// Every test gets a lock folder of its own, so tests running side by side never meet.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { InstanceLock::SetFolder(folder.Path()); }
    TempFolder folder;
};

TEST_F(InstanceLockTest, OneHolderAtATime) {
    EXPECT_FALSE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    auto first = InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetPath(), folder.Path() / "QRV_TARVEX3_PROGRAM.lock");
    EXPECT_TRUE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    EXPECT_FALSE(InstanceLock::IsHeld("QRV_TARVEX3_MUTEX"));

    std::string error;
    EXPECT_FALSE(InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM", &error));
    EXPECT_EQ(error, "held by another instance");
    // Testing does not take the lock away from its holder.
    EXPECT_TRUE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));

    first.reset();
    EXPECT_FALSE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    // The returned lock is a temporary, so it is released again at the end of this statement.
    EXPECT_TRUE(InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM"));
}

TEST_F(InstanceLockTest, FoldersAreSeparate) {
    auto here = InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM");
    ASSERT_TRUE(here);
    TempFolder other;
    InstanceLock::SetFolder(other.Path());
    EXPECT_FALSE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    // The same name can be taken twice here because the first lock lies in the fixture's folder
    // and this one in the other.
    EXPECT_TRUE(InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM"));
}

TEST_F(InstanceLockTest, NamesStayInsideTheFolder) {
    for (const char* name : {"", "../QRV", "a/b", ".hidden", "a b", "x\\y"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(InstanceLock::TryAcquire(name, &error));
        EXPECT_EQ(error, "invalid lock name");
        // A name that can never be locked reads as not held rather than as an error.
        EXPECT_FALSE(InstanceLock::IsHeld(name));
    }
    // 128 characters are the longest name accepted.
    EXPECT_FALSE(InstanceLock::TryAcquire(std::string(129, 'a')));
    EXPECT_TRUE(InstanceLock::TryAcquire(std::string(128, 'a')));
}

TEST_F(InstanceLockTest, ACrashedHolderReleasesTheLock) {
    // The child reports through this pipe once it has tried the lock, so the parent does not ask
    // too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM");
        char byte = lock ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        pause();  // until killed
        _exit(0);
    }
    // With the parent's own write end closed, the read below returns 0 if the child dies without
    // reporting, instead of waiting for ever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(byte, 1);
    EXPECT_TRUE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    EXPECT_FALSE(InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM"));

    // SIGKILL lets no code of the child run, so no destructor can release the lock.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone before the lock is asked for again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    EXPECT_TRUE(InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM"));
}

TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotInheritIt) {
    auto lock = InstanceLock::TryAcquire("QRV_TARVEX3_PROGRAM");
    ASSERT_TRUE(lock);
    pid_t child = 0;
    char sleep[] = "sleep", seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);

    // "sleep" is still running here; had it inherited the open lock file, the lock would remain
    // held.
    lock.reset();
    EXPECT_FALSE(InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace instance_lock_test

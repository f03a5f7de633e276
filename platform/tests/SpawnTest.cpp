/*
 * Checks that a program started by platform::SpawnProgram inherits none of the parent's awkward
 * process state. The test first spoils its own signal mask, SIGPIPE handling and descriptor table,
 * then spawns a shell script that writes what it finds in itself to a file. The assertions read
 * that file once the script has ended.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Spawn.h"
#include "platform/tests/TempFolder.h"

namespace spawn_test {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SpawnProgram, StartsWithACleanSignalStateAndNoStrayDescriptors) {
    TempFolder folder;
    const std::filesystem::path output = folder.Path() / "started.txt";
    // What the server's threads have: stop signals blocked, SIGPIPE ignored, and a descriptor
    // that some library opened without close-on-exec.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &stop, &previousMask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousPipe {};
    sigaction(SIGPIPE, &ignore, &previousPipe);
    int stray = ::open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams, which the script may have open anyway; only a
    // higher number shows a leak.
    ASSERT_GE(stray, 3);

    // The inner scope closes the script before it is run: its text must be flushed, and Linux
    // refuses to execute a file still open for writing.
    std::filesystem::path script = folder.Path() / "probe";
    {
        std::ofstream out(script, std::ios::binary);
        out << "#!/bin/sh\n"
               // Built-ins only while reading the mask: a shell blocks signals while it forks.
               "while read -r name value; do case $name in SigBlk:|SigIgn:) printf '%s\\t%s\\n' $name "
               "$value;; "
               "esac; done < /proc/$$/status > \"$1\"\n"
               "if [ -e /proc/$$/fd/$2 ]; then echo stray=open >> \"$1\"; else echo stray=closed >> \"$1\"; "
               "fi\n"
               "echo \"var=$TARVEX_PROBE\" >> \"$1\"\n"
               "echo \"pwd=$(pwd)\" >> \"$1\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string error;
    std::optional<pid_t> pid =
        platform::SpawnProgram(script, {output.string(), std::to_string(stray)}, folder.Path(),
                               {"TARVEX_PROBE=two words; $(no shell)"}, error);

    ::close(stray);
    // The test process gets its own state back before the assertions below, which may leave the
    // function early.
    sigaction(SIGPIPE, &previousPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    ASSERT_TRUE(pid.has_value()) << error;
    int status = 0;
    // Waiting for the exit also ensures that the output file is complete when it is read.
    ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
    std::string probe = ReadText(output);
    // Signals 1 to 31 (the C library keeps its internal real-time signals to itself).
    auto ordinarySignals = [&](const char* line) {
        // Eight characters of label and tab precede 16 hex digits. Signal n is bit n-1, so an
        // inherited block of SIGINT (2) and SIGTERM (15) would read 0x4002. A missing line gives
        // all ones, which fails the comparison with 0.
        std::size_t at = probe.find(line);
        EXPECT_NE(at, std::string::npos) << probe;
        return at == std::string::npos ? ~0ULL
                                       : std::stoull(probe.substr(at + 8, 16), nullptr, 16) & 0x7FFFFFFFULL;
    };
    EXPECT_EQ(ordinarySignals("SigBlk:\t"), 0u) << probe;
    EXPECT_EQ(ordinarySignals("SigIgn:\t"), 0u) << probe;
    EXPECT_NE(probe.find("stray=closed\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("var=two words; $(no shell)\n"), std::string::npos) << probe;
    // The temp folder may be reached through a symbolic link, so the expected path is resolved
    // first.
    EXPECT_NE(probe.find("pwd=" + std::filesystem::canonical(folder.Path()).string() + "\n"),
              std::string::npos)
        << probe;

    EXPECT_FALSE(platform::SpawnProgram(folder.Path() / "absent", {}, folder.Path(), {}, error).has_value());
    EXPECT_FALSE(error.empty());
}

}  // namespace spawn_test

// A child program for tests and benchmarks that need a second process: started with its standard
// input and output on pipes, its output read line by line with deadlines. Ending its input asks it
// to end; the destructor waits a while for that, then kills it (by its own process id).
//
// A test program that dies before its destructors run (a sanitizer report, a crash) or exits
// early still kills its children: a child left behind would keep the test's standard error open,
// and CTest waits for that to close.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern char** environ;

namespace testhost {

inline std::mutex& ChildrenMutex() {
    static std::mutex mutex;
    return mutex;
}
inline std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}
// Runs from atexit and from the sanitizer's death callback; a dying thread may hold the mutex.
inline void KillChildren() {
    std::unique_lock<std::mutex> lock(ChildrenMutex(), std::try_to_lock);
    for (pid_t pid : Children())
        ::kill(pid, SIGKILL);
}
inline void AddChild(pid_t pid) {
    static const bool hooked = [] {
        // Made before the hook is registered, so that they are destroyed after it ran.
        ChildrenMutex();
        Children();
        std::atexit(KillChildren);
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(KillChildren);
#endif
        return true;
    }();
    (void)hooked;
    std::lock_guard<std::mutex> lock(ChildrenMutex());
    Children().push_back(pid);
}
inline void RemoveChild(pid_t pid) {
    std::lock_guard<std::mutex> lock(ChildrenMutex());
    auto& children = Children();
    children.erase(std::remove(children.begin(), children.end(), pid), children.end());
}

}  // namespace testhost

class TestHostProcess {
public:
    TestHostProcess() = default;
    ~TestHostProcess() { Stop(std::chrono::seconds(10)); }
    TestHostProcess(const TestHostProcess&) = delete;
    TestHostProcess& operator=(const TestHostProcess&) = delete;

    // The program's error output joins its lines (for the next Start).
    void SetMergeErrorOutput(bool merge) { m_mergeErrorOutput = merge; }

    bool Start(const std::string& program, const std::vector<std::string>& arguments) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        if (m_mergeErrorOutput)
            posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int result = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
        if (result != 0) {
            m_pid = -1;
            return false;
        }
        testhost::AddChild(m_pid);
        return true;
    }

    // Waits until `done` holds for the lines read so far (checked after every line).
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (done(m_lines))
                return true;
            if (!ReadSome(deadline))
                return done(m_lines);
        }
    }
    // The text after `prefix` of the first line that starts with it, waiting for it.
    std::optional<std::string> WaitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::optional<std::string> found;
        WaitFor(
            [&](const std::vector<std::string>& lines) {
                for (const std::string& line : lines)
                    if (line.rfind(prefix, 0) == 0) {
                        found = line.substr(prefix.size());
                        return true;
                    }
                return false;
            },
            timeout);
        return found;
    }
    size_t Count(const std::string& prefix) const {
        size_t count = 0;
        for (const std::string& line : m_lines)
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

    bool Send(const std::string& line) {
        std::string text = line + "\n";
        return m_input >= 0 &&
               ::write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Ends the input, waits up to `timeout` for the program to end (killing it after that) and
    // returns its exit status (-1 when it was killed or never started).
    int Stop(std::chrono::milliseconds timeout) {
        if (m_input >= 0) {
            ::close(m_input);
            m_input = -1;
        }
        int status = -1;
        if (m_pid > 0) {
            auto deadline = std::chrono::steady_clock::now() + timeout;
            for (;;) {
                int waited = 0;
                pid_t done = ::waitpid(m_pid, &waited, WNOHANG);
                if (done == m_pid) {
                    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    ::kill(m_pid, SIGKILL);
                    ::waitpid(m_pid, &waited, 0);
                    break;
                }
                // Its output is read meanwhile, so it never blocks writing it.
                ReadSome(
                    std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
            }
            testhost::RemoveChild(m_pid);
            m_pid = -1;
        }
        if (m_output >= 0) {
            ::close(m_output);
            m_output = -1;
        }
        return status;
    }

    pid_t GetPid() const { return m_pid; }

private:
    // Reads what the pipe holds, waiting until the deadline; false at the end of the output or
    // when the deadline passed.
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        if (m_output < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() < 0)
            return false;
        pollfd fd{m_output, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_partial.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = m_partial.find('\n')) != std::string::npos;) {
            m_lines.push_back(m_partial.substr(0, end));
            m_partial.erase(0, end + 1);
        }
        return true;
    }

    pid_t m_pid = -1;
    bool m_mergeErrorOutput = false;
    int m_input = -1;
    int m_output = -1;
    std::string m_partial;
    std::vector<std::string> m_lines;
};

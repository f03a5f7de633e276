// A pseudo-terminal pair standing in for a serial line in tests: the code under test opens the
// terminal end by its path (Name), the test reads what arrives at the controlling end and asks it
// for the line settings (on Linux, termios calls on the controlling end act on the terminal end).
// The terminal end is closed here once its name is known, so that the code under test is its only
// user.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

class PseudoTerminal {
public:
    PseudoTerminal() {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_name = name;
            ::close(slave);
        }
    }
    ~PseudoTerminal() {
        if (m_master >= 0)
            ::close(m_master);
        if (m_held >= 0)
            ::close(m_held);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int Master() const { return m_master; }
    const std::string& Name() const { return m_name; }

    termios Settings() const {
        termios state{};
        ::tcgetattr(m_master, &state);
        return state;
    }
    // Reads until `count` bytes came or `timeout` passed.
    std::string Read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd fd{m_master, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char block[4096];
            size_t want = count - got.size() < sizeof block ? count - got.size() : sizeof block;
            ssize_t n = ::read(m_master, block, want);
            if (n <= 0)
                break;
            got.append(block, static_cast<size_t>(n));
        }
        return got;
    }
    // Writes all of `bytes` to the controlling end: the code under test reads them from the line.
    // Waits while the line's buffer is full; false when the terminal end went away.
    bool Write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Hangs the line up: the terminal end's reads fail from then on.
    void Close() {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    // Keeps the terminal end open here too, so that reads at the controlling end wait for the
    // code under test instead of seeing a hang-up before it has opened the line.
    void HoldTerminalEnd() {
        if (m_held < 0)
            m_held = ::open(m_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // Whether bytes wait to be read, without waiting for them.
    bool HasData() const {
        pollfd fd{m_master, POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
    }

private:
    int m_master = -1;
    int m_held = -1;
    std::string m_name;
};

#include "tools/decodersim/SimStation.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace decodersim {

namespace {

constexpr int kPollMs = 100;
constexpr int kSendTimeoutMs = 5000;
constexpr auto kAnnounceEvery = std::chrono::milliseconds(500);
// A decoder reports its status this often; a server takes a decoder that stays silent for a
// while as lost.
constexpr auto kStatusEvery = std::chrono::seconds(2);

bool WriteAll(int fd, const std::vector<BYTE>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SimStation::SimStation(const DecoderSettings& settings) : m_decoder(settings) {}

SimStation::~SimStation() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_terminal >= 0)
        ::close(m_terminal);
}

std::unique_ptr<SimStation> SimStation::ListenTcp(const DecoderSettings& settings, DWORD address, WORD port,
                                                  std::string& error) {
    std::unique_ptr<SimStation> station(new SimStation(settings));
    if (std::error_code failed = station->m_listener.Open(address, port)) {
        error = "cannot listen on " + platform::FormatIpv4(address) + ":" + std::to_string(port) + ": " +
                failed.message();
        return nullptr;
    }
    station->m_address = address;
    station->m_port = station->m_listener.GetLocalPort();
    station->Start();
    return station;
}

std::unique_ptr<SimStation> SimStation::ListenLoopback(const DecoderSettings& settings, WORD port,
                                                       std::string& error) {
    // Addresses from the process id on, so that stations of different processes rarely meet;
    // one that is taken is skipped.
    const DWORD pid = static_cast<DWORD>(::getpid());
    for (DWORD attempt = 0; attempt < 512; ++attempt) {
        const DWORD host = (pid * 7 + attempt) % (250 * 250);
        const DWORD address =
            platform::MakeIpv4(127, static_cast<BYTE>(2 + host / 250), static_cast<BYTE>(2 + host % 250), 1);
        if (auto station = ListenTcp(settings, address, port, error))
            return station;
    }
    return nullptr;
}

std::unique_ptr<SimStation> SimStation::OpenSerialLine(const DecoderSettings& settings, std::string& error) {
    std::unique_ptr<SimStation> station(new SimStation(settings));
    char name[256] = {};
    int master = -1;
    int terminal = -1;
    if (::openpty(&master, &terminal, name, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    // Raw, so that the line gives the server's bytes as they are and echoes nothing back.
    termios state{};
    ::tcgetattr(terminal, &state);
    ::cfmakeraw(&state);
    ::tcsetattr(terminal, TCSANOW, &state);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    station->m_master = master;
    station->m_terminal = terminal;
    station->m_lineName = name;
    station->Start();
    return station;
}

void SimStation::Start() {
    m_thread = std::thread([this] {
        if (m_master >= 0)
            RunSerial();
        else
            RunTcp();
    });
}

std::string SimStation::Where() const {
    if (!m_lineName.empty())
        return m_lineName;
    return platform::FormatIpv4(m_address) + ":" + std::to_string(m_port);
}

void SimStation::RunTcp() {
    std::vector<BYTE> buffer(64 * 1024);
    auto reported = std::chrono::steady_clock::now();
    while (!m_stop) {
        bool open = false;
        {
            platform::MutexLock lock(m_mutex);
            open = m_connection.IsOpen();
            if (m_live && std::chrono::steady_clock::now() - reported >= kStatusEvery) {
                reported = std::chrono::steady_clock::now();
                SendLocked(m_decoder.Status());
            }
        }
        if (!open) {
            platform::TcpConnection accepted;
            if (m_listener.Accept(accepted, kPollMs))
                continue;
            accepted.SetNoDelay(true);
            platform::MutexLock lock(m_mutex);
            m_connection = std::move(accepted);
            m_live = true;
            ++m_connections;
            m_addressed = false;
            SendLocked(m_decoder.Hello());
            m_changed.notify_all();
            continue;
        }
        // Only this thread receives and closes, so the connection is read without the mutex
        // while a sender may hold it.
        platform::TcpConnection* connection = nullptr;
        {
            platform::MutexLock lock(m_mutex);
            connection = &m_connection;
        }
        size_t received = 0;
        const std::error_code error =
            connection->ReceiveSome(buffer.data(), buffer.size(), received, kPollMs);
        if (error == std::errc::timed_out)
            continue;
        platform::MutexLock lock(m_mutex);
        if (error || received == 0) {
            m_live = false;
            m_addressed = false;
            m_connection.Close();
            m_changed.notify_all();
            continue;
        }
        ReceivedLocked(buffer.data(), received);
    }
    platform::MutexLock lock(m_mutex);
    m_connection.Close();
}

void SimStation::RunSerial() {
    std::vector<BYTE> buffer(4096);
    auto announced = std::chrono::steady_clock::time_point{};
    while (!m_stop) {
        {
            platform::MutexLock lock(m_mutex);
            const auto now = std::chrono::steady_clock::now();
            if (!m_addressed && now - announced >= kAnnounceEvery) {
                announced = now;
                SendLocked(m_decoder.Hello());
            } else if (m_addressed && now - announced >= kStatusEvery) {
                announced = now;
                SendLocked(m_decoder.Status());
            }
        }
        pollfd fd{m_master, POLLIN, 0};
        if (::poll(&fd, 1, kPollMs) <= 0 || (fd.revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(m_master, buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        platform::MutexLock lock(m_mutex);
        ReceivedLocked(buffer.data(), static_cast<size_t>(n));
    }
}

void SimStation::ReceivedLocked(const BYTE* bytes, size_t count) {
    std::vector<BYTE> answers;
    m_received += count;
    m_decoder.Receive(bytes, count, answers);
    m_addressed = true;
    if (!answers.empty())
        SendLocked(answers);
    m_changed.notify_all();
}

void SimStation::SendLocked(const std::vector<BYTE>& bytes) {
    if (bytes.empty())
        return;
    if (m_master >= 0) {
        WriteAll(m_master, bytes);
        return;
    }
    if (!m_live)
        return;
    if (m_connection.SendAll(bytes.data(), bytes.size(), kSendTimeoutMs))
        DropLocked();
}

void SimStation::DropLocked() {
    // Shut down, not closed: the thread may be waiting in a receive on it, and closes it.
    m_live = false;
    m_connection.Shutdown();
    m_addressed = false;
    m_changed.notify_all();
}

void SimStation::Pass(DWORD transponder, QRVTIME time) {
    platform::MutexLock lock(m_mutex);
    std::vector<BYTE> record;
    m_decoder.SetClock(std::max<QRVTIME>(time, 0));
    m_decoder.Pass(transponder, time, record);
    const bool line = m_master >= 0 || m_live;
    if (!m_muted && line) {
        SendLocked(record);
        ++m_sent;
    }
    m_changed.notify_all();
}

void SimStation::SetMuted(bool muted) {
    platform::MutexLock lock(m_mutex);
    m_muted = muted;
}

void SimStation::ClearMemory() {
    platform::MutexLock lock(m_mutex);
    m_decoder.ClearMemory();
}

void SimStation::SetClock(QRVTIME now) {
    platform::MutexLock lock(m_mutex);
    m_decoder.SetClock(now);
}

void SimStation::SendStatus() {
    platform::MutexLock lock(m_mutex);
    SendLocked(m_decoder.Status());
}

void SimStation::Disconnect() {
    platform::MutexLock lock(m_mutex);
    if (m_live)
        DropLocked();
}

StationState SimStation::StateLocked() const {
    StationState state;
    state.counts = m_decoder.Counts();
    state.connections = m_connections;
    state.connected = m_master >= 0 || m_live;
    state.addressed = m_addressed;
    state.memory = m_decoder.MemorySize();
    state.sent = m_sent;
    state.received = m_received;
    state.sessionId = m_decoder.SessionID();
    return state;
}

StationState SimStation::State() {
    platform::MutexLock lock(m_mutex);
    return StateLocked();
}

bool SimStation::WaitUntil(const std::function<bool(const StationState&)>& done,
                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    platform::MutexLock lock(m_mutex);
    while (!done(StateLocked())) {
        if (m_changed.wait_until(lock.Native(), deadline) == std::cv_status::timeout)
            return done(StateLocked());
    }
    return true;
}

}  // namespace decodersim

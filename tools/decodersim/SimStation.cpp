/*
 * Runs a simulated decoder on real lines: TCP ports, a pseudo-terminal or a UDP port. A factory
 * function opens the lines first and calls Start last, which gives each stream line a thread of
 * its own and the UDP port another. Those threads and the callers share the decoder, the lines'
 * state and the counters under m_mutex; functions whose names end in Locked expect it to be held.
 * Bytes from the server go through ReceivedLocked to the decoder and the answers back through
 * SendLocked, while Pass pushes new records out from the caller's thread. Changes that a caller
 * may wait for are signalled on m_changed, which WaitUntil sleeps on.
 */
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

// The longest single wait for input, after which a thread looks at m_stop again; it therefore also
// sets how long the destructor usually waits.
constexpr int kPollMs = 100;
// Sends on a stream run with the mutex held, so a long wait here also holds up the other lines and
// the callers.
constexpr int kSendTimeoutMs = 5000;
// Nothing tells the decoder that a server has opened the serial line, so the greeting is repeated
// at this interval until the first bytes arrive.
constexpr auto kAnnounceEvery = std::chrono::milliseconds(500);
// A decoder reports its status this often; a server takes a decoder that stays silent for a
// while as lost.
constexpr auto kStatusEvery = std::chrono::seconds(2);
// A datagram of the decoder UDP service is read whole with this many bytes.
constexpr size_t kDatagramSize = 4096;

// A write may take only part: of 10 bytes it may accept 6, and the next round offers the other 4
// from offset 6. A signal just repeats the write; on any other failure the result is false and
// some of the bytes may already be out.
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

std::string Endpoint(DWORD address, WORD port) {
    return platform::FormatIpv4(address) + ":" + std::to_string(port);
}

}  // namespace

SimStation::SimStation(const DecoderSettings& settings) : m_decoder(settings) {}

// The threads are joined before the descriptors are closed, because RunSerial polls and reads
// m_master without the mutex and the system could give a closed number to another file.
SimStation::~SimStation() {
    m_stop = true;
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_terminal >= 0)
        ::close(m_terminal);
}

// Runs before any thread exists, so the lines are set up without the mutex. The decoder's own line
// must be the first in m_streams and the text line the second, since Pass prefers the earlier one
// and WhereElse reads the second. A text or UDP port of 0 leaves that line out, and a P98 decoder
// gets no extra text line because its own is one already.
bool SimStation::Listen(DWORD address, WORD port, const NetworkPorts& network, std::string& error) {
    const Protocol own = m_decoder.Settings().protocol;
    m_streams.push_back(std::make_unique<StreamLine>(own));
    if (std::error_code failed = m_streams.back()->listener.Open(address, port)) {
        error = "cannot listen on " + Endpoint(address, port) + ": " + failed.message();
        return false;
    }
    m_address = address;
    m_port = m_streams.back()->listener.GetLocalPort();
    if (network.textPort != 0 && own == Protocol::kP3) {
        m_streams.push_back(std::make_unique<StreamLine>(Protocol::kP98));
        if (std::error_code failed = m_streams.back()->listener.Open(address, network.textPort)) {
            error = "cannot listen for the text protocol on " + Endpoint(address, network.textPort) + ": " +
                    failed.message();
            return false;
        }
    }
    if (network.udpPort != 0) {
        m_udpAddress = network.udpAddress.value_or(address);
        if (std::error_code failed = m_udp.Open(m_udpAddress, network.udpPort)) {
            error =
                "cannot answer on UDP " + Endpoint(m_udpAddress, network.udpPort) + ": " + failed.message();
            return false;
        }
        m_udpPort = m_udp.GetLocalPort();
    }
    // The network settings it reports: the address the server reaches it on.
    platform::MutexLock lock(m_mutex);
    // The any-address is only good for listening and names no host to connect to, so loopback is
    // reported in its place.
    m_decoder.SetAddress(address != platform::kIpv4Any ? address : platform::kIpv4Loopback);
    return true;
}

// Returns null with `error` set when any of the wanted ports cannot be opened; no thread has been
// started by then.
std::unique_ptr<SimStation> SimStation::ListenTcp(const DecoderSettings& settings, DWORD address, WORD port,
                                                  std::string& error, const NetworkPorts& network) {
    std::unique_ptr<SimStation> station(new SimStation(settings));
    if (!station->Listen(address, port, network, error))
        return nullptr;
    station->Start();
    return station;
}

// Returns null after 512 failed attempts. `error` keeps the text of the last failed attempt even
// when a later one succeeds, so callers must test the pointer.
std::unique_ptr<SimStation> SimStation::ListenLoopback(const DecoderSettings& settings, WORD port,
                                                       std::string& error, const NetworkPorts& network) {
    // Addresses from the process id on, so that stations of different processes rarely meet;
    // one where a port is taken is skipped.
    const DWORD pid = static_cast<DWORD>(::getpid());
    for (DWORD attempt = 0; attempt < 512; ++attempt) {
        // Process id 1000 gives host 7000, so the second byte is 2 + 28 = 30 and the third 2 + 0 =
        // 2; the next attempt moves the third byte to 3. Both bytes stay within 2 to 251.
        const DWORD host = (pid * 7 + attempt) % (250 * 250);
        const DWORD address =
            platform::MakeIpv4(127, static_cast<BYTE>(2 + host / 250), static_cast<BYTE>(2 + host % 250), 1);
        NetworkPorts own = network;
        // Without an address of its own the UDP port follows the address being tried, so the whole
        // station moves together.
        own.udpAddress.reset();
        if (auto station = ListenTcp(settings, address, port, error, own))
            return station;
    }
    return nullptr;
}

// The station reads and writes the master end, and the server opens the other end by the name
// Where returns. The line speaks P98 whatever protocol the settings name.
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
    // The station keeps the terminal end open as well: on Linux a master whose terminal end is
    // closed everywhere reports a hang-up, so the line would not survive the server closing and
    // reopening it.
    station->m_terminal = terminal;
    station->m_lineName = name;
    station->m_streams.push_back(std::make_unique<StreamLine>(Protocol::kP98));
    station->Start();
    return station;
}

// Must come after all lines are added. Each thread keeps a plain pointer to its StreamLine, which
// stays valid because the object is held by a unique_ptr and does not move with the vector.
void SimStation::Start() {
    for (auto& stream : m_streams) {
        StreamLine* line = stream.get();
        m_threads.emplace_back([this, line] {
            if (m_master >= 0)
                RunSerial(*line);
            else
                RunTcp(*line);
        });
    }
    if (m_udp.IsOpen())
        m_threads.emplace_back([this] { RunUdp(); });
}

std::string SimStation::Where() const {
    if (!m_lineName.empty())
        return m_lineName;
    return Endpoint(m_address, m_port);
}

std::string SimStation::WhereElse() const {
    std::string text;
    if (m_streams.size() > 1)
        text = "text protocol on " + Endpoint(m_address, m_streams[1]->listener.GetLocalPort());
    if (m_udp.IsOpen())
        text += (text.empty() ? "" : ", ") + std::string("UDP on ") + Endpoint(m_udpAddress, m_udpPort);
    return text;
}

// A serial line counts as open even when nobody is at the other end.
bool SimStation::IsOpenLocked(const StreamLine& stream) const {
    return m_master >= 0 || stream.live;
}

// Serves one connection at a time: while none is open it waits in Accept, otherwise in
// ReceiveSome, and it comes back to the top after each wait to check m_stop and the status
// interval.
void SimStation::RunTcp(StreamLine& stream) {
    std::vector<BYTE> buffer(64 * 1024);
    auto reported = std::chrono::steady_clock::now();
    while (!m_stop) {
        bool open = false;
        {
            platform::MutexLock lock(m_mutex);
            // After DropLocked the connection is no longer live but still open, so the loop goes
            // on to the receive, which ends, and closes it there before accepting another.
            open = stream.connection.IsOpen();
            if (stream.live && std::chrono::steady_clock::now() - reported >= kStatusEvery) {
                reported = std::chrono::steady_clock::now();
                SendLocked(stream, m_decoder.Status(stream.line));
            }
        }
        if (!open) {
            platform::TcpConnection accepted;
            if (stream.listener.Accept(accepted, kPollMs))
                continue;
            accepted.SetNoDelay(true);
            platform::MutexLock lock(m_mutex);
            // Switched to P3, the decoder no longer speaks on its text port.
            if (stream.line.IsSwitched())
                continue;
            stream.connection = std::move(accepted);
            stream.live = true;
            ++stream.connections;
            stream.addressed = false;
            // Sent under the same lock that makes the line live, so no passing can get ahead of
            // the greeting.
            SendLocked(stream, m_decoder.Hello(stream.line));
            m_changed.notify_all();
            continue;
        }
        // Only this thread receives and closes, so the connection is read without the mutex
        // while a sender may hold it.
        platform::TcpConnection* connection = nullptr;
        {
            platform::MutexLock lock(m_mutex);
            connection = &stream.connection;
        }
        size_t received = 0;
        const std::error_code error =
            connection->ReceiveSome(buffer.data(), buffer.size(), received, kPollMs);
        if (error == std::errc::timed_out)
            continue;
        platform::MutexLock lock(m_mutex);
        // Zero bytes without an error mean that the server has closed its side.
        if (error || received == 0) {
            stream.live = false;
            stream.addressed = false;
            stream.connection.Close();
            m_changed.notify_all();
            continue;
        }
        ReceivedLocked(stream, buffer.data(), received);
    }
    platform::MutexLock lock(m_mutex);
    stream.connection.Close();
}

void SimStation::RunSerial(StreamLine& stream) {
    std::vector<BYTE> buffer(4096);
    // The zero time point lies far enough back that the first greeting normally goes out at once.
    auto announced = std::chrono::steady_clock::time_point{};
    while (!m_stop) {
        {
            platform::MutexLock lock(m_mutex);
            const auto now = std::chrono::steady_clock::now();
            if (!stream.addressed && now - announced >= kAnnounceEvery) {
                announced = now;
                SendLocked(stream, m_decoder.Hello(stream.line));
            } else if (stream.addressed && now - announced >= kStatusEvery) {
                announced = now;
                SendLocked(stream, m_decoder.Status(stream.line));
            }
        }
        pollfd fd{m_master, POLLIN, 0};
        // A timeout, a signal and a hang-up without data all lead back to the top, where m_stop is
        // read.
        if (::poll(&fd, 1, kPollMs) <= 0 || (fd.revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(m_master, buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        platform::MutexLock lock(m_mutex);
        ReceivedLocked(stream, buffer.data(), static_cast<size_t>(n));
    }
}

void SimStation::RunUdp() {
    std::vector<BYTE> buffer(kDatagramSize);
    while (!m_stop) {
        platform::UdpDatagram datagram;
        // A truncated datagram is dropped without an answer, as the rest of the request is lost.
        if (m_udp.ReceiveFrom(buffer.data(), buffer.size(), datagram, kPollMs) || datagram.truncated)
            continue;
        std::vector<BYTE> answers;
        {
            platform::MutexLock lock(m_mutex);
            m_decoder.Receive(m_network, buffer.data(), datagram.size, answers);
            // Signalled before the answer is sent, so a waiter can see the new count slightly
            // before the datagram leaves.
            m_changed.notify_all();
        }
        // One datagram per answer record would be what decoders send; the service reads every
        // record of a datagram as well.
        if (!answers.empty())
            m_udp.SendTo(answers.data(), answers.size(), datagram.address, datagram.port, kPollMs);
    }
}

// `bytes` may end in the middle of a request; the stream's SimLine keeps the rest for the next
// call. Answers are sent before the line is dropped for a switch to P3, since nothing can be sent
// afterwards. A serial line is not dropped, having no other port to move to.
void SimStation::ReceivedLocked(StreamLine& stream, const BYTE* bytes, size_t count) {
    std::vector<BYTE> answers;
    m_received += count;
    m_decoder.Receive(stream.line, bytes, count, answers);
    stream.addressed = true;
    if (!answers.empty())
        SendLocked(stream, answers);
    // Switched to P3 on its text line: the decoder speaks P3 on its P3 port from now on.
    if (stream.line.IsSwitched() && m_master < 0 && stream.live)
        DropLocked(stream);
    m_changed.notify_all();
}

void SimStation::SendLocked(StreamLine& stream, const std::vector<BYTE>& bytes) {
    if (bytes.empty())
        return;
    if (m_master >= 0) {
        WriteAll(m_master, bytes);
        return;
    }
    if (!stream.live)
        return;
    // A failed send may have left half a record on the connection, so the connection is given up
    // rather than used again.
    if (stream.connection.SendAll(bytes.data(), bytes.size(), kSendTimeoutMs))
        DropLocked(stream);
}

void SimStation::DropLocked(StreamLine& stream) {
    // Shut down, not closed: the thread may be waiting in a receive on it, and closes it.
    stream.live = false;
    stream.connection.Shutdown();
    stream.addressed = false;
    m_changed.notify_all();
}

// The crossing is stored first, whether or not a line is open, and the record is fetched under the
// same lock so that the last passing is still this one. It goes to a single line: with both lines
// of a P3 decoder open, only the P3 line gets it.
void SimStation::Pass(DWORD transponder, QRVTIME time) {
    platform::MutexLock lock(m_mutex);
    m_decoder.Pass(transponder, time);
    // The decoder's own line first; a P3 decoder's text line only while it has no P3 one.
    StreamLine* target = nullptr;
    for (auto& stream : m_streams)
        if (IsOpenLocked(*stream) && !stream->line.IsSwitched()) {
            target = stream.get();
            break;
        }
    if (!m_muted && target != nullptr) {
        SendLocked(*target, m_decoder.LastPassingRecord(target->line));
        ++m_sent;
    }
    m_changed.notify_all();
}

QRVTIME SimStation::Now() {
    platform::MutexLock lock(m_mutex);
    return m_decoder.Now();
}

// Muting holds back only the records of new passings; answers, greetings and status still go out.
// The passings are still stored, so on P3 the next record sent after unmuting shows a gap in the
// numbers.
void SimStation::SetMuted(bool muted) {
    platform::MutexLock lock(m_mutex);
    m_muted = muted;
}

void SimStation::ClearMemory() {
    platform::MutexLock lock(m_mutex);
    m_decoder.ClearMemory();
}

// The connections stay open; a caller that wants the line to break as well also calls Disconnect.
void SimStation::PowerCycle() {
    platform::MutexLock lock(m_mutex);
    m_decoder.PowerCycle();
}

void SimStation::SetClock(QRVTIME now) {
    platform::MutexLock lock(m_mutex);
    m_decoder.SetClock(now);
}

void SimStation::RunClock(QRVTIME now, double rate) {
    platform::MutexLock lock(m_mutex);
    m_decoder.RunClock(now, rate);
}

void SimStation::SendStatus() {
    platform::MutexLock lock(m_mutex);
    for (auto& stream : m_streams)
        SendLocked(*stream, m_decoder.Status(stream->line));
}

// The listeners stay open, so the server can connect again as soon as the line's thread has closed
// the old connection.
void SimStation::Disconnect() {
    platform::MutexLock lock(m_mutex);
    for (auto& stream : m_streams)
        if (stream->live)
            DropLocked(*stream);
}

StationState SimStation::StateLocked() const {
    StationState state;
    state.counts = m_decoder.Counts();
    for (const auto& stream : m_streams) {
        // A running total of accepted connections, not the number open now.
        state.connections += stream->connections;
        state.connected = state.connected || IsOpenLocked(*stream);
        // Bytes read just before a drop can set `addressed` again after DropLocked cleared it,
        // hence the test that the line is open.
        state.addressed = state.addressed || (IsOpenLocked(*stream) && stream->addressed);
    }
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

// `done` runs with the mutex held, so it should look only at the state it is given and not call
// the station. It is tried at once, after each signal and a last time at the deadline, which is
// fixed at the start so that wake-ups do not extend it. A value added to StationState needs a
// signal on m_changed where it changes, or waiters notice it late.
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

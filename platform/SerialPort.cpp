/*
 * Drives a terminal device through a non-blocking descriptor: Open locks it, sets it raw and
 * applies the framing, and the transfer calls then move bytes. WriteAll and ReadSome try the
 * system call first and wait in detail::WaitForSocket only when it would block, while WriteSome
 * reports a full buffer at once. The wake latch is cleared by Open and looked at by the two
 * waiting calls, so a wake holds until the line is opened again.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/ScopeGuard.h"

namespace platform {
namespace {

// Pairs a rate in bits per second with its termios constant, because the B constants are codes
// that need not equal the number in their name.
struct RateEntry {
    int rate;
    speed_t speed;
};

constexpr RateEntry kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Only an exact match counts: 14400 is not in the table and gives null, not the nearest rate.
const RateEntry* FindRate(int rate) {
    for (const RateEntry& entry : kRates)
        if (entry.rate == rate)
            return &entry;
    return nullptr;
}

std::error_code LastError() {
    return std::error_code(errno, std::system_category());
}

tcflag_t SizeFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// CMSPAR turns the parity bit into a constant one, and PARODD then picks its value: set for mark
// (1), clear for space (0).
tcflag_t ParityFlags(SerialParity parity) {
    switch (parity) {
        case SerialParity::kOdd:
            return PARENB | PARODD;
        case SerialParity::kEven:
            return PARENB;
        case SerialParity::kMark:
            return PARENB | CMSPAR | PARODD;
        case SerialParity::kSpace:
            return PARENB | CMSPAR;
        case SerialParity::kNone:
            break;
    }
    return 0;
}

// Everything Open decides itself is cleared first. CSIZE is a field of several bits, so or-ing CS5
// over a leftover CS8 would still leave 8 data bits.
constexpr tcflag_t kFramingFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

}  // namespace

bool IsSerialBaudRate(int rate) {
    return FindRate(rate) != nullptr;
}

// The old line is closed before anything else, so a failed Open never leaves the former device in
// use.
std::error_code SerialPort::Open(const std::string& device, const SerialSettings& settings,
                                 SerialOpenStep* failedStep, SerialAccess access) {
    Close();
    SerialOpenStep step = SerialOpenStep::kOpen;
    if (failedStep)
        *failedStep = SerialOpenStep::kNone;
    // Every way out but success closes the device again and tells the step that failed.
    ScopeGuard closeOnFailure([&] {
        m_fd.Reset();
        if (failedStep)
            *failedStep = step;
    });
    if (std::error_code ec = m_latch.Reset())
        return ec;

    // Settings are checked before the device is touched; a rate outside the table is reported as
    // kSetState although nothing has been opened yet.
    const RateEntry* rate = FindRate(settings.baudRate);
    if (settings.dataBits < 5 || settings.dataBits > 8 || rate == nullptr) {
        step = SerialOpenStep::kSetState;
        return std::make_error_code(std::errc::invalid_argument);
    }
    const int mode = access == SerialAccess::kReadWrite ? O_RDWR : O_WRONLY;
    // O_NONBLOCK also keeps open itself from waiting for a carrier, and O_NOCTTY keeps the line
    // from becoming the controlling terminal of the process.
    m_fd.Reset(::open(device.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_fd.IsValid())
        return LastError();
    if (!::isatty(m_fd.Get()))
        return std::make_error_code(std::errc::inappropriate_io_control_operation);
    // The lock belongs to the open file and goes away with the descriptor, so no path has to
    // unlock it. LOCK_NB makes a held lock fail at once.
    if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy) : LastError();

    step = SerialOpenStep::kGetState;
    termios state{};
    if (::tcgetattr(m_fd.Get(), &state) != 0)
        return LastError();

    step = SerialOpenStep::kSetState;
    ::cfmakeraw(&state);
    // cfmakeraw clears IXON only; the other two software flow control flags have to go separately.
    state.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    state.c_cflag &= ~kFramingFlags;
    // Comes after cfmakeraw, which sets 8 bits without parity and would undo this framing. CLOCAL
    // makes the driver ignore the carrier line.
    state.c_cflag |= SizeFlag(settings.dataBits) | ParityFlags(settings.parity) | CLOCAL;
    if (settings.stopBits != SerialStopBits::kOne)
        state.c_cflag |= CSTOPB;
    if (::cfsetospeed(&state, rate->speed) != 0 || ::cfsetispeed(&state, rate->speed) != 0)
        return LastError();
    if (::tcsetattr(m_fd.Get(), TCSANOW, &state) != 0)
        return LastError();
    // The modem lines stay low, as a scoreboard without handshake expects, unless RTS is asked
    // for; a line without modem lines (a pseudo-terminal) refuses this, which does no harm.
    int low = settings.rtsOn ? TIOCM_DTR : TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_fd.Get(), TIOCMBIC, &low);
    if (settings.rtsOn) {
        int high = TIOCM_RTS;
        ::ioctl(m_fd.Get(), TIOCMBIS, &high);
    }
    ::tcflush(m_fd.Get(), access == SerialAccess::kReadWrite ? TCIOFLUSH : TCOFLUSH);
    // From here on the descriptor stays open and `failedStep` keeps kNone.
    closeOnFailure.Cancel();
    return {};
}

// The flush has to come before the descriptor is closed, since closing a terminal may wait for its
// output to drain. Without an open line this does nothing.
void SerialPort::Close() {
    if (m_fd.IsValid())
        ::tcflush(m_fd.Get(), TCOFLUSH);
    m_fd.Reset();
}

// A short write only advances `done`: if the line takes 4 of 10 bytes, the next pass offers the 6
// bytes from offset 4.
std::error_code SerialPort::WriteAll(const void* data, std::size_t size, int timeoutMs,
                                     std::size_t* written) {
    std::size_t done = 0;
    std::error_code ec;
    if (!m_fd.IsValid())
        ec = std::make_error_code(std::errc::bad_file_descriptor);
    // Fixed once for the whole call, so partial writes do not renew the time limit.
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    const char* bytes = static_cast<const char*>(data);
    while (!ec && done < size) {
        // Checked on each pass, because a line that keeps taking bytes never reaches the wait,
        // where a wake would be noticed too.
        if (m_latch.IsSet()) {
            ec = std::make_error_code(std::errc::operation_canceled);
            break;
        }
        ssize_t n = ::write(m_fd.Get(), bytes + done, size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
            ec = detail::WaitForSocket(m_fd.Get(), POLLOUT, m_latch, deadline);
        else if (errno != EINTR)
            ec = LastError();
    }
    // Filled on failure as well, so the caller knows where the transfer broke off.
    if (written)
        *written = done;
    return ec;
}

// Neither waits nor looks at the latch; only an interrupted write is tried again. A short write is
// a success, with the count in `written`.
std::error_code SerialPort::WriteSome(const void* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (!m_fd.IsValid())
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (size == 0)
        return {};
    for (;;) {
        ssize_t n = ::write(m_fd.Get(), data, size);
        if (n > 0) {
            written = static_cast<std::size_t>(n);
            return {};
        }
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        if (errno != EINTR)
            return LastError();
    }
}

// The read comes before any wait, so with a timeout of 0 bytes already buffered are returned, and
// an empty buffer gives timed_out after one poll that does not wait.
std::error_code SerialPort::ReadSome(void* data, std::size_t capacity, std::size_t& received, int timeoutMs) {
    received = 0;
    if (!m_fd.IsValid())
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (capacity == 0)
        return {};
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    for (;;) {
        if (m_latch.IsSet())
            return std::make_error_code(std::errc::operation_canceled);
        ssize_t n = ::read(m_fd.Get(), data, capacity);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return {};
        }
        // A terminal reads nothing only after a hang-up; without bytes it says EAGAIN.
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A successful wait only means that read is worth another try; a hang-up also ends the
            // wait, and the next read reports it.
            if (std::error_code ec = detail::WaitForSocket(m_fd.Get(), POLLIN, m_latch, deadline))
                return ec;
        } else if (errno != EINTR) {
            return LastError();
        }
    }
}

std::error_code SerialPort::DiscardInput() {
    if (!m_fd.IsValid())
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (::tcflush(m_fd.Get(), TCIFLUSH) != 0)
        return LastError();
    return {};
}

std::error_code SerialPort::DiscardOutput() {
    if (!m_fd.IsValid())
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (::tcflush(m_fd.Get(), TCOFLUSH) != 0)
        return LastError();
    return {};
}

}  // namespace platform

// A serial line: the layer under the scoreboard output and the decoder ports.
//
// The line is set raw (8-bit bytes pass unchanged, no echo, no line editing) with the given rate,
// data bits, parity and stop bits, no flow control (no RTS/CTS, no XON/XOFF) and modem lines
// ignored. The descriptor is non-blocking and close-on-exec, so a write that the line cannot take
// waits in poll, with a time limit, and can be cut short from another thread with Wake(): a
// closing program never hangs on a line that stopped taking bytes. A line opened for reading too
// also reads without blocking (ReadSome), and a thread that serves it waits for it together with
// other things through SocketPoller.
//
// One user at a time: an open line holds an exclusive lock (flock) on its device, so a second
// opening, by this program or another one that locks as well, fails with
// std::errc::device_or_resource_busy, as a serial port refuses a second user on other systems.
//
// Errors are std::error_code values: the errno of the failing call, std::errc::timed_out, or
// std::errc::operation_canceled after Wake() (until the next Open). Nothing here throws (short of
// std::bad_alloc); destruction closes quietly.
//
// Threads: one thread reads and writes (ReadSome, WriteAll, WriteSome, the Discard calls) while
// any other thread may call Wake(). Open, Close and destruction belong to the owner while no other
// thread is inside a call.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

#include "platform/Socket.h"
#include "platform/Types.h"

namespace platform {

enum class SerialParity { kNone, kOdd, kEven, kMark, kSpace };

// Termios knows no 1.5 stop bits: kOneAndHalf sets the second stop bit, which a UART sends as
// 1.5 stop bits with 5 data bits and as 2 otherwise.
enum class SerialStopBits { kOne, kOneAndHalf, kTwo };

struct SerialSettings {
    int baudRate = 9600;  // bits per second; one of the rates IsSerialBaudRate knows
    int dataBits = 8;     // 5 to 8
    SerialParity parity = SerialParity::kNone;
    SerialStopBits stopBits = SerialStopBits::kOne;
    // RTS raised after opening, for devices that take their power or their cue from it; DTR
    // stays low in any case.
    bool rtsOn = false;
};

enum class SerialAccess { kWrite, kReadWrite };

// True for the rates the line discipline can set (50 to 4000000 bits per second, the standard
// steps only).
bool IsSerialBaudRate(int rate);

// Which step of Open failed.
enum class SerialOpenStep {
    kNone,      // opened
    kOpen,      // the device could not be opened, or it is no terminal
    kGetState,  // its settings could not be read
    kSetState,  // the settings could not be written, or the line refused them
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() = default;
    SerialPort(SerialPort&&) noexcept = default;
    SerialPort& operator=(SerialPort&&) noexcept = default;

    // Opens `device` (a path such as /dev/ttyS0) for `access`, sets it up as described above,
    // discards what its buffers still held and clears a wake. Closes what was open before. On
    // failure the port is closed and `failedStep` (when given) tells the step.
    std::error_code Open(const std::string& device, const SerialSettings& settings,
                         SerialOpenStep* failedStep = nullptr, SerialAccess access = SerialAccess::kWrite);
    // Discards the bytes the driver has not sent yet, then closes: closing never waits for a line
    // that stopped taking bytes.
    void Close();
    bool IsOpen() const { return m_fd.IsValid(); }

    // Writes all `size` bytes, waiting while the line's output buffer is full; `timeoutMs` bounds
    // the whole call. On an error the bytes written so far are counted in `*written`.
    std::error_code WriteAll(const void* data, std::size_t size, int timeoutMs = kNoTimeout,
                             std::size_t* written = nullptr);
    // Writes what the line takes now, without waiting, and tells how much in `written`. A full
    // output buffer is std::errc::resource_unavailable_try_again with `written` 0.
    std::error_code WriteSome(const void* data, std::size_t size, std::size_t& written);
    // Discards the bytes that the driver holds and has not sent yet.
    std::error_code DiscardOutput();

    // Waits up to `timeoutMs` (0: not at all) for bytes and reads what is there, at most
    // `capacity`; std::errc::timed_out when none came. A line that hung up (its device went away,
    // the other end of a pseudo-terminal closed) is std::errc::io_error. Lines opened for reading.
    std::error_code ReadSome(void* data, std::size_t capacity, std::size_t& received, int timeoutMs = 0);
    // Discards the bytes received and not read yet.
    std::error_code DiscardInput();

    void Wake() { m_latch.Set(); }

private:
    friend class SocketPoller;

    SocketHandle m_fd;
    detail::WakeLatch m_latch;
};

}  // namespace platform

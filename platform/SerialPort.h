// A serial line opened for writing: the layer under the scoreboard output and the decoder ports.
//
// The line is set raw (8-bit bytes pass unchanged, no echo, no line editing) with the given rate,
// data bits, parity and stop bits, no flow control (no RTS/CTS, no XON/XOFF) and modem lines
// ignored. The descriptor is non-blocking and close-on-exec, so a write that the line cannot take
// waits in poll, with a time limit, and can be cut short from another thread with Wake(): a
// closing program never hangs on a line that stopped taking bytes.
//
// Errors are std::error_code values: the errno of the failing call, std::errc::timed_out, or
// std::errc::operation_canceled after Wake() (until the next Open). Nothing here throws (short of
// std::bad_alloc); destruction closes quietly.
//
// Threads: one thread writes (WriteAll, DiscardOutput) while any other thread may call Wake().
// Open, Close and destruction belong to the owner while no other thread is inside a call.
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
};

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

    // Opens `device` (a path such as /dev/ttyS0) for writing only, sets it up as described above,
    // discards what its output buffer still held and clears a wake. Closes what was open before.
    // On failure the port is closed and `failedStep` (when given) tells the step.
    std::error_code Open(const std::string& device, const SerialSettings& settings,
                         SerialOpenStep* failedStep = nullptr);
    // Discards the bytes the driver has not sent yet, then closes: closing never waits for a line
    // that stopped taking bytes.
    void Close();
    bool IsOpen() const { return m_fd.IsValid(); }

    // Writes all `size` bytes, waiting while the line's output buffer is full; `timeoutMs` bounds
    // the whole call. On an error the bytes written so far are counted in `*written`.
    std::error_code WriteAll(const void* data, std::size_t size, int timeoutMs = kNoTimeout,
                             std::size_t* written = nullptr);
    // Discards the bytes that the driver holds and has not sent yet.
    std::error_code DiscardOutput();

    void Wake() { m_latch.Set(); }

private:
    SocketHandle m_fd;
    detail::WakeLatch m_latch;
};

}  // namespace platform

// The serial line on pseudo-terminal pairs: our side opens the terminal end by its path, the test
// reads what arrives at the controlling end and asks it for the line settings.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/SerialPort.h"
#include "platform/tests/PseudoTerminal.h"

using platform::SerialOpenStep;
using platform::SerialParity;
using platform::SerialPort;
using platform::SerialSettings;
using platform::SerialStopBits;

namespace serial_port_test {

TEST(SerialPortTest, KnowsTheTermiosRatesOnly) {
    for (int rate : {50, 300, 9600, 19200, 38400, 57600, 115200, 230400, 4000000})
        EXPECT_TRUE(platform::IsSerialBaudRate(rate)) << rate;
    for (int rate : {0, -9600, 9601, 14400, 128000, 256000, 4000001})
        EXPECT_FALSE(platform::IsSerialBaudRate(rate)) << rate;
}

TEST(SerialPortTest, SetsTheLineAndPassesEveryByteUnchanged) {
    struct Case {
        const char* name;
        SerialSettings settings;
        speed_t speed;
        tcflag_t parity;  // PARENB | PARODD | CMSPAR part
        bool twoStopBits;
    };
    const Case cases[] = {
        {"9600 8N1", {9600, 8, SerialParity::kNone, SerialStopBits::kOne}, B9600, 0, false},
        {"19200 7E2", {19200, 7, SerialParity::kEven, SerialStopBits::kTwo}, B19200, PARENB, true},
        {"115200 8O1",
         {115200, 8, SerialParity::kOdd, SerialStopBits::kOne},
         B115200,
         PARENB | PARODD,
         false},
        {"1200 5M1.5",
         {1200, 5, SerialParity::kMark, SerialStopBits::kOneAndHalf},
         B1200,
         PARENB | PARODD | CMSPAR,
         true},
        {"38400 6S1", {38400, 6, SerialParity::kSpace, SerialStopBits::kOne}, B38400, PARENB | CMSPAR, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PseudoTerminal terminal;
        ASSERT_FALSE(terminal.Name().empty());
        SerialPort port;
        SerialOpenStep step = SerialOpenStep::kOpen;
        ASSERT_FALSE(port.Open(terminal.Name(), row.settings, &step));
        EXPECT_EQ(step, SerialOpenStep::kNone);

        // A pseudo-terminal keeps every setting but the character size and the parity switch,
        // which its driver forces to CS8 without parity.
        termios state = terminal.Settings();
        EXPECT_EQ(::cfgetospeed(&state), row.speed);
        EXPECT_EQ(state.c_cflag & (PARODD | CMSPAR), row.parity & (PARODD | CMSPAR));
        EXPECT_EQ((state.c_cflag & CSTOPB) != 0, row.twoStopBits);
        EXPECT_EQ(state.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(state.c_iflag & (IXON | IXOFF), 0u);
        EXPECT_EQ(state.c_oflag & OPOST, 0u);

        // Line ends, high bytes and NUL arrive as they were written.
        const std::string bytes("$F,1,\"x\"\r\n\xFF\x00\x80\n", 14);
        size_t written = 0;
        ASSERT_FALSE(port.WriteAll(bytes.data(), bytes.size(), 5000, &written));
        EXPECT_EQ(written, bytes.size());
        EXPECT_EQ(terminal.Read(bytes.size()), bytes);
    }
}

TEST(SerialPortTest, TellsWhichStepFailed) {
    SerialPort port;
    SerialOpenStep step = SerialOpenStep::kNone;
    EXPECT_TRUE(port.Open("/dev/no-such-serial-line", SerialSettings{}, &step));
    EXPECT_EQ(step, SerialOpenStep::kOpen);
    EXPECT_FALSE(port.IsOpen());

    // A device that is no terminal cannot carry line settings.
    EXPECT_TRUE(port.Open("/dev/null", SerialSettings{}, &step));
    EXPECT_EQ(step, SerialOpenStep::kOpen);

    PseudoTerminal terminal;
    for (SerialSettings bad : {SerialSettings{14400, 8}, SerialSettings{9600, 9}, SerialSettings{9600, 4}}) {
        EXPECT_TRUE(port.Open(terminal.Name(), bad, &step));
        EXPECT_EQ(step, SerialOpenStep::kSetState);
        EXPECT_FALSE(port.IsOpen());
    }
}

// A line that takes no more bytes never holds up its owner: a write waits, a wake ends it, and
// closing does not wait for the bytes still held.
TEST(SerialPortTest, AWakeEndsAWriteTheLineDoesNotTake) {
    PseudoTerminal terminal;
    SerialPort port;
    ASSERT_FALSE(port.Open(terminal.Name(), SerialSettings{}));
    const std::vector<char> block(1 << 20, 'x');  // far more than the terminal buffers hold

    size_t written = 0;
    EXPECT_EQ(port.WriteAll(block.data(), block.size(), 50, &written), std::errc::timed_out);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, block.size());

    auto blocked = std::async(std::launch::async, [&] { return port.WriteAll(block.data(), block.size()); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    port.Wake();
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(blocked.get(), std::errc::operation_canceled);
    port.Close();
    EXPECT_FALSE(port.IsOpen());

    // Opening again clears the wake.
    ASSERT_FALSE(port.Open(terminal.Name(), SerialSettings{}));
    EXPECT_FALSE(port.DiscardOutput());
}

// A line opened for reading too: reads never block, the poller wakes for its bytes, writes take
// what the line holds room for, and a hang-up is an error of its own.
TEST(SerialPortTest, ReadsAndWritesWithoutBlockingAndHoldsTheLineAlone) {
    PseudoTerminal terminal;
    SerialPort port;
    ASSERT_FALSE(port.Open(terminal.Name(), SerialSettings{}, nullptr, platform::SerialAccess::kReadWrite));

    // One user at a time, until the first one closes.
    SerialPort second;
    SerialOpenStep step = SerialOpenStep::kNone;
    EXPECT_EQ(second.Open(terminal.Name(), SerialSettings{}, &step, platform::SerialAccess::kReadWrite),
              std::errc::device_or_resource_busy);
    EXPECT_EQ(step, SerialOpenStep::kOpen);
    port.Close();
    ASSERT_FALSE(second.Open(terminal.Name(), SerialSettings{}, nullptr, platform::SerialAccess::kReadWrite));
    second.Close();
    ASSERT_FALSE(port.Open(terminal.Name(), SerialSettings{}, nullptr, platform::SerialAccess::kReadWrite));

    char block[64];
    size_t received = 0;
    EXPECT_EQ(port.ReadSome(block, sizeof block, received), std::errc::timed_out);
    platform::SocketPoller poller;
    bool ready = true;
    EXPECT_EQ(poller.WaitOne(port, false, ready, 0), std::errc::timed_out);
    EXPECT_FALSE(ready);
    ASSERT_TRUE(terminal.Write(std::string("\x01@;3;\r\n")));
    ASSERT_FALSE(poller.WaitOne(port, false, ready, 20000));
    EXPECT_TRUE(ready);
    // Room to write counts as well.
    ASSERT_FALSE(poller.WaitOne(port, true, ready, 20000));
    EXPECT_TRUE(ready);
    ASSERT_FALSE(port.ReadSome(block, sizeof block, received, 20000));
    EXPECT_EQ(std::string(block, received), std::string("\x01@;3;\r\n").substr(0, received));

    size_t written = 0;
    ASSERT_FALSE(port.WriteSome("?;", 2, written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(terminal.Read(2), "?;");
    const std::vector<char> flood(1 << 20, 'x');
    size_t total = 0;
    // The kernel moves a pseudo-terminal's bytes between its queues on its own time, so a
    // second write after the first refusal may find room again: judge the refusal itself.
    std::error_code full;
    while (!(full = port.WriteSome(flood.data(), flood.size(), written)))
        total += written;
    EXPECT_EQ(full, std::errc::resource_unavailable_try_again);
    EXPECT_LT(total, flood.size());

    terminal.Close();
    std::error_code error;
    while (!(error = port.ReadSome(block, sizeof block, received, 20000)))
        ;  // what the line still held
    EXPECT_EQ(error, std::errc::io_error);
}

}  // namespace serial_port_test

// The scoreboard serial line on pseudo-terminal pairs. A record larger than the terminal buffers
// keeps the writer busy until the test reads, so the order in which queued records leave is
// decided by the queue alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <set>
#include <sstream>
#include <string>

#include "kernel/KXBuffer.h"
#include "platform/tests/PseudoTerminal.h"
#include "server/datafeed/DFSerialPort.h"
#include "server/datafeed/tests/DatafeedTestSupport.h"

namespace dfserial_port_test {

using datafeedtest::RecordingLog;
using datafeedtest::WaitUntil;

DWORD Key(DWORD recordClass, DWORD counter) {
    return recordClass << 28 | counter;
}

struct SerialStatistics {
    int port = -1;
    int queued = -1;
    int sent = -1;
    int rate = -1;
};

SerialStatistics Statistics(CDFSerialPort& port) {
    CKXBuffer body(64);
    port.StatisticsToMessage(body);
    body.Reset();
    SerialStatistics s;
    body >> s.port >> s.queued >> s.sent >> s.rate;
    EXPECT_EQ(body.GetBytesLeft(), 0u);
    return s;
}

class DFSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(terminal.Name().empty()); }
    void TearDown() override { port.ClosePort(); }

    // Opens COM3 on the pseudo-terminal, 9600 8N1.
    void Open() { ASSERT_EQ(port.OpenPort(3, terminal.Name(), 9600, 0, 8, 0), 1) << Log(); }
    // Queues a record the terminal cannot take whole and waits until the writer has taken it.
    void Block(DWORD key = Key(1, 0)) {
        port.WriteToPort(key, blocker);
        ASSERT_TRUE(WaitUntil([&] { return port.GetBytesQueued() == 0; }));
    }
    std::string Log() {
        relay.Flush(log);
        return log.All();
    }

    const std::string blocker = std::string(256 * 1024, 'B') + "\r\n";
    PseudoTerminal terminal;
    RecordingLog log;
    CLogRelay relay;
    CDFSerialPort port{relay};
};

TEST_F(DFSerialPortTest, LowerClassesOvertakeAndOneClassKeepsItsOrder) {
    Open();
    Block();
    port.WriteToPort(Key(3, 1), "$C,3a\r\n");
    port.WriteToPort(Key(2, 2), "$C,2a\r\n");
    port.WriteToPort(Key(1, 3), "$F,1a\r\n");
    port.WriteToPort(Key(2, 4), "$C,2b\r\n");
    port.WriteToPort(Key(3, 5), "$C,3b\r\n");
    port.WriteToPort(Key(1, 6), "$F,1b\r\n");
    port.WriteToPort(Key(2, 7), "");  // never queued
    EXPECT_EQ(port.GetBytesQueued(), 6 * 7);

    const std::string expected = "$F,1a\r\n$F,1b\r\n$C,2a\r\n$C,2b\r\n$C,3a\r\n$C,3b\r\n";
    EXPECT_EQ(terminal.Read(blocker.size() + expected.size()), blocker + expected);
    EXPECT_TRUE(
        WaitUntil([&] { return port.GetBytesSent() == static_cast<int>(blocker.size() + expected.size()); }));
    EXPECT_EQ(port.GetBytesQueued(), 0);
}

TEST_F(DFSerialPortTest, ASecondRecordUnderOneKeyReplacesTheFirst) {
    Open();
    Block();
    port.WriteToPort(Key(2, 1), "$A,old record\r\n");
    port.WriteToPort(Key(2, 1), "$A,new\r\n");
    EXPECT_EQ(port.GetBytesQueued(), 8);
    EXPECT_EQ(terminal.Read(blocker.size() + 8), blocker + "$A,new\r\n");
}

TEST_F(DFSerialPortTest, ClearingKeepsTheRecordBeingWrittenAndDropsTheRest) {
    Open();
    Block();
    port.WriteToPort(Key(1, 1), "$F,gone\r\n");
    port.WriteToPort(Key(2, 2), "$C,gone\r\n");
    port.ClearPort();
    EXPECT_EQ(port.GetBytesQueued(), 0);
    EXPECT_EQ(terminal.Read(blocker.size()), blocker);

    port.WriteToPort(Key(3, 3), "$B,after\r\n");
    EXPECT_EQ(terminal.Read(10), "$B,after\r\n");
}

TEST_F(DFSerialPortTest, AClosedPortDropsRecordsAndShowsPortZero) {
    port.WriteToPort(Key(1, 0), "$F,dropped\r\n");
    SerialStatistics closed = Statistics(port);
    EXPECT_EQ(closed.port, 0);
    EXPECT_EQ(closed.queued, 0);
    EXPECT_EQ(closed.sent, 0);

    // COM7 does not exist: the failure is logged in the system's words and the port stays closed.
    EXPECT_EQ(port.OpenPort(7, "/dev/no-such-serial-line", 9600, 0, 8, 0), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(Statistics(port).port, 0);
    EXPECT_NE(Log().find("Error: COM7 - Cannot open port."), std::string::npos) << Log();

    // Parity and stop-bits indexes outside their tables do not open a line with a guess.
    EXPECT_EQ(port.OpenPort(3, terminal.Name(), 9600, 5, 8, 0), 0);
    EXPECT_EQ(port.OpenPort(3, terminal.Name(), 9600, 0, 8, 3), 0);
    EXPECT_NE(Log().find("Error: COM3 - SetCommState()"), std::string::npos) << Log();
}

TEST_F(DFSerialPortTest, StatisticsCountFromEachOpeningAndTheRateWaitsForTenSamples) {
    Open();
    port.WriteToPort(Key(2, 0), "$B,1,\"Heat 1\"\r\n");
    EXPECT_EQ(terminal.Read(15), "$B,1,\"Heat 1\"\r\n");
    ASSERT_TRUE(WaitUntil([&] { return port.GetBytesSent() == 15; }));
    for (int sample = 1; sample <= 9; ++sample) {
        SerialStatistics s = Statistics(port);
        EXPECT_EQ(s.port, 3);
        EXPECT_EQ(s.sent, 15);
        EXPECT_EQ(s.rate, 0) << sample;
    }

    // Opening again while open stops the old writer and starts the counts afresh.
    ASSERT_EQ(port.OpenPort(4, terminal.Name(), 19200, 0, 8, 0), 1);
    SerialStatistics reopened = Statistics(port);
    EXPECT_EQ(reopened.port, 4);
    EXPECT_EQ(reopened.sent, 0);
    EXPECT_EQ(reopened.rate, 0);
    port.WriteToPort(Key(2, 0), "$B,2\r\n");
    EXPECT_EQ(terminal.Read(6), "$B,2\r\n");
}

// What stty, the system's own tool, reads back from the line. A pseudo-terminal forces 8 data
// bits without the parity switch; the rest of the framing shows.
TEST_F(DFSerialPortTest, TheLineCarriesTheSettingsAndNoFlowControl) {
    ASSERT_EQ(port.OpenPort(2, terminal.Name(), 19200, 2, 7, 2), 1) << Log();  // odd parity, two stop bits
    std::string command = "stty -a -F " + terminal.Name();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char block[1024];
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
        output.append(block, got);
    ::pclose(pipe);
    EXPECT_NE(output.find("speed 19200 baud"), std::string::npos) << output;
    std::set<std::string> flags;
    std::istringstream words(output);
    for (std::string word; words >> word;)
        flags.insert(word);
    for (const char* flag :
         {"parodd", "-cmspar", "cstopb", "-crtscts", "-ixon", "-ixoff", "-opost", "clocal"})
        EXPECT_TRUE(flags.count(flag)) << flag << " in\n" << output;
}

TEST_F(DFSerialPortTest, PastTheLimitClassTwoAndThreeAreDroppedAndCounted) {
    port.SetQueueLimit(20);
    Open();
    Block();
    port.WriteToPort(Key(2, 1), "$C,fits in\r\n");   // 12 bytes
    port.WriteToPort(Key(3, 2), "$A,too much\r\n");  // would pass 20
    port.WriteToPort(Key(2, 3), "$C,too much\r\n");
    port.WriteToPort(Key(1, 4), "$F,flag passes\r\n");  // class 1 always passes
    EXPECT_EQ(port.GetDroppedRecords(), 2u);
    EXPECT_NE(Log().find("COM3: the line is 12 bytes behind"), std::string::npos) << Log();

    const std::string expected = "$F,flag passes\r\n$C,fits in\r\n";
    EXPECT_EQ(terminal.Read(blocker.size() + expected.size()), blocker + expected);
    ASSERT_TRUE(WaitUntil([&] { return port.GetBytesQueued() == 0; }));
    port.WriteToPort(Key(3, 5), "$A,room again\r\n");
    EXPECT_EQ(terminal.Read(15), "$A,room again\r\n");
    EXPECT_NE(Log().find("COM3: 2 records were dropped while the line was behind."), std::string::npos)
        << Log();
}

// Nobody reads the terminal: the writer is stuck in a write, and closing still returns.
TEST_F(DFSerialPortTest, ClosingDoesNotWaitForALineThatTakesNothing) {
    Open();
    port.WriteToPort(Key(1, 0), blocker);
    port.WriteToPort(Key(1, 1), blocker);
    ASSERT_TRUE(WaitUntil([&] { return port.GetBytesQueued() == static_cast<int>(blocker.size()); }));
    auto closing = std::async(std::launch::async, [&] { port.ClosePort(); });
    ASSERT_EQ(closing.wait_for(datafeedtest::kDeadline), std::future_status::ready);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(Statistics(port).port, 0);
    EXPECT_EQ(port.GetBytesQueued(), 0);
}

}  // namespace dfserial_port_test

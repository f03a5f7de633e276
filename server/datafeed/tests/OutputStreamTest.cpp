// The scoreboard output as the datafeed drives it: settings from Scoreboard.ini and from consoles,
// records to a pseudo-terminal serial line and to TCP clients on 127.0.0.1, statistics.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/SerialDevices.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Socket.h"
#include "platform/tests/PseudoTerminal.h"
#include "server/datafeed/DFSerialPort.h"
#include "server/datafeed/OutputStream.h"
#include "server/datafeed/TCPIPServer.h"
#include "server/datafeed/tests/DatafeedTestSupport.h"

namespace output_stream_test {

using datafeedtest::ProgramFolderScope;
using datafeedtest::RecordingLog;
using datafeedtest::WaitUntil;

// A port nobody listens on right now.
int FreePort() {
    // Port 0 asks the system for an unused port. The listener lets it go when the function
    // returns, so the caller can open its own server there.
    platform::TcpListener listener;
    EXPECT_FALSE(listener.Open(platform::kIpv4Any, 0));
    return listener.GetLocalPort();
}

// Runs Python's own INI parser on the file and returns the section's keys and values.
std::map<std::string, std::string> ParseWithPython(const std::string& path, const std::string& section) {
    // A second, independent parser reads the file, so a mistake shared by the program's own reader
    // and writer would still show. Interpolation is off so that percent signs stay plain text, and
    // optionxform keeps the case of the keys, which configparser would otherwise make lower case.
    std::string command = std::string(PYTHON3) +
                          " -c 'import configparser, sys\n"
                          "c = configparser.ConfigParser(interpolation=None)\n"
                          "c.optionxform = str\n"
                          "c.read(sys.argv[1])\n"
                          "for k, v in c[sys.argv[2]].items(): print(k + \"=\" + v)' " +
                          path + " '" + section + "'";
    std::map<std::string, std::string> keys;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without a pipe the map stays empty, which fails the comparison in the calling test.
    if (pipe == nullptr)
        return keys;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The first equals sign ends the key, so a value may contain further ones.
        size_t equals = text.find('=');
        if (equals != std::string::npos)
            keys[text.substr(0, equals)] = text.substr(equals + 1);
    }
    ::pclose(pipe);
    return keys;
}

// Runs a real output stream against a pseudo-terminal as its serial line and real TCP clients on
// the loopback address. A test writes the ini files, lets the stream load them, then sends records
// and reads both ends. Settings from a console are imitated by Apply. Writer threads and sockets
// work in the background, so counts are waited for before they are compared.
class OutputStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(terminal.Name().empty()); }

    // Scoreboard.ini with the output on, COM3 on the pseudo-terminal and the TCP server on `tcpPort`.
    void Configure(int tcpPort, int comPort = 3) {
        // TCP port 0 in the file lets the system pick a port, which the tests then ask the server
        // for. The same value from a console is refused.
        folder.Write("Scoreboard.ini", COutputStream::kSection,
                     {{"KSEnable", "1"},
                      {"KSComPort", std::to_string(comPort)},
                      {"KSTCPIPPort", std::to_string(tcpPort)}});
        // Both names lead to the pseudo-terminal, so no test using them touches a real serial
        // line.
        folder.Write("Server.ini", kSerialPortsSection,
                     {{"COM3", terminal.Name()}, {"COM4", terminal.Name()}});
    }
    void Apply(const CScoreboardSettings& settings) {
        CKXBuffer body(64);
        settings.SettingsToMessage(body);
        body << DWORD(7);  // the datafeed's own fields follow; the output stream leaves them
        // Reset puts the read position back to the start, so the stream reads the body as if it
        // had just arrived.
        body.Reset();
        stream.MessageToSettings(body);
        // The four bytes left are the DWORD added above: the stream must read exactly its own
        // fields, or the reader after it would start at the wrong place.
        EXPECT_EQ(body.GetBytesLeft(), 4u);
    }
    // A TCP client of the scoreboard server, counted by it before this returns.
    std::unique_ptr<platform::TcpConnection> Connect() {
        int before = stream.GetTCPServer().GetConnectionCount();
        auto client = std::make_unique<platform::TcpConnection>();
        // The connect may succeed before the server has accepted the client. A record sent in that
        // gap would miss it, hence the wait for the count.
        EXPECT_FALSE(client->Connect(platform::kIpv4Loopback,
                                     static_cast<WORD>(stream.GetTCPServer().GetPort()), 10000));
        EXPECT_TRUE(WaitUntil([&] { return stream.GetTCPServer().GetConnectionCount() == before + 1; }));
        return client;
    }
    static std::string Receive(platform::TcpConnection& client, size_t size) {
        return datafeedtest::ReceiveBytes(client, size);
    }
    // Loads Configure(0) and connects a TCP client.
    std::unique_ptr<platform::TcpConnection> StartWithClient() {
        Configure(0);
        stream.LoadSettings();
        return Connect();
    }
    // StartWithClient, then "$B,1" through both outputs.
    std::unique_ptr<platform::TcpConnection> StartWithOneRecordSent() {
        auto client = StartWithClient();
        stream.KSSendRecord(2, "$B,1\r\n");
        EXPECT_EQ(terminal.Read(6), "$B,1\r\n");
        EXPECT_EQ(Receive(*client, 6), "$B,1\r\n");
        // The bytes can be read from the terminal before the sent counter has moved, so tests that
        // compare the counter with 6 need this wait.
        EXPECT_TRUE(WaitUntil([&] { return stream.GetSerialPort().GetBytesSent() == 6; }));
        return client;
    }
    // Whether the client's connection was closed by the server.
    static bool IsClosed(platform::TcpConnection& client) {
        char byte;
        size_t received = 0;
        std::error_code ec = client.ReceiveSome(&byte, 1, received, 20000);
        // Both an orderly close and a reset count as closed. A timeout after 20 seconds or a
        // received byte gives false.
        return ec == platform::SocketErrc::kPeerClosed || ec == std::errc::connection_reset;
    }

    PseudoTerminal terminal;
    ProgramFolderScope folder;
    RecordingLog log;
    // Declared after the log and the terminal, so the stream is destroyed before them and can
    // still use them while it shuts down.
    COutputStream stream{log};
};

TEST_F(OutputStreamTest, WithoutASettingsFileTheOutputIsOnWithTheTCPServerOnly) {
    // A reference to the live settings: the checks after LoadSettings see the loaded values
    // without asking again.
    const CScoreboardSettings& s = stream.GetSettings();
    EXPECT_EQ(s.enabled, 0);  // constructed, nothing read yet
    EXPECT_EQ(s.numberOfLines, 0);

    stream.LoadSettings();
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.comPort, 0);
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.parity, kDFParityNone);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.stopBits, kDFStopBitsOne);
    EXPECT_EQ(s.tcpPort, 50000);
    EXPECT_EQ(s.sendSP, 0);
    EXPECT_EQ(s.sendSR, 0);
    EXPECT_EQ(s.numberOfLines, 75);
    EXPECT_FALSE(stream.GetSerialPort().IsOpen());
    // Port 50000 may be taken on a test machine; then the failure is in the log.
    if (stream.GetTCPServer().IsRunning())
        EXPECT_EQ(stream.GetTCPServer().GetPort(), 50000);
    else
        EXPECT_TRUE(log.Contains("cannot listen on port 50000")) << log.All();
    EXPECT_EQ(stream.GetClientCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Config("Scoreboard.ini")));  // reading creates nothing
}

TEST_F(OutputStreamTest, SettingsAreSavedForPythonsParserAndReadBack) {
    Configure(0, 0);
    // A section the output does not own; saving must leave it in the file.
    folder.Write("Scoreboard.ini", "Other", {{"Kept", "yes"}});
    stream.LoadSettings();
    CScoreboardSettings changed = stream.GetSettings();
    changed.baudRate = 19200;
    changed.parity = kDFParityOdd;
    changed.dataBits = 7;
    changed.stopBits = kDFStopBitsTwo;
    changed.hold = 1;  // never stored
    changed.sendSP = 1;
    changed.sendSR = 1;
    changed.numberOfLines = 40;
    Apply(changed);
    stream.SaveSettings();

    // The whole map is compared, so an extra key would fail as well. The hold set above has no key
    // here.
    std::map<std::string, std::string> expected = {
        {"KSEnable", "1"},   {"KSComPort", "0"},       {"KSBaudrate", "19200"}, {"KSParity", "2"},
        {"KSDatabits", "7"}, {"KSStopbits", "2"},      {"KSTCPIPPort", "0"},    {"KSEnableSP", "1"},
        {"KSEnableSR", "1"}, {"KSNumberOfLines", "40"}};
    EXPECT_EQ(ParseWithPython(folder.Config("Scoreboard.ini"), "Modules\\Datafeed"), expected);
    EXPECT_EQ(ParseWithPython(folder.Config("Scoreboard.ini"), "Other"),
              (std::map<std::string, std::string>{{"Kept", "yes"}}));

    // A second stream on the same file shows what survives a restart: all the changes except the
    // hold, which is expected to be 0 again.
    RecordingLog otherLog;
    COutputStream reread(otherLog);
    reread.LoadSettings();
    changed.hold = 0;
    EXPECT_EQ(reread.GetSettings(), changed);
}

TEST_F(OutputStreamTest, AMissingConfigFolderIsMadeOnSaving) {
    // Nothing has been loaded or configured at this point, yet saving still has to create the
    // folder and write all ten keys.
    std::filesystem::remove_all(folder.Path() / "Config");
    stream.SaveSettings();
    EXPECT_EQ(ParseWithPython(folder.Config("Scoreboard.ini"), "Modules\\Datafeed").size(), 10u);
}

TEST_F(OutputStreamTest, RecordsReachTheLineByClassAndTheTCPClientsInOrder) {
    Configure(0);
    stream.LoadSettings();
    ASSERT_TRUE(stream.GetSerialPort().IsOpen()) << log.All();
    auto client = Connect();
    // The open serial line counts as one client, next to the one TCP client.
    EXPECT_EQ(stream.GetClientCount(), 2);

    // A record larger than the terminal holds keeps the writer busy while the others queue.
    const std::string blocker = std::string(256 * 1024, 'B') + "\r\n";
    stream.KSSendRecord(1, blocker);
    // An empty queue means that the writer has taken the blocker and is busy with it. Only from
    // here on do the next records stay queued together, where their class decides the order.
    ASSERT_TRUE(WaitUntil([&] { return stream.GetSerialPort().GetBytesQueued() == 0; }));
    stream.KSSendRecord(3, "$C,3\r\n");
    stream.KSSendRecord(2, "$A,2\r\n");
    stream.KSSendRecord(1, "$F,1\r\n");
    EXPECT_EQ(stream.GetRecordCounter(), 4u);

    // The serial line sends the waiting records by class, 1 before 2 before 3, although they were
    // given in the opposite order; TCP clients get them as they were given. The 18 bytes are three
    // records of six.
    EXPECT_EQ(terminal.Read(blocker.size() + 18), blocker + "$F,1\r\n$A,2\r\n$C,3\r\n");
    EXPECT_EQ(Receive(*client, blocker.size() + 18), blocker + "$C,3\r\n$A,2\r\n$F,1\r\n");
}

TEST_F(OutputStreamTest, WhileHeldOnlyClassOnePassesAndNothingIsKeptForLater) {
    auto client = StartWithClient();
    CScoreboardSettings held = stream.GetSettings();
    held.hold = 1;
    Apply(held);
    EXPECT_EQ(stream.GetHold(), 1);

    // The hold drops classes 2 and 3 on both outputs at the moment of sending, so lifting it later
    // brings nothing back.
    stream.KSSendRecord(2, "$A,dropped\r\n");
    stream.KSSendRecord(3, "$C,dropped\r\n");
    stream.KSSendRecord(1, "$F,flag\r\n");
    held.hold = 0;
    Apply(held);
    stream.KSSendRecord(2, "$A,after\r\n");

    // Nine bytes of flag record and ten of the later one: had a dropped record been kept, it would
    // show up within these 19 bytes.
    EXPECT_EQ(terminal.Read(19), "$F,flag\r\n$A,after\r\n");
    EXPECT_EQ(Receive(*client, 19), "$F,flag\r\n$A,after\r\n");
    // Records refused by a hold are not counted as dropped; that counter belongs to the serial
    // queue.
    EXPECT_EQ(stream.GetSerialPort().GetDroppedRecords(), 0u);
}

TEST_F(OutputStreamTest, ConsoleSettingsOutsideTheirRangesAreRefused) {
    // A known port rather than 0, so that each refusal can be checked against the exact number
    // that has to stay in force.
    int port = FreePort();
    Configure(port);
    stream.LoadSettings();
    ASSERT_EQ(stream.GetTCPServer().GetPort(), port) << log.All();
    stream.KSSendRecord(2, "$B,x\r\n");
    ASSERT_EQ(terminal.Read(6), "$B,x\r\n");
    // These six bytes serve as a marker. Reopening the line sets the count back to 0, so a count
    // still at 6 shows that the line was left alone.
    ASSERT_TRUE(WaitUntil([&] { return stream.GetSerialPort().GetBytesSent() == 6; }));
    const CScoreboardSettings current = stream.GetSettings();

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(CScoreboardSettings&);
    };
    const Case serialCases[] = {
        {"COM 256", [](CScoreboardSettings& s) { s.comPort = 256; }},
        {"COM -1", [](CScoreboardSettings& s) { s.comPort = -1; }},
        {"14400 baud", [](CScoreboardSettings& s) { s.baudRate = 14400; }},
        {"0 baud", [](CScoreboardSettings& s) { s.baudRate = 0; }},
        {"4 data bits", [](CScoreboardSettings& s) { s.dataBits = 4; }},
        {"9 data bits", [](CScoreboardSettings& s) { s.dataBits = 9; }},
        {"parity 5", [](CScoreboardSettings& s) { s.parity = 5; }},
        {"stop bits 3", [](CScoreboardSettings& s) { s.stopBits = 3; }},
    };
    // One bad serial value refuses the serial settings as a group, but not the rest of the
    // message: the number of lines changes to 12 each time.
    for (const Case& row : serialCases) {
        SCOPED_TRACE(row.name);
        CScoreboardSettings bad = current;
        row.change(bad);
        bad.numberOfLines = 12;  // taken all the same
        // The log is emptied for each case, so an earlier refusal cannot satisfy the check below.
        log.lines.clear();
        Apply(bad);
        CScoreboardSettings expected = current;
        expected.numberOfLines = 12;
        EXPECT_EQ(stream.GetSettings(), expected);
        EXPECT_TRUE(log.Contains("Scoreboard serial settings refused")) << log.All();
        // The line was not reopened: its count goes on.
        EXPECT_EQ(stream.GetSerialPort().GetBytesSent(), 6);
    }

    // Besides the values outside the port range, 51000 and 51001 are refused as well, though they
    // are valid port numbers.
    for (int badPort : {0, -1, 65536, 51000, 51001}) {
        SCOPED_TRACE(badPort);
        CScoreboardSettings bad = stream.GetSettings();
        bad.tcpPort = badPort;
        log.lines.clear();
        Apply(bad);
        EXPECT_EQ(stream.GetSettings().tcpPort, port);
        EXPECT_EQ(stream.GetTCPServer().GetPort(), port);  // stopped and started again on it
        EXPECT_TRUE(log.Contains("Scoreboard TCP port " + std::to_string(badPort) + " refused")) << log.All();
    }

    // A good port is taken: the server moves there.
    int moved = FreePort();
    CScoreboardSettings good = stream.GetSettings();
    good.tcpPort = moved;
    Apply(good);
    EXPECT_EQ(stream.GetTCPServer().GetPort(), moved);
    EXPECT_TRUE(log.Contains("Scoreboard settings changed")) << log.All();
}

TEST_F(OutputStreamTest, HoldAndResultSettingsLeaveTheOutputsAlone) {
    auto client = StartWithOneRecordSent();

    CScoreboardSettings changed = stream.GetSettings();
    changed.hold = 1;
    changed.sendSP = 1;
    changed.sendSR = 1;
    // None of the four changed fields describes a connection, so neither the serial line nor the
    // TCP server may be restarted for them.
    changed.numberOfLines = 20;
    Apply(changed);
    EXPECT_EQ(stream.GetSettings(), changed);
    EXPECT_EQ(stream.GetRecordCounter(), 1u);  // the line was not reopened
    EXPECT_EQ(stream.GetSerialPort().GetBytesSent(), 6);
    // Class 1, because the hold just applied would stop other records.
    stream.KSSendRecord(1, "$F,2\r\n");
    EXPECT_EQ(terminal.Read(6), "$F,2\r\n");
    EXPECT_EQ(Receive(*client, 6), "$F,2\r\n");
}

TEST_F(OutputStreamTest, ANewBaudRateReopensTheLineAndKeepsTheTCPClients) {
    auto client = StartWithOneRecordSent();

    CScoreboardSettings faster = stream.GetSettings();
    faster.baudRate = 115200;
    Apply(faster);
    termios line = terminal.Settings();
    // The speed is read back from the terminal itself, which shows that the new rate reached the
    // line and not just the settings.
    EXPECT_EQ(::cfgetospeed(&line), B115200);
    // Reopening the line starts both the record counter and the sent bytes from zero; the TCP side
    // keeps its client through it.
    EXPECT_EQ(stream.GetRecordCounter(), 0u);
    EXPECT_EQ(stream.GetSerialPort().GetBytesSent(), 0);
    EXPECT_EQ(stream.GetTCPServer().GetConnectionCount(), 1);

    stream.KSSendRecord(2, "$B,2\r\n");
    EXPECT_EQ(terminal.Read(6), "$B,2\r\n");
    EXPECT_EQ(Receive(*client, 6), "$B,2\r\n");
}

TEST_F(OutputStreamTest, SwitchingOffWithANewTCPPortClosesBoth) {
    auto client = StartWithClient();
    CScoreboardSettings off = stream.GetSettings();
    // Switching off and a new port arrive in one message. The port is stored, but the server must
    // not start on it while the output is off.
    off.enabled = 0;
    off.tcpPort = FreePort();
    Apply(off);
    EXPECT_FALSE(stream.GetSerialPort().IsOpen());
    EXPECT_EQ(stream.GetTCPServer().IsRunning(), 0);
    EXPECT_EQ(stream.GetClientCount(), 0);
    EXPECT_TRUE(IsClosed(*client));
    // With both outputs closed, even a class 1 record has nowhere to go, and sending it must do no
    // harm.
    stream.KSSendRecord(1, "$F,none\r\n");
    EXPECT_FALSE(terminal.HasData());

    // On again: both come back, the server on the port that was taken while off.
    CScoreboardSettings on = stream.GetSettings();
    on.enabled = 1;
    Apply(on);
    EXPECT_TRUE(stream.GetSerialPort().IsOpen());
    EXPECT_EQ(stream.GetTCPServer().GetPort(), off.tcpPort);
}

TEST_F(OutputStreamTest, AShortSettingsBodyChangesNothing) {
    Configure(0);
    stream.LoadSettings();
    const CScoreboardSettings before = stream.GetSettings();
    CKXBuffer body(64);
    body << 0 << 4 << 19200;  // three of eleven fields
    body.Reset();
    // The exception is thrown as a pointer; the holder takes it over, so it is released when the
    // test ends.
    CQRVExceptionPtr caught;
    try {
        stream.MessageToSettings(body);
    } catch (CQRVException* e) {
        caught.reset(e);
    }
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->GetTrace().back(), "COutputStream::MessageToSettings()");
    // The message ends after three fields, and not even those three may have been applied: a body
    // counts as a whole or not at all.
    EXPECT_EQ(stream.GetSettings(), before);
    EXPECT_TRUE(stream.GetSerialPort().IsOpen());
}

TEST_F(OutputStreamTest, StatisticsShowTheLineAndEveryClient) {
    auto first = StartWithOneRecordSent();
    // The second client joins after the first record, so the totals differ: 12 bytes for the first
    // client and 6 for the second.
    auto second = Connect();
    EXPECT_EQ(stream.GetClientCount(), 3);
    stream.KSSendRecord(2, "$B,2\r\n");
    ASSERT_EQ(terminal.Read(6), "$B,2\r\n");
    ASSERT_EQ(Receive(*first, 6), "$B,2\r\n");
    ASSERT_EQ(Receive(*second, 6), "$B,2\r\n");
    ASSERT_TRUE(WaitUntil([&] { return stream.GetSerialPort().GetBytesSent() == 12; }));

    // The counts follow the sends: wait until the body shows every byte sent.
    struct Output {
        DWORD address = 0, handle = 0;
        int queued = 0, sent = 0, rate = 0;
    };
    int comPort = -1;
    Output serial;
    std::vector<Output> clients;
    // Each attempt builds a new body and reads it from the start, because the counters may still
    // lag behind the bytes already received.
    ASSERT_TRUE(WaitUntil([&] {
        CKXBuffer body(64);
        stream.InformationToMessage(body);
        body.Reset();
        int count = 0;
        // The serial line's port, queued bytes, sent bytes and rate come first, then the number of
        // TCP clients; five values for each client follow.
        body >> comPort >> serial.queued >> serial.sent >> serial.rate >> count;
        clients.assign(static_cast<size_t>(count), Output());
        for (Output& c : clients)
            body >> c.address >> c.handle >> c.queued >> c.sent >> c.rate;
        // No bytes may be left over, so the field order read here matches the whole body.
        EXPECT_EQ(body.GetBytesLeft(), 0u);
        return clients.size() == 2 && clients[0].sent == 12 && clients[1].sent == 6;
    }));
    EXPECT_EQ(comPort, 3);
    EXPECT_EQ(serial.queued, 0);
    EXPECT_EQ(serial.sent, 12);
    for (const Output& c : clients) {
        EXPECT_EQ(c.address, platform::kIpv4Loopback);
        EXPECT_GE(c.handle, kDFFirstConnectionHandle);
        EXPECT_EQ(c.queued, 0);
    }
    // Both clients come from the same address, so only the handle tells them apart.
    EXPECT_NE(clients[0].handle, clients[1].handle);

    // Clearing empties the line's queue only.
    const std::string blocker = std::string(256 * 1024, 'B') + "\r\n";
    // The blocker keeps the serial writer busy, so the next record stays in the queue where
    // clearing can be seen.
    stream.KSSendRecord(1, blocker);
    ASSERT_TRUE(WaitUntil([&] { return stream.GetSerialPort().GetBytesQueued() == 0; }));
    stream.KSSendRecord(2, "$A,1\r\n");
    // With both arguments 0 nothing is cleared, and the six bytes of the waiting record remain.
    stream.ClearBuffers(0, 0);
    EXPECT_EQ(stream.GetSerialPort().GetBytesQueued(), 6);
    // A first argument of 1 empties the serial queue. The TCP client still gets the record, and
    // the blocker, already with the writer, still reaches the terminal in full.
    stream.ClearBuffers(1, 0);
    EXPECT_EQ(stream.GetSerialPort().GetBytesQueued(), 0);
    EXPECT_EQ(Receive(*first, blocker.size() + 6), blocker + "$A,1\r\n");
    EXPECT_EQ(terminal.Read(blocker.size()), blocker);
}

TEST_F(OutputStreamTest, ALineThatCannotBeOpenedLeavesTheTCPServerServing) {
    Configure(0, 5);  // COM5 has no entry: /dev/ttyS4, absent or not ours
    folder.Write("Server.ini", kSerialPortsSection, {{"COM5", "/dev/no-such-serial-line"}});
    stream.LoadSettings();
    EXPECT_FALSE(stream.GetSerialPort().IsOpen());
    EXPECT_TRUE(log.Contains("Error: COM5 - Cannot open port.")) << log.All();
    EXPECT_EQ(stream.GetTCPServer().IsRunning(), 1);
    auto client = Connect();
    // Only the TCP client counts here, since a serial line that is not open adds nothing.
    EXPECT_EQ(stream.GetClientCount(), 1);
    CKXBuffer body(64);
    stream.InformationToMessage(body);
    body.Reset();
    int comPort = -1;
    body >> comPort;
    // The statistics report port 0 for a line that is not open, although the settings name COM5.
    EXPECT_EQ(comPort, 0);
}

TEST_F(OutputStreamTest, TheQueueAndConnectionLimitsComeFromServerIni) {
    Configure(0);
    // The limits are read from Server.ini while the settings load, so they have to be written
    // before LoadSettings.
    folder.Write("Server.ini", COutputStream::kServerSection,
                 {{COutputStream::kTCPQueueLimitKey, "100"},
                  {COutputStream::kSerialQueueLimitKey, "0"},
                  {COutputStream::kMaxConnectionsKey, "40"},
                  {COutputStream::kMaxConnectionsPerComputerKey, "3"}});
    stream.LoadSettings();
    EXPECT_EQ(stream.GetTCPServer().GetMaxConnections(), 40u);
    EXPECT_EQ(stream.GetTCPServer().GetMaxConnectionsPerComputer(), 3u);
    auto client = Connect();
    // Nobody reads the client: the system buffers fill, then the queue passes 100 bytes.
    const std::string record = datafeedtest::NumberedRecord(0, 4000);
    // The condition itself sends a record of 4000 bytes on each try. The loop goes on until the
    // unread data passes the queue limit and the server drops the client.
    EXPECT_TRUE(WaitUntil([&] {
        stream.KSSendRecord(2, record);
        return stream.GetTCPServer().GetConnectionCount() == 0;
    }));
    // The one client left in the count is the serial line; the log has to name the limit that was
    // passed.
    EXPECT_TRUE(WaitUntil([&] {
        return stream.GetClientCount() == 1 && log.Contains("passed the limit of 100");
    })) << log.All();
    // No limit on the line: nothing was dropped although the terminal read nothing.
    EXPECT_EQ(stream.GetSerialPort().GetDroppedRecords(), 0u);
}

TEST_F(OutputStreamTest, AnOutputSwitchedOffInTheFileOpensNothing) {
    Configure(0);
    // This replaces the 1 that Configure wrote, so loading has to leave both outputs closed.
    folder.Write("Scoreboard.ini", COutputStream::kSection, {{"KSEnable", "0"}});
    stream.LoadSettings();
    EXPECT_FALSE(stream.GetSerialPort().IsOpen());
    EXPECT_EQ(stream.GetTCPServer().IsRunning(), 0);
    EXPECT_EQ(stream.GetClientCount(), 0);
}

}  // namespace output_stream_test

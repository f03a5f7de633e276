// The scoreboard TCP server against real clients on loopback: Python readers in processes of
// their own (reading, stalled, gone) and plain sockets where many connections are needed, from
// 127.0.0.x where they play several computers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/KXBuffer.h"
#include "platform/Socket.h"
#include "server/datafeed/TCPIPServer.h"
#include "server/datafeed/tests/DatafeedTestSupport.h"

namespace tcpipserver_test {

using datafeedtest::NumberedRecord;
using datafeedtest::PythonReader;
using datafeedtest::RecordingLog;
using datafeedtest::WaitUntil;

// One connection's entry in the server's statistics. Statistics() reads the fields one by one, so
// the order of its extractions, not the order of these members, has to match what
// StatisticsToMessage() writes.
struct ConnectionStatistics {
    DWORD address = 0;
    DWORD handle = 0;
    int queued = 0;
    int sent = 0;
    int rate = 0;
};

// Lets the server write its statistics into a buffer, then reads them back: first a count, then
// five values for each connection. Tests rely on the order of the result, since they take stats[0]
// and stats[2] to be particular clients.
std::vector<ConnectionStatistics> Statistics(CTCPIPServer& server) {
    CKXBuffer body(64);
    server.StatisticsToMessage(body);
    body.Reset();
    // A negative count becomes an empty list below; cast to size_t unchecked it would ask for a
    // gigantic vector.
    int count = -1;
    body >> count;
    std::vector<ConnectionStatistics> connections(static_cast<size_t>(count < 0 ? 0 : count));
    for (ConnectionStatistics& c : connections)
        body >> c.address >> c.handle >> c.queued >> c.sent >> c.rate;
    // Nothing may be left over: a value added to the server's message but not read here shows up
    // as unread bytes.
    EXPECT_EQ(body.GetBytesLeft(), 0u);
    return connections;
}

// A client of loopback address `source` (127.0.0.x plays computer x) connected to `port`; null
// when it could not connect.
std::unique_ptr<platform::TcpConnection> ConnectFrom(DWORD source, int port) {
    // Close-on-exec keeps reader processes started later from inheriting the descriptor, which
    // would hold the connection open after the test has dropped its client.
    platform::SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsValid())
        return nullptr;
    // The local port stays 0, so the kernel picks a free one and only the address is fixed. Both
    // addresses are stored as they come, already in network byte order; only the port needs
    // htons().
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = source;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = platform::kIpv4Loopback;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(socket.Get(), reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)
        return nullptr;
    auto client = std::make_unique<platform::TcpConnection>();
    // The connection takes over the socket; a true result is an error.
    if (client->Adopt(std::move(socket)))
        return nullptr;
    return client;
}

// Whether the server closed the client (at once, without a record).
bool IsClosed(platform::TcpConnection& client) {
    // Tries to receive a single byte. If one arrives, or the wait ends in another error such as a
    // timeout, the client does not count as closed.
    char byte = 0;
    size_t received = 0;
    std::error_code ec = client.ReceiveSome(&byte, 1, received, 20000);
    // A close by the server can reach the client as an orderly end or as a reset, so both count.
    return ec == platform::SocketErrc::kPeerClosed || ec == std::errc::connection_reset;
}

// Gives each test a fresh server that is already listening, and helpers that poll it. Polling is
// needed because accepting and sending go on apart from the test's own calls.
class TCPIPServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, which is then read back. A failed assertion
        // here keeps the test body from running against a server that is not there.
        ASSERT_EQ(server.Start(0), 1) << Log();
        port = server.GetPort();
        ASSERT_NE(port, 0);
    }
    // Flushes the relay into the log first, so that the text includes what the server has logged
    // up to this call.
    std::string Log() {
        relay.Flush(log);
        return log.All();
    }
    // A client's connect can succeed before the server has taken the connection up, so tests wait
    // here before they write records meant for it. The count must match exactly; one too many also
    // fails.
    bool WaitForConnections(int count) {
        return WaitUntil([&] { return server.GetConnectionCount() == count; });
    }
    // Records still queued at a stop are dropped with their connections: this waits until every
    // queue has been sent.
    bool WaitUntilAllSent() {
        // An empty list counts as all sent, so this also succeeds when no client is connected.
        return WaitUntil([&] {
            for (const ConnectionStatistics& c : Statistics(server))
                if (c.queued != 0)
                    return false;
            return true;
        });
    }

    // The order of these members matters: they are destroyed in reverse, so the server goes before
    // the relay it was constructed with.
    RecordingLog log;
    CLogRelay relay;
    CTCPIPServer server{relay};
    int port = 0;
};

// Two readers get 25 records and a third, connected after the first 20, gets the last 5. Then the
// byte counts in the statistics are checked against the lengths of the records.
TEST_F(TCPIPServerTest, ReadersGetEveryRecordInOrderAndALateOneOnlyWhatFollows) {
    PythonReader first, second, late;
    ASSERT_TRUE(first.Start(port, "lines"));
    ASSERT_TRUE(second.Start(port, "lines"));
    ASSERT_TRUE(WaitForConnections(2));

    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        // Kept without the line end, as the readers report their records; the byte totals below
        // add 2 for each "\r\n".
        sent.push_back("$N," + std::to_string(i) + ",\"record\"");
        server.WriteToPorts(sent.back() + "\r\n");
    }
    // Connected only now, and waited for before the next record, so its share begins exactly at
    // record 20.
    ASSERT_TRUE(late.Start(port, "lines"));
    ASSERT_TRUE(WaitForConnections(3));
    for (int i = 20; i < 25; ++i) {
        sent.push_back("$N," + std::to_string(i) + ",\"record\"");
        server.WriteToPorts(sent.back() + "\r\n");
    }

    ASSERT_TRUE(first.WaitForRecords(25));
    ASSERT_TRUE(second.WaitForRecords(25));
    ASSERT_TRUE(late.WaitForRecords(5));
    EXPECT_EQ(first.Records(), sent);
    EXPECT_EQ(second.Records(), sent);
    EXPECT_EQ(late.Records(), std::vector<std::string>(sent.begin() + 20, sent.end()));

    size_t total = 0;
    for (const std::string& record : sent)
        total += record.size() + 2;
    ASSERT_TRUE(WaitUntilAllSent());  // the counts follow the sends
    // Record 0 is 13 characters and 15 bytes with its line end, records 10 to 24 are 16 bytes
    // each. So the total is 10 * 15 + 15 * 16 = 390 bytes, and the late reader's share 5 * 16 =
    // 80.
    std::vector<ConnectionStatistics> stats = Statistics(server);
    ASSERT_EQ(stats.size(), 3u);
    std::set<DWORD> handles;
    for (const ConnectionStatistics& c : stats) {
        EXPECT_EQ(c.address, platform::kIpv4Loopback);
        EXPECT_GE(c.handle, kDFFirstConnectionHandle);
        EXPECT_EQ(c.queued, 0);
        handles.insert(c.handle);
    }
    EXPECT_EQ(handles.size(), 3u);
    size_t lateTotal = 0;
    for (size_t i = 20; i < sent.size(); ++i)
        lateTotal += sent[i].size() + 2;
    // It does not matter which of the two early readers is stats[0], as both got everything;
    // stats[2] has to be the late one.
    EXPECT_EQ(stats[0].sent, static_cast<int>(total));
    EXPECT_EQ(stats[2].sent, static_cast<int>(lateTotal));
    EXPECT_NE(Log().find("Scoreboard client 127.0.0.1 (handle "), std::string::npos) << Log();
}

// A reader that stops reading falls behind until its queue passes the limit and it is dropped;
// meanwhile the other reader gets every record, and the dropped one got an unbroken beginning.
TEST_F(TCPIPServerTest, AStalledReaderIsDroppedWhileTheOtherKeepsUp) {
    // 65536 bytes, the number expected in the log line below.
    server.SetQueueLimit(64 * 1024);
    PythonReader reading, stalled;
    // Started before the stalled one because the loop below takes stats[0] to be the reading
    // client.
    ASSERT_TRUE(reading.Start(port, "count"));
    ASSERT_TRUE(stalled.Start(port, "stall"));
    ASSERT_TRUE(WaitForConnections(2));

    // In batches far below the limit, each read by the reading client before the next: only the
    // stalled client's queue grows.
    int sent = 0;
    const int most = 300000;  // some 30 MB; the drop comes long before
    // Ends as soon as a client is dropped; the upper bound keeps the test from running forever if
    // none ever is.
    while (server.GetConnectionCount() == 2 && sent < most) {
        for (int i = 0; i < 100; ++i)
            server.WriteToPorts(NumberedRecord(sent++, 90));
        // Waits until the reading client's queue is empty. An empty list ends the wait too, so
        // losing both clients is reported by the assertion after the loop.
        ASSERT_TRUE(WaitUntil([&] {
            std::vector<ConnectionStatistics> stats = Statistics(server);
            return stats.empty() || stats[0].queued == 0;
        }));
    }
    ASSERT_EQ(server.GetConnectionCount(), 1) << sent << " records sent\n" << Log();
    EXPECT_NE(Log().find("dropped: its queue passed the limit of 65536 bytes"), std::string::npos) << Log();

    // What was sent before the drop can still be read by the stalled client, so it is told to read
    // on and sum up what it got.
    ASSERT_TRUE(stalled.Process().Send("read"));
    std::vector<long> dropped = stalled.WaitForSummary();
    ASSERT_EQ(dropped.size(), 4u);
    // Some records arrived, but fewer than were written, as the rest went with the dropped queue.
    EXPECT_GT(dropped[0], 0);
    EXPECT_LT(dropped[0], sent);
    EXPECT_EQ(dropped[1], 0);
    EXPECT_EQ(dropped[3], 1);

    ASSERT_TRUE(WaitUntilAllSent());
    server.Stop();
    std::vector<long> all = reading.WaitForSummary();
    // The summary of a client that missed nothing: after 500 records, numbered from 0, it would be
    // 500, 0, 499, 1.
    EXPECT_EQ(all, (std::vector<long>{sent, 0, sent - 1, 1}));
    EXPECT_TRUE(reading.Process().WaitForLine("end eof").has_value());
}

// A reader that went away is noticed when sends to it fail; it leaves the statistics.
TEST_F(TCPIPServerTest, AGoneReaderIsDroppedAtItsNextSends) {
    PythonReader staying, gone;
    ASSERT_TRUE(staying.Start(port, "count"));
    ASSERT_TRUE(gone.Start(port, "gone"));
    // The client has closed its end before the count is checked, yet the server still counts two:
    // without a send it does not notice.
    ASSERT_TRUE(gone.Process().WaitForLine("closed").has_value());
    ASSERT_TRUE(WaitForConnections(2));

    int sent = 0;
    // One send is not enough, as the first to a closed peer can still succeed locally and only its
    // answer makes a later one fail. Every attempt is counted in `sent`, because the staying
    // reader gets those records as well.
    EXPECT_TRUE(WaitUntil([&] {
        server.WriteToPorts(NumberedRecord(sent++));
        return server.GetConnectionCount() == 1;
    }));
    EXPECT_NE(Log().find("dropped: send failed"), std::string::npos) << Log();
    ASSERT_EQ(Statistics(server).size(), 1u);

    ASSERT_TRUE(WaitUntilAllSent());
    server.Stop();
    EXPECT_EQ(staying.WaitForSummary(), (std::vector<long>{sent, 0, sent - 1, 1}));
}

// Covers the whole cycle: serving, stopping, stopping twice, starting again, and stopping a server
// that never ran.
TEST_F(TCPIPServerTest, StopClosesEveryConnectionAndTheServerStartsAgain) {
    PythonReader readers[3];
    for (PythonReader& reader : readers)
        ASSERT_TRUE(reader.Start(port, "count"));
    ASSERT_TRUE(WaitForConnections(3));
    server.WriteToPorts(NumberedRecord(0));
    ASSERT_TRUE(WaitUntilAllSent());

    server.Stop();
    EXPECT_EQ(server.IsRunning(), 0);
    // From here on the fixture's `port` is out of date; the restarted server is asked for its new
    // one.
    EXPECT_EQ(server.GetPort(), 0);
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_TRUE(Statistics(server).empty());
    for (PythonReader& reader : readers) {
        // One record with number 0 arrived, followed by the end of the connection.
        EXPECT_EQ(reader.WaitForSummary(), (std::vector<long>{1, 0, 0, 1}));
        EXPECT_TRUE(reader.Process().WaitForLine("end eof").has_value());
    }
    server.Stop();  // stopped already: returns at once

    ASSERT_EQ(server.Start(0), 1);
    PythonReader again;
    ASSERT_TRUE(again.Start(server.GetPort(), "lines"));
    ASSERT_TRUE(WaitForConnections(1));
    server.WriteToPorts("$B,1,\"again\"\r\n");
    ASSERT_TRUE(again.WaitForRecords(1));
    EXPECT_EQ(again.Records().front(), "$B,1,\"again\"");

    CTCPIPServer neverStarted(relay);
    neverStarted.Stop();
    EXPECT_EQ(neverStarted.IsRunning(), 0);
}

TEST_F(TCPIPServerTest, ConnectionsPastSixtyFourAreRefused) {
    // Spread over computers, as a site's scoreboards are: one computer may hold 16.
    EXPECT_EQ(server.GetMaxConnections(), 64u);
    EXPECT_EQ(server.GetMaxConnectionsPerComputer(), 16u);
    std::vector<std::unique_ptr<platform::TcpConnection>> clients;
    for (size_t i = 0; i < CTCPIPServer::kMaxConnections; ++i) {
        const auto computer = static_cast<BYTE>(2 + i / CTCPIPServer::kMaxConnectionsPerComputer);
        clients.push_back(ConnectFrom(platform::MakeIpv4(127, 0, 0, computer), port));
        ASSERT_NE(clients.back(), nullptr);
        // One at a time: the listening socket's backlog is 10.
        ASSERT_TRUE(WaitForConnections(static_cast<int>(clients.size())));
    }

    // Computer 9 holds no connection yet, so only the total can be the reason for refusing it. Its
    // connect still succeeds; the refusal is the close that follows.
    std::unique_ptr<platform::TcpConnection> refused = ConnectFrom(platform::MakeIpv4(127, 0, 0, 9), port);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(IsClosed(*refused));
    EXPECT_EQ(server.GetConnectionCount(), 64);
    EXPECT_NE(Log().find("Scoreboard client 127.0.0.9 refused: 64 clients are served already."),
              std::string::npos)
        << Log();

    // The refusal must not disturb those already served: the first and the last client still get
    // the record, 6 bytes long.
    server.WriteToPorts("$F,1\r\n");
    for (const auto& client : {clients.front().get(), clients.back().get()}) {
        char got[6] = {};
        ASSERT_FALSE(client->ReceiveExactly(got, sizeof got, 20000));
        EXPECT_EQ(std::string(got, sizeof got), "$F,1\r\n");
    }
}

TEST_F(TCPIPServerTest, OneComputerCannotTakeTheSlotsOfOthers) {
    // Five clients in total and two for each computer, small enough to reach both limits in a few
    // steps.
    server.SetConnectionLimits(5, 2);
    struct Step {
        const char* name;
        BYTE computer;
        bool served;
    };
    // The order matters, as each step builds on those before. The served count runs 1, 2, 2, 3, 4,
    // 4, 5, 5: computers 2 and 3 meet their own limit, computer 5 the total.
    const Step steps[] = {
        {"first of computer 2", 2, true},  {"second of computer 2", 2, true},
        {"third of computer 2", 2, false}, {"first of computer 3", 3, true},
        {"second of computer 3", 3, true}, {"third of computer 3", 3, false},
        {"first of computer 4", 4, true},  {"first of computer 5, past the total", 5, false},
    };
    std::vector<std::unique_ptr<platform::TcpConnection>> served;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::unique_ptr<platform::TcpConnection> client =
            ConnectFrom(platform::MakeIpv4(127, 0, 0, step.computer), port);
        ASSERT_NE(client, nullptr);
        if (step.served) {
            // Held here so that the connection stays open; a refused client is destroyed at the
            // end of its step.
            served.push_back(std::move(client));
            ASSERT_TRUE(WaitForConnections(static_cast<int>(served.size())));
        } else {
            EXPECT_TRUE(IsClosed(*client));
            EXPECT_EQ(server.GetConnectionCount(), static_cast<int>(served.size()));
        }
    }
    std::set<DWORD> addresses;
    for (const ConnectionStatistics& c : Statistics(server))
        addresses.insert(c.address);
    EXPECT_EQ(addresses, (std::set<DWORD>{platform::MakeIpv4(127, 0, 0, 2), platform::MakeIpv4(127, 0, 0, 3),
                                          platform::MakeIpv4(127, 0, 0, 4)}));

    // A flood of refusals is one line and, at the end, one summary.
    for (int i = 0; i < 20; ++i) {
        // Both limits are reached now, and the log checks below expect the computer's own limit to
        // be the reason given.
        std::unique_ptr<platform::TcpConnection> client = ConnectFrom(platform::MakeIpv4(127, 0, 0, 2), port);
        ASSERT_NE(client, nullptr);
        EXPECT_TRUE(IsClosed(*client));
    }
    // A client that leaves makes room for its computer, once a send has found it gone.
    served.front().reset();
    ASSERT_TRUE(WaitUntil([&] {
        server.WriteToPorts("$F,1\r\n");
        return server.GetConnectionCount() == 4;
    }));
    // Computer 2 is down to one client and the total to four, so this one fits under both limits.
    std::unique_ptr<platform::TcpConnection> again = ConnectFrom(platform::MakeIpv4(127, 0, 0, 2), port);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(WaitForConnections(5));

    server.Stop();
    const std::string log = Log();
    EXPECT_NE(log.find("Scoreboard client 127.0.0.2 refused: 2 clients of that computer are served already."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Scoreboard client 127.0.0.5 refused: 5 clients are served already."),
              std::string::npos)
        << log;
    // The third client of computer 3 and the 20 of the flood make 21. The line quotes the first of
    // them, hence 127.0.0.3.
    EXPECT_NE(
        log.find("21 more like this within 60 s: Scoreboard client 127.0.0.3 refused: 2 clients of that "
                 "computer are served already."),
        std::string::npos)
        << log;
    // Counts the refusals in the log: the first for computer 2, the one for computer 5, and the
    // summary, which contains the same words.
    size_t lines = 0;
    for (size_t at = log.find(" refused: "); at != std::string::npos; at = log.find(" refused: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << log;
}

// Works without the fixture, whose server would be running already.
TEST(TCPIPServerStartTest, APortThatCannotBeListenedOnLeavesTheServerStopped) {
    // Stays open to the end of the test, so its port remains taken while the server tries to
    // listen on it.
    platform::TcpListener taken;
    ASSERT_FALSE(taken.Open(platform::kIpv4Any, 0));
    RecordingLog log;
    CLogRelay relay;
    CTCPIPServer server(relay);
    EXPECT_EQ(server.Start(taken.GetLocalPort()), 0);
    // One past 65535, the highest port number.
    EXPECT_EQ(server.Start(65536), 0);
    EXPECT_EQ(server.IsRunning(), 0);
    // Writing to and stopping a server that did not start must simply return.
    server.WriteToPorts("$F,1\r\n");
    server.Stop();
    relay.Flush(log);
    EXPECT_TRUE(log.Contains("cannot listen on port " + std::to_string(taken.GetLocalPort()))) << log.All();
    EXPECT_TRUE(log.Contains("65536 is no port")) << log.All();
}

}  // namespace tcpipserver_test

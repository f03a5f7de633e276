// The outputs for real: the TCP server on a loopback port the system picks, read by several
// clients and decoded by the second codec (feed_codec.py); multicast to a group on the loopback
// interface; the serial line on a pseudo-terminal. Nothing leaves this computer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/IniFile.h"
#include "feed/OutputPage.h"
#include "feed/RDSMulticastServer.h"
#include "feed/RDSSerialPort.h"
#include "feed/RDSTCPIPServer.h"
#include "feed/tests/FeedCodecPython.h"
#include "kernel/WebServerPage.h"
#include "platform/Socket.h"
#include "platform/UdpSocket.h"
#include "platform/tests/PseudoTerminal.h"
#include "platform/tests/TempFolder.h"

namespace network_output_test {

using Bytes = std::vector<BYTE>;
using platform::kIpv4Loopback;
// Upper bound for each wait in these tests, in milliseconds. It is reached only when something
// fails, because the waits end as soon as their event arrives.
constexpr int kWaitMs = 20000;

// Runs the condition on the calling thread about every 2 ms. It is tested before the clock, so one
// that already holds returns at once, and one that turns true during the last sleep still counts.
template <class Condition>
bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A built page of `site` and `number` whose data is `text`.
std::unique_ptr<COutputPage> BuiltPage(int site, int number, const std::string& text) {
    // The data has to be in the page before its packets are built. EXPECT is used here because
    // gtest's ASSERT macros return without a value and cannot stand in a function that returns
    // one.
    auto page = std::make_unique<COutputPage>(site, number, 1, 1, "results", "page.htm");
    page->SetData(text);
    EXPECT_TRUE(page->BuildPackets());
    return page;
}

void Offer(CRDSOutputPort& port, const COutputPage& page) {
    port.UpdatePage(page.GetPageIdBits(), page.GetPageSequence(), page.GetPackets());
}

// The exact number of bytes one offer of the page puts on a stream: 10 packets of 128 bytes make
// 1280. Readers wait for this count, as a stream has no end mark of its own.
std::size_t Bytesof(const COutputPage& page) {
    return page.GetPackets().size() * std::size_t(page.GetPacketSize());
}

using feedcodec_test::Decode;
using feedcodec_test::Field;
using feedcodec_test::Hex;

// Blocks until `size` bytes have come or the wait runs out. After a short read the string is cut
// to what arrived, so later comparisons see real bytes and not zero padding.
std::string ReadStream(platform::TcpConnection& connection, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t received = 0;
    EXPECT_EQ(connection.ReceiveExactly(bytes.data(), size, kWaitMs, &received), std::error_code());
    bytes.resize(received);
    return bytes;
}

// gtest builds a new fixture object for each test, so every test starts with its own running
// server and no clients.
class TcpOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The packet size is set through a free function and not on a port, so each test that
        // builds pages sets it first.
        ASSERT_TRUE(SetFeedPacketSize(128));
        // Port 0 lets the system choose a free port. The real number exists only once the server
        // listens, which is why `port` is filled in last.
        server.SetPortNumber(0);
        server.SetBindAddress(kIpv4Loopback);
        ASSERT_EQ(server.Start(), 1);
        // Start returning 1 does not yet mean that the server listens. The outcome is known once
        // it has settled, and only then does IsActive tell success from failure.
        ASSERT_TRUE(WaitFor([&] { return server.HasSettled(); }));
        ASSERT_TRUE(server.IsActive());
        port = WORD(server.GetListeningPort());
    }
    // `clientsAfter` is the total the server must reach, not an increment. The wait matters: the
    // system can complete a connection before the server has taken it in, and a page offered in
    // that gap would miss the new client.
    std::unique_ptr<platform::TcpConnection> Connect(int clientsAfter) {
        auto connection = std::make_unique<platform::TcpConnection>();
        EXPECT_EQ(connection->Connect(kIpv4Loopback, port, kWaitMs), std::error_code());
        EXPECT_TRUE(WaitFor([&] { return server.GetClientCount() == clientsAfter; }));
        return connection;
    }

    CRDSTCPIPServer server{2};
    WORD port = 0;
};

TEST_F(TcpOutputTest, EveryClientGetsWholePagesAndALateJoinerTheNextOffer) {
    auto first = Connect(1);
    auto second = Connect(2);
    std::string text(3000, '\0');
    // Gives every byte value from 0 to 250, zero and newline included; index 36 gives 252 % 251 =
    // 1. The pattern repeats after 251 bytes, out of step with the 128-byte packets, so lost or
    // swapped packets would show in the data.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char(i * 7 % 251);
    const auto page = BuiltPage(3, 17, text);
    const auto other = BuiltPage(3, 4, "<p>standings</p>");
    Offer(server, *page);
    Offer(server, *other);
    const std::size_t both = Bytesof(*page) + Bytesof(*other);
    const std::string streamFirst = ReadStream(*first, both);
    const std::string streamSecond = ReadStream(*second, both);

    // The second codec finds both pages whole in each stream, with their data. (Which one comes
    // first depends on whether sending began before the second offer.)
    for (const std::string* stream : {&streamFirst, &streamSecond}) {
        const std::string decoded = Decode(*stream);
        std::map<std::string, std::string> dataOfPage;
        // Takes the decoder's text one newline-ended line at a time, one line per page. `end` gets
        // its value in the loop condition before the body or the step uses it.
        for (std::size_t at = 0, end; (end = decoded.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = decoded.substr(at, end - at);
            EXPECT_EQ(Field(line, "site"), "3");
            // Keyed by page number, so the order of arrival does not matter.
            dataOfPage[Field(line, "page")] = Field(line, "data");
        }
        // Checked before the lookups below, since operator[] on a missing page would insert it and
        // change the size.
        EXPECT_EQ(dataOfPage.size(), 2u) << decoded;
        EXPECT_EQ(dataOfPage["4"], Hex("<p>standings</p>"));
        EXPECT_EQ(dataOfPage["17"], Hex(text));
    }

    // A client that connects later gets nothing of what went before, and the page at its next offer.
    auto late = Connect(3);
    // The page goes out unchanged, with the same id and sequence as before, and must still be sent
    // to every client.
    Offer(server, *other);
    const std::string streamLate = ReadStream(*late, Bytesof(*other));
    EXPECT_EQ(Field(Decode(streamLate), "page"), "4");
    // The first client has read exactly the earlier pages, so its next bytes must be this offer
    // alone. Anything left over or sent twice would shift them away from what the late client got.
    EXPECT_EQ(ReadStream(*first, Bytesof(*other)), streamLate);

    // Statistics: one row per client; the rate sample counts what each sent.
    server.DetermineDataRate();
    const std::string rows = server.GetStatisticsAsHTML();
    std::size_t count = 0;
    for (std::size_t at = rows.find("<TR>"); at != std::string::npos; at = rows.find("<TR>", at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << rows;
}

TEST_F(TcpOutputTest, GoneAndStalledClientsAreDroppedWhileOthersKeepReceiving) {
    // Small enough to be passed soon: 262144 / 60000 is a little over 4, so once the stalled
    // client's socket takes no more, about four pages fit in its queue.
    server.SetQueueLimit(256 * 1024);
    auto stalled = Connect(1);
    auto gone = Connect(2);
    auto reader = Connect(3);
    gone->Close();

    // Pages enough to fill the stalled client's socket and then its queue; the reader reads on.
    // Bytes that do not compress, beyond what the system buffers on the loopback interface.
    std::mt19937 random(5);
    std::string text(60000, '\0');
    std::vector<std::unique_ptr<COutputPage>> pages;
    std::size_t sent = 0;
    std::string stream;
    // Stops as soon as only the reader is left. The cap of 500 pages, 30,000,000 bytes of data,
    // ends the loop if the others are never dropped.
    for (int n = 1; n <= 500 && server.GetClientCount() > 1; ++n) {
        for (char& byte : text)
            byte = char(random());
        pages.push_back(BuiltPage(1, n, text));
        Offer(server, *pages.back());
        sent += Bytesof(*pages.back());
        // Reading each page before the next is offered keeps the reader's own queue short;
        // otherwise it could reach the same limit and be dropped too.
        stream += ReadStream(*reader, Bytesof(*pages.back()));
    }
    // The drop may be noticed after the last offer, so the count is waited for and not read once.
    EXPECT_TRUE(WaitFor([&] { return server.GetClientCount() == 1; }))
        << "the gone and the stalled client are dropped; clients: " << server.GetClientCount() << " after "
        << pages.size() << " pages";
    EXPECT_EQ(stream.size(), sent);
    const std::string decoded = Decode(stream);
    EXPECT_EQ(Field(decoded.substr(0, decoded.find('\n')), "page"), "1");
    // One decoded line per page offered: the reader lost nothing while the other two were being
    // dropped.
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), '\n'), std::ptrdiff_t(pages.size()));
}

TEST_F(TcpOutputTest, ClientsAreCappedAndStopClosesEverySocket) {
    server.Stop();
    server.SetMaxClients(2);
    ASSERT_EQ(server.Start(), 1);
    ASSERT_TRUE(WaitFor([&] { return server.IsActive(); }));
    // The restart asks the system for a port again, so the number saved by SetUp may no longer be
    // right.
    port = WORD(server.GetListeningPort());
    auto a = Connect(1);
    auto b = Connect(2);
    platform::TcpConnection refused;
    // Connecting succeeds even over the cap, because the system completes the connection on its
    // own. The refusal shows only on reading, as a close by the server.
    ASSERT_EQ(refused.Connect(kIpv4Loopback, port, kWaitMs), std::error_code());
    char byte = 0;
    std::size_t got = 0;
    EXPECT_EQ(refused.ReceiveSome(&byte, 1, got, kWaitMs), platform::SocketErrc::kPeerClosed);
    EXPECT_EQ(server.GetClientCount(), 2);

    // The checks that follow do not wait, so Stop must have finished closing the clients and
    // clearing their statistics when it returns.
    server.Stop();
    EXPECT_FALSE(server.IsActive());
    EXPECT_EQ(server.GetClientCount(), 0);
    EXPECT_EQ(server.GetStatisticsAsHTML(), "");
    EXPECT_EQ(a->ReceiveSome(&byte, 1, got, kWaitMs), platform::SocketErrc::kPeerClosed);
    platform::TcpConnection again;
    // A true error code means that connecting failed: nothing listens on the port any more.
    EXPECT_TRUE(bool(again.Connect(kIpv4Loopback, port, kWaitMs)));
}

TEST_F(TcpOutputTest, FormPostRestartsOnlyOnAChangeAndAPortInUseLeavesItInactive) {
    CQRVHttpRequest request(1);
    request.FormSetValue("portactive", "on");
    request.FormSetValue("tcpipport", "0");
    // The posted 0 is compared with the configured port, not with the one the system picked. Both
    // are 0, so nothing changed, the result is 0 and the server keeps running.
    EXPECT_EQ(server.ProcessPost(request), 0);
    EXPECT_TRUE(server.IsActive());

    // Another server on the port this one listens on cannot listen and stays inactive.
    CRDSTCPIPServer clash(9);
    clash.SetBindAddress(kIpv4Loopback);
    CQRVHttpRequest clashing(2);
    clashing.FormSetValue("portactive", "on");
    clashing.FormSetValue("tcpipport", std::to_string(port));
    // The result 1 reports that the settings changed, not that listening worked. The failure shows
    // only after the server has settled.
    EXPECT_EQ(clash.ProcessPost(clashing), 1);
    ASSERT_TRUE(WaitFor([&] { return clash.HasSettled(); }));
    EXPECT_FALSE(clash.IsActive());
    EXPECT_NE(clash.GetPortAsHTML().find("None"), std::string::npos);

    // Browsers leave an unticked checkbox out of a form post, so a missing "portactive" means off.
    // The port number is unchanged, and the switch alone makes this a change.
    CQRVHttpRequest off(3);
    off.FormSetValue("tcpipport", "0");
    EXPECT_EQ(server.ProcessPost(off), 1);
    EXPECT_FALSE(server.IsActive());
    // The form shows the configured 0 and not the number the system had picked.
    EXPECT_NE(server.GetSettingsAsHTML().find("name=tcpipport maxlength='5' style='width:90px;' value='0'"),
              std::string::npos);
}

// A second member of the group on the same port that reads each datagram's time-to-live.
class TtlReader {
public:
    // `group` goes into the address structure as it is, so it must already be in network byte
    // order; `port` is in host order and is converted here.
    TtlReader(DWORD group, WORD port) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Both options are set early for a reason: address reuse must be on before bind, as
        // another socket already holds this port, and IP_RECVTTL makes the system attach the
        // time-to-live to each datagram received.
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(m_fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = group;
        membership.imr_interface.s_addr = kIpv4Loopback;
        // A constructor cannot return a result, so it is kept for IsOk. If bind fails, the group
        // is not joined.
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
    }
    ~TtlReader() { ::close(m_fd); }
    bool IsOk() const { return m_ok; }
    // The time-to-live of the next datagram (-1 when none came in time or it carried none).
    int NextTtl() {
        pollfd wait{m_fd, POLLIN, 0};
        // poll gives 1 when the socket is readable, 0 on a timeout and -1 on an error; the last
        // two both end as -1 here.
        if (::poll(&wait, 1, kWaitMs) != 1)
            return -1;
        char data[256];
        char control[64];
        iovec piece{data, sizeof data};
        msghdr header{};
        header.msg_iov = &piece;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        if (::recvmsg(m_fd, &header, 0) < 0)
            return -1;
        // The time-to-live comes beside the data as a control message. Its type is IP_TTL,
        // although the option that asks for it is IP_RECVTTL.
        for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr; item = CMSG_NXTHDR(&header, item))
            if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_TTL)
                return *reinterpret_cast<int*>(CMSG_DATA(item));
        return -1;
    }

private:
    int m_fd = -1;
    bool m_ok = false;
};

TEST(MulticastOutputTest, EveryPacketIsOneDatagramToTheGroup) {
    ASSERT_TRUE(SetFeedPacketSize(128));
    const DWORD group = platform::MakeIpv4(239, 254, 1, 2);
    platform::UdpSocket receiver;
    ASSERT_EQ(receiver.Open(platform::kIpv4Any, 0), std::error_code());
    // Some machines allow no multicast on the loopback interface. That says nothing about the
    // output, so the test is skipped and not failed.
    if (std::error_code ec = receiver.JoinGroup(group, kIpv4Loopback))
        GTEST_SKIP() << "the loopback interface takes no multicast group here: " << ec.message();

    // Must join before the page is offered, as datagrams sent earlier would not reach it. Each
    // member socket gets its own copy, so this reader takes nothing away from `receiver`.
    TtlReader ttl(group, receiver.GetLocalPort());
    ASSERT_TRUE(ttl.IsOk());
    CRDSMulticastServer port(7);
    EXPECT_EQ(port.GetGroupAddress(), "239.254.1.2");
    EXPECT_EQ(port.GetPortNumber(), 7125);
    EXPECT_EQ(port.GetBurstSize(), 3);
    // The group is the default just checked; only the port differs, being the one the system gave
    // the receiver.
    port.SetGroup("239.254.1.2", receiver.GetLocalPort());
    port.SetInterface(kIpv4Loopback);
    // Sender and receivers are on the same host, so the system has to loop the sent datagrams back
    // for them to arrive.
    port.SetLoopForTests(true);
    ASSERT_EQ(port.Start(), 1);
    const auto page = BuiltPage(2, 9, std::string(700, 'x'));
    Offer(port, *page);
    std::string stream;
    for (std::size_t i = 0; i < page->GetPackets().size(); ++i) {
        // Larger than a packet on purpose: two packets joined in one datagram would show a size of
        // 256 and not be cut to 128.
        BYTE datagram[256];
        platform::UdpDatagram got;
        ASSERT_EQ(receiver.ReceiveFrom(datagram, sizeof datagram, got, kWaitMs), std::error_code());
        EXPECT_EQ(got.size, 128u);
        stream.append(reinterpret_cast<const char*>(datagram), got.size);
    }
    // The second socket has been holding its copies since the page was sent, so they can be read
    // after the first receiver is done.
    for (std::size_t i = 0; i < page->GetPackets().size(); ++i)
        EXPECT_EQ(ttl.NextTtl(), 2);
    const std::string decoded = Decode(stream);
    EXPECT_EQ(Field(decoded, "page"), "9") << decoded;
    EXPECT_EQ(Field(decoded, "data"), Hex(std::string(700, 'x')));

    // The same settings posted change nothing; "portactive" absent stops the port and empties it.
    CQRVHttpRequest same(1);
    same.FormSetValue("portactive", "on");
    same.FormSetValue("multicastaddress", "239.254.1.2");
    same.FormSetValue("multicastport", std::to_string(receiver.GetLocalPort()));
    EXPECT_EQ(port.ProcessPost(same), 0);
    CQRVHttpRequest off(2);
    off.FormSetValue("multicastaddress", "239.254.1.2");
    off.FormSetValue("multicastport", std::to_string(receiver.GetLocalPort()));
    EXPECT_EQ(port.ProcessPost(off), 1);
    EXPECT_FALSE(port.IsActive());
    EXPECT_EQ(port.GetQueuedBytes(), 0);

    // An address that is no multicast group is refused.
    port.SetGroup("127.0.0.1", receiver.GetLocalPort());
    EXPECT_EQ(port.Start(), 0);
    EXPECT_FALSE(port.IsActive());
}

TEST(SerialOutputTest, PacketsGoBackToBackOnTheLineNamedByTheTable) {
    ASSERT_TRUE(SetFeedPacketSize(128));
    PseudoTerminal line;
    ASSERT_FALSE(line.Name().empty());
    TempFolder folder;
    const std::string ini = (folder.Path() / "Feedhost.ini").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it. [SerialPorts] ties COM4 to the pseudo-terminal and [port0]
    // selects it; no rate is given, so 115200 stays.
    std::ofstream(ini) << "[SerialPorts]\nCOM4=" << line.Name() << "\n[port0]\nport=4\n";
    CIniFile settings(ini);
    settings.Load();

    CRDSSerialPort port(1);
    EXPECT_EQ(port.GetComPort(), 0);
    EXPECT_EQ(port.GetBaudRate(), 115200);
    port.LoadSettings("port0", settings);
    EXPECT_EQ(port.GetComPort(), 4);
    EXPECT_EQ(port.GetDevice(4), line.Name());
    EXPECT_NE(port.GetCOMPorts().find("<OPTION VALUE='4' SELECTED>COM4"), std::string::npos);
    ASSERT_EQ(port.Start(), 1) << port.GetStatusText();
    const termios state = line.Settings();
    EXPECT_EQ(cfgetospeed(&state), speed_t(B115200));
    // Eight data bits and, below, no parity, one stop bit and no hardware flow control.
    EXPECT_EQ(state.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(state.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));

    const auto page = BuiltPage(1, 3, std::string(2000, 'r'));
    Offer(port, *page);
    const std::string stream = line.Read(Bytesof(*page));
    // A terminal that still processed its output could add or change bytes, for example turn a
    // newline into two characters. An exact length is required before decoding.
    ASSERT_EQ(stream.size(), Bytesof(*page));
    EXPECT_EQ(Field(Decode(stream), "data"), Hex(std::string(2000, 'r')));

    // The form: six rates, exactly one selected; the same post changes nothing.
    const std::string form = port.GetSettingsAsHTML();
    EXPECT_EQ(form.find(" SELECTED>115200"), form.rfind(" SELECTED"));
    CQRVHttpRequest same(1);
    same.FormSetValue("portactive", "on");
    same.FormSetValue("comport", "4");
    same.FormSetValue("baudrate", "115200");
    EXPECT_EQ(port.ProcessPost(same), 0);
    EXPECT_TRUE(port.IsActive());
    // COM 0 names no line: the port cannot start.
    CQRVHttpRequest none(2);
    none.FormSetValue("portactive", "on");
    none.FormSetValue("comport", "0");
    none.FormSetValue("baudrate", "115200");
    // The line changed from 4 to 0, so the post counts as a change and gives 1 even though the
    // port ends up stopped.
    EXPECT_EQ(port.ProcessPost(none), 1);
    EXPECT_FALSE(port.IsActive());
}

TEST(SerialOutputTest, FormListsTheLinesWhoseDeviceExistsWithoutOpeningThem) {
    PseudoTerminal line;
    CRDSSerialPort::DeviceTable devices;
    // The table is indexed by COM number, starting at 1. Paths that do not exist keep the list
    // independent of the serial devices of the machine running the test.
    for (int n = 1; n <= CRDSSerialPort::kMaxComPort; ++n)
        devices[std::size_t(n)] = "/nonexistent/tty" + std::to_string(n);
    CRDSSerialPort port(1);
    port.SetDeviceTable(devices);
    // "None" appears only while there is no line to list; the later lists, which have one, leave
    // it out.
    EXPECT_EQ(port.GetCOMPorts(), "<OPTION VALUE='0'>None");
    port.SetLine(9, 115200);  // the port's own line is listed even without its device
    EXPECT_EQ(port.GetCOMPorts(), "<OPTION VALUE='9' SELECTED>COM9");
    devices[2] = line.Name();
    port.SetDeviceTable(devices);
    // Lines come in ascending COM order, and the port's own line keeps its mark when another one
    // appears before it.
    EXPECT_EQ(port.GetCOMPorts(), "<OPTION VALUE='2'>COM2<OPTION VALUE='9' SELECTED>COM9");
    // The listed line can be taken.
    port.SetLine(2, 115200);
    EXPECT_EQ(port.Start(), 1);
    // A rate outside the six marks none.
    port.SetLine(2, 4800);
    EXPECT_EQ(port.GetSettingsAsHTML().find(" SELECTED>4800"), std::string::npos);
    EXPECT_EQ(port.GetSettingsAsHTML().find("SELECTED>9600"), std::string::npos);
}

TEST(SerialOutputTest, StopEndsAWriteToALineThatTakesNothing) {
    ASSERT_TRUE(SetFeedPacketSize(128));
    PseudoTerminal line;
    TempFolder folder;
    const std::string ini = (folder.Path() / "Feedhost.ini").string();
    std::ofstream(ini) << "[SerialPorts]\nCOM2=" << line.Name() << "\n[port0]\nport=2\nbaudrate=9600\n";
    CIniFile settings(ini);
    settings.Load();
    CRDSSerialPort port(1);
    port.LoadSettings("port0", settings);
    ASSERT_EQ(port.Start(), 1);
    // Nobody reads: the pseudo-terminal's buffer fills and the writes wait.
    std::vector<std::unique_ptr<COutputPage>> pages;
    for (int n = 1; n <= 20; ++n) {
        // Each page has its own number and letter, 'b' for the first up to 'u' for the twentieth.
        pages.push_back(BuiltPage(1, n, std::string(8000, char('a' + n))));
        Offer(port, *pages.back());
    }
    const auto start = std::chrono::steady_clock::now();
    port.Stop();
    // Stop has to break off a write that would otherwise wait for a reader that never comes. The
    // limit is far above a normal stop yet ends in a failure if Stop waits for the line to drain.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(port.IsActive());
    // Pages not yet written are discarded by Stop and not kept for the next start.
    EXPECT_EQ(port.GetQueuedBytes(), 0);
}

}  // namespace network_output_test

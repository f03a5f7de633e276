/*
 * Runs real discovery services on a free UDP port and checks what they answer to requests and
 * which servers they list. A test starts a service for a made-up package, then either sends
 * hand-built datagrams through a group peer or lets two services scan for each other. Datagrams
 * travel through one multicast group looped back on this computer, and the service handles them on
 * its own receive thread. Tests therefore wait for an effect, a listed address or an answer,
 * before they check the list. The last test needs no network and covers the port rule and the
 * settings read from an ini file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/IniFile.h"
#include "common/Package.h"
#include "kernel/AvailableServer.h"
#include "kernel/P3Parser.h"
#include "kernel/P3Record.h"
#include "kernel/UDPServer.h"
#include "platform/Socket.h"
#include "platform/UdpSocket.h"
#include "platform/tests/TempFolder.h"

namespace discovery_test {

using platform::kIpv4Loopback;
using platform::MakeIpv4;
using Bytes = std::vector<BYTE>;
using Fields = std::vector<std::pair<BYTE, Bytes>>;

// An upper limit for a failing test only: the waits end as soon as their condition holds.
constexpr auto kWait = std::chrono::seconds(20);
const DWORD kGroup = MakeIpv4(239, 254, 1, 2);

// The program a discovery service describes.
class PeerPackage : public CPackage {
public:
    // The numbers are chosen so that each byte can be recognised in an answer: 0x03010233 has to
    // arrive as 33 02 01 03, low byte first.
    PeerPackage(const std::string& hostName, DWORD address, WORD port) {
        m_hostName = hostName;
        m_localAddress = address;
        m_netmask = MakeIpv4(255, 255, 0, 0);
        m_packageNumber = 4;
        m_kernelVersion = 0x03010233;
        m_productVersion = 0x03020007;
        m_port = port;
    }
};

// A discovery service whose processed records the test can wait for.
class WatchedUDPServer : public CUDPServer {
public:
    using CUDPServer::CUDPServer;
    // The receive thread calls ProcessRecord: it ends before this part goes.
    ~WatchedUDPServer() override { Stop(); }

    // Waits until `done` holds, checking after every processed record.
    bool WaitFor(const std::function<bool()>& done) {
        // The condition is tested before the first sleep, so a record processed before this call
        // counts too. It runs with m_mutex held, so `done` must not take that mutex or call
        // WaitFor again.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_processed.wait_until(lock, std::chrono::steady_clock::now() + kWait, done);
    }
    bool WaitForServer(DWORD address) {
        return WaitFor([&] { return AvailableServerFind(address) != nullptr; });
    }
    // Gives the addresses in the list's own order, which the tests compare exactly. The walk takes
    // no position argument, so finish one walk before starting another.
    std::vector<DWORD> ListedAddresses() {
        std::vector<DWORD> addresses;
        for (CAvailableServer* server = AvailableServerGetHead(); server; server = AvailableServerGetNext())
            addresses.push_back(server->GetAddress());
        return addresses;
    }

protected:
    // The base class updates the list first, so a woken waiter sees the record's effect. The empty
    // lock closes a gap: without it the notification could fall between a waiter's failed check
    // and its sleep, and with no later record the waiter would sleep until its deadline. The lock
    // is released before notifying, so the waiter can take it at once.
    void ProcessRecord(CP3Record& record) override {
        CUDPServer::ProcessRecord(record);
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_processed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_processed;
};

// One P3 record as sent: built on the record layer, escaped.
Bytes Record(WORD type, const Fields& fields) {
    // The record is built inside this local parser, so the pointers to it and its fields are used
    // only within this function. A field with an empty value gets its tag and no bytes, which is
    // how requests are made.
    CP3Parser parser;
    CP3Record* record = parser.BeginCreateRecord(type, 0);
    for (const auto& [tag, value] : fields) {
        CP3Field* field = record->AddField(tag);
        if (!value.empty())
            field->WriteBytes(value.data(), static_cast<DWORD>(value.size()));
    }
    Bytes out;
    parser.EndCreateRecord(out);
    return out;
}

// Asks for values by sending their tags empty. Requests and answers share record type 1, so only
// the presence of values tells them apart.
Bytes Request(std::initializer_list<BYTE> tags) {
    Fields fields;
    for (BYTE tag : tags)
        fields.push_back({tag, {}});
    return Record(1, fields);
}

// A text value is a four-byte length, low byte first, and then the characters without a
// terminator: "alpha" becomes 5 0 0 0 and five letters. Only the lowest length byte is filled in,
// so the text may have at most 255 characters.
Bytes Text(const std::string& text) {
    Bytes bytes = {static_cast<BYTE>(text.size()), 0, 0, 0};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Copies the address as it lies in memory, without swapping bytes.
Bytes Address(DWORD address) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&address);
    return Bytes(bytes, bytes + 4);
}

// An answer naming `address`, with the name as its only other value.
Bytes Answer(DWORD address, const std::string& name) {
    return Record(1, {{1, Text(name)}, {2, Address(address)}});
}

// Puts whole records one after another, so that a single datagram can carry several.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Keeps the order of the record's fields, so comparing the result checks the order as well as tags
// and values. The walk moves the record's own position, which is why the record is not const.
Fields FieldsOf(CP3Record& record) {
    Fields fields;
    for (CP3Field* field = record.FieldGetHead(); field; field = record.FieldGetNext())
        fields.push_back(
            {field->GetTag(), Bytes(field->GetData(), field->GetData() + field->GetDataLength())});
    return fields;
}

// Another program in the group, written by hand: sends raw records and reads the answers.
class GroupPeer {
public:
    // Each step runs only when the one before it succeeded, so the caller gets the first error.
    std::error_code Open(WORD port) {
        m_port = port;
        std::error_code ec = m_socket.Open(platform::kIpv4Any, port, true);
        if (!ec)
            ec = m_socket.JoinGroup(kGroup, kIpv4Loopback);
        if (!ec)
            ec = m_socket.SetMulticastInterface(kIpv4Loopback);
        // Service and peer share one computer: without loopback on the sending socket, the service
        // would not get the peer's datagrams.
        if (!ec)
            ec = m_socket.SetMulticastLoop(true);
        return ec;
    }

    // Remembers the exact bytes so that NextAnswer can drop the looped-back copy. A failed
    // assertion leaves only this function; the calling test goes on.
    void Send(const Bytes& datagram) {
        m_sent.insert(datagram);
        ASSERT_EQ(m_socket.SendTo(datagram.data(), datagram.size(), kGroup, m_port, 20000),
                  std::error_code());
    }

    // The next answer that the peer did not send itself: a type-1 record whose lowest tag has a
    // value. nullptr when none comes in time.
    std::unique_ptr<CP3Record> NextAnswer() {
        // One deadline covers the whole call, so datagrams that are skipped do not extend the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            // Records left in the parser by an earlier call come first, since one datagram can
            // hold several. Those that are not answers are dropped for good.
            while (std::unique_ptr<CP3Record> record = m_parser.PopRecord()) {
                if (record->GetType() == 1 && record->GetFieldCount() > 0 &&
                    record->FieldGetHead()->GetDataLength() > 0)
                    return record;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return nullptr;
            BYTE block[2048];
            platform::UdpDatagram datagram;
            // An error leads back to the deadline check, which is what ends the loop.
            if (m_socket.ReceiveFrom(block, sizeof block, datagram, static_cast<int>(left.count())))
                continue;
            Bytes received(block, block + datagram.size);
            // The comparison is by whole datagram, so a sent datagram that joins a request and an
            // answer is dropped as one. A service's answer with exactly the same bytes as
            // something sent would be dropped too.
            if (m_sent.count(received))
                continue;  // its own, looped back
            m_parser.AddData(received.data(), static_cast<DWORD>(received.size()));
        }
    }

private:
    platform::UdpSocket m_socket;
    WORD m_port = 0;
    CP3Parser m_parser;
    // Grows for the life of the peer, so a looped-back copy is recognised however late it is read.
    std::set<Bytes> m_sent;
};

// Services and peers on one free port, in the group on the loopback interface with multicast
// loopback on (the test setting), so everything stays on this computer.
class DiscoveryTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, and joining the group here finds out whether the
    // tests can run at all. A skip in SetUp also skips the test body.
    void SetUp() override {
        platform::UdpSocket probe;
        ASSERT_EQ(probe.Open(platform::kIpv4Any, 0, false), std::error_code());
        if (probe.JoinGroup(kGroup, kIpv4Loopback))
            GTEST_SKIP() << "the loopback interface takes no multicast group here";
        m_port = probe.GetLocalPort();
        // For 51605 discovery moves to 51604, so a service would listen there while the peer
        // opened 51605, and the two would never meet.
        if (m_port == 51605)
            GTEST_SKIP() << "the free port is the one discovery replaces";
        m_settings.multicastLoopback = true;
        m_settings.interfaceAddress = kIpv4Loopback;
    }

    // The service is given a pointer to the package, so the tests declare the package first and it
    // is destroyed last. A failed start is recorded, but the service is still returned.
    std::unique_ptr<WatchedUDPServer> StartService(DWORD programType, const CPackage& package) {
        auto service = std::make_unique<WatchedUDPServer>(programType, m_settings, &package);
        service->Start();
        EXPECT_TRUE(service->IsRunning());
        return service;
    }

    WORD m_port = 0;
    CDiscoverySettings m_settings;
};

TEST_F(DiscoveryTest, AnswersCarryTheAskedTagsInOrder) {
    const DWORD address = MakeIpv4(10, 11, 12, 1);
    PeerPackage package("alpha", address, m_port);
    auto service = StartService(1, package);
    GroupPeer peer;
    ASSERT_EQ(peer.Open(m_port), std::error_code());

    const Bytes name = {5, 0, 0, 0, 'a', 'l', 'p', 'h', 'a'};
    const Bytes addressBytes = {10, 11, 12, 1};
    const Bytes mask = {255, 255, 0, 0};
    const Bytes packageNumber = {4};
    const Bytes language = {9, 0, 0, 0};
    const Bytes kernelVersion = {0x33, 0x02, 0x01, 0x03};
    const Bytes productVersion = {0x07, 0x00, 0x02, 0x03};
    // Tag 8 carries the program type given to StartService, here 1, as four bytes.
    const Bytes server = {1, 0, 0, 0};
    struct Row {
        const char* name;
        // NextAnswer looks at the lowest tag only, so the empty tag 9 in the first row does not
        // hide that answer: tag 1 has a value. The request names 9, 2, 1 and the answer comes back
        // as 1, 2, 9.
        Bytes request;
        Fields expected;
    } rows[] = {
        {"tags 1, 2 and 9: name, address and an empty 9",
         Request({9, 2, 1}),
         {{1, name}, {2, addressBytes}, {9, {}}}},
        {"tag 5 alone: the language id", Request({5}), {{5, language}}},
        {"the full request",
         Request({1, 2, 3, 4, 5, 6, 7, 8}),
         {{1, name},
          {2, addressBytes},
          {3, mask},
          {4, packageNumber},
          {5, language},
          {6, kernelVersion},
          {7, productVersion},
          {8, server}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one service and one peer, so each answer has to be read before the next
        // request goes out.
        peer.Send(row.request);
        std::unique_ptr<CP3Record> answer = peer.NextAnswer();
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->GetFlags(), 0);
        EXPECT_EQ(FieldsOf(*answer), row.expected);
    }
}

TEST_F(DiscoveryTest, ListsTheFirstAnswerOfEachAddress) {
    PeerPackage package("alpha", MakeIpv4(10, 11, 12, 1), m_port);
    auto service = StartService(8, package);
    GroupPeer peer;
    ASSERT_EQ(peer.Open(m_port), std::error_code());

    const DWORD first = MakeIpv4(10, 0, 0, 5);
    const DWORD typeTwo = MakeIpv4(10, 0, 0, 6);
    const DWORD damaged = MakeIpv4(10, 0, 0, 7);
    const DWORD marker = MakeIpv4(10, 0, 0, 9);
    peer.Send(Answer(first, "first"));
    peer.Send(Answer(first, "second"));
    // From here to the marker, each record must stay off the list for its own reason: a loopback
    // address, a record type other than 1, no fields at all, and a damaged name.
    peer.Send(Answer(kIpv4Loopback, "loopback"));
    peer.Send(Record(2, {{1, Text("type 2")}, {2, Address(typeTwo)}}));
    peer.Send(Record(1, {}));
    // A text length that runs past its value.
    peer.Send(Record(1, {{1, {100, 0, 0, 0, 'x'}}, {2, Address(damaged)}}));
    peer.Send(Answer(marker, "marker"));
    // Datagrams are taken in order: once the marker is listed, everything before it was handled.
    ASSERT_TRUE(service->WaitForServer(marker));
    // The damaged record named a good address, yet nothing of it is listed: one bad value discards
    // the whole answer.
    EXPECT_EQ(service->ListedAddresses(), (std::vector<DWORD>{first, marker}));

    const CAvailableServer* found = service->AvailableServerFind(first);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), "first");
    // Values the answer did not carry keep their defaults.
    EXPECT_EQ(found->GetMask(), MakeIpv4(255, 255, 255, 0));
    EXPECT_EQ(found->GetPackageNumber(), 0);
    EXPECT_EQ(found->GetProgramType(), 0u);
    EXPECT_EQ(found->GetProductVersion(), 0u);

    // A request and an answer in one datagram: the request is answered, the answer listed.
    const DWORD late = MakeIpv4(10, 0, 0, 8);
    peer.Send(Concat({Request({5}), Answer(late, "late")}));
    std::unique_ptr<CP3Record> answer = peer.NextAnswer();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(FieldsOf(*answer), (Fields{{5, {9, 0, 0, 0}}}));
    // The answer to the request can arrive while the second record of that datagram is still being
    // handled, so the listing needs its own wait.
    ASSERT_TRUE(service->WaitForServer(late));
    EXPECT_EQ(service->ListedAddresses(), (std::vector<DWORD>{first, late, marker}));
}

TEST_F(DiscoveryTest, ListHoldsAtMostTheCap) {
    PeerPackage package("alpha", MakeIpv4(10, 11, 12, 1), m_port);
    auto service = StartService(8, package);
    GroupPeer peer;
    ASSERT_EQ(peer.Open(m_port), std::error_code());

    // Ten answers more than the list may hold.
    const size_t count = CUDPServer::kMaxServers + 10;
    auto addressOf = [](size_t i) {
        return MakeIpv4(10, 2, static_cast<BYTE>(i / 200), static_cast<BYTE>(i % 200 + 1));
    };
    Bytes datagram;
    for (size_t i = 0; i < count; ++i) {
        Bytes answer = Answer(addressOf(i), "s" + std::to_string(i));
        // An answer that would pass the receive block's size starts a new datagram, so no record
        // is cut in two.
        if (datagram.size() + answer.size() > CUDPServer::kReceiveBlock) {
            peer.Send(datagram);
            datagram.clear();
        }
        datagram.insert(datagram.end(), answer.begin(), answer.end());
    }
    // The loop adds an answer after each flush, so the last datagram still holds at least one.
    peer.Send(datagram);
    // The answer to a request sent last shows that every answer before it was handled.
    peer.Send(Request({5}));
    // A marker address as in the test above would not work here: the full list would never take
    // it.
    ASSERT_NE(peer.NextAnswer(), nullptr);

    EXPECT_EQ(service->ListedAddresses().size(), CUDPServer::kMaxServers);
    // A full list refuses newcomers and does not push out old entries: the first index and the
    // last one within the cap are present, the next one is not.
    EXPECT_NE(service->AvailableServerFind(addressOf(0)), nullptr);
    EXPECT_NE(service->AvailableServerFind(addressOf(CUDPServer::kMaxServers - 1)), nullptr);
    EXPECT_EQ(service->AvailableServerFind(addressOf(CUDPServer::kMaxServers)), nullptr);
}

TEST_F(DiscoveryTest, TwoProgramsFindEachOther) {
    const DWORD serverAddress = MakeIpv4(10, 11, 12, 1);
    const DWORD consoleAddress = MakeIpv4(10, 11, 12, 2);
    PeerPackage serverPackage("timing-server", serverAddress, m_port);
    PeerPackage consolePackage("console", consoleAddress, m_port);
    auto server = StartService(1, serverPackage);
    auto console = StartService(8, consolePackage);

    console->ScanNetwork();
    // Stopping the test here on failure keeps the pointer found below from being null.
    ASSERT_TRUE(console->WaitForServer(serverAddress));
    const CAvailableServer* found = console->AvailableServerFind(serverAddress);
    EXPECT_EQ(found->GetName(), "timing-server");
    EXPECT_EQ(found->GetProgramType(), 1u);
    EXPECT_EQ(found->GetPackageNumber(), 4);
    EXPECT_EQ(found->GetMask(), MakeIpv4(255, 255, 0, 0));
    EXPECT_EQ(found->GetLanguageId(), 9u);
    EXPECT_EQ(found->GetKernelVersion(), 0x03010233u);
    EXPECT_EQ(found->GetProductVersion(), 0x03020007u);

    // Consoles answer too.
    server->ScanNetwork();
    ASSERT_TRUE(server->WaitForServer(consoleAddress));
    EXPECT_EQ(server->AvailableServerFind(consoleAddress)->GetProgramType(), 8u);

    // The destructor calls Stop again later, so a repeated Stop must do no harm.
    console->Stop();
    EXPECT_FALSE(console->IsRunning());
    // A stopped service sends nothing and still lists what it found.
    console->ScanNetwork();
    EXPECT_NE(console->AvailableServerFind(serverAddress), nullptr);
}

TEST_F(DiscoveryTest, StaysIdleWhenTheSocketCannotJoin) {
    PeerPackage package("alpha", MakeIpv4(10, 11, 12, 1), m_port);
    CDiscoverySettings settings = m_settings;
    // The address lies in a range reserved for documentation, so no real interface should carry
    // it.
    settings.interfaceAddress = MakeIpv4(203, 0, 113, 77);  // no interface of this computer
    // Built directly because StartService expects the service to run.
    WatchedUDPServer service(8, settings, &package);
    service.Start();
    // A failed start shows only in IsRunning; scanning and stopping must still be possible
    // afterwards.
    EXPECT_FALSE(service.IsRunning());
    service.ScanNetwork();
    EXPECT_EQ(service.AvailableServerGetHead(), nullptr);
    service.Stop();
}

TEST(DiscoverySettingsTest, PortAndSettings) {
    struct PortRow {
        DWORD packagePort;
        // Only 51605 is moved, by one down; the ports on either side of it stay as they are.
        WORD discoveryPort;
    } ports[] = {{51605, 51604}, {51604, 51604}, {51606, 51606}, {51600, 51600}};
    for (const PortRow& row : ports) {
        SCOPED_TRACE(row.packagePort);
        EXPECT_EQ(CUDPServer::GetDiscoveryPort(row.packagePort), row.discoveryPort);
    }

    TempFolder folder;
    struct Row {
        const char* name;
        std::string lines;
        bool loopback;
        DWORD interfaceAddress;
    } rows[] = {
        {"defaults: loopback off, default interface", "", false, platform::kIpv4Any},
        {"test setting", "MulticastLoopback=1\r\nMulticastInterface=127.0.0.1\r\n", true, kIpv4Loopback},
        {"an interface that is no address", "MulticastInterface=eth0\r\n", false, platform::kIpv4Any},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder.Path() / "Console.ini").string();
        {
            // The inner block closes the file, and so writes it out, before it is loaded.
            // Truncating keeps one row's lines from reaching the next, since all rows use the same
            // path.
            std::ofstream file(path, std::ios::trunc);
            file << "[System]\r\n" << row.lines;
        }
        CIniFile ini(path);
        ini.Load();
        // A missing key and a value that is not an IPv4 address both end in the default interface.
        CDiscoverySettings settings = CDiscoverySettings::Read(ini, "System");
        EXPECT_EQ(settings.multicastLoopback, row.loopback);
        EXPECT_EQ(settings.interfaceAddress, row.interfaceAddress);
    }
}

}  // namespace discovery_test

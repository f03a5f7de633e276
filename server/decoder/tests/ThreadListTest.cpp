// The decoder manager's port list with real port threads: ports made from the settings file and
// written back, ports added, changed and removed by subscribers, pings from the third tick on,
// TCP ports closed and reconnected. Fake decoders listen on loopback.
#include "server/decoder/ThreadList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "common/IniFile.h"
#include "platform/tests/TempFolder.h"
#include "server/decoder/CommunicationThread.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/tests/DecoderManagerTestSupport.h"
#include "server/decoder/tests/PortTestSupport.h"

namespace thread_list_test {

using namespace porttest;
using managertest::Broadcast;
using managertest::RecordingOwner;

CDecoderUDPSettings QuietUDP() {
    CDecoderUDPSettings settings;
    settings.pulsor2Port = 0;
    settings.pulsor3Port = 0;
    settings.destination = platform::MakeIpv4(127, 0, 0, 1);
    settings.lastSerialPort = 0;  // no line is probed
    return settings;
}

// The record of `settings` as a port writes it, with `portId`.
Bytes Record(DWORD portId, const CPortSettings& settings) {
    CPortSettings copy = settings;
    copy.SetID(portId);
    CMessage message(0, 0, 0, 0);
    copy.PortToMessage(message);
    return decodertest::BodyOf(message);
}

class ThreadListTest : public ::testing::Test {
protected:
    ThreadListTest() : list(owner, &services, QuietUDP()) {}

    std::filesystem::path WriteIni(const std::string& name, const std::string& text) {
        std::filesystem::path path = folder.Path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::vector<DWORD> PortIDs() {
        std::vector<DWORD> ids;
        for (DWORD id = 0; id < 16; ++id)
            if (list.FindThread(id) != nullptr)
                ids.push_back(id);
        return ids;
    }
    void Request(WORD code, DWORD portId, const CPortSettings& settings) {
        std::unique_ptr<CMessage> request = PortMessage(code, portId, settings);
        request->Reset();
        if (code == DM_PORT_ADD)
            list.OnAddPort(*request);
        else
            list.OnModifyPort(*request);
    }
    void Remove(DWORD portId) {
        CMessage request(DM_PORT_REMOVE, 0, 0, 0);
        request << portId;
        request.Reset();
        list.OnRemovePort(request);
    }

    TempFolder folder;
    RecordingOwner owner;
    FakePortServices services;
    CThreadList list;
};

TEST_F(ThreadListTest, PortsComeFromTheirSectionsInOrderAndGoBackUnderNewNumbers) {
    FakeTcpDecoder first;
    FakeTcpDecoder second;
    auto tcpSection = [](int index, WORD port) {
        return "[DecoderManager:Port" + std::to_string(index) +
               "]\r\nType=1\r\nHostname=127.0.0.1\r\nTCPIPPort=" + std::to_string(port) +
               "\r\nOpened=1\r\nAutoReconnect=0\r\nTelephone=112\r\n";
    };
    struct Case {
        const char* name;
        const char* middle;  // the keys of section 1
        std::vector<DWORD> ids;
    };
    const Case cases[] = {
        {"a section without a type holds no port", "Hostname=nowhere\r\n", {0, 1}},
        {"a type of no port uses up a port id", "Type=2\r\nHostname=nowhere\r\n", {0, 2}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FakePortServices rowServices;
        CThreadList rowList(owner, &rowServices, QuietUDP());
        const std::string text = "[DecoderManager]\r\nPortCount=3\r\n" + tcpSection(0, first.Port()) +
                                 "[DecoderManager:Port1]\r\n" + row.middle + tcpSection(2, second.Port());
        CIniFile file(WriteIni("DecoderManager.ini", text).string());
        file.Load();

        // Nothing is written back before the ports were read: the file's ports stay.
        CIniFile early((folder.Path() / "early.ini").string());
        rowList.WriteSettings(early);
        early.Save();
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "early.ini"));

        rowList.ReadSettings(file);
        ASSERT_EQ(rowList.GetCount(), 2u);
        EXPECT_NE(rowList.FindThread(row.ids[0]), nullptr);
        EXPECT_NE(rowList.FindThread(row.ids[1]), nullptr);
        // Each port takes its own record as a new port and opens its line.
        ASSERT_TRUE(first.Accept());
        ASSERT_TRUE(second.Accept());
        ASSERT_NE(rowServices.WaitFor(IsBroadcast(DM_PORT_ADD), 2), nullptr);

        // Written back as sections 0 and 1, with everything the file held.
        const std::filesystem::path written = folder.Path() / "written.ini";
        std::filesystem::remove(written);
        {
            CIniFile out(written.string());
            out.Write("DecoderManager:Port2", "Type", BYTE{1});  // a section past the count stays
            rowList.WriteSettings(out);
        }
        CIniFile back(written.string());
        back.Load();
        DWORD count = 0;
        back.Read("DecoderManager", "PortCount", count, 0);
        EXPECT_EQ(count, 2u);
        for (auto [from, to] : {std::pair{0, 0}, std::pair{2, 1}}) {
            CPortSettings original;
            CPortSettings copy;
            ASSERT_TRUE(original.Read(file, "DecoderManager:Port" + std::to_string(from)));
            ASSERT_TRUE(copy.Read(back, "DecoderManager:Port" + std::to_string(to)));
            EXPECT_EQ(Record(0, copy), Record(0, original)) << "section " << from;
        }
        EXPECT_NE(back.FindItem("DecoderManager:Port2", "Type"), nullptr);
    }
}

TEST_F(ThreadListTest, SubscribersAddChangeAndRemovePorts) {
    // A second serial port on the same line changes the first (once the first has its settings).
    Request(DM_PORT_ADD, 99, SerialSettings(3, 0, 0));
    ASSERT_NE(services.WaitFor(IsBroadcast(DM_PORT_ADD)), nullptr);
    CPortSettings faster = SerialSettings(3, 0, 0);
    faster.SetBaudrate(19200);
    Request(DM_PORT_ADD, 99, faster);
    EXPECT_EQ(PortIDs(), (std::vector<DWORD>{0}));
    CMessage* changed = services.WaitFor(IsBroadcast(DM_PORT_MODIFY));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(ReadBroadcast(*changed).settings.GetBaudrate(), 19200);

    // Same host, another TCP port: a port of its own. A type of no port makes nothing.
    Request(DM_PORT_ADD, 99, TcpSettings(5100, 0));
    ASSERT_NE(services.WaitFor(IsBroadcast(DM_PORT_ADD), 2), nullptr);
    Request(DM_PORT_ADD, 99, TcpSettings(5101, 0));
    CPortSettings modem(CPortSettings::kTypeSerial);
    modem.SetType(7);
    Request(DM_PORT_ADD, 99, modem);
    EXPECT_EQ(PortIDs(), (std::vector<DWORD>{0, 1, 2}));

    // A change reaches the port of its id only.
    CPortSettings renamed = TcpSettings(5101, 0);
    renamed.SetTelephone("555");
    Request(DM_PORT_MODIFY, 2, renamed);
    Request(DM_PORT_MODIFY, 42, renamed);
    ASSERT_NE(services.WaitFor([](CMessage& message) {
        return IsBroadcast(DM_PORT_MODIFY)(message) &&
               ReadBroadcast(message).settings.GetTelephone() == "555";
    }),
              nullptr);
    EXPECT_EQ(list.FindThread(2)->GetSettings().GetTelephone(), "555");

    // Removal is told to every subscriber, also for a port that is not there.
    Remove(1);
    Remove(42);
    EXPECT_EQ(owner.TakeBroadcasts(),
              (std::vector<Broadcast>{{DM_PORT_REMOVE, Le(DWORD(1))}, {DM_PORT_REMOVE, Le(DWORD(42))}}));
    EXPECT_EQ(PortIDs(), (std::vector<DWORD>{0, 2}));
    // A command for the removed port is dropped; the port added again gets a new id.
    EXPECT_EQ(list.SendToThread(Command(DM_DEC_VERSION, 1)), 0);
    ASSERT_NE(services.WaitFor(IsBroadcast(DM_PORT_ADD), 3), nullptr);
    Request(DM_PORT_ADD, 99, TcpSettings(5100, 0));
    // Its thread settles its record before it tells of it; compared below only after that.
    ASSERT_NE(services.WaitFor(IsBroadcast(DM_PORT_ADD), 4), nullptr);
    EXPECT_EQ(PortIDs(), (std::vector<DWORD>{0, 2, 4}));

    // Only TCP ports are closed here, and the subscribers see the closed record.
    list.ClosePort(0);
    EXPECT_TRUE(owner.TakeBroadcasts().empty());
    list.ClosePort(2);
    std::vector<Broadcast> closed = owner.TakeBroadcasts();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].code, DM_PORT_MODIFY);
    EXPECT_EQ(closed[0].body, Record(2, list.FindThread(2)->GetSettings()));

    CMessage all(DM_PORTS_ALL, 0, 0, 0);
    list.AllPortsToMessage(all);
    EXPECT_EQ(decodertest::BodyOf(all),
              decodertest::Concat({Le(DWORD(3)), Record(0, list.FindThread(0)->GetSettings()),
                                   Record(2, list.FindThread(2)->GetSettings()),
                                   Record(4, list.FindThread(4)->GetSettings())}));
}

TEST_F(ThreadListTest, PingsFromTheThirdTickAndReconnectsALostPort) {
    FakeTcpDecoder decoder;
    services.AddP3TCPPort(decoder.Port());
    const std::string name = "Port 0 [TCP/IP Host (127.0.0.1, " + std::to_string(decoder.Port()) + ")]";
    const std::string opened = "Port 0 [TCP/IP " + std::to_string(decoder.Port()) + "] opened.";
    auto isOpened = [&](CMessage& message) {
        return message.GetCode() == DM_THREAD_ADD_WARNING && FakePortServices::Text(message) == opened;
    };
    Request(DM_PORT_ADD, 0, TcpSettings(decoder.Port()));
    ASSERT_TRUE(decoder.Accept());
    ASSERT_NE(services.WaitFor(isOpened), nullptr);

    auto nextRecordType = [&]() -> int {
        P3Reader reader;
        for (;;) {
            Bytes byte = decoder.Read(1);
            if (byte.empty())
                return -1;
            auto records = reader.Add(byte);
            if (!records.empty())
                return records.front()->GetType();
        }
    };
    list.OnTimerEvent();
    list.OnTimerEvent();
    EXPECT_EQ(list.SendToThread(Command(DM_DEC_VERSION, 0)), 1);
    list.OnTimerEvent();
    EXPECT_EQ(nextRecordType(), CP3Protocol::kRecordVersion);
    EXPECT_EQ(nextRecordType(), CP3Protocol::kRecordPing);

    // A connected port is not reconnected.
    list.ReconnectPort(0);
    EXPECT_TRUE(owner.warnings.empty());

    // The decoder goes away: the port reports it once, the list closes it, and it reconnects.
    decoder.Disconnect();
    ASSERT_NE(services.WaitForCode(DM_THREAD_CLOSE_PORT), nullptr);
    list.ClosePort(0);
    std::vector<Broadcast> closed = owner.TakeBroadcasts();
    ASSERT_EQ(closed.size(), 1u);
    CMessage record(0, 0, 0, 0);
    record.WriteBytes(closed[0].body.data(), static_cast<DWORD>(closed[0].body.size()));
    record.Reset();
    DWORD id = 99;
    CPortSettings closedSettings;
    record >> id;
    closedSettings.MessageToPort(record);
    EXPECT_EQ(closedSettings.GetOpened(), 0);

    list.ReconnectPort(0);
    list.ReconnectPort(0);  // pending already: nothing more
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0].text, "Automatically reconnecting to port: " + name);
    ASSERT_TRUE(decoder.Accept());
    ASSERT_NE(services.WaitFor(isOpened, 2), nullptr);
}

TEST_F(ThreadListTest, APortThatCouldNotOpenIsTriedAgainAndKeepsTheOperatorsChoice) {
    // The decoders are not on the network yet when the server starts: nobody listens.
    FakeTcpDecoder later;
    const WORD tcpPort = later.Port();
    later.StopListening();
    auto section = [&](int index, int autoReconnect) {
        return "[DecoderManager:Port" + std::to_string(index) +
               "]\r\nType=1\r\nHostname=127.0.0.1\r\nTCPIPPort=" + std::to_string(tcpPort) +
               "\r\nOpened=1\r\nAutoReconnect=" + std::to_string(autoReconnect) + "\r\n";
    };
    CIniFile file(
        WriteIni("DecoderManager.ini", "[DecoderManager]\r\nPortCount=2\r\n" + section(0, 1) + section(1, 0))
            .string());
    file.Load();
    list.ReadSettings(file);
    auto modified = [&](DWORD portId, size_t count) {
        return services.WaitFor(
                   [&](CMessage& message) {
                       return IsBroadcast(DM_PORT_MODIFY)(message) && ReadBroadcast(message).portId == portId;
                   },
                   count) != nullptr;
    };
    ASSERT_TRUE(modified(0, 1));
    ASSERT_TRUE(modified(1, 1));
    const std::string head = "[TCP/IP " + std::to_string(tcpPort) + "]";
    const std::string failed = ": The decoder port cannot be opened (" +
                               std::make_error_code(std::errc::connection_refused).message() + ").";
    std::vector<std::string> warnings = services.Warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Port 0 " + head + failed), warnings.end());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Port 1 " + head + failed), warnings.end());

    // Every tick tries the port that reconnects by itself again; the series is told once, and the
    // port does not repeat its failure.
    for (size_t tick = 1; tick <= 3; ++tick) {
        list.OnTimerEvent();
        ASSERT_TRUE(modified(0, 1 + tick));
    }
    const std::string name = "Port 0 [TCP/IP Host (127.0.0.1, " + std::to_string(tcpPort) + ")]";
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_EQ(owner.warnings[0].text, "Automatically reconnecting to port: " + name);
    EXPECT_EQ(services.Warnings().size(), warnings.size());
    EXPECT_EQ(services.Count(DM_THREAD_BROADCAST), 2u + 3u + 2u) << "port 1 is left alone";

    // A restart would open both again: the operator opened them, the lines failed.
    {
        CIniFile out((folder.Path() / "written.ini").string());
        list.WriteSettings(out);
        for (const char* written : {"DecoderManager:Port0", "DecoderManager:Port1"}) {
            DWORD opened = 0;
            out.Read(written, "Opened", opened, 0);
            EXPECT_EQ(opened, 1u) << written;
        }
    }

    // The decoder comes: the next attempt finds it, and a connected port is left alone.
    platform::TcpListener back;
    ASSERT_FALSE(back.Open(platform::kIpv4Loopback, tcpPort));
    list.OnTimerEvent();
    platform::TcpConnection accepted;
    ASSERT_FALSE(back.Accept(accepted, 20000));
    ASSERT_TRUE(services.WaitForWarning("Port 0 " + head + " opened."));
    list.OnTimerEvent();
    EXPECT_EQ(owner.warnings.size(), 1u);
    EXPECT_TRUE(list.FindThread(0)->IsConnected());
    EXPECT_FALSE(list.FindThread(1)->IsConnected());
}

}  // namespace thread_list_test

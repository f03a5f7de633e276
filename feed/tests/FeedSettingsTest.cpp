// The feed's settings file and port registry: defaults, bounds, ids, site roots and port lists,
// refused lines, and the registry taking a port off every site before deleting it.
#include "feed/FeedSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "feed/FeedPacket.h"
#include "feed/RDSMulticastServer.h"
#include "feed/RDSTCPIPServer.h"
#include "platform/tests/TempFolder.h"

namespace feed_settings_test {

struct Loaded {
    std::vector<std::string> log;
    std::unique_ptr<CFeedPortRegistry> registry;
    SFeedSettings settings;

    std::vector<CRDSOutputStream*> Streams() const {
        std::vector<CRDSOutputStream*> streams;
        for (const auto& site : settings.sites)
            streams.push_back(site.stream.get());
        return streams;
    }
    std::vector<DWORD> PortIds(int site) const {
        std::vector<DWORD> ids;
        for (CRDSOutputPort* port : settings.sites[std::size_t(site)].stream->GetPorts())
            ids.push_back(port->GetPortId());
        return ids;
    }
};

// Serial ports of the fixtures name a device that does not exist ("SerialPorts"), so that no
// test opens a line of this computer.
// Loads `text` as Config/Feedhost.ini of a temporary program folder ("" : no file at all).
class FeedSettingsTest : public ::testing::Test {
protected:
    Loaded Load(const std::string& text, bool writeFile = true) {
        const std::string path = (folder.Path() / "Feedhost.ini").string();
        if (writeFile)
            std::ofstream(path) << text;
        Loaded loaded;
        loaded.registry = std::make_unique<CFeedPortRegistry>(
            [log = &loaded.log](const std::string& line) { log->push_back(line); });
        CIniFile ini(path);
        ini.Load();
        loaded.settings = LoadFeedSettings(ini, *loaded.registry, ProgramFolder());
        return loaded;
    }
    std::string ProgramFolder() const { return folder.Path().string() + "/"; }

    TempFolder folder;
};

TEST_F(FeedSettingsTest, NoFileGivesTheDefaults) {
    SetFeedPacketSize(64);
    const Loaded loaded = Load("", false);
    EXPECT_TRUE(loaded.registry->GetPorts().empty());
    EXPECT_TRUE(loaded.settings.sites.empty());
    EXPECT_EQ(GetFeedPacketSize(), 128);
    EXPECT_EQ(GetFeedPacketDelay(), 1);
    EXPECT_EQ(loaded.settings.testPageSize, 0);
}

TEST_F(FeedSettingsTest, PacketGeometryIsTakenWithinItsBounds) {
    struct Case {
        const char* size;
        const char* delay;
        int expectSize;
        int expectDelay;
    };
    for (const Case& c : {Case{"16", "20", 16, 20}, Case{"128", "0", 128, 1}, Case{"15", "-5", 128, 1},
                          Case{"129", "abc", 128, 1}, Case{"abc", "3", 128, 3}}) {
        const Loaded loaded = Load(std::string("[communication]\npacketsize=") + c.size +
                                   "\npacketdelay=" + c.delay + "\ntestpagesize=-7\n");
        EXPECT_EQ(GetFeedPacketSize(), c.expectSize) << c.size;
        EXPECT_EQ(GetFeedPacketDelay(), c.expectDelay) << c.delay;
        EXPECT_EQ(loaded.settings.testPageSize, -7);
    }
    SetFeedPacketSize(128);
    SetFeedPacketDelay(1);
}

TEST_F(FeedSettingsTest, PortIdsKindsAndRefusedLines) {
    // Listening ports on loopback ports the system picks; the multicast port stays on loopback.
    Loaded loaded = Load(
        "[ports]\ncount=5\nport0=3\nport1=2\nport2=2\nport3=9\nport4=2\n"
        "[port0]\nID=5\naddress=239.254.1.2\nport=0\ninterface=127.0.0.1\n"
        "[port1]\nport=0\nbindaddress=127.0.0.1\n"
        "[port2]\nID=5\nport=0\n"
        "[port3]\nID=9\n"
        "[port4]\nID=0\nport=0\nbindaddress=127.0.0.1\n");
    const auto& ports = loaded.registry->GetPorts();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports.at(5)->GetKind(), kRDSPortMulticast);
    EXPECT_EQ(ports.at(6)->GetKind(), kRDSPortTCPIP);
    EXPECT_EQ(ports.at(0)->GetKind(), kRDSPortTCPIP);
    EXPECT_EQ(loaded.registry->GetNextPortId(), 7u);
    // The refused lines (id 5 again, kind 9) are logged.
    ASSERT_GE(loaded.log.size(), 2u);
    bool duplicate = false, unknown = false;
    for (const std::string& line : loaded.log) {
        duplicate = duplicate || line.find("Port 5 exists already") != std::string::npos;
        unknown = unknown || line.find("kind 9") != std::string::npos;
    }
    EXPECT_TRUE(duplicate);
    EXPECT_TRUE(unknown);
    // Ports read from the file are started; a port added later gets the next id and is stopped.
    auto* tcp = dynamic_cast<CRDSTCPIPServer*>(ports.at(6).get());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->GetPortNumber(), 0);
    CRDSOutputPort* added = loaded.registry->PortAdd(kRDSPortSerial, CFeedPortRegistry::kNextFreeId);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetPortId(), 7u);
    EXPECT_FALSE(added->IsActive());
    EXPECT_EQ(loaded.registry->PortAdd(7, CFeedPortRegistry::kNextFreeId), nullptr);
    EXPECT_EQ(loaded.registry->GetNextPortId(), 8u);
}

TEST_F(FeedSettingsTest, DefaultIdsCountFromZero) {
    Loaded loaded = Load("[ports]\ncount=2\nport0=1\nport1=1\n[SerialPorts]\nCOM1=/nonexistent/tty\n");
    EXPECT_EQ(loaded.registry->GetPorts().count(0), 1u);
    EXPECT_EQ(loaded.registry->GetPorts().count(1), 1u);
    EXPECT_EQ(loaded.registry->GetNextPortId(), 2u);
    // COM1 (the default line) names a device that does not exist: the port stays stopped.
    EXPECT_FALSE(loaded.registry->Find(0)->IsActive());
}

TEST_F(FeedSettingsTest, SitesReadRootsSizesAndPortLists) {
    Loaded loaded = Load(
        "[SerialPorts]\nCOM1=/nonexistent/"
        "tty\n[ports]\ncount=3\nport0=1\nport1=1\nport2=1\n[port0]\nID=1\n[port1]\nID=3\n[port2]\nID=4\n"
        "[sites]\ncount=4\nsite0=Demo\nsite1=Abs\nsite2=Plain\n"
        "[Demo]\nroot=Sites\\Demo\nports=1,,3\nwidth=800\n"
        "[Abs]\nroot=/srv/feeds/abs\nports=3, 4,7\n"
        "[Plain]\nheight=600\n"
        "[Undefined]\nports=4\n");
    ASSERT_EQ(loaded.settings.sites.size(), 4u);
    const auto& demo = *loaded.settings.sites[0].stream;
    EXPECT_EQ(loaded.settings.sites[0].number, 1);
    EXPECT_EQ(demo.GetRoot(), ProgramFolder() + "Sites/Demo/");
    EXPECT_EQ(demo.GetParameter("name"), "Demo");
    EXPECT_EQ(demo.GetParameter("width"), "800");
    EXPECT_EQ(demo.GetParameter("height"), "768");
    EXPECT_EQ(loaded.PortIds(0), (std::vector<DWORD>{1, 3}));
    EXPECT_EQ(loaded.settings.sites[1].stream->GetRoot(), "/srv/feeds/abs/");
    EXPECT_EQ(loaded.PortIds(1), (std::vector<DWORD>{3, 4}));
    EXPECT_EQ(loaded.settings.sites[2].stream->GetRoot(), ProgramFolder());
    EXPECT_EQ(loaded.settings.sites[2].stream->GetParameter("height"), "600");
    EXPECT_EQ(loaded.settings.sites[3].stream->GetParameter("name"), "Undefined");
    EXPECT_EQ(loaded.settings.sites[3].number, 4);
    EXPECT_EQ(loaded.PortIds(3), (std::vector<DWORD>{4}));

    // Removing port 3 from one site keeps it on the other; deleting it takes it off both.
    EXPECT_TRUE(loaded.settings.sites[0].stream->PortRemove(DWORD(3)));
    EXPECT_FALSE(loaded.settings.sites[0].stream->PortRemove(DWORD(3)));
    EXPECT_EQ(loaded.PortIds(1), (std::vector<DWORD>{3, 4}));
    EXPECT_TRUE(loaded.registry->PortDelete(4, loaded.Streams()));
    EXPECT_FALSE(loaded.registry->PortDelete(4, loaded.Streams()));
    EXPECT_EQ(loaded.PortIds(1), (std::vector<DWORD>{3}));
    EXPECT_TRUE(loaded.PortIds(3).empty());
    EXPECT_EQ(loaded.registry->Find(4), nullptr);
}

TEST_F(FeedSettingsTest, APortServesAtMostEightSites) {
    // Sites 9 and 10 would carry the header bits of sites 1 and 2.
    std::string text = "[SerialPorts]\nCOM1=/nonexistent/tty\n[ports]\ncount=1\nport0=1\n[sites]\ncount=10\n";
    for (int i = 0; i < 10; ++i)
        text += "site" + std::to_string(i) + "=S" + std::to_string(i) + "\n";
    for (int i = 0; i < 10; ++i)
        text += "[S" + std::to_string(i) + "]\nports=0\n";
    Loaded loaded = Load(text);
    ASSERT_EQ(loaded.settings.sites.size(), 10u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loaded.PortIds(i).size(), 1u) << i;
    EXPECT_TRUE(loaded.PortIds(8).empty());
    EXPECT_TRUE(loaded.PortIds(9).empty());
    std::vector<std::string> refusals;
    for (const std::string& line : loaded.log)
        if (line.find("already") != std::string::npos)
            refusals.push_back(line);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_NE(refusals[1].find("site \"S1\" already"), std::string::npos) << refusals[1];
}

class ActivePort : public CRDSOutputPort {
public:
    ActivePort(DWORD id, bool active) : CRDSOutputPort(id) { m_active = active ? 1 : 0; }
};

TEST(OutputStreamTest, OffersToActivePortsAndClearsEveryPort) {
    ActivePort active(1, true), inactive(2, false);
    CRDSOutputStream stream;
    stream.PortAttach(&active);
    stream.PortAttach(&inactive);
    stream.PortAttach(&active);
    ASSERT_EQ(stream.GetPorts().size(), 2u);
    const FeedPacketList packets(2, std::vector<BYTE>(std::size_t(GetFeedPacketSize()), 0));
    stream.UpdatePage(MakePageIdBits(1, 3, 1), 0, packets);
    stream.UpdatePage(MakePageIdBits(2, 3, 1), 0, packets);
    EXPECT_EQ(active.GetQueuedPackets(), 4u);
    EXPECT_EQ(inactive.GetQueuedPackets(), 0u);
    stream.ClearAllPackets(1);
    EXPECT_EQ(active.GetQueuedPackets(), 2u);
    stream.PortRemove(&active);
    EXPECT_EQ(stream.GetPorts(), (std::vector<CRDSOutputPort*>{&inactive}));
}

}  // namespace feed_settings_test

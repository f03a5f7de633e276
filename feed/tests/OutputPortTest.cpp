// The output port's queue: key order, whole pages, offers dropped while a copy waits, clearing a
// site, the sending thread's bursts and stop, the data rate and the statistics row.
#include "feed/RDSOutputPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "feed/FeedPacket.h"

namespace output_port_test {

using Bytes = std::vector<BYTE>;

// A port that records what its sending thread sends; the test decides when it may go on.
class RecordingPort : public CRDSOutputPort {
public:
    explicit RecordingPort(DWORD id) : CRDSOutputPort(id) { m_name = "Recorder <1>"; }
    ~RecordingPort() override { Stop(); }
    int Start() override { return StartSendingThread() ? 1 : 0; }
    void Activate() { m_active = 1; }  // active without a sending thread
    void SetHandle(long handle) { m_handle = handle; }
    void SendPacket(const Bytes& packet) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back(packet);
        m_changed.notify_all();
    }
    std::vector<Bytes> WaitSent(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_sent.size() < count && m_changed.wait_until(lock, deadline) != std::cv_status::timeout) {
        }
        return m_sent;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Bytes> m_sent;
};

// A page's packets as a page builds them: header word in bytes 3-6 is not read by the port, only
// the last-packet flag in byte 2; byte 0 tells the test which page and byte 1 which packet.
FeedPacketList Page(BYTE tag, int count) {
    FeedPacketList packets;
    for (int i = 0; i < count; ++i) {
        Bytes packet(std::size_t(GetFeedPacketSize()), 0);
        packet[0] = tag;
        packet[1] = BYTE(i);
        packet[2] = i == count - 1 ? kFeedLastPacketFlag : 0;
        packets.push_back(packet);
    }
    return packets;
}

DWORD Key(int site, int page, int level = 1) {
    return MakePageIdBits(site, page, level);
}

std::vector<std::pair<int, int>> Drain(CRDSOutputPort& port) {
    std::vector<std::pair<int, int>> order;
    while (FeedPacketBuffer packet = port.PopPacket())
        order.emplace_back((*packet)[0], (*packet)[1]);
    return order;
}

TEST(OutputPortTest, SendsPagesWholeInKeyOrderAndDropsOffersWhileACopyWaits) {
    RecordingPort port(1);
    port.UpdatePage(Key(1, 5), 0, Page(5, 2));
    EXPECT_EQ(port.GetQueuedPackets(), 0u) << "an inactive port takes nothing";
    port.Activate();

    port.UpdatePage(Key(1, 5), 0, Page(5, 3));
    port.UpdatePage(Key(1, 2), 0, Page(2, 2));
    port.UpdatePage(Key(1, 5), 1, Page(55, 1));  // a copy of page 5 still waits
    EXPECT_EQ(port.GetQueuedBytes(), 5 * GetFeedPacketSize());
    EXPECT_TRUE(port.IsPending(Key(1, 5)));

    // Page 2 first; page 2 offered again while page 5 is half sent goes before the rest of page 5.
    std::vector<std::pair<int, int>> order;
    for (int i = 0; i < 3; ++i) {
        FeedPacketBuffer packet = port.PopPacket();
        ASSERT_TRUE(packet);
        order.emplace_back((*packet)[0], (*packet)[1]);
    }
    EXPECT_FALSE(port.IsPending(Key(1, 2)));
    port.UpdatePage(Key(1, 2), 1, Page(22, 1));
    auto rest = Drain(port);
    order.insert(order.end(), rest.begin(), rest.end());
    const std::vector<std::pair<int, int>> expected = {{2, 0}, {2, 1}, {5, 0}, {22, 0}, {5, 1}, {5, 2}};
    EXPECT_EQ(order, expected);

    // Once the last packet of page 5 was taken, its next offer is taken.
    EXPECT_FALSE(port.IsPending(Key(1, 5)));
    port.UpdatePage(Key(1, 5), 2, Page(56, 1));
    EXPECT_EQ(Drain(port), (std::vector<std::pair<int, int>>{{56, 0}}));
    // Level 0 (server information) goes before every other level.
    port.UpdatePage(Key(1, 1, 2), 0, Page(12, 1));
    port.UpdatePage(Key(1, 0, 0), 0, Page(10, 1));
    EXPECT_EQ(Drain(port), (std::vector<std::pair<int, int>>{{10, 0}, {12, 0}}));
}

TEST(OutputPortTest, ClearAllPacketsDropsOneSiteOnly) {
    RecordingPort port(1);
    port.ClearAllPackets(1);  // empty queue: nothing to do
    port.Activate();
    for (int site = 0; site < 8; ++site)
        port.UpdatePage(Key(site, 3), 0, Page(BYTE(site), 2));
    port.ClearAllPackets(1);
    EXPECT_FALSE(port.IsPending(Key(1, 3)));
    EXPECT_TRUE(port.IsPending(Key(2, 3)));
    EXPECT_EQ(port.GetQueuedBytes(), 14 * GetFeedPacketSize());
    std::vector<int> sites;
    for (auto [tag, index] : Drain(port))
        if (index == 0)
            sites.push_back(tag);
    EXPECT_EQ(sites, (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
}

TEST(OutputPortTest, SendingThreadSendsEveryOfferAndStopEmptiesTheQueue) {
    ASSERT_TRUE(SetFeedPacketDelay(1));
    RecordingPort port(3);
    ASSERT_EQ(port.Start(), 1);
    ASSERT_TRUE(port.IsActive());
    port.UpdatePage(Key(2, 7), 0, Page(7, 4));
    port.UpdatePage(Key(2, 6), 0, Page(6, 1));
    const std::vector<Bytes> sent = port.WaitSent(5);
    ASSERT_EQ(sent.size(), 5u);
    for (const Bytes& packet : sent)
        EXPECT_EQ(packet.size(), std::size_t(GetFeedPacketSize()));
    // The sending thread counts a packet once its send has returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (port.GetBytesSent() < 5 * GetFeedPacketSize() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    port.DetermineDataRateAt(1000000);
    EXPECT_EQ(port.GetBytesSent(), 5 * GetFeedPacketSize());
    EXPECT_EQ(port.GetQueuedBytes(), 0);

    port.Stop();
    EXPECT_FALSE(port.IsActive());
    EXPECT_EQ(port.GetBytesSent(), 0);
    port.UpdatePage(Key(2, 7), 1, Page(7, 1));
    EXPECT_EQ(port.GetQueuedPackets(), 0u);
}

TEST(OutputPortTest, DataRateOverTenSamplesAndStatisticsRow) {
    RecordingPort port(1);
    // Until ten samples were taken the oldest stamp is 0, so the rate stays near 0.
    port.Activate();
    port.UpdatePage(Key(1, 1), 0, Page(1, 8));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(port.PopPacket());
    for (int second = 1; second <= 10; ++second)
        port.DetermineDataRateAt(std::int64_t(second) * 1000000);
    EXPECT_EQ(port.GetDataRate(), 0) << "the bytes were counted before the first sample only";

    struct Case {
        long handle;
        const char* cell;
    };
    for (const Case& c :
         {Case{-1, "<TD>-</TD>"}, Case{0x1A4, "<TD>0x01A4</TD>"}, Case{0x12345, "<TD>0x2345</TD>"}}) {
        port.SetHandle(c.handle);
        const std::string row = port.GetStatisticsAsHTML();
        EXPECT_NE(row.find(c.cell), std::string::npos) << row;
        EXPECT_EQ(row.rfind("<TR><TD>Recorder &lt;1&gt;</TD>", 0), 0u) << row;
    }
    // Two samples with the same stamp leave the rate as it was.
    port.DetermineDataRateAt(10000000);
    const int before = port.GetDataRate();
    port.DetermineDataRateAt(10000000);
    EXPECT_EQ(port.GetDataRate(), before);
}

TEST(OutputPortTest, PortRowShowsStateAndEscapedTexts) {
    RecordingPort port(4);
    std::string html = port.GetPortAsHTML();
    EXPECT_NE(html.find("<TD BGCOLOR='red'>None</TD><TD>N/A</TD>"), std::string::npos);
    EXPECT_NE(html.find("deleteport.html?ID=4"), std::string::npos);
    EXPECT_NE(html.find("value='4'"), std::string::npos);
    // The edit link's script runs past any small fixed buffer: it must arrive whole.
    EXPECT_NE(html.find("getElementById('settings4');if (theDiv != null) theDiv.style.display='block'; "
                        "return false;\">edit</A>)"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find(" CHECKED"), std::string::npos);
    port.Activate();
    html = port.GetPortAsHTML();
    EXPECT_NE(html.find("bgcolor='green'"), std::string::npos);
    EXPECT_NE(html.find(" CHECKED>Active"), std::string::npos);
    EXPECT_NE(html.find("Recorder &lt;1&gt;"), std::string::npos);
}

TEST(OutputPortTest, PacketGeometryKeepsItsBounds) {
    for (int size : {15, 129, 0})
        EXPECT_FALSE(SetFeedPacketSize(size));
    EXPECT_TRUE(SetFeedPacketSize(16));
    EXPECT_EQ(GetFeedPacketSize(), 16);
    EXPECT_TRUE(SetFeedPacketSize(128));
    EXPECT_FALSE(SetFeedPacketDelay(0));
    EXPECT_FALSE(SetFeedPacketDelay(-5));
    EXPECT_EQ(GetFeedPacketDelay(), 1);
}

}  // namespace output_port_test

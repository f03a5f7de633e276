// Feed sites for the viewer's tests: page records cut into packets and handed to the viewer as its
// receivers would hand them, page 0 records with settings, and documents with paged tables.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/Parameters.h"
#include "feed/FeedPacket.h"
#include "feed/RDSReceiver.h"
#include "handheld/RDSMulticastClient.h"
#include "kernel/KXBuffer.h"
#include "platform/Socket.h"
#include "platform/UdpSocket.h"

namespace handheldtest {

using Bytes = std::vector<BYTE>;

// Multicast datagrams sent by the loopback interface come back to a member on it.
inline bool MulticastReachesThisComputer() {
    platform::UdpSocket receiver;
    platform::UdpSocket sender;
    const DWORD group = *platform::ResolveIpv4(CRDSMulticastClient::kDefaultGroup);
    if (receiver.Open(platform::kIpv4Any, 0, true) || receiver.JoinGroup(group, platform::kIpv4Loopback) ||
        sender.Open(platform::kIpv4Any, 0, false) || sender.SetMulticastInterface(platform::kIpv4Loopback) ||
        sender.SetMulticastLoop(true))
        return false;
    const char probe[] = "probe";
    if (sender.SendTo(probe, sizeof probe, group, receiver.GetLocalPort(), 1000))
        return false;
    char buffer[16];
    platform::UdpDatagram datagram;
    return !receiver.ReceiveFrom(buffer, sizeof buffer, datagram, 2000) && datagram.size == sizeof probe;
}

inline SFeedPageRecord Record(const std::string& folder, const std::string& fileName, const std::string& data,
                              bool tagged) {
    SFeedPageRecord record;
    record.folder = folder;
    record.fileName = fileName;
    record.feedDocument = tagged ? 1 : 0;
    record.data.assign(data.begin(), data.end());
    if (tagged)
        record.data.push_back(0);
    return record;
}

// A feed page document as the plug-in writes it: declaration, envelope, template text.
inline SFeedPageRecord Document(const std::string& folder, const std::string& fileName,
                                const std::string& body) {
    return Record(folder, fileName,
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rds version=\"1\"><html><body>" + body +
                      "</body></html></rds>",
                  true);
}

// A page 0 record: build time, clocks, then the settings with the site's name and page count.
inline SFeedPageRecord InfoRecord(int buildTime, const std::string& name, int pageCount,
                                  const std::string& raceTime = "00:10:00",
                                  const std::string& flag = "green") {
    CParameters clock;
    clock.Add("racetime", raceTime);
    clock.Add("flag", flag);
    CParameters settings;
    settings.Add("name", name);
    if (pageCount >= 0)
        settings.Add("pagecount", pageCount);
    CKXBuffer buffer(256);
    buffer << buildTime;
    clock.ParametersToBuffer(buffer);
    settings.ParametersToBuffer(buffer);
    SFeedPageRecord record;
    record.fileName = "serverinfo.bin";
    record.data.assign(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
    return record;
}

// Hands one build of a page to the observer as a receiver would, source 127.0.0.1 over TCP.
inline void Send(CRDSPortObserver& observer, int site, int page, int sequence, const SFeedPageRecord& record,
                 DWORD source = platform::kIpv4Loopback) {
    Bytes serialised;
    ASSERT_TRUE(SerialisePageRecord(record, serialised));
    Bytes escaped;
    DWORD compressed = 0;
    ASSERT_TRUE(MakeEscapedPayload(serialised, escaped, compressed));
    std::vector<Bytes> packets;
    ASSERT_TRUE(CutPackets(MakePageIdBits(site, page, page == 0 ? 0 : 1), static_cast<BYTE>(sequence), 1,
                           escaped, kFeedReaderPacketSize, packets));
    for (const Bytes& packet : packets)
        observer.OnPushData(source, kFeedPortKindTcp, packet.data());
}

// A table of `rows` rows of two cells ("r<n>", "<n> laps"), header "Name" and "Laps".
inline std::string Table(const std::string& type, int rows, const std::string& attributes = std::string()) {
    std::string table = "<rds_table type=\"" + type + "\"" + attributes +
                        "><table><tr><th><rds_rh type=\"name\">Name</rds_rh></th>"
                        "<th><rds_rh type=\"laps\">Laps</rds_rh></th></tr>";
    for (int row = 1; row <= rows; ++row)
        table += "<rds_rr><tr><td><rds_rd>r" + std::to_string(row) + "</rds_rd></td><td><rds_rd>" +
                 std::to_string(row) + " laps</rds_rd></td></tr></rds_rr>";
    return table + "</table></rds_table>";
}

inline std::string Paging(int rows) {
    return "<div id=\"rds_paging\">" + std::to_string(rows) + "</div>";
}

// The Python feed sender (feed_sender.py) as a child process; stopped (and waited for) on
// destruction.
class CFeedSender {
public:
    // "tcp BUILD" or "multicast BUILD GROUP PORT"; `stopFile` is created to stop it.
    CFeedSender(const std::filesystem::path& stopFile, const std::string& arguments) : m_stop(stopFile) {
        const std::string mode = arguments.substr(0, arguments.find(' '));
        const std::string rest = arguments.substr(arguments.find(' ') + 1);
        const std::string command = std::string("FEED_TEST_DIR=") + FEED_TEST_DIR + " " + PYTHON3 + " " +
                                    HANDHELD_TEST_DIR + "/feed_sender.py " + mode + " " + stopFile.string() +
                                    " " + rest;
        m_pipe = ::popen(command.c_str(), "r");
        char line[64] = {};
        if (m_pipe != nullptr && std::fgets(line, sizeof line, m_pipe) != nullptr)
            m_firstLine = line;
    }
    ~CFeedSender() { Stop(); }
    CFeedSender(const CFeedSender&) = delete;
    CFeedSender& operator=(const CFeedSender&) = delete;

    void Stop() {
        if (m_pipe == nullptr)
            return;
        std::ofstream(m_stop) << "stop";
        ::pclose(m_pipe);
        m_pipe = nullptr;
        std::filesystem::remove(m_stop);
    }
    // The TCP sender's port (0 when it did not start).
    WORD Port() const { return static_cast<WORD>(std::atoi(m_firstLine.c_str())); }
    bool Started() const { return !m_firstLine.empty(); }

private:
    std::filesystem::path m_stop;
    FILE* m_pipe = nullptr;
    std::string m_firstLine;
};

// Runs `step` until `done` holds or the deadline passes; false on the deadline.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace handheldtest

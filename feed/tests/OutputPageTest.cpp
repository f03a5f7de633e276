// The output page: names, repetition, observers, file import, and its builds read back by the
// reader's own pieces (framer, check, collector, rebuild).
#include "feed/OutputPage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/tests/TempFolder.h"

namespace output_page_test {

using Bytes = std::vector<BYTE>;

// The generator's sequence is fixed by the standard, so a seed gives the same bytes in every run,
// and a longer page from one seed starts with the bytes of a shorter one. The searches below for a
// fitting page depend on that.
Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (BYTE& byte : bytes)
        byte = static_cast<BYTE>(random());
    return bytes;
}

// Reads a page's packets back as a receiver would: one stream, framed, checked, collected.
struct Received {
    // Stays in its default state unless a page completes and is rebuilt.
    SFeedPageRecord record;
    // Their payload pointers are cleared: the framer that held the bytes is gone.
    std::vector<SFeedPacket> packets;
    // Copies in step with packets: payloads[n] belongs to packets[n] and outlives the framer.
    std::vector<Bytes> payloads;
    // Starts as a failure, so a stream that never completes a page cannot pass a check for kOk.
    EFeedRebuild result = EFeedRebuild::kShortPrefix;
    bool complete = false;
};

// Joins the packets into one byte stream, so the framer has to find the packet borders again. What
// passes the check goes to the collector, and the packet that completes the page triggers the
// rebuild. The caller tells a lost page by complete or result, and a lost packet by the number of
// packets.
Received Receive(const COutputPage& page) {
    Received received;
    Bytes stream;
    for (const Bytes& packet : page.GetPackets())
        stream.insert(stream.end(), packet.begin(), packet.end());
    // The framer cuts by the page's own packet size, which some tests set to 16.
    CFeedFramer framer(page.GetPacketSize());
    CFeedPageCollector collector;
    framer.Push(stream.data(), stream.size());
    const BYTE* framed = nullptr;
    while (framer.Next(framed)) {
        SFeedPacket packet;
        // A packet that fails the check is left out of both lists, which shows when their size is
        // compared with the page's packet count.
        if (!CheckFeedPacket(framed, page.GetPacketSize(), packet))
            continue;
        received.payloads.emplace_back(packet.payload, packet.payload + packet.payloadLength);
        received.packets.push_back(packet);
        // Only the stored copy loses its pointer; the local packet still needs its own for the
        // collector below.
        received.packets.back().payload = nullptr;
        if (collector.AddPacket(packet.header.packetNumber, packet.header.pageSequence, packet.last,
                                packet.payload, packet.payloadLength)) {
            received.complete = true;
            // The rebuild reports both lengths, but no test reads them from here.
            DWORD recordLength = 0;
            DWORD compressedLength = 0;
            received.result = RebuildPageRecord(collector.GetJoinedPayload(), received.record, recordLength,
                                                compressedLength);
        }
    }
    return received;
}

// Keeps the pages in the order of their notifications. The pointers may outlive their pages, so
// after a page is gone only their number may be used.
class TestObserver : public COutputPageObserver {
public:
    void OnPageUpdated(COutputPage* page) override { updated.push_back(page); }
    std::vector<COutputPage*> updated;
};

// The rows fix three rules: backslashes become slashes, one leading slash is dropped and no more,
// and folder and name are joined without adding a slash, so "results" and "schedule.rds" give
// "resultsschedule.html".
TEST(OutputPageTest, NormalisesTheFolderAndNamesThePageForUsers) {
    struct Row {
        const char* folder;
        const char* name;
        const char* expectedFolder;
        const char* outputName;
        const char* extension;
        // 1 only for the lower-case extension "rds"; "RDS" counts as an ordinary file and keeps
        // its name on output.
        int feedDocument;
    } rows[] = {
        {"\\results", "schedule.rds", "results", "resultsschedule.html", "rds", 1},
        {"/flash/", "RDSFeed.rds", "flash/", "flash/RDSFeed.xml", "rds", 1},
        {"results/", "current.rds", "results/", "results/current.html", "rds", 1},
        {"", "style.css", "", "style.css", "css", 0},
        {"pics\\big\\", "logo.gif", "pics/big/", "pics/big/logo.gif", "gif", 0},
        {"", "RDSFEED.RDS", "", "RDSFEED.RDS", "RDS", 0},
        {"", "README", "", "README", "", 0},
        {"//twice/", "a.rds", "/twice/", "/twice/a.html", "rds", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.folder) + " " + row.name);
        COutputPage page(1, 2, 1, 30, row.folder, row.name);
        EXPECT_EQ(page.GetFolder(), row.expectedFolder);
        EXPECT_EQ(page.GetFilename(), row.name);
        EXPECT_EQ(page.GetSourceFilename(), row.name);
        EXPECT_EQ(page.GetOutputName(), row.outputName);
        EXPECT_EQ(page.GetExtension(), row.extension);
        EXPECT_EQ(page.GetFeedDocument(), row.feedDocument);
        EXPECT_EQ(page.GetActive(), 1);
        // The 30 given to the constructor is the repeat interval; the refresh interval is a
        // separate value that starts at 10.
        EXPECT_EQ(page.GetRefreshInterval(), 10);
    }
    // A name without "." keeps the flag a feed page gave the page before.
    COutputPage page(0, 1, 1, 30, "", "index.rds");
    page.SetFilename("index");
    EXPECT_EQ(page.GetFeedDocument(), 1);
    EXPECT_EQ(page.GetOutputName(), "index");
}

// The three numbers share one key, so each has to come back unchanged while it fits its bits.
TEST(OutputPageTest, PageIdBitsHoldSitePageAndLevel) {
    COutputPage page(5, 300, 3, 30, "", "a.gif");
    EXPECT_EQ(page.GetPageIdBits(), MakePageIdBits(5, 300, 3));
    EXPECT_EQ(page.GetSiteNumber(), 5);
    EXPECT_EQ(page.GetPageNumber(), 300);
    EXPECT_EQ(page.GetLevel(), 3);
    // Numbers too large lose their upper bits and do not spill into a neighbour: 9 modulo 8 is 1,
    // 513 modulo 512 is 1, and 6 modulo 4 is 2.
    COutputPage cut(9, 513, 6, 30, "", "a.gif");
    EXPECT_EQ(cut.GetPageIdBits(), MakePageIdBits(1, 1, 2));
}

TEST(OutputPageTest, RepeatsOnceEveryIntervalSpreadByPageNumber) {
    struct Row {
        int pageNumber;
        DWORD interval;
        // The first true call is the page number modulo the interval, plus 1: page 65 at interval
        // 30 gives 5 + 1 = 6, then 36 and 66. Pages with the same interval are thus spread over
        // different calls.
        std::vector<int> trueCalls;  // 1-based, within the first 70 calls
    } rows[] = {
        {3, 30, {4, 34, 64}}, {0, 30, {1, 31, 61}}, {65, 30, {6, 36, 66}}, {7, 1, {}},  // every call
        {7, 0, {}},                                                                     // every call
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.pageNumber) + "/" + std::to_string(row.interval));
        COutputPage page(0, row.pageNumber, 1, row.interval, "", "a.rds");
        // ShouldRepeat counts its own calls, so it must be called exactly once in each round.
        for (int call = 1; call <= 70; ++call) {
            const bool expected = row.interval <= 1 || std::find(row.trueCalls.begin(), row.trueCalls.end(),
                                                                 call) != row.trueCalls.end();
            EXPECT_EQ(page.ShouldRepeat(), expected) << "call " << call;
        }
    }
}

// Both sides hold plain pointers to each other, so whichever is destroyed first must take itself
// out of the other's list.
TEST(OutputPageTest, PageAndObserverUnhookWhicheverGoesFirst) {
    auto page = std::make_unique<COutputPage>(0, 1, 1, 30, "", "a.rds");
    auto other = std::make_unique<COutputPage>(0, 2, 1, 30, "", "b.rds");
    auto first = std::make_unique<TestObserver>();
    TestObserver second;
    first->Attach(page.get());
    // A second attach to the same page changes neither list.
    first->Attach(page.get());
    first->Attach(other.get());
    second.Attach(page.get());
    EXPECT_EQ(page->GetObservers(), (std::vector<COutputPageObserver*>{first.get(), &second}));
    EXPECT_EQ(first->GetPages(), (std::vector<COutputPage*>{page.get(), other.get()}));

    page->NotifyPageUpdated();
    EXPECT_EQ(first->updated, std::vector<COutputPage*>{page.get()});
    EXPECT_EQ(second.updated, std::vector<COutputPage*>{page.get()});

    // The observer was on two pages and has to leave both.
    first.reset();
    EXPECT_EQ(page->GetObservers(), std::vector<COutputPageObserver*>{&second});
    EXPECT_TRUE(other->GetObservers().empty());
    page.reset();
    EXPECT_TRUE(second.GetPages().empty());

    second.Attach(other.get());
    // Here the page's side undoes the link. The count below stays at the 1 left by the first
    // notification.
    other->Detach(&second);
    other->NotifyPageUpdated();
    EXPECT_EQ(second.updated.size(), 1u);
}

TEST(OutputPageTest, FileImportReadsBelowTheRootOnly) {
    TempFolder root;
    std::filesystem::create_directories(root.Path() / "results");
    std::ofstream(root.Path() / "results" / "current.rds") << "<rds>page</rds>";
    std::ofstream(root.Path() / "results" / "empty.rds");
    // The file really exists beside the root, so the refusal below cannot come from a missing
    // file.
    std::ofstream(root.Path().parent_path() / "outside.rds") << "secret";
    const std::string rootText = root.Path().string() + "/";

    COutputPage page(0, 1, 1, 30, "\\results\\", "current.rds");
    ASSERT_TRUE(page.FileImport(rootText));
    EXPECT_EQ(page.GetDataAsString(), "<rds>page</rds>");
    EXPECT_EQ(page.GetImportRoot(), rootText);

    // An empty file keeps what the page had; a missing one answers false and keeps it too.
    page.SetFilename("empty.rds");
    EXPECT_TRUE(page.FileImport(rootText));
    EXPECT_EQ(page.GetDataAsString(), "<rds>page</rds>");
    page.SetFilename("missing.rds");
    EXPECT_FALSE(page.FileImport(rootText));
    EXPECT_EQ(page.GetDataAsString(), "<rds>page</rds>");

    // The folder is normalised to "../", which would lead from the root to the file written above.
    COutputPage escaping(0, 1, 1, 30, "..\\", "outside.rds");
    EXPECT_FALSE(escaping.FileImport(rootText));
    EXPECT_TRUE(escaping.GetData().empty());
    std::filesystem::remove(root.Path().parent_path() / "outside.rds");
}

// Sequence and version act as one counter with a carry at 64: build 63 gives sequence 63 and
// version 0, build 64 gives sequence 0 and version 1.
TEST(OutputPageTest, BuildsAreReadBackWithTheirCountersAndLengths) {
    COutputPage page(3, 116, 2, 30, "results/", "current.rds");
    EXPECT_EQ(page.GetCompressionRatio(), 0.0);
    EXPECT_TRUE(page.GetPackets().empty());
    std::string html;
    // Rows this alike compress well, which the ratio check at the end relies on.
    for (int row = 0; row < 200; ++row)
        html += "<tr><td>" + std::to_string(row) + "</td><td>Driver " + std::to_string(row * 7) +
                "</td></tr>\r\n";
    page.SetData(html);

    for (int build = 1; build <= 64; ++build) {
        ASSERT_TRUE(page.BuildPackets());
        EXPECT_EQ(page.GetPageSequence(), build % 64);
        EXPECT_EQ(page.GetPageVersion(), build / 64);
    }
    // The page holds the packets of its latest build only, so what is read back here is build 64.
    const Received received = Receive(page);
    ASSERT_TRUE(received.complete);
    ASSERT_EQ(received.result, EFeedRebuild::kOk);
    EXPECT_EQ(received.packets.size(), page.GetPackets().size());
    EXPECT_EQ(received.record.folder, "results/");
    EXPECT_EQ(received.record.fileName, "current.rds");
    EXPECT_EQ(received.record.feedDocument, 1u);
    EXPECT_EQ(page.GetDataAsString(), std::string(received.record.data.begin(), received.record.data.end()));
    for (const SFeedPacket& packet : received.packets) {
        EXPECT_EQ(packet.pageVersion, 1);
        EXPECT_EQ(packet.header.pageSequence, 0);
        EXPECT_EQ(GetPageKey(packet.headerWord), page.GetPageIdBits());
    }
    // The folder "results/" takes 8 bytes and "current.rds" 11; the other 14 are the record's own.
    EXPECT_EQ(page.GetRecordLength(), 14 + 8 + 11 + html.size());
    EXPECT_GT(page.GetCompressionRatio(), 50.0);
    EXPECT_LT(page.GetCompressionRatio(), 100.0);
}

TEST(OutputPageTest, IncompressibleAndEmptyPagesKeepARatioOfZeroOrMore) {
    COutputPage noise(0, 1, 3, 60, "", "logo.gif");
    noise.SetData(RandomBytes(3000, 1));
    ASSERT_TRUE(noise.BuildPackets());
    // Random bytes do not shrink, so the packed form is longer than the record. The ratio then
    // stops at 0 and does not go negative.
    EXPECT_GT(noise.GetCompressedLength(), noise.GetRecordLength());
    EXPECT_EQ(noise.GetCompressionRatio(), 0.0);
    EXPECT_EQ(Receive(noise).result, EFeedRebuild::kOk);

    COutputPage empty(0, 2, 1, 30, "", "");
    ASSERT_TRUE(empty.BuildPackets());
    EXPECT_EQ(empty.GetRecordLength(), kFeedMinRecordLength);
    // A page without name or data still takes one packet, so the receiver gets an empty record and
    // not silence.
    EXPECT_EQ(empty.GetPackets().size(), 1u);
    const Received received = Receive(empty);
    ASSERT_EQ(received.result, EFeedRebuild::kOk);
    EXPECT_TRUE(received.record.data.empty());
}

// When the pair is split, its second byte opens the next packet. The payloads must therefore be
// joined before they are unescaped; unescaping packet by packet would fail here.
TEST(OutputPageTest, AnEscapePairStraddlingTwoPacketsIsRebuilt) {
    // Random pages until one has an escape byte as the last payload byte of a packet.
    for (unsigned seed = 1; seed < 200; ++seed) {
        COutputPage page(0, 1, 3, 60, "", "photo.jpg");
        page.SetData(RandomBytes(2000, seed));
        ASSERT_TRUE(page.BuildPackets());
        const Received received = Receive(page);
        bool straddles = false;
        // The last packet has no follower and is left out. Writing n + 1 on the left also keeps an
        // empty list from wrapping below zero.
        for (std::size_t n = 0; n + 1 < received.payloads.size(); ++n)
            straddles |= received.payloads[n].back() == kFeedEscapeByte;
        if (!straddles)
            continue;
        ASSERT_EQ(received.result, EFeedRebuild::kOk);
        EXPECT_EQ(received.record.data, page.GetData());
        return;
    }
    FAIL() << "no page with a straddling escape pair";
}

TEST(OutputPageTest, ALastPacketFilledExactlyHasNoFillAndNoEmptyFollower) {
    // Pages of growing data until the escaped payload fills its last packet to the end byte.
    for (std::size_t length = 1000; length < 1400; ++length) {
        COutputPage page(0, 1, 3, 60, "", "photo.jpg");
        page.SetData(RandomBytes(length, 5));
        ASSERT_TRUE(page.BuildPackets());
        // The record is built a second time outside the page, because the length of the escaped
        // payload is needed to recognise an exact fit.
        SFeedPageRecord record;
        record.fileName = "photo.jpg";
        record.data = page.GetData();
        Bytes bytes;
        Bytes escaped;
        DWORD compressedLength = 0;
        ASSERT_TRUE(SerialisePageRecord(record, bytes));
        ASSERT_TRUE(MakeEscapedPayload(bytes, escaped, compressedLength));
        const Received received = Receive(page);
        // Adds up the payload space of all packets, fill included. It equals the escaped length
        // only when there is no fill.
        std::size_t room = 0;
        for (const SFeedPacket& packet : received.packets)
            room += static_cast<std::size_t>(packet.payloadLength);
        if (room != escaped.size())
            continue;
        ASSERT_EQ(received.result, EFeedRebuild::kOk);
        EXPECT_TRUE(received.packets.back().last);
        // One last flag, on the final packet, shows that no empty packet was added to carry it.
        EXPECT_EQ(std::count_if(received.packets.begin(), received.packets.end(),
                                [](const SFeedPacket& packet) { return packet.last; }),
                  1);
        EXPECT_EQ(received.payloads.back().back(), escaped.back());
        EXPECT_EQ(received.record.data, page.GetData());
        return;
    }
    FAIL() << "no length filled the last packet";
}

TEST(OutputPageTest, SmallestPacketSizeRoundTripsThroughAFullyEscapedHeader) {
    // Page 116 of site 3 at level 2 puts 0x8C and 0x8E in the header word's upper bytes; at
    // packet 2614 of sequence 14 all four bytes escape.
    COutputPage page(3, 116, 2, 30, "", "photo.jpg");
    ASSERT_TRUE(page.SetPacketSize(16));
    EXPECT_FALSE(page.SetPacketSize(15));
    EXPECT_FALSE(page.SetPacketSize(129));
    // The refused sizes 15 and 129 left the accepted 16 in force.
    EXPECT_EQ(page.GetPacketSize(), 16);
    // The two upper header bytes escape in every packet of this page, so at most 3 payload bytes
    // fit in 16. Noise of 10000 bytes therefore needs more than 3333 packets, enough to reach
    // number 2614.
    page.SetData(RandomBytes(10000, 3));
    for (int build = 0; build < 14; ++build)
        ASSERT_TRUE(page.BuildPackets());
    ASSERT_GT(page.GetPackets().size(), 2614u);
    const Received received = Receive(page);
    ASSERT_EQ(received.result, EFeedRebuild::kOk);
    EXPECT_EQ(received.record.data, page.GetData());
    // Four header bytes, each escaped to a pair, make 8. That leaves room for a single payload
    // byte, and the packet must still carry it.
    EXPECT_EQ(received.packets[2614].headerLength, 8);
    EXPECT_EQ(received.packets[2614].payloadLength, 1);
}

TEST(OutputPageTest, APageNeedingMoreThan4096PacketsIsRefusedNotWrapped) {
    COutputPage page(0, 1, 3, 60, "", "photo.jpg");
    ASSERT_TRUE(page.SetPacketSize(16));
    // A 16-byte packet carries at most 5 payload bytes, when no header byte escapes. 4096 packets
    // thus hold 20480 bytes, which this data fills alone before the record's own bytes are added.
    page.SetData(RandomBytes(4096 * 5, 9));
    EXPECT_FALSE(page.BuildPackets());
    // A refused build leaves no partial page behind and switches the page off.
    EXPECT_TRUE(page.GetPackets().empty());
    EXPECT_EQ(page.GetActive(), 0);
    EXPECT_EQ(page.GetCompressionRatio(), 0.0);

    // Within the limit the page builds again.
    page.SetData(RandomBytes(1000, 9));
    // Smaller data does not switch the page on again; that takes a call of its own.
    page.SetActive(1);
    EXPECT_TRUE(page.BuildPackets());
    EXPECT_EQ(Receive(page).record.data, page.GetData());
}

}  // namespace output_page_test

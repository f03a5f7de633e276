// Our packets against a second codec written separately in Python (feed_codec.py): the same page
// must give the same bytes from both writers, and each reader must rebuild the other's pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "feed/OutputPage.h"
#include "platform/tests/TempFolder.h"

namespace feed_codec_cross_test {

using Bytes = std::vector<BYTE>;

// An empty string becomes "-" because the fields of a command are separated by single spaces: an
// empty folder would otherwise leave no text of its own, and the fields after it would seem to
// move up by one. Line uses the same form, so both sides of the comparison show an empty field
// alike.
std::string Hex(const std::string& bytes) {
    if (bytes.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up give an index of 8 to 15 after the
    // shift; a signed char could give a negative one. 0xE4 becomes "e4".
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

std::string Hex(const Bytes& bytes) {
    return Hex(std::string(bytes.begin(), bytes.end()));
}

// Runs the Python codec and returns its standard output; the exit status must be 0.
std::string RunCodec(const std::string& arguments) {
    const std::string command = std::string(PYTHON3) + " " + FEED_TEST_DIR + "/feed_codec.py " + arguments;
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // With no pipe the result is empty, which the caller's check on the number of answers then
    // reports.
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t count = 0;
    // The output is drained before pclose, which waits for the child: a child blocked on a full
    // pipe would not end.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) != 0)
        output.append(buffer, count);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the Python process opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as no bytes, so an output the codec did not write shows up as
// a difference in the comparison.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Joined(const std::vector<Bytes>& packets) {
    Bytes stream;
    for (const Bytes& packet : packets)
        stream.insert(stream.end(), packet.begin(), packet.end());
    return stream;
}

// What the Python reader prints for a page it rebuilt.
std::string Line(const COutputPage& page) {
    // Compared as one string with the codec's answer, so the order of the fields, the spaces and
    // the final newline are all part of the check.
    return "site=" + std::to_string(page.GetSiteNumber()) + " page=" + std::to_string(page.GetPageNumber()) +
           " level=" + std::to_string(page.GetLevel()) +
           " sequence=" + std::to_string(page.GetPageSequence()) +
           " version=" + std::to_string(page.GetPageVersion()) + " folder=" + Hex(page.GetFolder()) +
           " name=" + Hex(page.GetFilename()) + " feed_document=" + std::to_string(page.GetFeedDocument()) +
           " packets=" + std::to_string(page.GetPackets().size()) + " data=" + Hex(page.GetData()) + "\n";
}

// Our reader over a stream: the records of the pages it rebuilt, in order.
std::vector<SFeedPageRecord> ReadStream(const Bytes& stream, int packetSize) {
    std::vector<SFeedPageRecord> records;
    // The framer must be given the size the packets were cut at, and CheckFeedPacket the same one.
    CFeedFramer framer(packetSize);
    std::map<DWORD, CFeedPageCollector> pages;
    framer.Push(stream.data(), stream.size());
    const BYTE* framed = nullptr;
    while (framer.Next(framed)) {
        SFeedPacket packet;
        if (!CheckFeedPacket(framed, packetSize, packet))
            continue;
        // The key leaves out packet number and sequence, so the packets of one page meet in one
        // collector, created at its first packet.
        CFeedPageCollector& page = pages[GetPageKey(packet.headerWord)];
        // AddPacket is true for the packet that completes a build; until then there is nothing to
        // rebuild.
        if (!page.AddPacket(packet.header.packetNumber, packet.header.pageSequence, packet.last,
                            packet.payload, packet.payloadLength))
            continue;
        SFeedPageRecord record;
        DWORD recordLength = 0;
        DWORD compressedLength = 0;
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. A record that
        // failed to rebuild is therefore still added, after the failure is reported.
        EXPECT_EQ(RebuildPageRecord(page.GetJoinedPayload(), record, recordLength, compressedLength),
                  EFeedRebuild::kOk);
        records.push_back(record);
    }
    return records;
}

Bytes RandomBytes(std::size_t count, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, and no distribution is used, so a
    // seed gives the same bytes on each platform.
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (BYTE& byte : bytes)
        byte = static_cast<BYTE>(random());
    return bytes;
}

// The rows repeat and so compress well, while the byte 0xE4 checks that text outside ASCII passes
// through unchanged. Row 10 holds the number 11 and the value 130 % 97 = 33.
std::string ResultsPage() {
    std::string html = "<rds version=\"1\"><html><body><rds_table type=\"results\">\r\n";
    for (int row = 0; row < 120; ++row)
        html += "<rds_rr><tr><td><rds_rd>" + std::to_string(row + 1) + "</rds_rd></td><td>K\xe4rt " +
                std::to_string(row * 13 % 97) + "</td></tr></rds_rr>\r\n";
    return html + "</rds_table></body></html></rds>";
}

struct Case {
    const char* name;
    int site, page, level;
    const char* folder;
    const char* fileName;
    Bytes data;
    int packetSize;
    // How often BuildPackets runs before the packets are taken. The sequence has 64 values, so 64
    // * 2 + 5 = 133 builds go round it twice and five further, which moves the version on as well.
    int builds;
};

TEST(FeedCodecCrossTest, BothWritersGiveTheSameBytesAndEachReaderRebuildsTheOthersPages) {
    const std::string results = ResultsPage();
    const Case cases[] = {
        {"feed document", 3, 116, 2, "\\results\\", "current.rds", Bytes(results.begin(), results.end()), 128,
         1},
        {"server information page", 0, 0, 0, "", "", Bytes(), 128, 1},
        {"picture, third version", 7, 511, 3, "/pics/", "logo.gif", RandomBytes(5000, 2), 128, 64 * 2 + 5},
        {"small packets with fully escaped headers", 3, 116, 2, "", "photo.jpg", RandomBytes(10000, 3), 16,
         14},
        {"style sheet at 100 bytes a packet", 1, 40, 1, "css/", "style.css", Bytes(3000, 0x8E), 100, 1},
    };
    // Our pages first, then one run of their codec over all of them (Python starts slowly on a
    // loaded machine).
    TempFolder folder;
    // The pages outlive the first loop because the comparisons need them after the codec has run.
    std::vector<std::unique_ptr<COutputPage>> pages;
    std::string commands;
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& page = cases[n];
        SCOPED_TRACE(page.name);
        auto output =
            std::make_unique<COutputPage>(page.site, page.page, page.level, 30, page.folder, page.fileName);
        // The size has to be set before the builds, which cut the packets.
        ASSERT_TRUE(output->SetPacketSize(page.packetSize));
        output->SetData(page.data);
        for (int build = 0; build < page.builds; ++build)
            ASSERT_TRUE(output->BuildPackets());
        const std::string number = std::to_string(n);
        WriteFile(folder.Path() / ("ours" + number), Joined(output->GetPackets()));
        WriteFile(folder.Path() / ("data" + number), page.data);
        // Sequence and version come from the page after its builds, since the other writer has to
        // encode that same build. Folder, name and feed document are also taken from the page
        // rather than the case, so both writers get the values as the page holds them.
        commands += "encode " + std::to_string(page.site) + " " + std::to_string(page.page) + " " +
                    std::to_string(page.level) + " " + std::to_string(output->GetPageSequence()) + " " +
                    std::to_string(output->GetPageVersion()) + " " + std::to_string(page.packetSize) + " " +
                    Hex(output->GetFolder()) + " " + Hex(output->GetFilename()) + " " +
                    std::to_string(output->GetFeedDocument()) + " " +
                    (folder.Path() / ("data" + number)).string() + " " +
                    (folder.Path() / ("theirs" + number)).string() + "\n";
        // Each case adds two commands in this order, so case n has its encode answer at 2n and its
        // decode answer at 2n + 1.
        commands += "decode " + std::to_string(page.packetSize) + " " +
                    (folder.Path() / ("ours" + number)).string() + "\n";
        pages.push_back(std::move(output));
    }
    commands += "crc abc\n";
    const auto commandFile = folder.Path() / "commands";
    std::ofstream(commandFile) << commands;

    std::vector<std::string> outputs;
    const std::string printed = RunCodec("batch " + commandFile.string());
    // Each answer ends in "--\n", and the search goes on three characters later, behind it. An
    // empty last field prints as "data=-\n" with a single dash, so it isn't taken for a separator.
    for (std::size_t from = 0, end; (end = printed.find("--\n", from)) != std::string::npos; from = end + 3)
        outputs.push_back(printed.substr(from, end - from));
    // Five cases give 11 answers, the last for "crc abc". This is an ASSERT because the indexing
    // below relies on the count.
    ASSERT_EQ(outputs.size(), 2 * std::size(cases) + 1) << printed;
    EXPECT_EQ(outputs.back(), "0xD278\n");

    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        const COutputPage& output = *pages[n];
        // Their writer: the same bytes.
        const Bytes theirs = ReadFile(folder.Path() / ("theirs" + std::to_string(n)));
        EXPECT_EQ(theirs, Joined(output.GetPackets()));
        // Their reader over our packets.
        EXPECT_EQ(outputs[2 * n + 1], Line(output));
        // Our reader over their packets.
        const std::vector<SFeedPageRecord> records = ReadStream(theirs, cases[n].packetSize);
        // Stops here unless there is exactly one page, as records[0] is read next.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].folder, output.GetFolder());
        EXPECT_EQ(records[0].fileName, output.GetFilename());
        EXPECT_EQ(records[0].feedDocument, static_cast<DWORD>(output.GetFeedDocument()));
        EXPECT_EQ(records[0].data, cases[n].data);
    }
}

}  // namespace feed_codec_cross_test

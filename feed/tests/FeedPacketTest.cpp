// The packet codec piece by piece: literal bytes for the record and the packets (computed by the
// independent Python codec, feed_codec.py), then every way a reader can be handed damage.
#include "feed/FeedPacket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "common/Crc16.h"
#include "kernel/Format.h"
#include "platform/Coding.h"

namespace feed_packet_test {

using Bytes = std::vector<BYTE>;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Site 3, page 116, level 2: the page bytes of the header word are 0x8C and 0x8E, so every header
// word carries at least one escape.
const DWORD kEscapingPage = MakePageIdBits(3, 116, 2);

// Three packets of P = 16 for sequence 14 and version 5: an escape pair of the payload straddles
// packets 0 and 1, packet 2's header word begins with 0x8E (H = 6) and it ends in zero fill.
const Bytes kFixturePayload = {0x10, 0x11, 0x12, 0x8D, 0xAE, 0x13, 0x14, 0x15, 0x16};
// Seven bytes of a packet are fixed and the escaped header word takes five, five and six, which
// leaves 4, 4 and 3 bytes for payload. That makes 11 places for the 9 payload bytes, so the last
// packet gets two zeros.
const std::vector<Bytes> kFixturePackets = {
    {0x8E, 0x05, 0x0A, 0x3D, 0x19, 0x04, 0x0E, 0x00, 0x8C, 0x8D, 0xAE, 0x10, 0x11, 0x12, 0x8D, 0x8F},
    {0x8E, 0x05, 0x0A, 0x37, 0x2F, 0x0C, 0x4E, 0x00, 0x8C, 0x8D, 0xAE, 0xAE, 0x13, 0x14, 0x15, 0x8F},
    {0x8E, 0x05, 0x0D, 0x1F, 0x19, 0x09, 0x8D, 0xAE, 0x00, 0x8C, 0x8D, 0xAE, 0x16, 0x00, 0x00, 0x8F},
};

TEST(FeedHeaderWordTest, FieldsSitInTheirBitsAndPageKeysOrderPages) {
    const DWORD word = MakeHeaderWord(MakePageIdBits(5, 300, 3), 4095, 63);
    // From the top: 2 bits of level, 9 of page number, 3 of site, 12 of packet number and 6 of
    // sequence, 32 in all. The operands are unsigned because 3 << 30 does not fit a signed int.
    EXPECT_EQ(word, 3u << 30 | 300u << 21 | 5u << 18 | 4095u << 6 | 63u);
    const SFeedHeader header = SplitHeaderWord(word);
    EXPECT_EQ(header.level, 3);
    EXPECT_EQ(header.pageNumber, 300);
    EXPECT_EQ(header.siteNumber, 5);
    EXPECT_EQ(header.packetNumber, 4095);
    EXPECT_EQ(header.pageSequence, 63);
    // The key keeps the page bits and clears the low 18, so it is equal for all packets and builds
    // of a page.
    EXPECT_EQ(GetPageKey(word), MakePageIdBits(5, 300, 3));
    // Out-of-range numbers are cut to their fields and never spill into a neighbour.
    EXPECT_EQ(MakePageIdBits(8, 512, 4), 0u);
    // 4096 needs a 13th bit and 64 a seventh, so both are cut to 0.
    EXPECT_EQ(MakeHeaderWord(0, 4096, 64), 0u);
    // Level before page number before site number.
    EXPECT_LT(MakePageIdBits(7, 511, 0), MakePageIdBits(0, 0, 1));
    // The keys compare as plain numbers, and the higher field decides: page 2 of site 0 comes
    // after page 1 of site 7.
    EXPECT_LT(MakePageIdBits(7, 1, 1), MakePageIdBits(0, 2, 1));
}

// The sequence runs from 0 to 63, the six bits it has in the header word, and its step back to 0
// adds one to the version. The version runs from 0 to 127, so 63/127 is followed by 0/0.
TEST(FeedBuildCountersTest, SequenceWrapsIntoTheVersionAndTheVersionWraps) {
    struct Row {
        BYTE sequence, version, nextSequence, nextVersion;
    } rows[] = {{0, 0, 1, 0}, {62, 9, 63, 9}, {63, 9, 0, 10}, {63, 127, 0, 0}};
    for (const Row& row : rows) {
        // AdvanceBuildCounters changes its arguments in place, so it works on copies and the row
        // stays intact for the failure messages.
        BYTE sequence = row.sequence;
        BYTE version = row.version;
        AdvanceBuildCounters(sequence, version);
        EXPECT_EQ(sequence, row.nextSequence) << int(row.sequence) << "/" << int(row.version);
        EXPECT_EQ(version, row.nextVersion) << int(row.sequence) << "/" << int(row.version);
    }
}

TEST(FeedEscapeTest, EscapesTheThreeFramingBytesAndUndoesIt) {
    Bytes bytes = {0x00, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0xAD, 0xFF};
    InsertEscapes(bytes);
    // Each of 0x8D, 0x8E and 0x8F becomes 0x8D followed by the byte plus 0x20, so 0x8E turns into
    // 0x8D 0xAE. The neighbours 0x8C and 0x90 stay, and so does an 0xAD that was in the data: it
    // has no 0x8D before it and is not touched when the escapes are removed.
    EXPECT_EQ(bytes, (Bytes{0x00, 0x8C, 0x8D, 0xAD, 0x8D, 0xAE, 0x8D, 0xAF, 0x90, 0xAD, 0xFF}));
    RemoveEscapes(bytes);
    EXPECT_EQ(bytes, (Bytes{0x00, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0xAD, 0xFF}));

    // A lone escape at the end is dropped; an escaped byte below 0x20 wraps.
    Bytes odd = {0x41, 0x8D, 0x10, 0x8D};
    RemoveEscapes(odd);
    // 0x10 less 0x20 is 0xF0 in a byte.
    EXPECT_EQ(odd, (Bytes{0x41, 0xF0}));
}

TEST(FeedPageRecordTest, SerialisesToTheFixtureAndReadsBack) {
    SFeedPageRecord record;
    record.folder = "results/";
    record.fileName = "schedule.rds";
    record.feedDocument = 1;
    record.data = Text("abc");
    // Lengths are stored low byte first: 08 00 before the eight characters of the folder, 0C 00
    // before the twelve of the name, then four bytes each for the feed document and the data
    // length. The total is 14 + 8 + 12 + 3 = 37 bytes.
    const Bytes expected = {0x01, 0x00, 0x08, 0x00, 0x72, 0x65, 0x73, 0x75, 0x6C, 0x74, 0x73, 0x2F, 0x0C,
                            0x00, 0x73, 0x63, 0x68, 0x65, 0x64, 0x75, 0x6C, 0x65, 0x2E, 0x72, 0x64, 0x73,
                            0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63};
    Bytes bytes;
    ASSERT_TRUE(SerialisePageRecord(record, bytes));
    EXPECT_EQ(bytes, expected);

    SFeedPageRecord read;
    ASSERT_TRUE(ReadPageRecord(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.version, 1);
    EXPECT_EQ(read.folder, "results/");
    EXPECT_EQ(read.fileName, "schedule.rds");
    EXPECT_EQ(read.feedDocument, 1u);
    EXPECT_EQ(read.data, Text("abc"));

    // Every record cut short is refused, whichever field it ends in.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(ReadPageRecord(bytes.data(), length, read)) << length;

    // The smallest record: 14 bytes.
    Bytes empty;
    ASSERT_TRUE(SerialisePageRecord(SFeedPageRecord{}, empty));
    // With folder, name and data empty, what remains is 2 bytes at the front, two 2-byte lengths
    // and two 4-byte numbers: 2 + 2 + 2 + 4 + 4 = 14.
    EXPECT_EQ(empty.size(), kFeedMinRecordLength);

    SFeedPageRecord tooLong;
    // One character more than a two-byte length can state. The record is refused as a whole, and
    // the output stays empty.
    tooLong.fileName.assign(65536, 'a');
    Bytes untouched;
    EXPECT_FALSE(SerialisePageRecord(tooLong, untouched));
    EXPECT_TRUE(untouched.empty());
}

TEST(FeedCutPacketsTest, CutsTheFixturePayloadIntoTheFixturePackets) {
    std::vector<Bytes> packets;
    ASSERT_TRUE(CutPackets(kEscapingPage, 14, 5, kFixturePayload, 16, packets));
    EXPECT_EQ(packets, kFixturePackets);

    // The sizes accepted are 16 to 128, so 15 and 129 are the nearest ones outside. The vector
    // still holds the fixture's packets when the loop starts, which shows that a refusal empties
    // it.
    for (int size : {0, 15, 129}) {
        EXPECT_FALSE(CutPackets(kEscapingPage, 14, 5, kFixturePayload, size, packets)) << size;
        EXPECT_TRUE(packets.empty());
    }
    // There is no packet for an empty payload: the cut is refused, not answered with a packet of
    // zero fill.
    EXPECT_FALSE(CutPackets(kEscapingPage, 14, 5, Bytes(), 16, packets));
}

TEST(FeedCutPacketsTest, FullyEscapedHeaderLeavesOneByteAtTheSmallestSize) {
    // Packet 2614 of sequence 14 on this page: all four header bytes are 0x8D to 0x8F.
    const DWORD page = MakePageIdBits(3, 116, 2);
    // 2614 << 6 | 14 is 0x28D8E, and with the page bits 0x8E8C0000 the word is 0x8E8E8D8E. With
    // each byte escaped the header takes 8 bytes, and 16 - 7 - 8 leaves one for payload.
    const DWORD word = MakeHeaderWord(page, 2614, 14);
    for (int i = 0; i < 4; ++i) {
        const BYTE byte = static_cast<BYTE>(word >> (8 * i));
        ASSERT_TRUE(byte >= 0x8D && byte <= 0x8F) << i;
    }
    // Past packet 1023 the header word's third byte escapes too: 3 payload bytes a packet.
    std::vector<Bytes> packets;
    // Long enough to reach packet 2614: the first 1024 packets carry at most 4 bytes each and the
    // next 1590 at most 3, together 8866. A shorter payload could end sooner, and the checks for
    // that packet would not run. 0x41 needs no escape, so the length is not changed by any.
    Bytes payload(10000, 0x41);
    ASSERT_TRUE(CutPackets(page, 14, 0, payload, 16, packets));
    std::size_t carried = 0;
    for (std::size_t n = 0; n < packets.size(); ++n) {
        SFeedPacket packet;
        ASSERT_TRUE(CheckFeedPacket(packets[n].data(), 16, packet)) << n;
        ASSERT_EQ(packet.header.packetNumber, static_cast<int>(n));
        if (n == 2614) {
            EXPECT_EQ(packet.headerLength, 8);
            EXPECT_EQ(packet.payloadLength, 1);
            EXPECT_EQ(packet.headerWord, word);
        }
        carried += static_cast<std::size_t>(std::min(packet.payloadLength, 16 - 7 - packet.headerLength));
    }
    // At least, not exactly: the zero fill of the last packet is counted as carried too.
    EXPECT_GE(carried, payload.size());
}

TEST(FeedCutPacketsTest, RefusesAPayloadNeedingMoreThan4096Packets) {
    // What 4096 packets of P = 16 carry: 9 bytes less each header word, escapes counted.
    const DWORD page = MakePageIdBits(0, 1, 1);
    std::size_t capacity = 0;
    for (int number = 0; number < 4096; ++number) {
        const DWORD word = MakeHeaderWord(page, number, 1);
        // Start from the 5 bytes left by an unescaped header word, then take off one for each byte
        // of the word that needs an escape.
        capacity += 16 - 7 - 4;
        for (int i = 0; i < 4; ++i) {
            const BYTE byte = static_cast<BYTE>(word >> (8 * i));
            capacity -= byte >= 0x8D && byte <= 0x8F ? 1 : 0;
        }
    }
    std::vector<Bytes> packets;
    // For this page the second byte of the word alone meets 0x8D to 0x8F, in 48 of the 4096
    // packets, so the capacity is 4096 * 5 - 48 = 20432 bytes. One byte more would need packet
    // number 4096, which the 12 bits of the field can't hold.
    ASSERT_TRUE(CutPackets(page, 1, 0, Bytes(capacity, 0x41), 16, packets));
    EXPECT_EQ(packets.size(), 4096u);
    EXPECT_FALSE(CutPackets(page, 1, 0, Bytes(capacity + 1, 0x41), 16, packets));
    EXPECT_TRUE(packets.empty());
}

TEST(FeedCheckPacketTest, DecodesTheFixturePackets) {
    // The header word comes back with its escapes undone, but the payload stays escaped. It has
    // to: packet 0 ends in 0x8D and packet 1 begins with the 0xAE that belongs to it, so the pair
    // can be undone only after the payloads are joined. The zero fill counts as payload, hence 3
    // bytes in the last packet.
    struct Row {
        int headerLength, payloadLength;
        bool last;
        Bytes payload;
    } rows[] = {
        {5, 4, false, {0x10, 0x11, 0x12, 0x8D}},
        {5, 4, false, {0xAE, 0x13, 0x14, 0x15}},
        {6, 3, true, {0x16, 0x00, 0x00}},
    };
    for (int n = 0; n < 3; ++n) {
        SFeedPacket packet;
        ASSERT_TRUE(CheckFeedPacket(kFixturePackets[n].data(), 16, packet)) << n;
        EXPECT_EQ(packet.pageVersion, 5);
        EXPECT_EQ(packet.last, rows[n].last);
        EXPECT_EQ(packet.headerLength, rows[n].headerLength);
        EXPECT_EQ(packet.headerWord, MakeHeaderWord(kEscapingPage, n, 14));
        EXPECT_EQ(Bytes(packet.payload, packet.payload + packet.payloadLength), rows[n].payload);
    }
}

// A real page's packets at the reader's size.
std::vector<Bytes> RealPackets(const Bytes& data, BYTE sequence = 1) {
    SFeedPageRecord record;
    record.folder = "results/";
    record.fileName = "current.rds";
    record.feedDocument = 1;
    record.data = data;
    Bytes bytes;
    Bytes escaped;
    DWORD compressed = 0;
    std::vector<Bytes> packets;
    // The writer's steps in their order: record to bytes, bytes to compressed and escaped payload,
    // payload to packets. Escapes must be in before the cut, since CutPackets takes the payload as
    // it is.
    EXPECT_TRUE(SerialisePageRecord(record, bytes));
    EXPECT_TRUE(MakeEscapedPayload(bytes, escaped, compressed));
    EXPECT_TRUE(CutPackets(kEscapingPage, sequence, 0, escaped, kFeedReaderPacketSize, packets));
    return packets;
}

Bytes RandomBytes(std::size_t count, unsigned seed) {
    // Random bytes hardly compress, so a few hundred of them still fill the three or more packets
    // the tests ask for.
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (BYTE& byte : bytes)
        byte = static_cast<BYTE>(random());
    return bytes;
}

// Frames a stream and checks what it frames: the payloads of the packets that pass.
std::vector<Bytes> Read(const Bytes& stream, std::size_t chunk = 4096) {
    CFeedFramer framer;
    std::vector<Bytes> payloads;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        // The last push is cut to what is left of the stream. Next is then called until it returns
        // false, because one push can complete several packets.
        framer.Push(stream.data() + at, std::min(chunk, stream.size() - at));
        const BYTE* framed = nullptr;
        while (framer.Next(framed)) {
            SFeedPacket packet;
            if (CheckFeedPacket(framed, kFeedReaderPacketSize, packet))
                payloads.emplace_back(packet.payload, packet.payload + packet.payloadLength);
        }
    }
    return payloads;
}

Bytes PayloadOf(const Bytes& packet) {
    SFeedPacket decoded;
    EXPECT_TRUE(CheckFeedPacket(packet.data(), kFeedReaderPacketSize, decoded));
    return Bytes(decoded.payload, decoded.payload + decoded.payloadLength);
}

TEST(FeedCheckPacketTest, EverySingleByteChangeIsRefusedButTheReservedFlagBits) {
    // Three packets are needed: the one to damage, a neighbour that may be lost with it, and one
    // that has to be read in any case.
    const std::vector<Bytes> packets = RealPackets(RandomBytes(400, 7));
    ASSERT_GE(packets.size(), 3u);
    const Bytes& victim = packets[0];
    for (std::size_t at = 0; at < victim.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            if (value == victim[at])
                continue;
            Bytes changed = victim;
            changed[at] = static_cast<BYTE>(value);
            // A change is let through in byte 2 alone, and there only if the bits that differ all
            // belong to kFeedReservedFlags.
            const bool harmless = at == 2 && ((changed[2] ^ victim[2]) & ~kFeedReservedFlags) == 0;
            SFeedPacket packet;
            ASSERT_EQ(CheckFeedPacket(changed.data(), kFeedReaderPacketSize, packet), harmless)
                << "byte " << at << " = " << value;
            // In a stream the damage costs this packet only (and the next one when the end byte
            // is lost); the one after is read.
            const std::vector<Bytes> read = Read(Concat({changed, packets[1], packets[2]}));
            ASSERT_FALSE(read.empty()) << "byte " << at << " = " << value;
            ASSERT_EQ(read.back(), PayloadOf(packets[2])) << "byte " << at << " = " << value;
            // Three payloads if the change is harmless. One if the end byte is gone, because the
            // frame then runs on to the end byte of the second packet and takes it along. Two
            // otherwise, even if the new value is itself a start or end byte.
            ASSERT_EQ(read.size(), harmless                  ? 3u
                                   : at == victim.size() - 1 ? 1u
                                                             : 2u)
                << "byte " << at << " = " << value;
        }
    }
}

TEST(FeedCheckPacketTest, EveryTruncationIsRefusedAndCostsAtMostTheNextPacket) {
    const std::vector<Bytes> packets = RealPackets(RandomBytes(400, 8));
    ASSERT_GE(packets.size(), 3u);
    for (std::size_t length = 0; length < packets[0].size(); ++length) {
        const Bytes cut(packets[0].begin(), packets[0].begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_TRUE(Read(cut).empty()) << length;
        // Cut off before its end byte, the packet takes the next one's end byte as its own: the
        // frame is too long and both go; the third is read.
        const std::vector<Bytes> read = Read(Concat({cut, packets[1], packets[2]}));
        // At length 0 not even the start byte has arrived, so no frame is open when the second
        // packet begins and it is read whole. From length 1 on a frame is open.
        const std::vector<Bytes> expected =
            length == 0 ? std::vector<Bytes>{PayloadOf(packets[1]), PayloadOf(packets[2])}
                        : std::vector<Bytes>{PayloadOf(packets[2])};
        EXPECT_EQ(read, expected) << length;
    }
}

TEST(FeedCheckPacketTest, RefusesHeaderLengthsThatARightCrcCannotMend) {
    // A sender computing a right CRC over a wrong header: lengths outside 4 to 8, and a header
    // whose escapes leave fewer than four bytes.
    auto reseal = [](Bytes packet) {
        // The CRC is taken over the packet with its own three bytes at zero, then stored in pieces
        // of 6, 6 and 4 bits, lowest first. 0xD278 would give 0x38, 0x09, 0x0D. The pieces stay
        // below 0x40 and so can't look like a framing byte. The lambda gets a copy, so the fixture
        // is not changed.
        packet[3] = packet[4] = packet[5] = 0;
        const WORD crc = CCrc16().Calculate(packet.data(), static_cast<int>(packet.size()));
        packet[3] = static_cast<BYTE>(crc & 0x3F);
        packet[4] = static_cast<BYTE>((crc >> 6) & 0x3F);
        packet[5] = static_cast<BYTE>(crc >> 12);
        return packet;
    };
    SFeedPacket packet;
    // A resealed but otherwise unchanged packet must pass; without this the refusals below could
    // come from a wrong CRC instead of the header.
    ASSERT_TRUE(CheckFeedPacket(reseal(kFixturePackets[0]).data(), 16, packet));
    for (int headerLength : {0, 3, 9, 15}) {
        Bytes changed = kFixturePackets[0];
        // The header length sits above the lowest bit of byte 2, which marks the last packet and
        // is left at 0 here.
        changed[2] = static_cast<BYTE>(headerLength << 1);
        EXPECT_FALSE(CheckFeedPacket(reseal(changed).data(), 16, packet)) << headerLength;
    }
    // H = 4 over "0E 00 8C 8D": the escape has nothing to escape inside the header.
    Bytes shortHeader = kFixturePackets[0];
    shortHeader[2] = 4 << 1;
    EXPECT_FALSE(CheckFeedPacket(reseal(shortHeader).data(), 16, packet));
    EXPECT_FALSE(CheckFeedPacket(nullptr, 16, packet));
    // One byte less than the smallest packet size is refused, although the packet itself is a good
    // one.
    EXPECT_FALSE(CheckFeedPacket(kFixturePackets[0].data(), 15, packet));
}

TEST(FeedFramerTest, FramesWholePacketsAndDropsDamagedFrames) {
    const std::vector<Bytes> packets = RealPackets(RandomBytes(300, 11));
    ASSERT_GE(packets.size(), 3u);
    const Bytes& a = packets[0];
    const Bytes& b = packets[1];
    const Bytes& c = packets[2];
    // End bytes with no start byte before them must not yield a frame.
    const Bytes junk = {0x00, 0x41, 0x8F, 0x7F, 0x8F};
    Bytes lostBytes = a;
    // Start and end byte remain, so the frame is found but is ten bytes short and is dropped. The
    // next packet is not affected.
    lostBytes.erase(lostBytes.begin() + 40, lostBytes.begin() + 50);
    const Bytes noEnd(a.begin(), a.end() - 1);
    // Start bytes but no end byte, far longer than a packet.
    Bytes longGap(1000, 0x41);
    // A start byte inside the gap doesn't save the packet behind it: the first end byte to arrive
    // is the one of that packet, which is lost with the gap.
    longGap[300] = kFeedStartByte;

    struct Row {
        const char* name;
        Bytes stream;
        std::vector<Bytes> expected;
    } rows[] = {
        {"whole packets", Concat({a, b, c}), {a, b, c}},
        {"starts in the middle of a packet", Concat({Bytes(a.begin() + 50, a.end()), b, c}), {b, c}},
        {"bytes outside packets", Concat({junk, a, junk, b}), {a, b}},
        {"a frame that lost bytes", Concat({lostBytes, b, c}), {b, c}},
        {"a packet that lost its end byte takes the next along", Concat({noEnd, b, c}), {c}},
        {"a long stretch without an end byte", Concat({noEnd, longGap, b, c}), {c}},
    };
    for (const Row& row : rows) {
        // Single bytes and sevens split packets at places that have nothing to do with their
        // borders, while 4096 puts several packets into one push. The frames found have to be the
        // same.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{128}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(row.name) + ", pushed " + std::to_string(chunk) + " at a time");
            CFeedFramer framer;
            std::vector<Bytes> framed;
            for (std::size_t at = 0; at < row.stream.size(); at += chunk) {
                framer.Push(row.stream.data() + at, std::min(chunk, row.stream.size() - at));
                const BYTE* packet = nullptr;
                while (framer.Next(packet))
                    framed.emplace_back(packet, packet + kFeedReaderPacketSize);
                // Whatever the stream, no more than a packet's worth waits.
                EXPECT_LT(framer.GetBufferedLength(), std::size_t{kFeedReaderPacketSize});
            }
            EXPECT_EQ(framed, row.expected);
        }
    }
}

TEST(FeedPageCollectorTest, CollectsOneBuildInAnyOrderOnce) {
    const BYTE p0[] = {1}, p1[] = {2}, p2[] = {3};
    CFeedPageCollector collector;
    // The last packet arriving first tells that the build has three, numbers 0 to 2. The build
    // completes with whichever of them comes last, and the payloads are joined by number, not by
    // arrival.
    EXPECT_FALSE(collector.AddPacket(2, 5, true, p2, 1));
    EXPECT_FALSE(collector.AddPacket(0, 5, false, p0, 1));
    EXPECT_TRUE(collector.AddPacket(1, 5, false, p1, 1));
    EXPECT_EQ(collector.GetJoinedPayload(), (Bytes{1, 2, 3}));
    // The build repeated: nothing completes again.
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(collector.AddPacket(n, 5, n == 2, p0, 1));
    // The repeats all carried p0, so storing any of them in place of packets 1 or 2 would have
    // changed the joined bytes.
    EXPECT_EQ(collector.GetJoinedPayload(), (Bytes{1, 2, 3}));

    // A new sequence drops an unfinished build.
    EXPECT_FALSE(collector.AddPacket(0, 6, false, p0, 1));
    // Packet 0 of sequence 6 is given up here, so one packet is held and the build of sequence 7
    // completes from its own two.
    EXPECT_FALSE(collector.AddPacket(0, 7, false, p1, 1));
    EXPECT_EQ(collector.GetPacketsHeld(), 1u);
    EXPECT_TRUE(collector.AddPacket(1, 7, true, p2, 1));
    EXPECT_EQ(collector.GetJoinedPayload(), (Bytes{2, 3}));
}

TEST(FeedPageCollectorTest, NumbersBeyondTheLastPacketNeverCompleteABuild) {
    const BYTE payload[] = {9};
    CFeedPageCollector collector;
    // Three packets held before the last one says the build has two.
    EXPECT_FALSE(collector.AddPacket(0, 1, false, payload, 1));
    EXPECT_FALSE(collector.AddPacket(5, 1, false, payload, 1));
    EXPECT_FALSE(collector.AddPacket(7, 1, false, payload, 1));
    // The count of packets held is not enough to tell a whole build: with 0, 5 and 7 there were
    // already three. Number 1 as the last makes it a build of two, and 5 and 7 are left out of the
    // joined payload.
    EXPECT_TRUE(collector.AddPacket(1, 1, true, payload, 1));
    EXPECT_EQ(collector.GetJoinedPayload(), (Bytes{9, 9}));
    EXPECT_FALSE(collector.AddPacket(3, 1, false, payload, 1));
    EXPECT_EQ(collector.GetPacketsHeld(), 2u);
    // Packet numbers run from 0 to 4095, and the values on both sides of that range are refused.
    EXPECT_FALSE(collector.AddPacket(-1, 2, false, payload, 1));
    EXPECT_FALSE(collector.AddPacket(4096, 2, true, payload, 1));
}

// The compressed payload of `record`, escaped, with the prefix's two lengths replaceable.
Bytes Payload(const Bytes& record, long recordLength = -1, long compressedLength = -1) {
    Bytes stream(compressBound(static_cast<uLong>(record.size())) + 18);
    // Holds the room in the buffer on the way in and the length of the compressed stream on the
    // way out, to which the buffer is then cut.
    DWORD streamLength = static_cast<DWORD>(stream.size());
    EXPECT_EQ(CompressBuffer(stream.data(), &streamLength, record.data(), static_cast<DWORD>(record.size())),
              0);
    stream.resize(streamLength);
    Bytes payload(8);
    // The prefix is two four-byte numbers, the record's length and then the stream's. A negative
    // argument stands for the true length, so a test can falsify one and leave the other right.
    platform::StoreDword(payload.data(), recordLength < 0 ? static_cast<DWORD>(record.size())
                                                          : static_cast<DWORD>(recordLength));
    platform::StoreDword(payload.data() + 4,
                         compressedLength < 0 ? streamLength : static_cast<DWORD>(compressedLength));
    payload.insert(payload.end(), stream.begin(), stream.end());
    // Escaping comes last so that it covers the prefix as well: a length of 142 has the byte 0x8E
    // in it.
    InsertEscapes(payload);
    return payload;
}

TEST(FeedRebuildTest, RefusesEveryMalformedPayload) {
    SFeedPageRecord page;
    page.folder = "flash/";
    page.fileName = "RDSFeed.rds";
    page.feedDocument = 1;
    page.data = Text("<rds>\x8d\x8e\x8f</rds>");
    Bytes record;
    ASSERT_TRUE(SerialisePageRecord(page, record));
    // A record whose data length reaches four bytes past its end.
    Bytes overlong = record;
    // The data is the end of the record and its length is in the four bytes before it. Here the
    // record has 45 bytes and the data 14, so the field is at 45 - 14 - 4 = 27 and now claims 18.
    // The prefix states the true record length, so the payload inflates and the fault is found
    // when the record is read.
    platform::StoreDword(overlong.data() + overlong.size() - page.data.size() - 4,
                         static_cast<DWORD>(page.data.size() + 4));
    Bytes damaged = Payload(record);
    // Half the payload plus 4 lies beyond the 8-byte prefix, about the middle of the stream, so
    // the lengths stay right and the stream itself is damaged.
    damaged[damaged.size() / 2 + 4] ^= 0x01;
    const long size = static_cast<long>(record.size());
    Bytes zeroFill = Payload(record);
    // The last packet of a page is filled up in this way. The stream length in the prefix tells
    // the reader where to stop, so the zeros do no harm.
    zeroFill.insert(zeroFill.end(), 50, 0x00);

    // Each row breaks one thing and expects the result for that step: 7 bytes can't hold the
    // 8-byte prefix, and 13 is one below the smallest record. The stream must inflate to exactly
    // the stated length, so both 46 and 44 fail for the record of 45 bytes.
    struct Row {
        const char* name;
        Bytes payload;
        EFeedRebuild expected;
    } rows[] = {
        {"whole", Payload(record), EFeedRebuild::kOk},
        {"zero fill after the stream", zeroFill, EFeedRebuild::kOk},
        {"no prefix", Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, EFeedRebuild::kShortPrefix},
        {"record below 14 bytes", Payload(record, 13), EFeedRebuild::kBadRecordLength},
        {"record above the cap", Payload(record, long{kFeedMaxRecordLength} + 1),
         EFeedRebuild::kBadRecordLength},
        {"stream longer than the bytes", Payload(record, -1, 100000), EFeedRebuild::kShortStream},
        {"record length one too many", Payload(record, size + 1), EFeedRebuild::kInflateFailed},
        {"record length one too few", Payload(record, size - 1), EFeedRebuild::kInflateFailed},
        {"stream cut short", Payload(record, -1, 12), EFeedRebuild::kInflateFailed},
        {"stream damaged", damaged, EFeedRebuild::kInflateFailed},
        {"a field past the record", Payload(overlong), EFeedRebuild::kBadRecord},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SFeedPageRecord rebuilt;
        DWORD recordLength = 0;
        DWORD compressedLength = 0;
        EXPECT_EQ(RebuildPageRecord(row.payload, rebuilt, recordLength, compressedLength), row.expected);
        // The rebuilt fields are compared only on success; for a refusal the result code is all
        // that is checked.
        if (row.expected == EFeedRebuild::kOk) {
            EXPECT_EQ(rebuilt.folder, page.folder);
            EXPECT_EQ(rebuilt.fileName, page.fileName);
            EXPECT_EQ(rebuilt.feedDocument, page.feedDocument);
            EXPECT_EQ(rebuilt.data, page.data);
            EXPECT_EQ(recordLength, record.size());
        }
    }
}

}  // namespace feed_packet_test

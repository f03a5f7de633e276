/*
 * Turns page records into fixed-size packets and packets back into records. On the way out a
 * record is serialised, compressed behind its two lengths, escaped as one run of bytes and then
 * cut, so an escape pair may be split between two packets. On the way in the framer finds packets
 * by their start and end bytes, the check decodes each one where it lies, the collector copies the
 * payloads and orders them by number, and the joined bytes are unescaped only when all are
 * together. The framer and the collector carry state between calls; the free functions pass theirs
 * through arguments.
 */
#include "feed/FeedPacket.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "common/Crc16.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace {

// The gzip wrapper's header and trailer; compressBound allows for the zlib wrapper only.
constexpr uLong kGzipOverhead = 18;

// A function-local static is built on the first call, and only once even when several threads
// arrive together.
const CCrc16& Crc() {
    static const CCrc16 crc;
    return crc;
}

// The escaped forms, 0xAD to 0xAF, are not marker bytes themselves, so one pass of escaping leaves
// no start or end byte in the data.
bool IsEscaped(BYTE byte) {
    return byte == kFeedEscapeByte || byte == kFeedStartByte || byte == kFeedEndByte;
}

// The header word's four bytes, escaped; returns H.
int EscapedHeader(DWORD headerWord, BYTE out[8]) {
    int length = 0;
    // Low byte first, the order CheckFeedPacket loads them in. Sequence 13 in packet 2 makes the
    // low byte 0x80 | 0x0D = 0x8D, which goes out as 0x8D 0xAD; with no other byte escaped, H is
    // then 5.
    for (int i = 0; i < 4; ++i) {
        const BYTE byte = static_cast<BYTE>(headerWord >> (8 * i));
        if (IsEscaped(byte)) {
            out[length++] = kFeedEscapeByte;
            out[length++] = static_cast<BYTE>(byte + kFeedEscapeOffset);
        } else {
            out[length++] = byte;
        }
    }
    return length;
}

// The CRC as the packet holds it: bytes 3 to 5 and the reserved flag bits taken as 0.
WORD PacketCrc(const BYTE* bytes, int packetSize) {
    // The buffer holds the largest packet, so callers must have tested packetSize before. The work
    // is done on a copy because the caller's bytes are const and the decoded payload will point
    // into them.
    BYTE copy[kFeedMaxPacketSize];
    std::memcpy(copy, bytes, static_cast<std::size_t>(packetSize));
    copy[2] = static_cast<BYTE>(copy[2] & ~kFeedReservedFlags);
    copy[3] = copy[4] = copy[5] = 0;
    return Crc().Calculate(copy, packetSize);
}

// The compressor of the pages a thread builds. Its stream is set up once and reset for every page:
// setting one up allocates and clears about 270 KB of tables, which cost as much as compressing a
// 60 KB page. The stream is the one CompressBuffer makes (gzip wrapper, default level, 15-bit
// window, memory level 8, default strategy), so the bytes are the same; the thread keeps the
// tables until it ends.
class CPageDeflater {
public:
    CPageDeflater() = default;
    CPageDeflater(const CPageDeflater&) = delete;
    CPageDeflater& operator=(const CPageDeflater&) = delete;
    ~CPageDeflater() {
        if (m_ready)
            deflateEnd(&m_stream);
    }

    // zlib's status; on Z_OK `destLength` holds the stream's length.
    int Compress(BYTE* dest, DWORD& destLength, const BYTE* src, DWORD srcLength) {
        int result = Z_OK;
        if (!m_ready) {
            result =
                deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
            m_ready = result == Z_OK;
        } else {
            result = deflateReset(&m_stream);
        }
        if (result != Z_OK)
            return result;
        m_stream.next_in = const_cast<Bytef*>(src);
        m_stream.avail_in = srcLength;
        m_stream.next_out = dest;
        m_stream.avail_out = destLength;
        result = deflate(&m_stream, Z_FINISH);
        if (result != Z_STREAM_END)
            return result == Z_OK ? Z_BUF_ERROR : result;
        destLength = static_cast<DWORD>(m_stream.total_out);
        return Z_OK;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

bool IsPacketSize(int packetSize) {
    return packetSize >= kFeedMinPacketSize && packetSize <= kFeedMaxPacketSize;
}

}  // namespace

// Site 3, page 5, level 1 gives 0x40000000 | 0x00A00000 | 0x000C0000 = 0x40AC0000. The masks keep
// a number that is too large from spilling into its neighbour's bits: site 9 comes out as site 1.
DWORD MakePageIdBits(int siteNumber, int pageNumber, int level) {
    return (static_cast<DWORD>(level) & 3u) << 30 | (static_cast<DWORD>(pageNumber) & 0x1FFu) << 21 |
           (static_cast<DWORD>(siteNumber) & 7u) << 18;
}

// The low 18 bits of pageIdBits are cleared first, so a whole header word may be passed as well as
// a page key. With 0x40AC0000, packet 2 and sequence 1 the result is 0x40AC0081.
DWORD MakeHeaderWord(DWORD pageIdBits, int packetNumber, int pageSequence) {
    return (pageIdBits & 0xFFFC0000u) | (static_cast<DWORD>(packetNumber) & 0xFFFu) << 6 |
           (static_cast<DWORD>(pageSequence) & 0x3Fu);
}

SFeedHeader SplitHeaderWord(DWORD headerWord) {
    SFeedHeader header;
    header.pageSequence = static_cast<int>(headerWord & 0x3Fu);
    header.packetNumber = static_cast<int>((headerWord >> 6) & 0xFFFu);
    header.siteNumber = static_cast<int>((headerWord >> 18) & 7u);
    header.pageNumber = static_cast<int>((headerWord >> 21) & 0x1FFu);
    // No mask is needed: the shift of an unsigned 32-bit value leaves just the top two bits.
    header.level = static_cast<int>(headerWord >> 30);
    return header;
}

// Changes both counters in place: 5/0 becomes 6/0, 63/0 becomes 0/1, and 63/127 goes back to 0/0.
// The version stays below 128, so it can never look like a marker byte in a packet, where it is
// sent unescaped.
void AdvanceBuildCounters(BYTE& pageSequence, BYTE& pageVersion) {
    if (++pageSequence > 63) {
        pageSequence = 0;
        if (++pageVersion > 127)
            pageVersion = 0;
    }
}

// Counts the marker bytes first: without any the vector is left alone, otherwise the output is
// reserved at its exact final size. Must run once per payload, since a second pass would escape
// the escape bytes again.
void InsertEscapes(std::vector<BYTE>& bytes) {
    QRV_TRY {
        const std::size_t extra =
            static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), IsEscaped));
        if (extra == 0)
            return;
        std::vector<BYTE> out;
        out.reserve(bytes.size() + extra);
        for (BYTE byte : bytes) {
            if (IsEscaped(byte)) {
                out.push_back(kFeedEscapeByte);
                out.push_back(static_cast<BYTE>(byte + kFeedEscapeOffset));
            } else {
                out.push_back(byte);
            }
        }
        bytes.swap(out);
    }
    QRV_CATCH("InsertEscapes()")
}

// Works in place: `to` never gets ahead of `from`, so no byte is overwritten before it is read.
// 0x8D 0xAE becomes 0x8E.
void RemoveEscapes(std::vector<BYTE>& bytes) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < bytes.size(); ++from) {
        if (bytes[from] == kFeedEscapeByte) {
            // The escape byte was the last one; stopping here drops it and avoids reading past the
            // end.
            if (++from == bytes.size())
                break;
            bytes[to++] = static_cast<BYTE>(bytes[from] - kFeedEscapeOffset);
        } else {
            bytes[to++] = bytes[from];
        }
    }
    bytes.resize(to);
}

// The lengths are tested before the first append, which is what keeps `out` unchanged on false.
// The text lengths are written as 16-bit values, so the limit of 0xFFFF also keeps those casts
// from cutting them.
bool SerialisePageRecord(const SFeedPageRecord& record, std::vector<BYTE>& out) {
    QRV_TRY {
        if (record.folder.size() > 0xFFFF || record.fileName.size() > 0xFFFF ||
            record.data.size() > 0xFFFFFFFFu - 0x20000u)
            return false;
        out.reserve(out.size() + kFeedMinRecordLength + record.folder.size() + record.fileName.size() +
                    record.data.size());
        platform::AppendLittleEndian(out, record.version);
        platform::AppendLittleEndian(out, static_cast<WORD>(record.folder.size()));
        out.insert(out.end(), record.folder.begin(), record.folder.end());
        platform::AppendLittleEndian(out, static_cast<WORD>(record.fileName.size()));
        out.insert(out.end(), record.fileName.begin(), record.fileName.end());
        platform::AppendLittleEndian(out, record.feedDocument);
        platform::AppendLittleEndian(out, static_cast<DWORD>(record.data.size()));
        out.insert(out.end(), record.data.begin(), record.data.end());
        return true;
    }
    QRV_CATCH("SerialisePageRecord()")
}

// Reads the fields in the order SerialisePageRecord appends them; a change to one needs the same
// change in the other. The texts and the data are only pointed at until the last length has been
// accepted, then copied, so a length that lies about the input allocates nothing. On false,
// version and feedDocument may already have been overwritten.
bool ReadPageRecord(const BYTE* bytes, std::size_t length, SFeedPageRecord& record) {
    QRV_TRY {
        platform::SpanReader reader(bytes, length);
        WORD folderLength = 0;
        WORD nameLength = 0;
        DWORD dataLength = 0;
        const BYTE* folder = nullptr;
        const BYTE* name = nullptr;
        const BYTE* data = nullptr;
        if (!reader.Read(record.version) || !reader.Read(folderLength) ||
            !reader.ReadBytes(folderLength, folder) || !reader.Read(nameLength) ||
            !reader.ReadBytes(nameLength, name) || !reader.Read(record.feedDocument) ||
            !reader.Read(dataLength) || !reader.ReadBytes(dataLength, data))
            return false;
        record.folder.assign(reinterpret_cast<const char*>(folder), folderLength);
        record.fileName.assign(reinterpret_cast<const char*>(name), nameLength);
        record.data.assign(data, data + dataLength);
        return true;
    }
    QRV_CATCH("ReadPageRecord()")
}

// The buffer is sized for the worst case, the stream is compressed in behind the space left for
// the prefix, and the prefix is filled in afterwards because the stream's length is known only
// then. Escaping comes last and covers the prefix too, so both stored lengths, and
// compressedLength, count bytes before escaping.
bool MakeEscapedPayload(const std::vector<BYTE>& record, std::vector<BYTE>& escaped,
                        DWORD& compressedLength) {
    QRV_TRY {
        if (record.size() > 0xFFFF0000u)
            return false;
        const DWORD recordLength = static_cast<DWORD>(record.size());
        const uLong room = compressBound(recordLength) + kGzipOverhead;
        if (room > 0xFFFFFFFFu - kFeedPrefixLength)
            return false;
        escaped.resize(kFeedPrefixLength + room);
        DWORD streamLength = static_cast<DWORD>(room);
        if (CompressBuffer(escaped.data() + kFeedPrefixLength, &streamLength, record.data(), recordLength) !=
            Z_OK)
            return false;
        escaped.resize(kFeedPrefixLength + streamLength);
        platform::StoreDword(escaped.data(), recordLength);
        platform::StoreDword(escaped.data() + 4, streamLength);
        compressedLength = streamLength;
        InsertEscapes(escaped);
        return true;
    }
    QRV_CATCH("MakeEscapedPayload()")
}

// Each packet's room depends on its own escaped header word, since the packet number is part of
// it: at 128 bytes it is 117 for H = 4 and 113 for H = 8. The smallest packet, 16 bytes with H =
// 8, still carries one byte, so every round makes progress.
bool CutPackets(DWORD pageIdBits, BYTE pageSequence, BYTE pageVersion, const std::vector<BYTE>& escaped,
                int packetSize, std::vector<std::vector<BYTE>>& packets) {
    QRV_TRY {
        packets.clear();
        if (!IsPacketSize(packetSize) || escaped.empty())
            return false;
        const std::size_t size = static_cast<std::size_t>(packetSize);
        std::size_t done = 0;
        for (int number = 0; done < escaped.size(); ++number) {
            // Reached only with bytes left over after 4096 packets. Number 4096 would be cut to 0
            // in its 12-bit field; the packets made so far are dropped so that no partial build
            // gets out.
            if (number == kFeedMaxPackets) {
                packets.clear();
                return false;
            }
            BYTE header[8];
            const int headerLength = EscapedHeader(MakeHeaderWord(pageIdBits, number, pageSequence), header);
            const std::size_t room = size - kFeedPacketOverhead - static_cast<std::size_t>(headerLength);
            const std::size_t count = std::min(room, escaped.size() - done);
            // A payload that exactly fills its packet makes that packet the last one; no empty
            // packet follows it.
            const bool last = count == escaped.size() - done;

            // The zeros serve twice: as the fill after a short last payload, and as the cleared
            // CRC bytes 3 to 5 that the CRC below is taken over, just as PacketCrc clears them
            // when reading.
            std::vector<BYTE> packet(size, 0);
            packet[0] = kFeedStartByte;
            packet[1] = static_cast<BYTE>(pageVersion & 0x7F);
            // The last packet with H = 5 gets 1 | 5 << 1 = 0x0B. The largest value is 0x11, so the
            // flags byte needs no escaping.
            packet[2] = static_cast<BYTE>((last ? kFeedLastPacketFlag : 0) | headerLength << 1);
            std::memcpy(packet.data() + 6, header, static_cast<std::size_t>(headerLength));
            std::memcpy(packet.data() + 6 + headerLength, escaped.data() + done, count);
            packet[size - 1] = kFeedEndByte;
            const WORD crc = Crc().Calculate(packet.data(), packetSize);
            // Six bits to a byte keep the CRC clear of the marker values without escaping. 0xABCD
            // is stored as 0x0D, 0x2F, 0x0A, and read back as 0x0D + (0x2F << 6) + (0x0A << 12).
            packet[3] = static_cast<BYTE>(crc & 0x3F);
            packet[4] = static_cast<BYTE>((crc >> 6) & 0x3F);
            packet[5] = static_cast<BYTE>(crc >> 12);
            packets.push_back(std::move(packet));
            done += count;
        }
        return true;
    }
    QRV_CATCH("CutPackets()")
}

CFeedFramer::CFeedFramer(int packetSize) : m_packetSize(packetSize) {}

// Only here are used bytes taken out of the buffer; Next merely moves m_offset. That is why packet
// pointers last until this call, and why the caller should drain Next before pushing more. A null
// pointer or a zero count adds nothing but still drops the used bytes.
void CFeedFramer::Push(const BYTE* bytes, std::size_t count) {
    QRV_TRY {
        if (m_offset != 0) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_offset));
            m_offset = 0;
        }
        if (bytes != nullptr && count != 0)
            m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    }
    QRV_CATCH("CFeedFramer::Push()")
}

// Hands out one packet per call and false when more bytes are needed, leaving an unfinished frame
// in the buffer for the next Push. The buffer is not changed here, so the iterators stay good
// throughout the loop.
bool CFeedFramer::Next(const BYTE*& packet) {
    const auto begin = m_buffer.begin();
    const auto end = m_buffer.end();
    for (;;) {
        auto at = begin + static_cast<std::ptrdiff_t>(m_offset);
        // The rest of an overlong frame is skipped up to its end byte, in this call or a later
        // one; the search for a start byte then begins right after it.
        if (m_discarding) {
            const auto endByte = std::find(at, end, kFeedEndByte);
            if (endByte == end) {
                m_offset = m_buffer.size();
                return false;
            }
            m_offset = static_cast<std::size_t>(endByte - begin) + 1;
            m_discarding = false;
            continue;
        }
        if (at == end)
            return false;
        if (*at != kFeedStartByte) {
            at = std::find(at, end, kFeedStartByte);
            m_offset = static_cast<std::size_t>(at - begin);
            if (at == end)
                return false;
        }
        const auto endByte = std::find(at, end, kFeedEndByte);
        if (endByte == end) {
            // Once P bytes are there without an end byte, the frame cannot be whole any more.
            if (end - at >= m_packetSize) {
                // The bytes are given up now, so a stream without end bytes cannot make the buffer
                // grow from Push to Push.
                m_offset = m_buffer.size();
                m_discarding = true;
            }
            return false;
        }
        // Moved past the end byte before the length is tested, so a frame of the wrong length is
        // skipped and the loop goes on behind it. A start byte inside a frame does not begin a new
        // one: a packet cut short takes the whole packet after it down too.
        m_offset = static_cast<std::size_t>(endByte - begin) + 1;
        // With P = 128 the end byte must lie 127 bytes after the start byte.
        if (endByte - at == m_packetSize - 1) {
            packet = &*at;
            return true;
        }
    }
}

void CFeedFramer::Clear() {
    m_buffer.clear();
    m_offset = 0;
    m_discarding = false;
}

// The size is tested first because PacketCrc copies that many bytes into a fixed buffer. The start
// and end bytes are not looked at separately; they count through the CRC, which covers the whole
// packet.
bool CheckFeedPacket(const BYTE* bytes, int packetSize, SFeedPacket& packet) {
    if (bytes == nullptr || !IsPacketSize(packetSize))
        return false;
    // Compared as read, not cut to 16 bits: a set high bit in a 6-bit group is damage too.
    const DWORD stored = bytes[3] + (DWORD{bytes[4]} << 6) + (DWORD{bytes[5]} << 12);
    if (stored != PacketCrc(bytes, packetSize))
        return false;
    const BYTE flags = static_cast<BYTE>(bytes[2] & ~kFeedReservedFlags);
    const int headerLength = flags >> 1;
    // The field can hold 0 to 15. The limit of 8 keeps the loop below inside header[8] and, with
    // packets of at least 16 bytes, leaves a payload of at least one byte.
    if (headerLength < 4 || headerLength > 8)
        return false;
    BYTE header[8];
    int length = 0;
    for (int i = 0; i < headerLength; ++i) {
        BYTE byte = bytes[6 + i];
        if (byte == kFeedEscapeByte) {
            // An escape byte at the end of the header has no partner; the byte after it belongs to
            // the payload and must not be taken.
            if (++i == headerLength)
                break;
            byte = static_cast<BYTE>(bytes[6 + i] - kFeedEscapeOffset);
        }
        header[length++] = byte;
    }
    if (length < 4)
        return false;
    packet.pageVersion = bytes[1];
    packet.last = (flags & kFeedLastPacketFlag) != 0;
    packet.headerLength = headerLength;
    packet.headerWord = platform::LoadDword(header);
    packet.header = SplitHeaderWord(packet.headerWord);
    // Points into the caller's bytes, so the payload has to be copied before those go away;
    // CFeedPageCollector does that.
    packet.payload = bytes + 6 + headerLength;
    packet.payloadLength = packetSize - kFeedPacketOverhead - headerLength;
    return true;
}

// The range tests come before anything is changed, so a bad packet cannot drop a build in
// progress. A valid packet of another sequence does, even when that sequence is older. A repeated
// number returns false before the completeness test, so a build reports completion just once.
bool CFeedPageCollector::AddPacket(int packetNumber, int pageSequence, bool last, const BYTE* payload,
                                   int length) {
    QRV_TRY {
        if (packetNumber < 0 || packetNumber >= kFeedMaxPackets || length < 0 ||
            (payload == nullptr && length != 0))
            return false;
        if (pageSequence != m_pageSequence) {
            Clear();
            m_pageSequence = pageSequence;
        }
        if (m_payloads.count(packetNumber) != 0)
            return false;
        if (m_packetCount != 0 && static_cast<std::size_t>(packetNumber) >= m_packetCount)
            return false;
        if (last) {
            // Packet 9 with the last flag means a build of 10. Held numbers above 9 are erased, as
            // IsComplete compares only counts and would otherwise take a stray packet for a
            // missing one.
            m_packetCount = static_cast<std::size_t>(packetNumber) + 1;
            // Numbers past the end cannot belong to this build.
            for (auto it = m_payloads.upper_bound(packetNumber); it != m_payloads.end();) {
                // Gives back exactly what was added when the payload was stored; both sides must
                // use HeldBytesOf or the total drifts.
                m_heldBytes -= HeldBytesOf(static_cast<int>(it->second.size()));
                it = m_payloads.erase(it);
            }
        }
        m_payloads.emplace(packetNumber, std::vector<BYTE>(payload, payload + length));
        m_heldBytes += HeldBytesOf(length);
        return IsComplete();
    }
    QRV_CATCH("CFeedPageCollector::AddPacket()")
}

// Repeats AddPacket's tests on number and sequence without changing anything, so the two must be
// kept in step. The payload pointer and length are not part of the question.
bool CFeedPageCollector::WouldKeep(int packetNumber, int pageSequence, bool& dropsHeld) const {
    dropsHeld = false;
    if (packetNumber < 0 || packetNumber >= kFeedMaxPackets)
        return false;
    if (pageSequence != m_pageSequence) {
        // Also set for a collector that holds nothing yet, since its sequence of -1 differs from
        // any real one.
        dropsHeld = true;
        return true;
    }
    return m_payloads.count(packetNumber) == 0 &&
           (m_packetCount == 0 || static_cast<std::size_t>(packetNumber) < m_packetCount);
}

// An estimate rather than a measurement: 117 bytes count as 64 + 117 + 16 = 197, and an empty
// payload as 64, having no block of its own.
std::size_t CFeedPageCollector::HeldBytesOf(int length) {
    // The map's node with its vector, and the vector's block.
    return 64 + (length > 0 ? static_cast<std::size_t>(length) + 16 : 0);
}

// The four members change together: the byte total and the packet count describe the map, and -1
// makes the next packet start a build.
void CFeedPageCollector::Clear() {
    m_payloads.clear();
    m_heldBytes = 0;
    m_packetCount = 0;
    m_pageSequence = -1;
}

// The map is ordered by packet number, so walking it gives the payloads in sending order whatever
// order they arrived in. Completeness is not tested: with packets missing the result simply has
// gaps closed up.
std::vector<BYTE> CFeedPageCollector::GetJoinedPayload() const {
    QRV_TRY {
        std::size_t size = 0;
        for (const auto& [number, payload] : m_payloads)
            size += payload.size();
        std::vector<BYTE> joined;
        joined.reserve(size);
        for (const auto& [number, payload] : m_payloads)
            joined.insert(joined.end(), payload.begin(), payload.end());
        return joined;
    }
    QRV_CATCH("CFeedPageCollector::GetJoinedPayload()")
}

// `joined` is taken by value because it is unescaped in place. Each test makes the next step
// possible: 8 bytes must be there before the lengths are loaded, and both the fixed cap and
// `admit` are passed before the output is allocated. That output has exactly the claimed size, so
// a stream that inflates to fewer bytes is refused by the length comparison. After kBadRecord
// `record` may be partly overwritten.
EFeedRebuild RebuildPageRecord(std::vector<BYTE> joined, SFeedPageRecord& record, DWORD& recordLength,
                               DWORD& compressedLength, const std::function<bool(DWORD)>& admit) {
    QRV_TRY {
        RemoveEscapes(joined);
        if (joined.size() < kFeedPrefixLength)
            return EFeedRebuild::kShortPrefix;
        recordLength = platform::LoadDword(joined.data());
        compressedLength = platform::LoadDword(joined.data() + 4);
        if (recordLength < kFeedMinRecordLength || recordLength > kFeedMaxRecordLength)
            return EFeedRebuild::kBadRecordLength;
        if (joined.size() - kFeedPrefixLength < compressedLength)
            return EFeedRebuild::kShortStream;
        if (admit && !admit(recordLength))
            return EFeedRebuild::kNoRoom;
        std::vector<BYTE> inflated(recordLength);
        DWORD inflatedLength = recordLength;
        if (UncompressBuffer(inflated.data(), &inflatedLength, joined.data() + kFeedPrefixLength,
                             compressedLength) != Z_OK ||
            inflatedLength != recordLength)
            return EFeedRebuild::kInflateFailed;
        if (!ReadPageRecord(inflated.data(), inflated.size(), record))
            return EFeedRebuild::kBadRecord;
        return EFeedRebuild::kOk;
    }
    QRV_CATCH("RebuildPageRecord()")
}

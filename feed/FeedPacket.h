// The wire form of the result feed: every page of a feed site travels as one page record,
// compressed to a gzip stream behind an 8-byte prefix, escaped, and cut into packets of a fixed
// size P (16 to 128 bytes, the same for every packet of a plug-in). Each packet is
//
//     0x8E | page version | flags | CRC (3 x 6 bits) | header word, escaped (H = 4..8 bytes)
//          | N payload bytes | zero fill (last packet only) | 0x8F
//
// so that a reader can pick packets out of any byte stream (UDP datagrams, a TCP stream, a serial
// line), resynchronise after damage and reject damaged packets by their CRC-16 (CCrc16 over all
// P bytes with the CRC bytes and the reserved flag bits 5 to 7 taken as 0).
//
// Writing: SerialisePageRecord, MakeEscapedPayload, CutPackets (COutputPage runs the three).
// Reading, in the order the bytes arrive: CFeedFramer (one per source) picks packets out of the
// stream, CheckFeedPacket checks and decodes one, CFeedPageCollector gathers the packets of one
// build of a page, RebuildPageRecord turns the joined payloads back into the page record.
//
// Everything that reads takes its bytes from the network: it never reads past what it was given,
// never allocates a size the bytes chose before checking it against a fixed cap, and refuses
// (false) rather than throws on malformed input.
//
// Threads: free functions and constants are callable from any thread; each CFeedFramer and
// CFeedPageCollector belongs to one thread at a time (no locks).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

inline constexpr BYTE kFeedStartByte = 0x8E;
inline constexpr BYTE kFeedEndByte = 0x8F;
inline constexpr BYTE kFeedEscapeByte = 0x8D;
inline constexpr BYTE kFeedEscapeOffset = 0x20;

inline constexpr int kFeedMinPacketSize = 16;
inline constexpr int kFeedMaxPacketSize = 128;
inline constexpr int kFeedDefaultPacketSize = 128;
// The console's feed client and the handheld viewer read packets of this size only.
inline constexpr int kFeedReaderPacketSize = 128;

inline constexpr WORD kFeedRecordVersion = 1;
// Start byte, version, flags and three CRC bytes before the header word; the end byte after all.
inline constexpr int kFeedPacketOverhead = 7;
inline constexpr int kFeedPrefixLength = 8;
// Version, two text lengths, feed-document flag and data length: a record with empty texts and
// no data.
inline constexpr DWORD kFeedMinRecordLength = 14;
// The packet number has 12 bits: a build of more packets would repeat numbers.
inline constexpr int kFeedMaxPackets = 4096;
// A reader allocates at most this much for one page record, whatever the prefix claims. The
// largest legitimate page (4096 packets of at most 117 payload bytes, about 470 KB of gzip stream)
// holds far less unless its content compresses better than 70 to 1.
inline constexpr DWORD kFeedMaxRecordLength = 32u * 1024u * 1024u;

// Flags byte (byte 2): bit 0 last packet, bits 1 to 4 the escaped header word's length.
inline constexpr BYTE kFeedLastPacketFlag = 0x01;
inline constexpr BYTE kFeedReservedFlags = 0xE0;

// ---- Header word ---------------------------------------------------------------------------------
// Bits 0-5 page sequence, 6-17 packet number, 18-20 site number, 21-29 page number, 30-31 level.
// Bits 18 to 31 are the page's own ("page id bits"); the word with bits 0 to 17 cleared is the
// page key that names a page everywhere, and comparing page keys orders pages by level, page
// number and site number.

struct SFeedHeader {
    int level = 0;         // 0 to 3
    int pageNumber = 0;    // 0 to 511; 0 is the site's server information page
    int siteNumber = 0;    // 0 to 7
    int packetNumber = 0;  // 0 to 4095
    int pageSequence = 0;  // 0 to 63
};

// Each number is cut to its field's width.
DWORD MakePageIdBits(int siteNumber, int pageNumber, int level);
DWORD MakeHeaderWord(DWORD pageIdBits, int packetNumber, int pageSequence);
SFeedHeader SplitHeaderWord(DWORD headerWord);
inline DWORD GetPageKey(DWORD headerWord) {
    return headerWord & 0xFFFC0000u;
}

// Every build first advances these: the sequence counts 0 to 63, and each time it passes 63 the
// version (0 to 127) advances; a new page starts at 0/0, so its first build sends 1/0.
void AdvanceBuildCounters(BYTE& pageSequence, BYTE& pageVersion);

// ---- Escaping ------------------------------------------------------------------------------------

// Every 0x8D, 0x8E or 0x8F becomes 0x8D followed by the byte plus 0x20.
void InsertEscapes(std::vector<BYTE>& bytes);
// Every 0x8D is removed and the byte after it lowered by 0x20 (modulo 256); an escape byte with
// nothing after it is dropped.
void RemoveEscapes(std::vector<BYTE>& bytes);

// ---- Page record ---------------------------------------------------------------------------------

struct SFeedPageRecord {
    WORD version = kFeedRecordVersion;
    std::string folder;    // forward slashes, no leading slash ("results/"); may be empty
    std::string fileName;  // "schedule.rds"
    DWORD feedDocument = 0;
    std::vector<BYTE> data;
};

// Appends the record in its wire form (all integers little-endian). False, and nothing appended,
// when the folder or the file name is longer than 65535 bytes or the data 4 GB or longer.
bool SerialisePageRecord(const SFeedPageRecord& record, std::vector<BYTE>& out);
// Reads a record from exactly these bytes: every field must lie within them (bytes after the data
// are ignored). The version is stored, not tested. False on a record cut short.
bool ReadPageRecord(const BYTE* bytes, std::size_t length, SFeedPageRecord& record);

// ---- Writing packets -----------------------------------------------------------------------------

// The compressed payload of a serialised record, escaped: record length and gzip length (4 bytes
// each), then the gzip stream. False (`escaped` then undefined) when compression fails.
bool MakeEscapedPayload(const std::vector<BYTE>& record, std::vector<BYTE>& escaped, DWORD& compressedLength);

// Cuts an escaped payload into packets of `packetSize` bytes carrying the page's id bits, the
// build's sequence and version. False, and `packets` empty, when the packet size is outside 16 to
// 128, the payload is empty, or it would need more than 4096 packets.
bool CutPackets(DWORD pageIdBits, BYTE pageSequence, BYTE pageVersion, const std::vector<BYTE>& escaped,
                int packetSize, std::vector<std::vector<BYTE>>& packets);

// ---- Reading packets -----------------------------------------------------------------------------

// Picks whole packets out of one source's byte stream: a packet runs from a start byte to the
// first end byte after it, which must be its last byte (P - 1 bytes on). Bytes before a start
// byte are dropped; a frame whose first end byte is elsewhere is dropped through that end byte
// (also when that end byte arrives later), and reading goes on at the next start byte. Holds at
// most P - 1 bytes between calls besides what the last Push added.
//
//     framer.Push(bytes, count);
//     const BYTE* packet;
//     while (framer.Next(packet)) { ...P bytes at packet... }
//
// A packet pointer stays valid until the next Push or Clear.
class CFeedFramer {
public:
    explicit CFeedFramer(int packetSize = kFeedReaderPacketSize);

    void Push(const BYTE* bytes, std::size_t count);
    bool Next(const BYTE*& packet);
    // Forgets everything received.
    void Clear();

    int GetPacketSize() const { return m_packetSize; }
    std::size_t GetBufferedLength() const { return m_buffer.size() - m_offset; }

private:
    int m_packetSize;
    std::vector<BYTE> m_buffer;
    std::size_t m_offset = 0;  // bytes before it are framed or dropped
    // The current frame has no end byte where one must be: drop through the next end byte.
    bool m_discarding = false;
};

// A packet that passed its check. `payload` points into the checked packet's bytes.
struct SFeedPacket {
    BYTE pageVersion = 0;
    bool last = false;
    int headerLength = 0;  // H, 4 to 8
    DWORD headerWord = 0;
    SFeedHeader header;
    const BYTE* payload = nullptr;
    // P - 7 - H: the last packet's zero fill included.
    int payloadLength = 0;
};

// Checks one framed packet of `packetSize` bytes (16 to 128): its CRC (the reserved flag bits set
// on the way do not count), a header length of 4 to 8 whose bytes unescape to at least the four
// bytes of the header word. False, with `packet` undefined, otherwise.
bool CheckFeedPacket(const BYTE* bytes, int packetSize, SFeedPacket& packet);

// The packets of one build of one page. A packet of another sequence starts a new build (the
// packets collected so far are dropped); a packet number already held is ignored; the packet with
// the last-packet flag tells the count. Memory is bounded by the format: at most 4096 payloads of
// at most 121 bytes.
class CFeedPageCollector {
public:
    // True when this packet completed the build (once per build: repeats of a complete build's
    // packets answer false).
    bool AddPacket(int packetNumber, int pageSequence, bool last, const BYTE* payload, int length);
    // Drops the collected packets; the next packet starts a build.
    void Clear();

    bool IsComplete() const { return m_packetCount != 0 && m_payloads.size() == m_packetCount; }
    // Whether AddPacket would keep this packet; `dropsHeld` tells that it would start a new build
    // first, dropping the payloads held.
    bool WouldKeep(int packetNumber, int pageSequence, bool& dropsHeld) const;
    // What the held payloads take of memory.
    std::size_t GetHeldBytes() const { return m_heldBytes; }
    // What one payload of `length` bytes takes of memory when it is kept.
    static std::size_t HeldBytesOf(int length);
    // The payloads joined in packet-number order (still escaped).
    std::vector<BYTE> GetJoinedPayload() const;
    // The sequence being collected, -1 before the first packet.
    int GetPageSequence() const { return m_pageSequence; }
    std::size_t GetPacketCount() const { return m_packetCount; }
    std::size_t GetPacketsHeld() const { return m_payloads.size(); }

private:
    int m_pageSequence = -1;
    std::size_t m_packetCount = 0;  // 0 until the last packet came
    std::map<int, std::vector<BYTE>> m_payloads;
    std::size_t m_heldBytes = 0;
};

// Why RebuildPageRecord refused a payload.
enum class EFeedRebuild {
    kOk,
    kShortPrefix,      // fewer than 8 bytes
    kBadRecordLength,  // below 14 or above kFeedMaxRecordLength
    kShortStream,      // the compressed length reaches past the bytes there
    kInflateFailed,    // not a whole gzip stream, or not exactly the record length
    kBadRecord,        // a field reaches past the record
    kNoRoom,           // the reader has no room for a record of that length
};

// Unescapes the joined payloads of a complete build and reads the page record from them; bytes
// after the gzip stream (the zero fill) are ignored. `recordLength` and `compressedLength` get the
// prefix's values whenever the prefix was there. `admit`, when given, is asked with the record
// length before anything is inflated; false refuses the build (kNoRoom).
EFeedRebuild RebuildPageRecord(std::vector<BYTE> joined, SFeedPageRecord& record, DWORD& recordLength,
                               DWORD& compressedLength, const std::function<bool(DWORD)>& admit = {});

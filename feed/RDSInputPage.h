// The reading end of a feed page: CRDSInputPage collects the packets of one build of a page,
// rebuilds the page record when the build is complete and, for a feed page document, cuts the
// document into literal texts and items (tables, labels, server information references and
// includes), each item standing in the segment list as a placeholder "#TABLE#n", "#LABEL#n",
// "#SERVERINFO#n" or "#INCLUDE#n".
//
// The bytes come from the network: a build whose record cannot be rebuilt (bad prefix, a gzip
// stream that does not give exactly the record, fields past the record) is refused and the page
// keeps the content of its last good build.
//
// Memory: a page knows what it holds (GetHeldBytes: the collected payloads and the rebuilt
// content, its items included) and asks its room (CFeedRoom, its site) before it holds more: for
// each packet it keeps, before it inflates a record (the record's data, which the page keeps),
// before it splits a document (the data, its split and kSplitElementBytes for every element), and
// with what it holds after the split. What it asks for is what it will hold, each byte once; the
// scratch of the build itself (the joined packets, the text copied while it is split, the last
// content while the new one is made) is not. A packet refused is dropped; a build refused is
// dropped before it is inflated or split, and a split found too large afterwards is dropped: the
// page keeps its last content and the build reports no change. A build that can no longer finish
// gives its room back at once: a build refused for room, and one whose packet was refused, drop
// their payloads (a later repeat of the build may then finish). A build refused by its check keeps
// its payloads, so that its repeats cost nothing, until its site makes it give way
// (DropUnfinishedBuild).
//
// Ownership: the site mirror owns its pages; a page owns its items. Threads: the site's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feed/FeedPacket.h"
#include "feed/RDSLabel.h"
#include "feed/RDSTable.h"
#include "platform/Types.h"

class CRDSInputPage;

// Which of two builds being collected gives way when room runs out: the lower rank first, and
// within a rank the older build (the smaller stamp). Ranks: a page never shown, an update of a
// page shown, the server information page.
struct SFeedBuildAge {
    enum ERank { kNeverShown = 0, kShownUpdate = 1, kServerInfo = 2 };
    int rank = kNeverShown;
    std::uint64_t stamp = 0;

    // Whether a build of this age gives way to `other`: a lower rank always, the same rank when
    // older.
    bool GivesWayTo(const SFeedBuildAge& other) const {
        return rank < other.rank || (rank == other.rank && stamp < other.stamp);
    }
};

// Where a page asks for memory: may `page` hold `wanted` bytes in all (instead of what it held
// when it was handed the packet)? `complete`: asked for a build whose packets are all there. False
// refuses; the room tells why (a log line).
class CFeedRoom {
public:
    virtual ~CFeedRoom() = default;
    virtual bool AdmitPageBytes(const CRDSInputPage& page, std::uint64_t wanted, const char* what,
                                bool complete) = 0;
};

// One rds_include element of a received page: the page number it includes and, once the site has
// bound it, that page.
class CRDSInclude {
public:
    explicit CRDSInclude(long number) : m_number(number) {}

    // True when the element is an rds_include with a pageid attribute.
    bool RDSImport(const std::string& element);

    long GetNumber() const { return m_number; }
    long GetPageId() const { return m_pageId; }
    CRDSInputPage* GetPage() const { return m_page; }
    void SetPage(CRDSInputPage* page) { m_page = page; }

private:
    long m_number;
    long m_pageId = -1;
    CRDSInputPage* m_page = nullptr;  // not owned
};

// The path of a received page inside a mirror's folder: folder and name joined with "/". Nothing
// (nullopt) when the result could leave the folder or name something odd: an absolute folder,
// an empty, "." or ".." component, a backslash, a colon or a control character.
std::optional<std::string> FeedMirrorPath(const std::string& folder, const std::string& name);

class CRDSInputPage {
public:
    static constexpr int kDefaultPaging = 8;
    // What splitting a document may cost for each of its elements, beyond its text: the parse's
    // table and the item an element becomes (a table cell is the dearest).
    static constexpr std::uint64_t kSplitElementBytes = 320;

    enum EAdded { kIncomplete = 0, kFirstBuild = 1, kRebuilt = 2 };

    CRDSInputPage(int pageNumber, int level);
    CRDSInputPage(const CRDSInputPage&) = delete;
    CRDSInputPage& operator=(const CRDSInputPage&) = delete;
    virtual ~CRDSInputPage();

    // Adds one packet's payload; answers kFirstBuild or kRebuilt when it completed a build that
    // rebuilt into a page record, else kIncomplete (also for a complete build that was refused).
    int AddPacket(int packetNumber, int pageSequence, bool last, const BYTE* payload, int length,
                  int pageVersion);
    void ClearPackets();
    void ClearContent();

    // The segment text that stands for one feed element ("" when the element vanishes).
    virtual std::string RDSParseTag(const std::string& name, const std::string& element);

    // The types of the page's rds_info elements in order; "" at the end.
    std::string InfoGetHead();
    std::string InfoGetNext();

    int GetPageNumber() const { return m_pageNumber; }
    int GetLevel() const { return m_level; }
    DWORD GetRecordLength() const { return m_names.recordLength; }
    DWORD GetCompressedLength() const { return m_names.compressedLength; }
    int GetRecordVersion() const { return m_names.recordVersion; }
    const std::string& GetFolder() const { return m_names.folder; }
    const std::string& GetFileName() const { return m_names.fileName; }
    const std::string& GetOutputName() const { return m_names.outputName; }
    const std::string& GetExtension() const { return m_names.extension; }
    DWORD GetFeedDocument() const { return m_names.feedDocument; }
    int GetPaging() const { return m_content.paging; }
    // The page of its tables a viewer shows, counted from 1; kept across rebuilds.
    int GetCurrentPage() const { return m_currentPage; }
    void SetCurrentPage(int page) { m_currentPage = page < 1 ? 1 : page; }
    // The record's data; a feed page document ends with its zero byte.
    const std::vector<BYTE>& GetData() const { return m_content.data; }
    const std::vector<std::string>& GetSegments() const { return m_content.segments; }
    const std::map<long, std::unique_ptr<CRDSTable>>& GetTables() const { return m_content.tables; }
    const std::map<long, std::unique_ptr<CRDSLabel>>& GetLabels() const { return m_content.labels; }
    const std::map<long, std::string>& GetInfos() const { return m_content.infos; }
    const std::map<long, std::unique_ptr<CRDSInclude>>& GetIncludes() const { return m_content.includes; }
    // Why the last complete build was refused (kOk when it was not).
    EFeedRebuild GetLastRebuild() const { return m_lastRebuild; }

    // Whether a build of the page ever gave it its content: the page a reader shows.
    bool IsShown() const { return !m_firstCompletion; }
    // Whether the page holds the payloads of a build that gave no content: one still collected,
    // or one complete and refused by its check.
    bool HoldsUnfinishedBuild() const;
    // Drops the payloads of such a build; the content of the last good build stays.
    void DropUnfinishedBuild();
    // The age its site gave the build of a page sequence; kept for as long as packets of that
    // sequence come, also when the build's payloads were dropped meanwhile (-1: none yet).
    void SetBuildStamp(int pageSequence, std::uint64_t stamp) {
        m_stampedSequence = pageSequence;
        m_buildStamp = stamp;
    }
    int GetStampedSequence() const { return m_stampedSequence; }
    std::uint64_t GetBuildStamp() const { return m_buildStamp; }

    // Asked before the page holds more (none: no limit); set by the site before the first packet.
    void SetRoom(CFeedRoom* room) { m_room = room; }
    // What the page holds: the payloads collected and the content of its last build.
    std::uint64_t GetHeldBytes() const { return m_packets.GetHeldBytes() + m_content.contentBytes; }
    std::uint64_t GetContentBytes() const { return m_content.contentBytes; }

protected:
    void ParseData(SFeedPageRecord& record);
    void RDSImport();

private:
    bool Admit(std::uint64_t wanted, const char* what, bool complete);
    // What the rebuilt content holds, counted item by item.
    std::uint64_t CountContentBytes() const;

    int m_pageNumber;
    int m_level;
    bool m_firstCompletion = true;
    int m_currentPage = 1;
    // What a build gives the page: the record's names, kept until the next build gives others,
    // and the content, which every build replaces.
    struct SRecordNames {
        DWORD recordLength = 0;
        DWORD compressedLength = 0;
        int recordVersion = 0;
        std::string folder;
        std::string fileName;
        std::string outputName;
        std::string extension;
        DWORD feedDocument = 0;
    };
    struct SContent {
        long tableCounter = 0;
        long labelCounter = 0;
        long infoCounter = 0;
        long includeCounter = 0;
        std::vector<std::string> segments;
        std::map<long, std::unique_ptr<CRDSTable>> tables;
        std::map<long, std::unique_ptr<CRDSLabel>> labels;
        std::map<long, std::string> infos;
        std::map<long, std::unique_ptr<CRDSInclude>> includes;
        int paging = kDefaultPaging;
        std::vector<BYTE> data;
        std::uint64_t contentBytes = 0;
    };
    SRecordNames m_names;
    SContent m_content;
    std::map<long, std::string>::const_iterator m_infoCursor;
    CFeedPageCollector m_packets;
    EFeedRebuild m_lastRebuild = EFeedRebuild::kOk;
    CFeedRoom* m_room = nullptr;  // not owned
    int m_stampedSequence = -1;
    std::uint64_t m_buildStamp = 0;
};

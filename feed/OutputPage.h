// One page of a feed site in the form in which it is sent: its place in the feed (site number,
// page number, level), its folder and file name, its data, its build counters and the packets of
// its latest build (format in feed/FeedPacket.h). The feed site drives it: fills the data (from a
// file or by rendering a template), builds the packets after a change and asks ShouldRepeat every
// tick whether the unchanged packets go out again. Page templates and the server information page
// derive from it.
//
// COutputPageObserver is the other side: the feed site, told through OnPageUpdated when a page's
// content changed. Page and observer know each other; whichever is destroyed first unhooks itself
// from the other. Neither owns the other.
//
// Threads: the owning module's thread only; no locks. Output ports copy the packets they are
// handed, so a later build may free them as soon as the hand-over returned.
#pragma once

#include <string>
#include <vector>

#include "feed/FeedPacket.h"
#include "platform/Types.h"

class COutputPage;

class COutputPageObserver {
public:
    COutputPageObserver() = default;
    COutputPageObserver(const COutputPageObserver&) = delete;
    COutputPageObserver& operator=(const COutputPageObserver&) = delete;
    // Detaches itself from every page it is attached to.
    virtual ~COutputPageObserver();

    // The page's content changed (rendered or re-read); its packets may not be built yet.
    virtual void OnPageUpdated(COutputPage* page) = 0;

    // Both sides learn of each other; attaching twice has no further effect.
    void Attach(COutputPage* page);
    // Forgets the page without calling back: for a page that is being destroyed.
    void RemoveSubject(COutputPage* page);
    const std::vector<COutputPage*>& GetPages() const { return m_pages; }

private:
    std::vector<COutputPage*> m_pages;  // attach order; not owned
};

class COutputPage {
public:
    // Folder: every "\" becomes "/", then one leading "/" is removed ("\results" -> "results",
    // "/flash/" -> "flash/"). The file name goes through SetFilename. The repeat countdown starts
    // at page number modulo the interval, so pages of one interval are spread over it.
    COutputPage(int siteNumber, int pageNumber, int level, DWORD repeatInterval, const std::string& folder,
                const std::string& fileName);
    COutputPage(const COutputPage&) = delete;
    COutputPage& operator=(const COutputPage&) = delete;
    // Unhooks every observer (RemoveSubject) and frees the packets.
    virtual ~COutputPage();

    // Counts down the ticks until the unchanged page goes out again: true once every repeat
    // interval ticks (every tick for an interval of 0 or 1).
    virtual bool ShouldRepeat();
    virtual void Attach(COutputPageObserver* observer);
    virtual void Detach(COutputPageObserver* observer);

    // Sets the file name, the extension and the output name as users see the page: "RDSFeed.rds"
    // becomes "<folder>RDSFeed.xml" and any other "*.rds" "<folder>*.html" (both are feed page
    // documents), anything else keeps its name. Case-sensitive; a name without "." leaves the
    // feed-document flag as it was.
    void SetFilename(const std::string& name);
    // Reads root + folder + file name (the path confined below root) into the data. False, data
    // unchanged, when the file cannot be opened or the path leaves root; an empty file leaves the
    // data as it was and answers true.
    bool FileImport(const std::string& root);

    // The page's row of the site's page table: red while its template was changed on disk, else
    // `rowAttributes`; links to the page, its raw form and its editor. Names are escaped.
    virtual std::string GetPageAsHTMLRow(const std::string& siteName, const std::string& rowAttributes) const;
    // True while the page's file was changed on disk and not read again.
    virtual bool IsFileChanged() const { return false; }
    // Makes a new build: advances the build counters, then serialises, compresses, escapes and
    // cuts the page into packets of the packet size. A page that cannot be compressed, has a
    // folder or name longer than 65535 bytes, or would need more than 4096 packets is refused:
    // no packets, the page made inactive, a trace line, false. Observers are not told.
    bool BuildPackets();
    void ClearPackets();

    // 100 x (1 - compressed / record length), never below 0; 0 before the first build.
    double GetCompressionRatio() const;
    void NotifyPageUpdated();

    // Replaces every occurrence of `what` by `with`, left to right.
    static std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);

    DWORD GetPageIdBits() const { return m_pageIdBits; }
    int GetSiteNumber() const { return static_cast<int>((m_pageIdBits >> 18) & 7u); }
    int GetPageNumber() const { return static_cast<int>((m_pageIdBits >> 21) & 0x1FFu); }
    int GetLevel() const { return static_cast<int>(m_pageIdBits >> 30); }
    void SetLevel(int level) { m_pageIdBits = MakePageIdBits(GetSiteNumber(), GetPageNumber(), level); }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetFilename() const { return m_fileName; }
    const std::string& GetSourceFilename() const { return m_sourceFileName; }
    const std::string& GetExtension() const { return m_extension; }
    const std::string& GetOutputName() const { return m_outputName; }
    const std::string& GetImportRoot() const { return m_importRoot; }
    BYTE GetPageSequence() const { return m_pageSequence; }
    BYTE GetPageVersion() const { return m_pageVersion; }
    int GetActive() const { return m_active; }
    void SetActive(int active) { m_active = active; }
    int GetFeedDocument() const { return m_feedDocument; }
    DWORD GetRepeatInterval() const { return m_repeatInterval; }
    void SetRepeatInterval(DWORD interval) { m_repeatInterval = interval; }
    DWORD GetRepeatCountdown() const { return m_repeatCountdown; }
    int GetRefreshInterval() const { return m_refreshInterval; }
    void SetRefreshInterval(int interval) { m_refreshInterval = interval; }
    DWORD GetRecordLength() const { return m_recordLength; }
    DWORD GetCompressedLength() const { return m_compressedLength; }

    // The template envelope's "version", "id", "type" and "pagetype" values, kept for others.
    const std::string& GetEnvelopeVersion() const { return m_envelopeVersion; }
    const std::string& GetEnvelopeId() const { return m_envelopeId; }
    const std::string& GetEnvelopeType() const { return m_envelopeType; }
    const std::string& GetEnvelopePageType() const { return m_envelopePageType; }
    void SetEnvelope(const std::string& version, const std::string& id, const std::string& type,
                     const std::string& pageType);

    const std::vector<BYTE>& GetData() const { return m_data; }
    void SetData(std::vector<BYTE> data) { m_data = std::move(data); }
    void SetData(const std::string& data) { m_data.assign(data.begin(), data.end()); }
    std::string GetDataAsString() const { return std::string(m_data.begin(), m_data.end()); }

    // The plug-in-wide packet size (16 to 128; others are refused and the size kept).
    bool SetPacketSize(int packetSize);
    int GetPacketSize() const { return m_packetSize; }
    // The packets of the latest build, each exactly packet-size bytes.
    const std::vector<std::vector<BYTE>>& GetPackets() const { return m_packets; }
    const std::vector<COutputPageObserver*>& GetObservers() const { return m_observers; }

private:
    DWORD m_pageIdBits;
    std::string m_folder;
    std::string m_fileName;
    std::string m_sourceFileName;
    std::string m_extension;
    std::string m_outputName;
    BYTE m_pageSequence = 0;
    BYTE m_pageVersion = 0;
    int m_active = 1;
    int m_feedDocument = 0;
    std::string m_importRoot;
    DWORD m_repeatInterval;
    DWORD m_recordLength = 0;
    DWORD m_compressedLength = 0;
    DWORD m_repeatCountdown = 0;
    int m_refreshInterval = 10;
    std::string m_envelopeVersion;
    std::string m_envelopeId;
    std::string m_envelopeType;
    std::string m_envelopePageType;
    std::vector<BYTE> m_data;
    int m_packetSize = kFeedDefaultPacketSize;
    std::vector<std::vector<BYTE>> m_packets;
    std::vector<COutputPageObserver*> m_observers;  // attach order; not owned
};

// CFeedhostPage: a page template of a feed site (a ".rds" file) and the feed page document it
// renders. Importing cuts the template into literal texts and feed tags; each rds_table becomes a
// table item bound to a result view of the page's run, merge or event, each rds_label a label
// item, each rds_include an include item the site resolves to another page. Tags of other names
// are copied as they are. The page renders its document (RDSExport) once every bound item has
// reported data, and again at every later item notification, then tells the site, which packs
// and sends it at its next tick.
//
// Document: "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rds" + envelope attributes + ">",
// the body, "</rds>" and one zero byte. Envelope values are escaped (&, <, "). The template file,
// the items' values and the server's names are code page 1252 like every text of the server; the
// page renders in that code page and turns the whole into UTF-8 once, at the end of RDSExport and
// HTMLExport, so that no part of a page can be left in the other encoding.
//
// A table or a run's label on a page without a run (the schedule and the crawled pages) follows
// the run being timed when there is one; the page then takes that run's id, so the items after
// it follow the same run, and the site binds such a page again when the timed run changes.
// Without a timed run such a table is left out and such a label shows what its event gives (see
// CRDSInfo). The default run pages are given the timed run by the site.
//
// The same page serves plain files of the site (never imported) with the file's bytes as data.
//
// Ownership: the site owns its pages; a page owns its items; views belong to the module's
// result-manager client. Threads: the module's thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "feed/FeedhostInclude.h"
#include "feed/FeedhostTable.h"
#include "feed/OutputPage.h"
#include "feed/RDSInfo.h"

class CRMComm;
class CRun;

class CFeedhostPage : public COutputPage, public CFeedhostTableObserver, public CRDSInfoObserver {
public:
    static constexpr int kNoRun = -1;

    CFeedhostPage(int siteNumber, int pageNumber, int level, DWORD repeatInterval, const std::string& folder,
                  const std::string& fileName);
    ~CFeedhostPage() override;

    // The run that tables and labels of a page without a run follow (kNoRun: none). Until it is
    // set, that is the client's active run. The site sets it before every Initialize: while the
    // client announces a newly timed run, its mirror still names the one before.
    void SetTimedRun(int runId) { m_timedRunId = runId; }
    // Clears the page, then imports `text`, or the page's file below `root` when `text` is empty.
    // False (the page made inactive, left empty) only when the file cannot be read.
    bool Initialize(CRMComm* client, int eventId, const std::string& root, int runId,
                    const std::string& text);
    void RDSImport(const std::string& text);
    // The length of the feed tag `text` starts with, nested tags counted; -1 without its end.
    static long FindTagEnd(const std::string& text);

    // Renders the feed page document into the data; no packets, no notification.
    void RDSExport();
    // Whether the data is what the page sends: a rendered document, or a plain file's bytes. A
    // template's data holds the file as read from Initialize until the next RDSExport, and is
    // never to be packed.
    bool IsReadyToSend() const { return GetFeedDocument() == 0 || m_rendered; }
    // The page as HTML for a browser, in UTF-8: literal texts, tables, label values, included
    // pages.
    std::string HTMLExport(const CParameters& clockParameters) const;
    // The same in the server's code page, for the page that includes this one; `rendering` holds
    // the pages being rendered, so that pages including each other stop.
    std::string HTMLText(const CParameters& clockParameters, std::set<const CFeedhostPage*>& rendering) const;

    void OnTableUpdated(CFeedhostTable* table) override;
    void OnInfoUpdated(CRDSInfo* label) override;
    // Renders and tells the site once nothing is waiting and no import runs.
    void CheckWaiting();
    // Template pages only mark themselves; other files are read again and sent.
    void SetFileChanged(int changed);
    // Appends "<folder>|<path>|<file>" for each include of the page.
    void AddLinksToQueue(std::deque<std::string>& queue) const;
    void Clear();

    int GetEventId() const { return m_eventId; }
    int GetRunId() const { return m_runId; }
    int GetFileChanged() const { return m_changed; }
    bool IsFileChanged() const override { return m_changed != 0; }
    // A table of this page took the timed run because the page had none of its own.
    bool FollowsTimedRun() const { return m_followsTimedRun; }
    const std::map<long, std::unique_ptr<CFeedhostTable>>& GetTableItems() const { return m_tables; }
    const std::map<long, std::unique_ptr<CRDSInfo>>& GetLabelItems() const { return m_labels; }
    const std::map<long, std::unique_ptr<CFeedhostInclude>>& GetIncludeItems() const { return m_includes; }
    const std::vector<std::string>& GetLinks() const { return m_links; }
    std::size_t GetTablesWaiting() const { return m_tablesWaiting.size(); }
    std::size_t GetLabelsWaiting() const { return m_labelsWaiting.size(); }
    // The segments as the document writes them: literal texts, and "#TABLE#n", "#LABEL#n",
    // "#INCLUDE#n" for the items.
    std::vector<std::string> GetSegmentTexts() const;

    static constexpr const char* kTableFailed = "<rds_error>Failed to import table.</rds_error>";
    static constexpr const char* kRunNotFound =
        "<rds_error>Cannot find run or merge (invalid ID).</rds_error>";
    static constexpr const char* kLabelFailed = "<rds_error>Failed to import label.</rds_error>";
    static constexpr const char* kIncludeFailed = "<rds_error>Failed to import include.</rds_error>";

private:
    enum class ESegment { Text, Table, Label, Include };
    // Items are kept apart from literal text, so a template text that looks like a placeholder
    // stays text.
    struct Segment {
        ESegment kind;
        long number;
        std::string text;
    };

    Segment RDSParseTag(const std::string& name, const std::string& tagText);
    Segment RDSImportResultsTemplate(const std::string& tagText);
    Segment RDSImportInfo(const std::string& tagText);
    Segment RDSImportInclude(const std::string& tagText);
    CRun* GetTimedRun() const;

    int m_eventId = -1;
    int m_runId = kNoRun;
    std::optional<int> m_timedRunId;
    long m_tableCounter = 0;
    long m_labelCounter = 0;
    long m_includeCounter = 0;
    int m_importing = 0;
    int m_changed = 0;
    bool m_rendered = false;
    bool m_followsTimedRun = false;
    CRMComm* m_client = nullptr;
    std::map<long, std::unique_ptr<CFeedhostTable>> m_tables;
    std::map<long, std::unique_ptr<CRDSInfo>> m_labels;
    std::map<long, std::unique_ptr<CFeedhostInclude>> m_includes;
    std::vector<Segment> m_segments;
    std::vector<std::string> m_links;
    std::vector<CFeedhostTable*> m_tablesWaiting;
    std::vector<CRDSInfo*> m_labelsWaiting;
};

// The event tree of the results package: the job's run and merge rows arranged under their
// tracks and events and written as nested tables.
//
// "TableTrack", 6 columns: "TrackID" (0), "TrackTimestamp" (0), "TrackName" (3), "TrackLength"
// (2), "TrackUnit" (3: the track's additional text 0), "TableEvent" (100).
// "TableEvent", 13 columns: "EventID" (0), "EventTimestamp" (0), "EventName" (3),
// "EventDescription" (3), "EventDate" (6: start date minus the time-zone correction),
// "EventFooter1".."EventFooter3" (3: additional texts 0 to 2), "EventFooter4" (3: additional
// text 4), "sport" (1: additional text 3 as a decimal number, 3 when empty), "TableEvent" (the
// groups), "TableRun" (CRunTable) and "TableMerge" (CUploadMergeTable) (100 each).
// "TableRun", 14 columns: the run rows' cells (console/upload/model/RunRow.h).
// A table with nothing to hold is written empty (0 columns, 0 rows).
//
// Placing: events come in the order of their first rows in the job's lists (run rows before
// merge rows), runs and merges keep the lists' order. A run or merge lands in the run or merge
// table of its own event, which sits in the "TableEvent" of its parent event, and so on up to
// the top-level event in the track table. Each track has a row of its own with the events of
// the rows on that track. A row whose run or merge has no event or no track finds no place: it
// stays in the job's list.
//
// Ownership: a table owns its rows and the run and merge rows it took from the job's lists; a
// run row is disconnected before it is destroyed. The client and the records are borrowed.
// Threads: the user-interface thread.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseEvent;
class CBaseTrack;
class CEventRow;
class CMergeRow;
class CRMComm;
class CRunRow;
class CTrackRow;
class CUploadMergeTable;
class CUploadblock;

class CRunTable {
public:
    static constexpr DWORD kColumnCount = 14;

    CRunTable();
    ~CRunTable();
    CRunTable(const CRunTable&) = delete;
    CRunTable& operator=(const CRunTable&) = delete;

    void PrepareRunTable(CRMComm* client, CBaseEvent* event, std::list<CRunRow*>& runRows);
    // Moves every run row of the event out of `runRows`, in order.
    void PrepareRuns(std::list<CRunRow*>& runRows);
    void WriteHeader(CUploadblock& block);
    void WriteData(CUploadblock& block);

private:
    CRMComm* m_client = nullptr;
    CBaseEvent* m_event = nullptr;
    DWORD m_tableNumber = 0;
    std::list<std::unique_ptr<CRunRow>> m_runRows;
};

class CEventTable {
public:
    static constexpr DWORD kColumnCount = 13;

    CEventTable();
    ~CEventTable();
    CEventTable(const CEventTable&) = delete;
    CEventTable& operator=(const CEventTable&) = delete;

    // `parentEvent` none: the top level of `track`.
    void PrepareEventTable(CRMComm* client, std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows,
                           CBaseTrack* track, CBaseEvent* parentEvent);
    void PrepareEvents(std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows);
    // The event of this table that the row lies below (or is of); none when it lies elsewhere.
    CBaseEvent* RunRowGetEvent(const CRunRow* runRow) const;
    CBaseEvent* MergeRowGetEvent(const CMergeRow* mergeRow) const;
    void WriteHeader(CUploadblock& block);
    void WriteData(CUploadblock& block);

    int GetRowCount() const { return static_cast<int>(m_eventRows.size()); }

private:
    CBaseEvent* EventBelowParent(CBaseEvent* event, CBaseTrack* track) const;

    CRMComm* m_client = nullptr;
    CBaseEvent* m_parentEvent = nullptr;
    CBaseTrack* m_track = nullptr;
    DWORD m_tableNumber = 0;
    std::list<std::unique_ptr<CEventRow>> m_eventRows;
};

class CEventRow {
public:
    CEventRow();
    ~CEventRow();
    CEventRow(const CEventRow&) = delete;
    CEventRow& operator=(const CEventRow&) = delete;

    void PrepareEvent(CRMComm* client, CBaseEvent* event, std::list<CRunRow*>& runRows,
                      std::list<CMergeRow*>& mergeRows);
    void PrepareRuns(std::list<CRunRow*>& runRows);
    void PrepareMerges(std::list<CMergeRow*>& mergeRows);
    void PrepareEvents(std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows);
    void WriteData(CUploadblock& block);

    // "sport" of the additional text: its leading decimal number, 3 for an empty text.
    static int SportOf(const std::string& text);

private:
    // True when `event` is this row's event or lies below it.
    bool IsBelow(const CBaseEvent* event) const;

    CRMComm* m_client = nullptr;
    CBaseEvent* m_event = nullptr;
    std::unique_ptr<CEventTable> m_eventTable;
    std::unique_ptr<CRunTable> m_runTable;
    std::unique_ptr<CUploadMergeTable> m_mergeTable;
};

class CTrackRow {
public:
    CTrackRow();
    ~CTrackRow();
    CTrackRow(const CTrackRow&) = delete;
    CTrackRow& operator=(const CTrackRow&) = delete;

    void pTrackRow(CRMComm* client, CBaseTrack* track, std::list<CRunRow*>& runRows,
                   std::list<CMergeRow*>& mergeRows);
    void WriteData(CUploadblock& block);

private:
    CRMComm* m_client = nullptr;
    CBaseTrack* m_track = nullptr;
    std::unique_ptr<CEventTable> m_eventTable;
};

class CTrackTable {
public:
    static constexpr DWORD kColumnCount = 6;

    CTrackTable();
    ~CTrackTable();
    CTrackTable(const CTrackTable&) = delete;
    CTrackTable& operator=(const CTrackTable&) = delete;

    void PrepareTrackTable(CRMComm* client, std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows);
    void PrepareTracks(std::list<CRunRow*>& runRows, std::list<CMergeRow*>& mergeRows);
    void WriteHeader(CUploadblock& block);
    void WriteData(CUploadblock& block);

    int GetRowCount() const { return static_cast<int>(m_trackRows.size()); }

private:
    CRMComm* m_client = nullptr;
    DWORD m_tableNumber = 0;
    std::list<std::unique_ptr<CTrackRow>> m_trackRows;
};

// The merges of the results package: under every event, next to its runs, the results the server
// merges over several runs and merges.
//
// CMergeRow: one merge. It opens a new "lgView_MergeResults" view of the merge ("UniqueID"),
// sorts it by "lgHeader_Pos" when its columns arrive and, when its data arrives, builds the
// merge's row of the merge table from that snapshot and tells its owner, once; later data changes
// nothing. The row's eight cells, in the merge table's column order:
//   "RunID" (0)                 the merge's id (bit 0x20000000)
//   "RunName" (3)               its name
//   "RunType" (0)               its type byte
//   "RunDate" (6)               the merge record's date minus the computer's time-zone correction
//   "IsMerge" (1)               1
//   "TableMergeRuns" (100)      the merge's sources in the order of its definition: "ID" (0),
//                               "IsMerge" (0: 1 for a merge id), "Name" (3: the run's or merge's
//                               name in the mirror; empty for one the mirror lacks)
//   "TableCompetitorResult" (100) the merged results: the view copied (a transponder-list column
//                               declared "TableTransponder", 100), rows in the view's order
//   "TableAnnouncements" (100)  the merge's announcements (console/upload/model/UploadResultTable.h)
// The run table declares "RunDate" before "RunType"; the merge table, "RunType" first.
//
// CUploadMergeTable: the merge rows of one event (taken out of the job's list, their order kept),
// written straight into the event row's block: 8 columns, one row per merge.
//
// Ownership: a merge row owns its block and tables; client, merge, owner and view are borrowed
// (the client owns the view; a view it deletes is forgotten). A merge table owns the rows it took.
// Threads: the user-interface thread, where the client notifies; the owner's MergeRowFinished runs
// inside a view's notification.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "client/RMView.h"
#include "platform/Types.h"

class CAnnouncementTable;
class CBaseEvent;
class CMerge;
class CMergeRow;
class CRMComm;
class CUploadblock;

// Who collects the merge rows (the upload job): told once per row, when its data block is ready.
class CMergeRowObserver {
public:
    virtual void MergeRowFinished(CMergeRow* row) = 0;

protected:
    ~CMergeRowObserver() = default;
};

// One row of the merged results, written into the table's block as it is prepared.
class CCompetitorMergeResultTable {
public:
    void PrepareCompetitor(CUploadblock& tableBlock, CRMComm* client, CMerge* merge,
                           CRMView* mergeResultsView, CRMViewRow* row);
    void CreateDataBlock(CUploadblock& tableBlock);

private:
    CMerge* m_merge = nullptr;
    CRMComm* m_client = nullptr;
    CRMViewRow* m_row = nullptr;
    CRMView* m_mergeResultsView = nullptr;
};

class CMergeResultTable {
public:
    CMergeResultTable();
    ~CMergeResultTable();
    CMergeResultTable(const CMergeResultTable&) = delete;
    CMergeResultTable& operator=(const CMergeResultTable&) = delete;

    // Takes the view's columns and rows as they are now.
    void PrepareMergeResult(CRMComm* client, CMerge* merge, CRMView* mergeResultsView);
    // The table as one cell of the parent's current row; once.
    void WriteData(CUploadblock& parent);

    DWORD GetColumnCount() const { return m_columnCount; }
    DWORD GetRowCount() const { return m_rowCount; }

private:
    void CreateTableBlock();
    void DeleteCompetitors();

    CRMComm* m_client = nullptr;
    CMerge* m_merge = nullptr;
    CRMView* m_mergeResultsView = nullptr;
    std::vector<std::unique_ptr<CCompetitorMergeResultTable>> m_competitors;
    DWORD m_columnCount = 0;
    DWORD m_rowCount = 0;
    std::unique_ptr<CUploadblock> m_tableBlock;
};

class CMergeRow : public CRMViewObserver {
public:
    // The number of cells of a row.
    static constexpr DWORD kCellCount = 8;
    // Merge ids carry this bit; run ids do not.
    static constexpr DWORD kMergeIdBit = 0x20000000;

    CMergeRow();
    ~CMergeRow() override;

    // Opens and attaches to the merge's results view; `owner` hears when the row is finished.
    void PrepareMergeRow(CRMComm* client, CMerge* merge, CMergeRowObserver* owner);

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    void CreateMergeResultsColumn();
    void CreateAnnouncementsColumn();
    void CreateDataBlock();

    // Appends the row's eight cells to the merge table being written in `parent` (moving none of
    // its cursors) and lets the block go. Throws for a row that is not finished.
    void WriteData(CUploadblock& parent);
    // Detaches from the view; a second call does nothing.
    void DisconnectRow();

    bool IsFinished() const { return m_finished != 0; }
    CMerge* GetMerge() const { return m_merge; }
    CRMView* GetResultsView() const { return m_resultsView; }
    // The finished cells; null before the row is finished and after WriteData.
    const CUploadblock* GetDataBlock() const { return m_dataBlock.get(); }

private:
    void WriteSources(CUploadblock& block);

    CRMComm* m_client = nullptr;
    CMerge* m_merge = nullptr;
    CMergeRowObserver* m_owner = nullptr;
    std::unique_ptr<CAnnouncementTable> m_announcementTable;
    int m_finished = 0;
    CRMView* m_resultsView = nullptr;
    std::unique_ptr<CMergeResultTable> m_mergeResultTable;
    std::unique_ptr<CUploadblock> m_dataBlock;
};

class CUploadMergeTable {
public:
    static constexpr DWORD kColumnCount = 8;

    CUploadMergeTable();
    // Disconnects and deletes every row it still holds.
    ~CUploadMergeTable();
    CUploadMergeTable(const CUploadMergeTable&) = delete;
    CUploadMergeTable& operator=(const CUploadMergeTable&) = delete;

    void PrepareMergeTable(CRMComm* client, CBaseEvent* event, std::list<CMergeRow*>& mergeRows);
    // Moves the rows whose merge belongs to this table's event out of `mergeRows`, in order; the
    // others stay for their own events. The table owns what it took.
    void PrepareMerges(std::list<CMergeRow*>& mergeRows);
    // Opens the table in the parent's block and declares its columns; WriteData follows.
    void WriteHeader(CUploadblock& parent);
    // Every row's cells, each row then disconnected and deleted; the table closed.
    void WriteData(CUploadblock& parent);

    int GetRowCount() const { return static_cast<int>(m_mergeRows.size()); }

private:
    CRMComm* m_client = nullptr;
    CBaseEvent* m_event = nullptr;
    DWORD m_tableNumber = 0;
    std::list<CMergeRow*> m_mergeRows;
};

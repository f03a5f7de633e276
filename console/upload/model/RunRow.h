// CRunRow: one run of the results package, read from the result manager and written as one
// finished row of its event's run table: 14 cells, in the table's column order:
//   "RunID", "RunName", "RunDate" (the run's date minus the computer's time-zone correction),
//   "RunType", "CountFirstPassing" and "CountDuringYellow" (bits 3 and 4 of the run's flags),
//   "RaceDistance", "RaceTime", "NotQualifiedText" (the title of the results view's group 0),
//   "StartingGridHeader", "StartingGridFooter" (the run's parameters of those names),
//   "TableCompetitorResult", "TableLapchart", "TableAnnouncement" (console/upload/
//   UploadResultTable.h; a table that could not be made is an empty table of 0 columns, 0 rows).
//
// PrepareRunRow opens four client views of the run: "lgView_Results" twice as new views (by
// position, SortType 0 for a race, else 1; and by class, SortType + 2), "lgView_LapTimes" and
// "lgView_Lapchart" ("SpecialLapchart" 1), both of which may be shared with other observers. The
// results view is sorted by "lgHeader_Pos" when its columns arrive. Once all four have delivered
// data the row builds its tables and its data block from that snapshot and tells its owner
// (RunRowFinished), once; later data changes nothing.
//
// Ownership: the row owns its data block and its tables; the client, the run, the owner and the
// views are borrowed (the client owns the views). A view the client deletes is forgotten.
// Threads: the user-interface thread, where the client notifies; the owner's RunRowFinished runs
// inside a view's notification and may create and connect the next row before it returns.
#pragma once

#include <memory>

#include "client/RMView.h"
#include "platform/Types.h"

class CAnnouncementTable;
class CLapchartTable;
class CRMComm;
class CRun;
class CRunRow;
class CUploadResultTable;
class CUploadblock;

// Who collects the run rows (the upload job): told once per row, when its data block is ready.
class CRunRowObserver {
public:
    virtual void RunRowFinished(CRunRow* row) = 0;

protected:
    ~CRunRowObserver() = default;
};

class CRunRow : public CRMViewObserver {
public:
    // The number of cells of a row.
    static constexpr DWORD kCellCount = 14;

    CRunRow();
    ~CRunRow() override;

    // Opens and attaches to the four views of `run`; `owner` hears when the row is finished.
    void PrepareRunRow(CRMComm* client, CRun* run, CRunRowObserver* owner);

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    void CreateResultsColumn();
    void CreateLapchartColumn();
    void CreateAnnouncementsColumn();
    void CreateDataBlock();

    // Appends the row's cells to the run table being written in `block` (moving none of its
    // cursors) and lets the data block go. Throws for a row that is not finished.
    void WriteData(CUploadblock& block);
    // Detaches from the four views (each told to the server when it was the last observer);
    // a second call does nothing.
    void DisconnectRow();

    bool IsFinished() const { return m_finished != 0; }
    CRun* GetRun() const { return m_run; }
    // The finished cells; null before the row is finished and after WriteData.
    const CUploadblock* GetDataBlock() const { return m_dataBlock.get(); }
    CRMView* GetResultsView() const { return m_resultsView; }
    CRMView* GetClassResultsView() const { return m_classResultsView; }
    CRMView* GetLapTimesView() const { return m_lapTimesView; }
    CRMView* GetLapchartView() const { return m_lapchartView; }

private:
    CRMComm* m_client = nullptr;
    CRun* m_run = nullptr;
    CRunRowObserver* m_owner = nullptr;
    int m_finished = 0;
    CRMView* m_resultsView = nullptr;
    CRMView* m_classResultsView = nullptr;
    CRMView* m_lapTimesView = nullptr;
    CRMView* m_lapchartView = nullptr;
    int m_resultsData = 0;
    int m_classResultsData = 0;
    int m_lapTimesData = 0;
    int m_lapchartData = 0;
    std::unique_ptr<CUploadblock> m_dataBlock;
    std::unique_ptr<CAnnouncementTable> m_announcementTable;
    std::unique_ptr<CLapchartTable> m_lapchartTable;
    std::unique_ptr<CUploadResultTable> m_resultTable;
};

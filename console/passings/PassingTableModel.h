// CPassingTableModel: the rows of the passing list, without a window: a table model over the lap
// view of one run (CRMLapView) that copies no rows. Its row count is a number set only when the
// lap view reports a change; row i is the lap view's i-th row in time order, or, while a
// competitor filter is set, the i-th of the filtered rows. Every cell is read from its lap row
// when a view asks for it (CPassingCells decides the texts, colours and pictures).
//
// The filter: a list of competitor ids (-1 shows the passings without competitor); flag rows
// always pass. Filtered rows are held by row id, and are built again from the lap view on every
// load, change, removal and clear, so that a row the lap view let go is never read.
//
// The best-time cache: each competitor's best lap from the run's "lgView_Results" view (column
// "lgHeader_BestTm"), kept in an ordered map so that a cell finds its competitor's best without
// searching the view; a changed best repaints the lap-time cells of that competitor's rows among
// those the host shows (a run of 300,000 passings holds far more rows than a page).
//
// What the list does with new rows (following the end) is its host's decision
// (CPassingModelHost, CPassingFollow). A host that shows the rows on screen may have new rows held
// back (SetDeferAppends): the count then grows only when the host calls FlushAppends, once for
// every passing that came meanwhile, so that a view lays its rows out once a frame and not once
// a passing.
//
// Ownership: the client owns the lap view and the results view; the model observes both without
// owning them and detaches when it disconnects or goes. The run is lent while connected.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QAbstractTableModel>

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "client/RMLapView.h"
#include "client/RMView.h"
#include "console/passings/PassingCells.h"

class CBaseRun;
class CRMComm;

// The list's side of the row changes.
class CPassingModelHost {
public:
    // Rows were appended while all passings show: the count went from `before` to `after`.
    virtual void OnPassingsAppended(int before, int after) = 0;
    // The rows were loaded or rebuilt (a load, a filter).
    virtual void OnPassingsReloaded() = 0;
    // New rows are held back until FlushAppends (only while appends are deferred).
    virtual void OnPassingsWaiting() {}
    // The rows on screen: the first and how many (a host that shows none answers a count of 0).
    virtual std::pair<int, int> ShownRows() const { return {0, std::numeric_limits<int>::max()}; }

protected:
    ~CPassingModelHost() = default;
};

// Whether a list follows its new rows: only while the end was in sight.
class CPassingFollow {
public:
    CPassingFollow() = delete;
    // `top` the first visible row, `perPage` the rows a page holds, `count` the rows now.
    static bool EndInSight(int top, int perPage, int count) { return top + perPage > count - 2; }
};

class CPassingTableModel : public QAbstractTableModel, public CRMLapViewObserver, public CRMViewObserver {
    Q_OBJECT

public:
    // The row's picture index (CPassingCells::Picture) and its row id.
    static constexpr int kPictureRole = Qt::UserRole + 1;
    static constexpr int kRowIdRole = Qt::UserRole + 2;

    explicit CPassingTableModel(QObject* parent = nullptr);
    ~CPassingTableModel() override;

    void SetClient(CRMComm* client) { m_client = client; }
    void SetHost(CPassingModelHost* host) { m_host = host; }
    // Whether new rows wait for FlushAppends (off: the count follows every new row at once).
    void SetDeferAppends(bool defer) { m_deferAppends = defer; }
    // The rows held back enter the count (the host hears OnPassingsAppended without a filter).
    void FlushAppends();
    bool HasWaitingAppends() const { return m_waitingAppends; }

    // Observes the run's lap view and its results view.
    void Connect(CBaseRun* run);
    // Lets both views go and empties the rows, the filter and the cache.
    void Disconnect();

    void SetCompetitorFilter(std::vector<DWORD> ids);
    void ResetFilter();
    bool ShowAllPassings() const { return m_filter.empty(); }
    bool ShowPassing(const CRMLapViewRow& row) const;
    const std::vector<DWORD>& GetCompetitorFilter() const { return m_filter; }

    // The row at a list index; none past the rows.
    CRMLapViewRow* PassingGetAt(int index) const;
    int PassingGetCount() const;
    // The list index of a passing; -1 when the list does not show it.
    int FindPassing(DWORD rowId) const;

    CBaseRun* GetRun() const { return m_run; }
    CRMLapView* GetLapView() const { return m_lapView; }
    CRMView* GetResultsView() const { return m_results; }
    const std::map<DWORD, QRVTIME>& GetBestTimes() const { return m_best; }
    SPassingRunFacts GetRunFacts() const;
    SPassingFacts GetFacts(int index) const;
    // The count the list shows.
    int GetCount() const { return m_count; }
    // How often every cell was reported changed (a full repaint).
    int GetFullRefreshes() const { return m_fullRefreshes; }

    // ---- the table ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // A view lays out every row with these two: they answer from the count alone.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Every role of a cell from one reading of its row (a cell drawer asks for several at once).
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // ---- the lap view ----
    void OnNotifyAll(CRMLapView* lapView) override;
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
    void OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyClear(CRMLapView* lapView) override;
    void OnSubjectRemoved(CRMLapView* lapView) override;

    // ---- the results view ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

private:
    // Grows or shrinks the rows at the end.
    void SetCount(int count);
    void InvalidateAll();
    // The lap-time cells of the shown rows of these competitors (sorted ids).
    void InvalidateBestOf(const std::vector<DWORD>& competitors);
    // The filtered rows taken again from the lap view.
    void RebuildFiltered();
    int SourceCount() const;

    CRMComm* m_client = nullptr;
    CPassingModelHost* m_host = nullptr;
    CBaseRun* m_run = nullptr;
    CRMLapView* m_lapView = nullptr;
    CRMView* m_results = nullptr;
    int m_bestColumn = -1;
    std::map<DWORD, QRVTIME> m_best;
    std::vector<DWORD> m_filter;
    std::vector<DWORD> m_filtered;
    int m_count = 0;
    int m_fullRefreshes = 0;
    bool m_deferAppends = false;
    bool m_waitingAppends = false;
    // The facts of the row last read: a view asks for several roles of each cell in turn. Any
    // notice of the lap view or the results view makes it stale.
    struct SCachedFacts {
        const CRMLapViewRow* row = nullptr;
        unsigned generation = 0;
        SPassingFacts facts;
    };
    const SPassingFacts& FactsOf(const CRMLapViewRow& row) const;
    // One role of a cell whose row is `facts` (none: a row past the lap view's).
    QVariant CellData(const QModelIndex& index, int role, const SPassingFacts* facts,
                      const SPassingRunFacts& run) const;
    // Whether `role` is one a cell answers from its row.
    static bool IsRowRole(int role);
    mutable SCachedFacts m_cached;
    unsigned m_generation = 1;
    // The run's day (SPassingRunFacts::day) as of that generation.
    mutable INT64 m_runDay = -1;
    mutable unsigned m_runDayGeneration = 0;
};

// CFeedhostTable: a table item, one rds_table of a feed page filled from a live result view. The
// page reads the template's element into it (RDSImport), binds it to a run, a merge or an event
// (which picks the view by the table type and asks the result manager for it), and renders it
// (RDSExport) whenever it renders the page. Each data notification of the view rebuilds every
// row from the template's first row: cells of a feed column the view has take their text from
// the view (in the server's code page, as the page is until it is written), the others keep the
// template's; the laps cell of the first row of each new
// lap count (after the first) gets the flag word "lapseparator".
//
// A merge table shows the merge results view whatever its type, the view that computes merged
// results in each merge's own layout.
//
// CFeedhostTableObserver is the page's side: told through OnTableUpdated when new rows are in.
// Table and observer know each other; whichever goes first unhooks itself from the other.
//
// Ownership: the page owns its table items; the view belongs to the module's result-manager
// client. Threads: the module's thread only.
#pragma once

#include <string>
#include <vector>

#include "client/RMView.h"
#include "common/Parameters.h"
#include "feed/RDSTable.h"

class CBaseEvent;
class CBaseMerge;
class CBaseRun;
class CFeedhostTable;
class CRMComm;

class CFeedhostTableObserver {
public:
    CFeedhostTableObserver() = default;
    CFeedhostTableObserver(const CFeedhostTableObserver&) = delete;
    CFeedhostTableObserver& operator=(const CFeedhostTableObserver&) = delete;
    // Detaches from every table it is attached to.
    virtual ~CFeedhostTableObserver();

    virtual void OnTableUpdated(CFeedhostTable* table) = 0;
    // Both sides learn of each other, once.
    void Attach(CFeedhostTable* table);
    void Detach(CFeedhostTable* table);
    const std::vector<CFeedhostTable*>& GetTables() const { return m_tables; }

private:
    friend class CFeedhostTable;
    // The table is going: forget it without calling back.
    void ForgetTable(CFeedhostTable* table);

    std::vector<CFeedhostTable*> m_tables;  // attach order; not owned
};

class CFeedhostTable : public CRDSTable, public CRMViewObserver {
public:
    static constexpr const char* kMergeResultsView = "lgView_MergeResults";

    CFeedhostTable(CRMComm* client, long id);
    // Unhooks every page and leaves the view.
    ~CFeedhostTable() override;

    // The view name of a table type, the header key of a feed column name; empty for unknown ones.
    static std::string RDSGetViewName(const std::string& type);
    static std::string RDSGetViewColumnName(const std::string& name);
    // The text of a time-difference cell: "-" for none, laps as "2 Laps", else a compact time.
    static std::string GetDiffAsString(INT64 value);

    // Each drops the rows, leaves the current view and asks for the type's view of the record
    // ("UniqueID" added to `parameters`); a run's view also gets its sort and, by type,
    // "SortType" or "AddCompetitorInfo".
    void RunConnect(const CBaseRun& run, CParameters parameters);
    void MergeConnect(const CBaseMerge& merge, CParameters parameters);
    void EventConnect(const CBaseEvent& event, CParameters parameters);
    // Rebuilds the rows from the view's rows, in the view's order.
    void ImportRows();

    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    CRMView* GetView() const { return m_view; }
    const std::vector<CFeedhostTableObserver*>& GetObservers() const { return m_observers; }

private:
    friend class CFeedhostTableObserver;
    void AttachObserver(CFeedhostTableObserver* observer);
    void DetachObserver(CFeedhostTableObserver* observer);
    void NotifyDataAvailable();
    // Leaves the current view and attaches to the named one.
    void Connect(const std::string& viewName, const CParameters& parameters, const std::string& sortColumn,
                 int ascending);

    CRMComm* m_client;
    CRMView* m_view = nullptr;
    std::vector<CFeedhostTableObserver*> m_observers;  // attach order; not owned
};

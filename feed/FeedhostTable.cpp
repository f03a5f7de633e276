/*
 * Fills a feed table from a live result view in two steps. A structure notification matches each
 * template cell to a column of the view and stores the index in the template row; a data
 * notification then copies that row once per view row and reads the texts through the stored
 * indexes. The connect methods choose the view and its sort, and replace the current view. Both
 * notification handlers ignore a view other than the current one. Observers are told once the
 * rebuilt rows are in place.
 */
#include "feed/FeedhostTable.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "client/RMCell.h"
#include "client/RMComm.h"
#include "client/RMViewRow.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

constexpr BYTE kRaceRunType = 2;
constexpr BYTE kTimeDifferenceColumn = 5;

// Keys are matched exactly, in lower case. Four types share lgView_Results, so RunConnect treats
// them alike. The map is built on the first call and stays alive, so the returned reference
// remains valid.
const std::map<std::string, std::string>& TableTypes() {
    static const std::map<std::string, std::string> types = {
        {"practice", "lgView_Results"},       {"qualify", "lgView_Results"},
        {"race", "lgView_Results"},           {"results", "lgView_Results"},
        {"schedule", "lgView_EventSchedule"}, {"announcements", "lgView_Announcements"},
        {"laptimes", "lgView_LapTimes"},
    };
    return types;
}

// Two feed names may share a header: "name" and "runname" both lead to lgHeader_Name, and the
// connected view decides what that column holds.
const std::map<std::string, std::string>& ColumnNames() {
    static const std::map<std::string, std::string> names = {
        {"position", "lgHeader_Pos"},
        {"positioninclass", "lgHeader_PosInClass"},
        {"no", "lgHeader_No"},
        {"class", "lgHeader_Class"},
        {"name", "lgHeader_Name"},
        {"firstname", "lgHeader_First_Name"},
        {"lastname", "lgHeader_Last_Name"},
        {"additional1", "lgHeader_CarAdditional1"},
        {"additional2", "lgHeader_CarAdditional2"},
        {"additional3", "lgHeader_CarAdditional3"},
        {"additional4", "lgHeader_CarAdditional4"},
        {"additional5", "lgHeader_CarAdditional5"},
        {"additional6", "lgHeader_CarAdditional6"},
        {"additional7", "lgHeader_CarAdditional7"},
        {"additional8", "lgHeader_CarAdditional8"},
        {"marker", "lgHeader_Marker"},
        {"averagetime", "lgHeader_AvgTm"},
        {"lasttime", "lgHeader_LastTm"},
        {"lastspeed", "lgHeader_LastSpd"},
        {"laps", "lgHeader_Laps"},
        {"totaltime", "lgHeader_TotalTm"},
        {"averagespeed", "lgHeader_AvgSpeed"},
        {"difference", "lgHeader_Diff"},
        {"gap", "lgHeader_Gap"},
        {"besttime", "lgHeader_BestTm"},
        {"inlap", "lgHeader_In_Lap"},
        {"bestspeed", "lgHeader_BestSpd"},
        {"2ndbesttime", "lgHeader_2nd_Best"},
        {"2ndinlap", "lgHeader_2nd_Lap"},
        {"2ndbestspeed", "lgHeader_2nd_Spd"},
        {"datetime", "lgHeader_DateTime"},
        {"groupname", "lgHeader_Group"},
        {"runname", "lgHeader_Name"},
        {"runtype", "lgHeader_Type"},
        {"racedistance", "lgHeader_RaceDistance"},
        {"racetime", "lgHeader_RaceTime"},
        {"minlaptime", "lgHeader_Minimum_Laptime"},
        {"uniqueid", "lgHeader_UniqueID"},
        {"time", "lgHeader_Time"},
        {"text", "lgHeader_Text"},
        {"transpondernr", "lgHeader_Car_Transponders"},
        {"regnumber", "lgHeader_Car_RegNumber"},
    };
    return names;
}

std::string Find(const std::map<std::string, std::string>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

}  // namespace

// DetachObserver changes just the table's list. Calling Detach here instead would erase from
// m_tables while the loop walks it.
CFeedhostTableObserver::~CFeedhostTableObserver() {
    for (CFeedhostTable* table : m_tables)
        table->DetachObserver(this);
    m_tables.clear();
}

void CFeedhostTableObserver::Attach(CFeedhostTable* table) {
    if (table == nullptr)
        return;
    // Both sides check for duplicates, so attaching a table twice still gives one OnTableUpdated
    // per update.
    if (std::find(m_tables.begin(), m_tables.end(), table) == m_tables.end())
        m_tables.push_back(table);
    table->AttachObserver(this);
}

void CFeedhostTableObserver::Detach(CFeedhostTable* table) {
    if (table == nullptr)
        return;
    std::erase(m_tables, table);
    table->DetachObserver(this);
}

// Runs while the table's destructor walks its observer list, so it must not call DetachObserver,
// which would erase from that list.
void CFeedhostTableObserver::ForgetTable(CFeedhostTable* table) {
    std::erase(m_tables, table);
}

CFeedhostTable::CFeedhostTable(CRMComm* client, long id) : CRDSTable(id), m_client(client) {}

CFeedhostTable::~CFeedhostTable() {
    for (CFeedhostTableObserver* observer : m_observers)
        observer->ForgetTable(this);
    m_observers.clear();
    // m_view is already null if the view went first, see OnSubjectRemoved; there is nothing left
    // to detach from then.
    if (m_view != nullptr)
        CRMViewObserver::Detach(m_view, 1);
}

std::string CFeedhostTable::RDSGetViewName(const std::string& type) {
    return Find(TableTypes(), type);
}

std::string CFeedhostTable::RDSGetViewColumnName(const std::string& name) {
    return Find(ColumnNames(), name);
}

std::string CFeedhostTable::GetDiffAsString(INT64 value) {
    QRV_TRY {
        return GapToString(value, false, true, 3);
    }
    QRV_CATCH("CFeedhostTable::GetDiffAsString()")
}

// The sort is set before attaching, so this table hears nothing from the view until its sort has
// been asked for. An empty sort column leaves the view's sort alone, and `ascending` is then
// unused.
void CFeedhostTable::Connect(const std::string& viewName, const CParameters& parameters,
                             const std::string& sortColumn, int ascending) {
    Clear(false);
    if (m_view != nullptr) {
        // m_view is cleared before the detach, so a notification arriving from the old view in
        // between no longer matches and is ignored.
        CRMView* old = m_view;
        m_view = nullptr;
        CRMViewObserver::Detach(old, 1);
    }
    m_view = m_client->CreateView(viewName, 0, parameters, 0);
    if (!sortColumn.empty())
        m_view->SetSortColumn(sortColumn, ascending);
    CRMViewObserver::Attach(m_view);
}

// `parameters` is a copy, so the additions stay out of the caller's set. Example: type "race" with
// run type 2 asks for lgView_Results with SortType 0, sorted by lgHeader_Pos with ascending 1;
// another run type gives SortType 1. Type "laptimes" gets AddCompetitorInfo instead and sorts by
// lgHeader_TimeOfDay with ascending 0.
void CFeedhostTable::RunConnect(const CBaseRun& run, CParameters parameters) {
    QRV_TRY {
        const std::string viewName = RDSGetViewName(GetType());
        parameters.Add("UniqueID", run.GetID());
        if (viewName == "lgView_LapTimes")
            parameters.Add("AddCompetitorInfo", 1);
        if (viewName == "lgView_Results")
            parameters.Add("SortType", run.GetRunType() == kRaceRunType ? 0 : 1);
        if (GetType() == "announcements")
            Connect(viewName, parameters, "lgHeader_UniqueID", 0);
        else if (GetType() == "laptimes")
            Connect(viewName, parameters, "lgHeader_TimeOfDay", 0);
        else
            Connect(viewName, parameters, "lgHeader_Pos", 1);
    }
    QRV_CATCH("CFeedhostTable::RunConnect()")
}

void CFeedhostTable::MergeConnect(const CBaseMerge& merge, CParameters parameters) {
    QRV_TRY {
        parameters.Add("UniqueID", merge.GetID());
        Connect(kMergeResultsView, parameters, "", 1);
    }
    QRV_CATCH("CFeedhostTable::MergeConnect()")
}

void CFeedhostTable::EventConnect(const CBaseEvent& event, CParameters parameters) {
    QRV_TRY {
        parameters.Add("UniqueID", event.GetID());
        Connect(RDSGetViewName(GetType()), parameters, "", 1);
    }
    QRV_CATCH("CFeedhostTable::EventConnect()")
}

void CFeedhostTable::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view == nullptr || view != m_view)
            return;
        Clear(false);
        CRDSRow* prototype = GetRowPrototype();
        if (prototype == nullptr)
            return;
        for (int k = 0; k < prototype->GetCellCount(); ++k) {
            CRDSCell* cell = prototype->CellGetAt(k);
            // The name is translated twice: "besttime" becomes "lgHeader_BestTm", which the view
            // turns into an index.
            const std::string key = RDSGetViewColumnName(cell->GetType());
            const int index = view->ColumnFind(key);
            if (index == -1)
                TraceMessage("Can't find column %s", key);
            // A -1 is stored too. It replaces an index left from an earlier view, and ImportRows
            // skips such a cell.
            cell->SetViewColumnIndex(index);
        }
    }
    QRV_CATCH("CFeedhostTable::OnNotifyStructure()")
}

// The kind of change is ignored, as the whole table is rebuilt each time. Clear must come first
// because ImportRows appends.
void CFeedhostTable::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view == nullptr || view != m_view)
            return;
        Clear(false);
        ImportRows();
        NotifyDataAvailable();
    }
    QRV_CATCH("CFeedhostTable::OnNotifyData()")
}

// The view is going away, so the pointer is dropped without a detach. Later calls of ImportRows
// return at once until a new connect.
void CFeedhostTable::OnSubjectRemoved(CRMView* view) {
    if (view == m_view)
        m_view = nullptr;
}

// Rows keep the view's order, which the lap separators rely on: laps of 12, 12, 11, 11, 10 flag
// the third and the fifth row.
void CFeedhostTable::ImportRows() {
    QRV_TRY {
        const CRDSRow* prototype = GetRowPrototype();
        if (m_view == nullptr || prototype == nullptr)
            return;
        int lastLaps = 0;
        for (const CRMViewRow* viewRow : m_view->GetRows()) {
            // The copy brings the template's texts and flags along, so a cell skipped below keeps
            // them.
            auto row = std::make_unique<CRDSRow>(*prototype);
            for (int k = 0; k < prototype->GetCellCount(); ++k) {
                const int column = prototype->CellGetAt(k)->GetViewColumnIndex();
                if (column == -1)
                    continue;
                const CColumn* viewColumn = m_view->ColumnGetAt(DWORD(column));
                const CRMCell* viewCell = viewRow->GetCell(column);
                if (viewColumn == nullptr || viewCell == nullptr)
                    continue;
                // A time-difference column is formatted here from the cell's time value; other
                // columns supply finished text.
                const std::string text = viewColumn->GetCellType() == kTimeDifferenceColumn
                                             ? GetDiffAsString(viewCell->GetTime())
                                             : viewCell->GetText();
                CRDSCell* cell = row->CellGetAt(k);
                cell->SetText(text);
                if (viewColumn->GetName() == "lgHeader_Laps") {
                    // Text that is not a number counts as 0 laps.
                    const int laps = std::atoi(viewCell->GetText().c_str());
                    if (laps != lastLaps) {
                        // Zero means no lap count has been seen yet, so the first row with laps
                        // gets no separator. Flags copied from the template are kept and joined
                        // with "|".
                        if (lastLaps != 0)
                            cell->SetFlags(cell->GetFlags().empty() ? "lapseparator"
                                                                    : cell->GetFlags() + "|lapseparator");
                        lastLaps = laps;
                    }
                }
            }
            AddRow(std::move(row));
        }
    }
    QRV_CATCH("CFeedhostTable::ImportRows()")
}

// Observers are told in the order in which they attached.
void CFeedhostTable::AttachObserver(CFeedhostTableObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CFeedhostTable::DetachObserver(CFeedhostTableObserver* observer) {
    std::erase(m_observers, observer);
}

void CFeedhostTable::NotifyDataAvailable() {
    QRV_TRY {
        // A copy: a page may detach itself while it is told.
        const std::vector<CFeedhostTableObserver*> observers = m_observers;
        for (CFeedhostTableObserver* observer : observers)
            observer->OnTableUpdated(this);
    }
    QRV_CATCH("CFeedhostTable::NotifyDataAvailable()")
}

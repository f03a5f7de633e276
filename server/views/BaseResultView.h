// CBaseResultView: the base of every view that shows the live results of one run. It finds the
// run's result table from the view parameter "UniqueID" (low 32 bits), reads "ShowHidden" and
// "SortType", and listens to the table's results: attaching is what makes the table load the
// run's passings and compute, and the last listener leaving empties it again.
//
// Parameters:
//   "UniqueID"    the run id; a missing or unknown id leaves the view without run, columns and
//                 rows (its clients get an empty structure and nothing else).
//   "ShowHidden"  present and not 0: the views that filter on it show the hidden competitors
//                 instead of the others.
//   "SortType"    0 race order, 1 best-lap order, 2 race order within class, 3 best-lap order
//                 within class. Absent: best-lap order for practice and qualifying (types 0 and
//                 1), race order for every other run type. A value outside 0-3 is taken as 0, so
//                 that no row reads past its four rankings.
//
// Rows go to a new client only when the table is not loading: a client that connects while the
// passings are on their way gets every row with the all-rows message that follows the table's
// kind-0 notification.
//
// When the table is destroyed before the view, the view forgets it (OnSubjectRemoved), drops its
// rows and tells its clients with an empty all-rows message; from then on it shows nothing.
//
// CBaseResultViewRow: a row that shows one result row of the table; its row id is the
// competitor's id. The best-lap and pit-stop cells shared by several result views are filled here.
//
// Ownership: the table belongs to the data root and outlives the view unless it tells the view
// otherwise; the rows point at the table's result rows, which the table keeps while the view
// listens (a row taken out of the table comes with a kind-3 notification first).
// Threads: the result manager's thread, the same on which the table computes; no locks.
#pragma once

#include <memory>
#include <vector>

#include "datamodel/Subjects.h"
#include "platform/Types.h"
#include "server/results/BaseView.h"

class CResultRow;
class CResultTable;

class CBaseResultView : public CBaseView, public CResultsObserver {
public:
    static constexpr int kSortRace = 0;
    static constexpr int kSortBestLap = 1;
    static constexpr int kSortClassRace = 2;
    static constexpr int kSortClassBestLap = 3;

    CBaseResultView(CBaseModule* module, CData* data);
    // Leaves the table's results (the table empties itself when the view was its last listener).
    ~CBaseResultView() override;

    // Every row to the one client, unless the table is still loading or there is no table.
    void SendViewData(const CViewConnection& connection) override;

    void OnSubjectRemoved(CResultsSubject* subject) override;

    int GetShowHidden() const { return m_showHidden; }
    int GetSortType() const { return m_sortType; }
    CResultTable* GetRun() const { return m_run; }

    // The class ranking whose position a row shows beside the sort type's position: 2 for the
    // race orders, 3 for the best-lap orders.
    static int ClassCounterpart(int sortType) {
        return sortType == kSortBestLap || sortType == kSortClassBestLap ? kSortClassBestLap : kSortClassRace;
    }
    // "present and not 0" for a view parameter.
    static int IsSet(const CParameters& parameters, const char* name);

protected:
    // The parameters, the run and the attach; 0 when there is no run (nothing attached).
    int OnInitialize() override;

    // Appends the six best-lap columns and the three pit-stop columns.
    void BestLapTimesToColumns();
    void PitInfoToColumns();

    // The rows in the order the view keeps them, which is the order of every message it sends.
    virtual std::vector<CBaseViewRow*> GetOrderedRows() const;
    // Drops every row (the run is gone).
    virtual void ForgetRows();

private:
    int m_showHidden = 0;
    int m_sortType = kSortRace;
    CResultTable* m_run = nullptr;
    // The run as the subject it is, kept apart: when the subject goes, the table around it is
    // destroyed already and may not be converted any more.
    CResultsSubject* m_runSubject = nullptr;
};

class CBaseResultViewRow : public CBaseViewRow {
public:
    CBaseResultViewRow(CResultTable* run, CResultRow* result);

    CResultTable* GetRun() const { return m_run; }
    CResultRow* GetResult() const { return m_result; }
    // The table may hand a new result row for the same competitor (after a reload).
    void SetResult(CResultRow* result) { m_result = result; }

protected:
    // Best lap time, its speed and lap, second-best lap time, its speed and lap.
    void AddBestLaptimes();
    // Pit stops, lap of the last pit stop, laps since then.
    void AddPitInfo();

private:
    CResultTable* m_run;
    CResultRow* m_result;
};

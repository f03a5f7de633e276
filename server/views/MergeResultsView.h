// CMergeResultsView ("lgView_MergeResults"): the merged result of one merge, live. One row per
// merge row (one merged competitor; the row id is the merge row's id), with the columns of the
// merge's kind: practice (best and second-best times per source), race (laps and total time per
// source) or points (points per source). The merge table computes the ranking, positions,
// differences and merged values; this view reads them from the merge rows.
//
// Parameters:
//   "UniqueID"     the merge id (low 32 bits); a missing or unknown id leaves the view without
//                  columns and rows, and it observes nothing.
//   "SortByClass"  any present value, "0" included, groups the rows by class: each class gets
//                  the group ids 1, 3, 5... in the order the classes first appear in the sorted
//                  rows, titled with the class text (titles of classes that went stay).
//                  Without it, rows of qualified competitors carry group 1 (no title) and the
//                  others group 0, titled with the merge's "NotQualifiedDescription" setting
//                  when it is not empty.
//
// Rows are kept sorted by the merge position (unset 0xFFFF last), equal positions by row id;
// every pass numbers the positions in class (per class text, byte for byte) and refills every
// row, but sends only the rows the merge named: one add, one modify and one remove message, each
// when it has rows. A modification naming a merge row the view lacks adds it. A row whose cells
// changed only because another row moved keeps its old cells at the clients until it is sent
// again or a client connects anew.
//
// Source columns: one (practice: two) per source of the merge's id list as it was when the view
// was made, keyed "lgHeader_RunName" + key part + n (n = 1-based place in the list) and titled
// with the run's short name and the label, else "R"/"M", n, a full stop and the label.
//
// When the merge goes, the view keeps its last rows and stops changing.
// Ownership: the view owns its rows (CBaseView); the merge and its rows belong to the mirror.
// Threads: the result manager's, on which the merge notifies; no locks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "datamodel/Subjects.h"
#include "server/results/BaseView.h"

class CBaseMerge;
class CBaseMergeCell;
class CBaseMergeRow;
class CMergeResultsViewRow;

class CMergeResultsView : public CBaseView, public CMergeRowsObserver {
public:
    CMergeResultsView(CBaseModule* module, CData* data);
    ~CMergeResultsView() override;

    // Kinds 1 rows added, 2 modified, 3 removed (the merge's changed and removed lists).
    void OnNotify(ENotifyKind kind, CMergeRowsSubject* subject) override;
    void OnSubjectRemoved(CMergeRowsSubject* subject) override;

    // Brings the rows in line with the merge rows the kind names (0: all of them).
    void UpdateResultVector(ENotifyKind kind);
    // A row of the merge kind for the merge row, appended and listed as added; null for another
    // kind.
    CMergeResultsViewRow* CreateRow(const CBaseMergeRow* mergeRow);
    // Sorts the rows, numbers the positions in class, refills every row and, sorted by class,
    // assigns the class groups.
    void CheckSortOnClass();

    CBaseMerge* GetMerge() const { return m_merge; }
    BYTE GetMergeKind() const { return m_mergeKind; }
    bool GetSortByClass() const { return m_sortByClass; }
    // How many custom competitor columns every row carries.
    int GetCustomFields() const { return m_customFields; }
    // The merge's sources when the view was made: one source column (practice: two) each. A
    // later change of the merge's list does not change the columns, so rows keep to this one.
    const std::vector<DWORD>& GetSources() const { return m_sources; }

protected:
    int OnInitialize() override;

private:
    void PracticeViewInitialize();
    void RaceViewInitialize();
    void PointsViewInitialize();
    // The nine competitor columns with the custom competitor fields.
    void MergeCompetitorToColumns(bool championship);
    // One column per source of the merge.
    void RunsToColumns(BYTE type, const std::string& keyPart, const std::string& label, int width);
    // The three leading columns every kind shares.
    void PositionColumns();

    DWORD m_mergeId = 0xFFFFFFFF;
    CBaseMerge* m_merge = nullptr;
    BYTE m_mergeKind = 0;
    bool m_sortByClass = false;
    int m_customFields = 0;
    std::vector<DWORD> m_sources;
    CRowChanges m_changes;
    std::map<std::string, DWORD> m_classGroups;
};

class CMergeResultsViewRow : public CBaseViewRow {
public:
    CMergeResultsViewRow(const CMergeResultsView* view, const CBaseMergeRow* mergeRow);

    const CBaseMergeRow* GetMergeRow() const { return m_mergeRow; }
    // The merge row went with its merge: the row keeps its cells.
    void ForgetMergeRow() { m_mergeRow = nullptr; }
    DWORD GetPositionInClass() const { return m_positionInClass; }
    void SetPositionInClass(DWORD position) { m_positionInClass = position; }

    // The cells of the view's competitor columns from a merged competitor record.
    void AddMergeCompetitor(CData* data, const CBaseMergeCell& competitor);
    // The name of the run (or merge, bit 29) with that id; empty when the mirror lacks it.
    static std::string RunGetName(CData* data, DWORD sourceId);

protected:
    // Empties the row and appends the cells every kind starts with (positions, appearances,
    // competitor); sets the sort mark and the qualification group. False without a merge row.
    bool AddCommonCells(CData* data);
    const CMergeResultsView* GetView() const { return m_view; }

private:
    const CMergeResultsView* m_view;
    const CBaseMergeRow* m_mergeRow;
    DWORD m_positionInClass = 0;
};

class CPracticeMergeRow : public CMergeResultsViewRow {
public:
    using CMergeResultsViewRow::CMergeResultsViewRow;
    void UpdateRow(CData* data) override;
};

class CRaceMergeRow : public CMergeResultsViewRow {
public:
    using CMergeResultsViewRow::CMergeResultsViewRow;
    void UpdateRow(CData* data) override;
};

class CPointsMergeRow : public CMergeResultsViewRow {
public:
    using CMergeResultsViewRow::CMergeResultsViewRow;
    void UpdateRow(CData* data) override;
};

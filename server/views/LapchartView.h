// Two views of one run laid out from the lap rows of its result table; both rebuild and send
// every row (one all-rows message) only when the table computed all results afresh (kind 0), so
// they show the run as of that computation, not the live race.
//
// CDebugLapView ("lgView_DebugLap"): every lap row of every competitor, in the order of the sort
// type's result list (the class orders have none: no rows), with the raw values the computation
// keeps: passing id (also the row id; the rows without passing, such as each competitor's open
// row, all carry 0xFFFFFFFF), number, lap, lead lap, passing, elapsed and photocell times, lap
// time (cell flags 3 when it equals the competitor's best lap) and the competitor id as text.
// Nothing is built for a run without track.
//
// CLapchartView ("lgView_Lapchart"): one row per lap, one position per competitor in the order
// they completed that lap. Kept are the lap rows of competitors in view that completed a lap
// with a passing after the warm-up, the first of each lap number of a competitor. The positions
// are laid out once, at the start, one per competitor of the run that is not hidden.
//   normal form   a label column, "lgHeader_Lap" and the positions "0", "1", ... (texts): each
//                 lap row holds the competitors' numbers; a header row (id 0, lap 0) names the
//                 competitors of the first lap, "combined name (number)", once a second lap
//                 exists. Lap rows follow with ids from 1.
//   special form  ("SpecialLapchart" set) "lgHeader_Lap" and per position three numbers "Res<n>",
//                 "KS<n>", "LBL<n>" (n from 1): competitor id, lap-row flags word, laps behind
//                 the leader; empty positions 0xFFFFFFFF, 0xFFFFFFFF, 0. Lap rows from id 0.
// A lap completed by more competitors than there are positions (one added to the run after the
// view was made) shows the first ones only, and the rest are logged: a row never carries more
// cells than the view has columns, which clients could not read.
//
// Ownership and threads: see CBaseResultView. Rows point at the table's lap rows; a rebuild
// drops every row first.
#pragma once

#include <vector>

#include "server/views/BaseResultView.h"

class CLapRow;

class CDebugLapView : public CBaseResultView {
public:
    CDebugLapView(CBaseModule* module, CData* data);
    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;

protected:
    int OnInitialize() override;
};

class CDebugLapViewRow : public CBaseViewRow {
public:
    explicit CDebugLapViewRow(const CLapRow* lapRow);
    // Filled by the overload below.
    void UpdateRow(CData* data) override;
    void UpdateRow(INT64 bestLapTime);

private:
    const CLapRow* m_lapRow;
};

class CLapchartView : public CBaseResultView {
public:
    CLapchartView(CBaseModule* module, CData* data);
    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;

    int GetColumnCount() const { return m_columnCount; }
    int IsSpecialForm() const { return m_special; }
    // True when `a` crossed before `b`: lap, then elapsed time, then passing id.
    static bool LapchartViewSort(const CLapRow* a, const CLapRow* b);
    // How many lap rows the last rebuild could not place (logged).
    int GetLeftOut() const { return m_leftOut; }

protected:
    int OnInitialize() override;

private:
    // The row of one lap from its group of lap rows.
    void AppendLapRow(DWORD& nextRowId, const std::vector<const CLapRow*>& group);
    void AppendHeaderRow(DWORD& nextRowId, const std::vector<const CLapRow*>& group);

    int m_columnCount = 0;
    int m_special = 0;
    int m_leftOut = 0;
};

class CLapchartViewRow : public CBaseViewRow {
public:
    // At most `columnCount` of the lap rows are kept.
    CLapchartViewRow(DWORD rowId, WORD lap, int columnCount, const std::vector<const CLapRow*>& lapRows);
    // Normal form.
    void UpdateRow(CData* data) override;
    // Special form.
    void UpdateSpecialRow();

    WORD GetLap() const { return m_lap; }
    const std::vector<const CLapRow*>& GetLapRows() const { return m_lapRows; }

private:
    WORD m_lap;
    int m_columnCount;
    std::vector<const CLapRow*> m_lapRows;
};

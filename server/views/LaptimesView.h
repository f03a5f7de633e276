// Two views of one run built from the lap rows of its result table rather than from the current
// results; both rebuild and send every row (one all-rows message) only when the table computed
// all results afresh (kind 0), and leave them as they are on the other notifications.
//
// CResultOfLapView ("lgView_ResultsOfLap"): the standings when the leader completed the lap
// "LeadLap" (CompetitorFilter.h; absent: every competitor's latest state). Each competitor in
// view ("ShowHidden") shows its lap row of that moment (CResultRow::GetAtLeadLap), so one who
// stopped earlier shows its last row and falls behind those with more laps. Order: competitors
// that did not finish, did not start or are disqualified and placed at the bottom (3, 4, 5) last
// and in that order, then more laps, less elapsed time, lower start position, lower id; the
// position is the place in that order (also the row's mark). Row id: the competitor id; group 1.
//
// CLaptimesView ("lgView_LapTimes"): every lap with a lap time that may count as best lap, one
// row per lap (row id: its passing id), competitors in the order of the sort type's result list
// (the class orders have none: no rows) and laps as driven; "FilterCompetitors" keeps only the
// competitors it names, in result order. The gap is to the competitor's previous shown lap, the
// difference to its best lap (0 without one); the lap time of a lap as fast as the best lap
// carries cell flags 3. "AddCompetitorInfo" exactly 1 adds the plain competitor columns.
//
// Ownership and threads: see CBaseResultView. Rows point at the table's result and lap rows;
// a kind-0 rebuild drops every row first.
#pragma once

#include <memory>
#include <vector>

#include "server/views/BaseResultView.h"
#include "server/views/CompetitorFilter.h"

class CLapRow;

class CResultOfLapView : public CBaseResultView {
public:
    CResultOfLapView(CBaseModule* module, CData* data);

    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;
    // Rebuilds, sorts and numbers the rows.
    void UpdateResultVector();
    WORD GetLeadLap() const { return m_leadLap; }

protected:
    int OnInitialize() override;
    std::vector<CBaseViewRow*> GetOrderedRows() const override;
    void ForgetRows() override;

private:
    WORD m_leadLap = 0xFFFF;
    int m_customFields = 0;
    std::vector<CBaseViewRow*> m_order;
};

class CResultOfLapViewRow : public CBaseResultViewRow {
public:
    CResultOfLapViewRow(WORD leadLap, CResultTable* run, CResultRow* result, int customFields);
    void UpdateRow(CData* data) override;

    const CLapRow* GetLapRow() const { return m_lapRow; }
    // True when `a` comes before `b` (see above).
    static bool ComesBefore(const CResultOfLapViewRow& a, const CResultOfLapViewRow& b);

private:
    const CLapRow* m_lapRow;
    int m_customFields;
};

class CLaptimesView : public CBaseResultView {
public:
    CLaptimesView(CBaseModule* module, CData* data);

    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;
    bool IsFilterOn() const { return m_filter != nullptr && m_filter->IsOn(); }
    bool GetAddCompetitorInfo() const { return m_addCompetitorInfo; }

protected:
    int OnInitialize() override;

private:
    std::unique_ptr<CCompetitorFilter> m_filter;
    bool m_addCompetitorInfo = false;
    int m_customFields = 0;
};

class CLaptimesViewRow : public CBaseViewRow {
public:
    explicit CLaptimesViewRow(const CLapRow* lapRow);
    // Filled by Fill.
    void UpdateRow(CData* data) override;
    // The thirteen lap cells; `previous` is the competitor's previous shown lap or null.
    void Fill(const CLapRow* previous, INT64 bestLapTime);

private:
    const CLapRow* m_lapRow;
};

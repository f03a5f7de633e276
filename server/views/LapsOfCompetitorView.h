// The lap history of each competitor of a run as ready-made text, one group per competitor
// (3, 5, 7, ... in listing order, titled "(number) combined name"), competitors in the order of
// the sort type's result list (the class orders have none: the rows stay as they are) and only
// those that "FilterCompetitors" names when it is given. Both rebuild and send every row (one
// all-rows message) only when the table computed all results afresh (kind 0); an empty result
// list sends nothing.
//
// Counted laps: not deleted, with a passing, completing a lap, lap number not 0.
//
// CLapsOfCompetitorView ("lgView_LapsOfComp"): one row per counted lap (row id: its passing
// id): lap ("p" before it when driven in the pit), lap time (cell flags 3 for the best lap),
// difference to the best lap and gap to the previous counted lap (both empty when a time is
// missing, the gap also for the first lap), time of day.
//
// CLapsOfCompetitorViewEx ("lgView_LapsOfCompEx"): the same laps in blocks per driver: a change
// of the passing's transponder opens a block with a header row naming the driver, and every
// block ends with a summary row (the block's best lap time) and an empty row; a competitor
// without counted laps shows one summary and one empty row. The gap runs across driver changes.
// Row ids count every row of a rebuild from 0.
//
// Ownership and threads: see CBaseResultView. Rows point at the table's lap rows; a rebuild
// drops every row first.
#pragma once

#include <memory>
#include <string>

#include "server/views/BaseResultView.h"
#include "server/views/CompetitorFilter.h"

class CBaseCompetitor;
class CLapRow;

// What both views share: the parameters, the rebuild's walk and the texts of a lap.
class CBaseLapsOfCompetitorView : public CBaseResultView {
public:
    CBaseLapsOfCompetitorView(CBaseModule* module, CData* data);

    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;
    bool IsFilterOn() const { return m_filter != nullptr && m_filter->HasText(); }

    static bool IsCountedLap(const CLapRow& lap);
    // "p12" in the pit, else "12".
    static std::string LapText(const CLapRow& lap);
    // The short time with three decimals; "-.---" for none.
    static std::string TimeText(INT64 time);
    // The signed short difference; empty when either time is none.
    static std::string DifferenceText(INT64 time, INT64 reference);
    // The cells of a lap: lap, (an empty cell with `spacer`,) lap time, difference to the best
    // lap, gap to `previous` (none: empty), time of day.
    static void AddLapCells(CBaseViewRow& row, const CLapRow& lap, const CLapRow* previous, INT64 bestLapTime,
                            bool spacer);

protected:
    int OnInitialize() override;
    // The columns of the view.
    virtual void AddColumns() = 0;
    // The rows of one competitor in group `group`.
    virtual void AddCompetitorRows(const CResultRow& result, DWORD group) = 0;
    // Before the first competitor of a rebuild.
    virtual void StartRebuild() {}

private:
    std::unique_ptr<CCompetitorFilter> m_filter;
};

class CLapsOfCompetitorView : public CBaseLapsOfCompetitorView {
public:
    CLapsOfCompetitorView(CBaseModule* module, CData* data);

protected:
    void AddColumns() override;
    void AddCompetitorRows(const CResultRow& result, DWORD group) override;
};

class CLapsOfCompetitorViewRow : public CBaseViewRow {
public:
    CLapsOfCompetitorViewRow(DWORD rowId, const CLapRow* lapRow);
    // Filled by the overload below.
    void UpdateRow(CData* data) override;
    void UpdateRow(const CLapRow* previous, INT64 bestLapTime);

private:
    const CLapRow* m_lapRow;
};

class CLapsOfCompetitorViewEx : public CBaseLapsOfCompetitorView {
public:
    CLapsOfCompetitorViewEx(CBaseModule* module, CData* data);

protected:
    void AddColumns() override;
    void AddCompetitorRows(const CResultRow& result, DWORD group) override;
    void StartRebuild() override { m_nextRowId = 0; }

private:
    class CLapsOfCompetitorViewExRow* Append(DWORD group, const CLapRow* lapRow = nullptr);

    DWORD m_nextRowId = 0;
};

class CLapsOfCompetitorViewExRow : public CBaseViewRow {
public:
    CLapsOfCompetitorViewExRow(DWORD rowId, const CLapRow* lapRow);
    // Filled by the overloads below.
    void UpdateRow(CData* data) override;
    // A lap row.
    void UpdateRow(const CLapRow* previous, INT64 bestLapTime);
    // The driver header of a block.
    void UpdateRow(const CBaseCompetitor& competitor, DWORD transponder);
    // The summary of a block: its fastest lap, or none.
    void UpdateRow(const CBaseCompetitor& competitor, DWORD transponder, const CLapRow* blockBest);
    // The empty row after a block.
    void UpdateRow();

private:
    const CLapRow* m_lapRow;
};

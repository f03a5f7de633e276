// The views that split a run's laps by driver. A competitor (a car) may carry several
// transponders, one per driver, each with the driver's name; every lap counts for the driver
// whose transponder made the passing (the raw value, driver slot bits included).
//
// CBaseDriverView builds one CBaseDriverViewRow per driver of the competitors in view
// ("ShowHidden", CBaseResultView): first every transponder with a driver name, in the order of
// the sort type's result list and of the competitor's transponders, then every further
// transponder as soon as one of its laps counts (deleted rows, rows without passing, rows that
// complete no lap and lap 0 never count). A row keeps its driver's best and second-best lap
// (laps that may count as best lap; an equal time keeps the earlier lap), and the number and
// time sum of the laps that count into the race time. Row ids count from 1 in creation order.
// The class orders (SortType 2 and 3) have no result list: those views stay empty.
//
// CDriverView ("lgView_DriverCompetitors"): the drivers of one competitor together under a group
// (3, 5, 7, ... in display order) titled with the competitor's combined name; competitors in the
// order in which their first row was made, within one competitor the fastest driver first.
//
// CDriverResultView ("lgView_DriverResults"): every driver of the run ranked by best lap (the
// race order plays no part), with the rank in "lgHeader_Pos" and the classification of
// Qualification.h in the driver form: group 1 classified, 0 not classified.
//
// Both rebuild and send every row again (one all-rows message) only when the table computed all
// results afresh (kind 0); the other notifications leave them as they are.
//
// Ownership and threads: see CBaseResultView. A row points at a result row and lap rows of the
// table, which stay while the view listens; a kind-0 rebuild drops every row first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/views/BaseResultView.h"

class CBaseCompetitor;
class CLapRow;
class CBaseDriverViewRow;

class CBaseDriverView : public CBaseResultView {
public:
    CBaseDriverView(CBaseModule* module, CData* data);

    // Kind 0 rebuilds every row and sends them all; the other kinds change nothing.
    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;
    bool IsResultInView(const CResultRow& result) const;
    // Brings the driver rows in line with the run's laps (see above); the rows stay as they are
    // when the sort type has no result list or it is empty.
    virtual void UpdateResultVector();
    // The first row of that driver transponder, or null.
    CBaseDriverViewRow* FindDriverRow(DWORD transponder) const;

protected:
    virtual std::unique_ptr<CBaseDriverViewRow> CreateRow(DWORD rowId, CResultRow* result,
                                                          DWORD transponder) = 0;
    std::vector<CBaseViewRow*> GetOrderedRows() const override;
    void ForgetRows() override;
    // Every row to every client in one all-rows message.
    void BroadcastRows();
    // The competitor columns with details, the best-lap columns, laps and total time; then the
    // first rows unless the table is loading.
    void AddDriverColumns();

    int GetCustomFields() const { return m_customFields; }
    // The rows in display order once the class sorted them; CBaseView owns them.
    std::vector<CBaseDriverViewRow*> m_order;
    // The place of each competitor's first row in creation order, by competitor id.
    std::map<int, int> m_competitorPlace;

private:
    CBaseDriverViewRow* Append(CResultRow* result, DWORD transponder, DWORD& nextRowId);

    int m_customFields = 0;
};

class CBaseDriverViewRow : public CBaseViewRow {
public:
    CBaseDriverViewRow(DWORD rowId, CResultRow* result, DWORD transponder);

    void UpdateRow(CData* data) override;

    void AddLap(const CLapRow* lap) { m_laps.push_back(lap); }
    // Best and second-best lap, timed laps and their time sum from the laps added.
    void CalculateRow();
    // Best lap time, its speed and lap, second-best lap time, its speed and lap.
    void AddBestLaptimes();

    CResultRow* GetResult() const { return m_result; }
    const CBaseCompetitor* GetCompetitor() const;
    DWORD GetTransponder() const { return m_transponder; }
    const std::vector<const CLapRow*>& GetLapList() const { return m_laps; }
    // None (0x7FFFFFFFFFFFFFFF), 0 and 0.0 without such a lap.
    INT64 GetBestLaptime() const;
    int GetBestLap() const;
    double GetBestSpeed() const;
    INT64 Get2ndBestLaptime() const;
    int Get2ndBestLap() const;
    double Get2ndBestSpeed() const;
    int GetLaps() const { return m_timedLaps; }
    INT64 GetElapsedTime() const { return m_totalTime; }

private:
    CResultRow* m_result;
    DWORD m_transponder;
    std::vector<const CLapRow*> m_laps;
    const CLapRow* m_best = nullptr;
    const CLapRow* m_secondBest = nullptr;
    int m_timedLaps = 0;
    INT64 m_totalTime = 0;
};

class CDriverView : public CBaseDriverView {
public:
    CDriverView(CBaseModule* module, CData* data);

    // The rebuild, then the display order, the cells and the competitor groups.
    void UpdateResultVector() override;

protected:
    int OnInitialize() override;
    std::unique_ptr<CBaseDriverViewRow> CreateRow(DWORD rowId, CResultRow* result,
                                                  DWORD transponder) override;
};

class CDriverViewRow : public CBaseDriverViewRow {
public:
    CDriverViewRow(DWORD rowId, CResultRow* result, DWORD transponder, int customFields);
    void UpdateRow(CData* data) override;

private:
    int m_customFields;
};

class CDriverResultView : public CBaseDriverView {
public:
    CDriverResultView(CBaseModule* module, CData* data);

    // The rebuild, then the ranking, the cells and the classification.
    void UpdateResultVector() override;

    const std::string& GetNotClassifiedText() const { return m_notClassifiedText; }
    // True when `a` ranks ahead of `b`: status (3, 4 and 5 last, in that order), best lap, its
    // lap, second-best lap, its lap, total time, start position, row id.
    static bool RanksBefore(const CBaseDriverViewRow& a, const CBaseDriverViewRow& b);

protected:
    int OnInitialize() override;
    std::unique_ptr<CBaseDriverViewRow> CreateRow(DWORD rowId, CResultRow* result,
                                                  DWORD transponder) override;

private:
    void CheckQualification();

    std::string m_notClassifiedText;
};

class CDriverResultViewRow : public CBaseDriverViewRow {
public:
    CDriverResultViewRow(DWORD rowId, CResultRow* result, DWORD transponder, int customFields);
    using CBaseDriverViewRow::UpdateRow;
    // Fills the row for its rank in the view's order.
    void UpdateRow(CData* data, DWORD rank);

private:
    int m_customFields;
};

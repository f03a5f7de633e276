// CResultTable: a run of the result manager's mirror that computes its results. Every passing of
// the run becomes a lap row (CLapRow), every competitor has a result row (CResultRow), and the
// rows stand in two orders over the whole field and per class:
//   ranking 0 race order       most laps, least total time, start position, competitor id
//   ranking 1 best-lap order   fastest corrected best lap (then, unless single-car qualifying:
//                              earlier best lap, second best, its lap, total time), start
//                              position, competitor id
//   ranking 2 / 3              the same within the competitor's class
// Competitors moved to the bottom (status 3, 5) and those not started (4) follow all others in
// both orders, in the order 3, 4, 5. The table keeps the leader history of the race order, the
// gap to the row ahead and the difference to the first row in every ranking, qualification
// markers and, on a stopped run, the operator's corrected positions.
//
// Gap values: signed 64-bit; when the top 16 bits are not 0 they hold a lap count and the low
// 48 bits a time, otherwise the whole value is a time in microseconds; 0 is no gap.
//
// Intake. AddPassing takes one passing at a time: transponder and manual passings of a
// competitor go to its result row, flags become flag rows (the flag state the following
// passings are judged under), passings without competitor become unassigned rows. A counted
// passing moves its row forward in the four lists; the gaps and differences of the rows from
// the one ahead of it onwards follow at once. Work per live passing: moving the row (as many
// steps as places gained) and the gaps behind the row ahead, so at most linear in the field.
//
// Replay. Recalculate throws every lap row away and feeds the run's passings again in time of
// day order; passings with equal times keep the mirror's ascending passing id, so a replay
// gives exactly the live result of the same passings received in that order. Gaps are computed
// once at the end. A replay that fails half-way leaves the table out of its replaying state and
// reports the error.
//
// Life. The table computes only while somebody listens: a results observer (a view) or a
// subscriber of its lap rows. The first listener loads the competitors and asks the data
// manager for the run's passings (loading flag set until they arrive); the last one leaving
// empties the table. The module's timer drives OnTimer: scheduled replays, marker ageing every
// fifth tick, and the pending gap and marker changes reported to the views (ResultsTrigger).
//
// Listeners (views). A view is a CResultsObserver:
//   attach   observer->Attach(table)  (CResultsObserver::Attach; the table's AttachObserver
//            decides). The first listener loads the table; a run without track or event link
//            refuses, and then the observer is not linked at all (IsAttached(table) is false).
//            A refused view may try again later (after the run got its links).
//   detach   observer->Detach(table). The last listener leaving empties the table and ends its
//            passing subscription. A view must Detach in its destructor: an observer destroyed
//            while still linked leaves the table's list silently, so the table would keep
//            computing for nobody.
//   notify   OnNotify(kind, subject), synchronously on the result manager's thread; the
//            subject is the table (CResultTable::FromSubject). During the call the view reads
//            the table; afterwards the changed rows are forgotten:
//              0 all     the run's passings arrived as a whole (or the table was rebuilt): read
//                        everything again (GetSortedResultVector, GetClassResultMap,
//                        GetResultRows); GetChangedRows may be incomplete.
//              1 add     competitors were added: GetChangedRows holds their rows, already filed.
//              2 modify  rows changed (a passing, the timer's gap and marker changes, a replay):
//                        GetChangedRows holds them; positions of other rows may have moved too.
//              3 remove  competitors were removed: GetChangedRows holds their rows, still
//                        readable during this call only and no longer in any list; they are
//                        deleted right after it.
//            While the table loads (GetLoadingFlag() 1) it holds its competitors but no
//            passings; kind 0 follows when the passings arrive.
//
// Seams of work that is not here yet (each marked FIXME: below):
//   - the passing queue that pairs photocell and transponder rows (PassingQueue* hooks);
//   - the lap-row stream to subscribed clients (BroadcastLapRows and the lap-row messages);
//   - the run's passing and competitor events: the arrival of the run's passings (which must
//     clear the loading flag and replay), single new and modified passings with the
//     out-of-sequence check, and competitors added, modified or removed after loading.
//
// Ownership: the data root owns the table; the table owns its result rows (which own their lap
// rows), flag rows, unassigned rows, leader history, class lists and lap-row subscriber list.
// The lists and maps of changed rows, the lap-row list and the start, flag and leader pointers
// only point. The services, the module and the decision table outlive the table.
// Threads: the result manager's thread; no locks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/results/RMRun.h"

class CBaseCompetitor;
class CBasePassing;
class CClientList;
class CLapRow;
class CResultList;
class CResultRow;

class CResultTable : public CRMRun {
public:
    // One change of the race leader.
    struct SLeaderRecord {
        CResultRow* row;
        int laps;
        QRVTIME totalTime;
        QRVTIME lastPassingTime;
    };
    using RowMap = std::map<DWORD, CResultRow*>;
    using ClassMap = std::map<std::string, std::unique_ptr<CResultList>>;
    using Compare = int (CResultTable::*)(const CResultRow*, const CResultRow*) const;
    using GapFunction = INT64 (CResultTable::*)(const CResultRow*, const CResultRow*) const;

    // Timer ticks between the ageing of the qualification markers.
    static constexpr BYTE kMarkerTicks = 5;
    // Timer ticks before a triggered replay.
    static constexpr int kRecalculateTicks = 2;
    // The top 16 bits of a gap value that counts laps.
    static constexpr INT64 kGapLapMask = static_cast<INT64>(0xFFFF000000000000ULL);

    explicit CResultTable(CRMServices& services);
    ~CResultTable() override;

    // ---- life ----
    // Activates the table for a new listener: 0 when the run has no event or no track.
    int OnConnect();
    // A listener left: the number of listeners left (views first); 0 after emptying the table.
    int OnDisconnect();
    // A result row for every competitor of the run.
    void FillResultTable();
    // Deletes every result row and what a replay rebuilds.
    void Clear();
    void OnTimer() override;
    // The views hear of a change (kinds 0 all, 1 add, 2 modify, 3 remove), then the changed
    // rows are forgotten.
    void ResultsTrigger(int kind);
    // Results observers are taken only when the table could activate.
    void AttachObserver(CResultsObserver* observer) override;
    void DetachObserver(CResultsObserver* observer) override;

    // ---- intake and replay ----
    // The lap row the passing made, or null.
    CLapRow* AddPassing(const CBasePassing& passing);
    CLapRow* AddNormalPassing(const CBasePassing& passing, DWORD flagState);
    CLapRow* AddFlagPassing(const CBasePassing& passing);
    // A replay on the second following timer tick.
    void TriggerRecalculate() override;
    void Recalculate(int broadcast);
    void ClearForRecalculate();

    // ---- orders, leader, gaps ----
    // Moves the row forward in the list; the index of the row now ahead of it, or 0.
    int ResultSort(CResultRow* row, CResultList& list, int ranking, int marker, Compare compare);
    // -1 when `a` ranks ahead of `b`, +1 otherwise.
    int CompareRaceOrder(const CResultRow* a, const CResultRow* b) const;
    int CompareBestLapOrder(const CResultRow* a, const CResultRow* b) const;
    void CheckLeader();
    void CalculateDiffTimes(int start, CResultList& list, int ranking, GapFunction gapFunction);
    // The gap value between two rows, or none.
    INT64 CalculateRaceGap(const CResultRow* ahead, const CResultRow* behind) const;
    INT64 CalculateQualGap(const CResultRow* ahead, const CResultRow* behind) const;

    // ---- markers and corrected positions ----
    void ResetQualifyMarkers();
    void ResetQualifyMarkersAlways();
    void UpdateMarkers();
    void CheckPositionPenalty();
    static bool CorrectionSortFunc(const CResultRow* a, const CResultRow* b);

    // ---- filing ----
    // Makes and files the result row of a competitor; null when it has one already.
    CResultRow* OnAddCompetitor(const CBaseCompetitor* competitor);
    void AddToResultLists(CResultRow* row);
    // Files every row again, sorts every list and numbers the positions.
    void BuildResultVectors();

    // ---- what the views read ----
    // The table that notified a results observer; null when the subject is no result table.
    static CResultTable* FromSubject(CResultsSubject* subject);
    // 0 the race order, 1 the best-lap order, else null.
    CResultList* GetSortedResultVector(int which);
    // 2 the race-order class lists, else the best-lap class lists.
    ClassMap* GetClassResultMap(int ranking);
    const std::map<DWORD, std::unique_ptr<CResultRow>>& GetResultRows() const { return m_resultRows; }
    CResultRow* FindResultRow(DWORD competitorId) const;
    const RowMap& GetChangedRows() const { return m_changedRows; }
    const RowMap& GetPendingChangedRows() const { return m_pendingChangedRows; }
    const std::vector<SLeaderRecord>& GetLeaderHistory() const { return m_leaderHistory; }
    const std::vector<std::unique_ptr<CLapRow>>& GetFlagRows() const { return m_flagRows; }
    const std::vector<std::unique_ptr<CLapRow>>& GetUnassignedRows() const { return m_unassignedRows; }
    // Every lap row of the run in intake order.
    const std::vector<CLapRow*>& GetLapRowList() const { return m_lapRowList; }
    CLapRow* GetStartRow() const { return m_startRow; }
    CLapRow* GetCurrentFlagRow() const { return m_currentFlagRow; }
    CResultRow* GetLastLeader() const { return m_lastLeader; }
    int GetMaxLap() const { return m_maxLap; }
    QRVTIME GetLastPassingTime() const { return m_lastPassingTime; }
    int GetLoadingFlag() const { return m_loading; }
    int GetReplayingFlag() const { return m_replaying; }
    int GetRecalculateCountdown() const { return m_recalculateCountdown; }
    BYTE GetMarkerCountdown() const { return m_markerCountdown; }
    CClientList& GetLapRowSubscribers() const { return *m_lapRowSubscribers; }

protected:
    // A view is attached or a client subscribed to the lap rows.
    bool HasListener() const;

    // FIXME: the passing queue that pairs photocell rows with transponder rows. A replay renews
    // it from the track's photocell timeout and separation, feeds it every transponder row and
    // every photocell row without competitor, and flushes it at the end; the timer shifts it
    // and sends the rows whose times it changed.
    virtual void PassingQueueAdd(CLapRow* /*row*/, int /*isPhotocell*/) {}
    virtual void PassingQueueRenew() {}
    virtual void PassingQueueFlush() {}
    virtual void PassingQueueTick() {}
    virtual void PassingQueueDelete() {}
    // FIXME: the lap-row stream: kind 0 all rows, kind 2 changed rows, to every subscriber.
    virtual void BroadcastLapRows(int /*kind*/, const std::vector<CLapRow*>& /*rows*/) {}

private:
    // The race order ranks a race, the best-lap order every other run type.
    bool IsRace() const;
    // Puts the row in the pending changed rows unless a replay runs.
    void MarkPending(CResultRow* row);
    // Every list of both class maps emptied and deleted.
    void ClearClassLists();
    // Sorts the list with `compare` and numbers it from 1 at `ranking`, without markers.
    void SortAndNumber(CResultList& list, int ranking, Compare compare);

    std::unique_ptr<CClientList> m_lapRowSubscribers;
    QRVTIME m_lastPassingTime = 0;
    int m_loading = 0;
    BYTE m_markerCountdown = kMarkerTicks;
    int m_maxLap = 0;
    CLapRow* m_startRow = nullptr;
    std::unique_ptr<CLapRow> m_defaultLapRow;
    CLapRow* m_currentFlagRow = nullptr;
    CResultRow* m_lastLeader = nullptr;
    std::map<DWORD, std::unique_ptr<CResultRow>> m_resultRows;
    std::vector<SLeaderRecord> m_leaderHistory;
    std::vector<std::unique_ptr<CLapRow>> m_flagRows;
    std::vector<std::unique_ptr<CLapRow>> m_unassignedRows;
    RowMap m_changedRows;
    RowMap m_pendingChangedRows;
    std::unique_ptr<CResultList> m_raceOrder;
    std::unique_ptr<CResultList> m_bestLapOrder;
    ClassMap m_raceClassLists;
    ClassMap m_bestLapClassLists;
    int m_recalculateCountdown = 0;
    int m_replaying = 0;
    std::vector<CLapRow*> m_lapRowList;
};

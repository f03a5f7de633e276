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
// the one ahead of it onwards follow at once, as far as they change (behind the place the row
// left, the first row whose values stay ends the walk). Work per live passing: moving the row (as
// many steps as places gained) and the gaps behind the row ahead that change, so at most linear
// in the field. Only rows whose gap, difference, marker or position changed become pending.
//
// Checkpoints. Every few thousand passings of a replay, and of the live intake while it is the
// same as a replay would be (passings in time order, no photocell queue, no replay pending), the
// table keeps what it computed so far: the result rows' fields and their numbers of lap rows, the
// four orders, the lengths of the leader history and of the flag, unassigned and lap-row lists,
// the start, flag and leader pointers and the photocell queue with the times it may still change.
// Every passing up to the checkpoint's time of day has been taken then, none after it. A late flag
// truncates back to the latest checkpoint before its time and replays only the passings after
// it, so its cost follows the passings since that checkpoint and not the run. A passing taken at
// or before a checkpoint's time makes it useless (it is dropped); anything else that calls for a
// whole replay (competitors, the track, modified passings) drops them all.
//
// Replay. Recalculate throws every lap row away and feeds the run's passings again in time of
// day order; passings with equal times keep the mirror's ascending passing id, so a replay
// gives exactly the live result of the same passings received in that order. Gaps are computed
// once at the end. A replay that fails half-way leaves the table out of its replaying state and
// reports the error.
//
// Life. The table computes only while somebody listens: a results observer (a view) or a
// subscriber of its lap rows. The first listener loads the competitors and asks the data
// manager for the run's passings (loading flag set until they arrive). The replay of a long run
// would wait for the system to give it memory page by page: while the data manager reads a
// closed run the table makes the room its lap rows will take (the run's ranges tell how many it
// can be), and once the count of the passings arrives a thread of its own has the pages of the
// lap rows and of the mirror's copy given while the copy runs. The last listener leaving empties
// the table. The module's timer drives OnTimer: scheduled replays, marker ageing every fifth
// tick, and the pending gap and marker changes reported to the views (ResultsTrigger).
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
//              1 add     competitors were added: GetChangedRows holds their rows, already filed
//                        in their places.
//              2 modify  rows changed (a passing, the timer's gap and marker changes, a replay):
//                        GetChangedRows holds them; positions of other rows may have moved too.
//              3 remove  competitors were removed: GetChangedRows holds their rows, still
//                        readable during this call only and no longer in any list; they are
//                        deleted right after it. The rows behind them have moved up already.
//            While the table loads (GetLoadingFlag() 1) it holds its competitors but no
//            passings; kind 0 follows when the passings arrive.
//
// Passing events. The run's passings arriving as a whole, or the results cleared (the run's
// passings gone with them), replay the run (twice when a best-lap correction needs the first
// pass), tell the views kind 0 and send every subscriber all lap rows. A new passing is taken
// in live and sent as a new lap row at once; one earlier than the last passing taken
// (photocells aside) schedules a replay four ticks later, so a burst of late passings costs one
// replay, and until it runs the views and the changed rows wait. Modified passings replay at
// once. A scheduled replay also has a deadline as long in time, checked after every batch of
// passings taken: in a flood the timer's ticks wait in the module's queue behind the passings,
// and the views would wait with them until the flood is over.
//
// Lap-row stream (messages in datamodel/LapRowWire.h). A subscriber is a module address; it gets
// all rows in reply (or, while the table loads, with the broadcast that follows the arrival of
// the passings), then new rows and changed rows. Flags, manual passings, corrections and
// simulated passings from clients become new or modified passings sent to the data manager;
// the lap rows change only when the data manager's broadcast of them comes back. A module that
// goes away loses every subscription it had. A client message is read within its bounds: a
// count the message cannot hold drops the whole message before anything is edited.
//
// Ownership: the data root owns the table; the table owns its result rows (which own their lap
// rows), flag rows, unassigned rows, leader history, class lists, passing queue and lap-row
// subscriber list.
// The lists and maps of changed rows, the lap-row list and the start, flag and leader pointers
// only point. The services, the module and the decision table outlive the table.
// Threads: the result manager's thread; no locks. The thread that has pages given only maps
// them and touches no object of the table.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Memory.h"
#include "server/results/LapRow.h"
#include "server/results/PassingQueue.h"
#include "server/results/RMRun.h"
#include "server/results/RMServices.h"
#include "server/results/ResultRow.h"

class CBaseCompetitor;
class CBasePassing;
class CClientList;
class CLapRow;
class CResultList;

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
    // Timer ticks before a triggered replay; as long in time is its deadline, for the ticks that
    // wait in the module's queue behind a flood of passings.
    static constexpr int kRecalculateTicks = 2;
    // Timer ticks (and as long in time) before the replay that repairs a passing out of sequence.
    static constexpr int kOutOfSequenceTicks = 4;
    // The masked transponder number that makes a simulated passing a photocell passing.
    static constexpr DWORD kSimulatedPhotocell = 9991;
    // The most lap rows a first listener makes room for ahead of the passings: ranges of a
    // damaged record may claim billions.
    static constexpr size_t kMaxReservedPassings = size_t{1} << 20;
    // Rows of room kept beyond twice the passings that arrive.
    static constexpr size_t kSpareRows = 4096;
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
    void ResultsTrigger(ENotifyKind kind);
    // Results observers are taken only when the table could activate.
    void AttachObserver(CResultsObserver* observer) override;
    void DetachObserver(CResultsObserver* observer) override;

    // ---- intake and replay ----
    // The lap row the passing made, or null.
    CLapRow* AddPassing(const CBasePassing& passing);
    CLapRow* AddNormalPassing(const CBasePassing& passing, DWORD flagState);
    CLapRow* AddFlagPassing(const CBasePassing& passing);
    // A replay on the second following timer tick, or once that long has passed when a batch of
    // passings is in.
    void TriggerRecalculate() override;
    void Recalculate(int broadcast);
    void ClearForRecalculate();
    // The replay of a flag that came behind passings later than it: from the latest checkpoint
    // before its time, or the whole run when there is none; the rows made since the checkpoint
    // go to the subscribers, every result row to the views.
    void ReplayFrom(QRVTIME time);
    size_t GetCheckpointCount() const { return m_checkpoints.size(); }

    // ---- passing and competitor events ----
    using CRun::OnAddPassings;
    using CRun::OnAllPassings;
    using CRun::OnModifyPassings;
    void OnAllPassingsComing(DWORD count, void* records, size_t size) override;
    void OnAllPassings() override;
    void OnAddPassings(const CPassingBatch& passings) override;
    void OnModifyPassings(const CPassingBatch& passings) override;
    // Schedules a replay when the passing is earlier than the last one taken.
    void CheckOutOfSequence(const CBasePassing& passing);
    // A flag earlier than the last passing taken into a loaded table: replayed at once.
    bool IsLateFlag(const CBasePassing& passing) const;
    // Unfiles the competitor's result row; null when it has none. The row stays readable (the
    // table keeps it aside) until the next replay or Clear.
    CResultRow* OnRemoveCompetitor(const CBaseCompetitor* competitor);
    // The race clock now; none before the start. Once the finish flag is out and every competitor
    // in the race has finished, it stands where the last of them crossed the line, also after the
    // stop.
    QRVTIME GetElapsedTime() const;
    // That race time, or none while the race is on (or before the start).
    QRVTIME GetFinishedElapsed() const;

    // ---- lap-row stream ----
    void ProcessLapRowMessage(CMessage& message) override;
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress) override;
    // DWORD count and the rows, in one buffer sized once.
    void LapRowsToMessage(CKXBuffer& message, const std::vector<CLapRow*>& rows) const;
    // Kind 0 all rows (0x8000), kind 2 changed rows (0x8002) to every subscriber.
    void BroadcastLapRows(ENotifyKind kind, const std::vector<CLapRow*>& rows);
    void BroadcastLapRow(const CLapRow* row);
    CPassingQueue* GetPassingQueue() const { return m_passingQueue.get(); }

    // ---- orders, leader, gaps ----
    // Moves the row forward in the list; the index of the row now ahead of it, or 0.
    int ResultSort(CResultRow* row, CResultList& list, int ranking, int marker, Compare compare);
    // -1 when `a` ranks ahead of `b`, +1 otherwise.
    int CompareRaceOrder(const CResultRow* a, const CResultRow* b) const;
    int CompareBestLapOrder(const CResultRow* a, const CResultRow* b) const;
    void CheckLeader();
    // The gaps and differences from the row at `start` to the end. With `settled` (an index) the
    // rows behind it are known to hold what they held and stand where they stood: the walk ends at
    // the first of them whose values come out unchanged, as all behind it then would.
    void CalculateDiffTimes(int start, CResultList& list, int ranking, GapFunction gapFunction,
                            int settled = -1);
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
    // Moves a filed row forward to its place in its four lists, with the gaps behind it; with
    // `markers` the order that ranks the run notes the change of position.
    void SortIntoLists(CResultRow* row, bool markers);
    // Takes the row out of one list; the rows behind it move up a position.
    void RemoveFromList(CResultRow* row, CResultList& list, int ranking, GapFunction gapFunction);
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
    // The rows whose position in any order changed since the views were last told, outside a
    // replay and a load (whose notifications tell everything): with the changed rows they are
    // every row a view may have to refill, so that no view looks at the whole field for a
    // passing. Each is among the pending changed rows too.
    const std::vector<CResultRow*>& GetMovedRows() const { return m_movedRows; }
    // Called by a row whose position changed. A replay and the end of a load tell the views
    // everything: a replay moves rows some million times, so this much is inline.
    void NoteMoved(CResultRow* row) {
        if (m_replaying == 0 && m_loading == 0)
            NoteMovedLive(row);
    }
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
    // When the scheduled replay is due at the latest; meaningless while the countdown is 0.
    CRMServices::Clock::time_point GetRecalculateDue() const { return m_recalculateDue; }
    BYTE GetMarkerCountdown() const { return m_markerCountdown; }
    CClientList& GetLapRowSubscribers() const { return *m_lapRowSubscribers; }
    // Where the competitors' lap rows live (CLapRow::MakeInPool).
    CLapRowPool& GetLapRowPool() { return m_lapRowPool; }

protected:
    // A view is attached or a client subscribed to the lap rows.
    bool HasListener() const;

    // The passing queue (a seam for tests): a transponder row or a photocell row without
    // competitor enters; a replay renews the queue from the track and flushes it at its end;
    // the timer shifts it and sends the rows whose times it changed.
    virtual void PassingQueueAdd(CLapRow* row, int isPhotocell);
    virtual void PassingQueueRenew();
    virtual void PassingQueueFlush();
    virtual void PassingQueueTick();
    virtual void PassingQueueDelete();

    void OnAddCompetitors() override;
    void OnModifyCompetitors() override;
    void OnRemoveCompetitors() override;
    void OnEndModifyRun() override;

private:
    // The race order ranks a race, the best-lap order every other run type.
    bool IsRace() const;
    // The passings the run's closed ranges of passing ids can hold, at most kMaxReservedPassings:
    // what the data manager is about to send (a run still timed counts its closed ranges only).
    size_t ExpectedPassings() const;
    // A replay `ticks` timer ticks from now, and at the latest that long from now.
    void ScheduleRecalculate(int ticks);
    // The scheduled replay, when its time has come (the timer's ticks may wait behind passings).
    void RecalculateIfDue();
    // NoteMoved outside a replay and a load.
    void NoteMovedLive(CResultRow* row);
    // The views have been told: the moved rows are forgotten.
    void ForgetMovedRows();
    // Puts the row in the pending changed rows unless a replay runs.
    void MarkPending(CResultRow* row);
    // Puts the row in the pending changed rows (once: the row carries the mark).
    void AddPending(CResultRow* row);
    // Every list of both class maps emptied and deleted.
    void ClearClassLists();
    // The row's index in the list (its stored position when that is right), -1 when not in it.
    static int IndexOf(const CResultRow* row, const CResultList& list, int ranking);
    // ResultSort with the comparison `compare(a, b)` (-1 when `a` ranks ahead).
    template <class Comparison>
    int SortForward(CResultRow* row, CResultList& list, int ranking, int marker, Comparison compare);
    // Sorts the list with `compare` and numbers it from 1 at `ranking`, without markers.
    void SortAndNumber(CResultList& list, int ranking, Compare compare);
    // The changed rows of the passing queue, to the subscribers, then forgotten.
    void SendQueueChanges();
    // The lap-row messages of clients, read after the run id.
    void OnConnectLapRows(CMessage& message);
    void OnDisconnectLapRows(CMessage& message);
    void OnAddLapRow(CMessage& message);
    void OnModifyLapRows(CMessage& message);
    void OnAddPassing(CMessage& message);

    std::unique_ptr<CClientList> m_lapRowSubscribers;
    // Before every holder of lap rows: it ends after them.
    CLapRowPool m_lapRowPool;
    QRVTIME m_lastPassingTime = 0;
    int m_loading = 0;
    BYTE m_markerCountdown = kMarkerTicks;
    int m_maxLap = 0;
    CLapRow* m_startRow = nullptr;
    std::unique_ptr<CLapRow> m_defaultLapRow;
    std::unique_ptr<CPassingQueue> m_passingQueue;
    CLapRow* m_currentFlagRow = nullptr;
    CResultRow* m_lastLeader = nullptr;
    std::map<DWORD, std::unique_ptr<CResultRow>> m_resultRows;
    // The same rows by competitor id for FindResultRow, which every passing asks.
    std::unordered_map<DWORD, CResultRow*> m_rowIndex;
    // The rows FindResultRow found last, in slots by the low bits of their id: a replay asks for
    // the same rows again and again, and the hash look-up of each passing cost it a few percent.
    // A slot holds no row (null) or one that is in m_rowIndex under that id.
    struct SFoundRow {
        DWORD id = 0;
        CResultRow* row = nullptr;
    };
    static constexpr DWORD kFoundRowSlots = 256;
    mutable std::array<SFoundRow, kFoundRowSlots> m_foundRows{};
    // Rows of removed competitors, kept until nothing points at their lap rows any more.
    std::vector<std::unique_ptr<CResultRow>> m_removedRows;
    std::vector<SLeaderRecord> m_leaderHistory;
    std::vector<std::unique_ptr<CLapRow>> m_flagRows;
    std::vector<std::unique_ptr<CLapRow>> m_unassignedRows;
    RowMap m_changedRows;
    RowMap m_pendingChangedRows;
    std::vector<CResultRow*> m_movedRows;
    std::unique_ptr<CResultList> m_raceOrder;
    std::unique_ptr<CResultList> m_bestLapOrder;
    ClassMap m_raceClassLists;
    ClassMap m_bestLapClassLists;
    int m_recalculateCountdown = 0;
    CRMServices::Clock::time_point m_recalculateDue{};
    int m_replaying = 0;
    std::vector<CLapRow*> m_lapRowList;
    // Has the system give the pages of the block an arriving run's lap rows take, then of the
    // mirror's block its copy fills, until the replay begins.
    std::unique_ptr<platform::CPagesAhead> m_pagesAhead;
    // Room for the first replay's order of the passings, made before that thread starts; the
    // replay takes it.
    std::vector<CBasePassing*> m_replayPassings;

    struct SCheckpoint {
        QRVTIME time = 0;
        std::vector<CResultRow::SCheckpoint> rows;  // in the order of m_resultRows
        // The race and best-lap orders, then the race and best-lap class lists in map order.
        std::vector<std::vector<CResultRow*>> lists;
        size_t leaders = 0;
        size_t flagRows = 0;
        size_t unassignedRows = 0;
        size_t lapRows = 0;
        CLapRow* startRow = nullptr;
        CLapRow* currentFlagRow = nullptr;
        CResultRow* lastLeader = nullptr;
        int maxLap = 0;
        QRVTIME lastPassingTime = 0;
        bool hasQueue = false;
        CPassingQueue::SCheckpoint queue;
    };
    // The passings between two checkpoints and the most kept: a flag is late by seconds.
    size_t CheckpointInterval() const;
    static constexpr size_t kMaxCheckpoints = 16;
    // Every passing taken has a time of day up to `time`.
    void TakeCheckpoint(QRVTIME time);
    // Drops every checkpoint at or after `time`.
    void DropCheckpoints(QRVTIME time);
    void RestoreCheckpoint(const SCheckpoint& checkpoint, std::vector<CLapRow*>& changed);
    // The passings in time order through the intake, with a checkpoint every interval.
    void ReplayPassings(const std::vector<CBasePassing*>& passings);
    // Gaps, markers, corrected positions, the photocell queue settled, every row changed.
    void EndReplay();
    // A live passing taken in time order after everything before it.
    void OnLivePassing(const CBasePassing& passing);

    std::vector<SCheckpoint> m_checkpoints;
    size_t m_sinceCheckpoint = 0;
    // The latest time of day of any passing taken live or replayed since the last checkpoint
    // restored or whole replay, and whether a live one came earlier than it.
    QRVTIME m_latestTime = 0;
    bool m_liveOutOfOrder = false;
};

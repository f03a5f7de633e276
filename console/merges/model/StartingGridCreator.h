// CStartingGridCreator: computes the starting grid of one destination run and writes it into the
// data model: the order of the competitors, each placed competitor's start position (1, 2, 3 ...)
// and grid comment (additional data item 8), and at the end the run's marks "StartingGridCreated"
// (1) and "StartingGridByClass" (the by-class setting), which mergeslaunch::OpenStartingGrid reads.
//
// Methods (m_method, the wizard's method list stores these codes):
//   0 result    the order of a run's or merge's result (first source), sorted by position or, by
//               class, by class; comment the laps (race run, race merge), best time (other runs),
//               overall best time (practice merge) or total points (points merge)
//   1 odd/even  the first source's result on places 1, 3, 5 ..., then the second source's on
//               2, 4, 6 ...; comment the laps of a race run, else the best time
//   2 random    the first source's visible competitors (a run, an event or group, or a merge's
//               rows; without a source the destination run's own) in random order; by class the
//               classes of the competitors collected stay together in ascending text order and
//               only the order inside each class is random; comments emptied
//   3 manual    the first source's visible competitors by their own start positions (none first)
//   4 inverse   the same, descending (none last); comments emptied in both
// Result methods finish when the source view's rows arrive (OnNotifyData); the others within
// CreateStartingGrid. What reaches the server for one grid: every competitor copy of the grid in
// one synchronisation (method 1: one per source), then the destination run with its two marks in
// a second one. The grid-created flag turns true just before the run is marked, and never back.
//
// Placing (SetCompetitorOnGrid and the methods 2-4 alike): the destination competitor with the
// source competitor's registration is updated, else (unless m_onlyCompetitorsInRun) a new one is
// added; names, numbers, class, registrations, transponders and drivers are copied; a transponder
// slot that another destination competitor (other registration) already carries is emptied, so
// that a repeated grid adds no duplicate and no two competitors share a transponder. A run source
// in a result method also sets the sandbagging limit (the best time minus the "Sandbagging Time"
// default when "Enable Sandbagging" is on, the no-time value kept; else 0) and, with
// m_copyStartOffset, the start laps and time from the race's laps and total time. A competitor
// that cannot be placed is skipped and uses up no position. Hidden competitors (flags bit 0)
// never enter a random, manual or inverse grid.
//
// Random draws come from a generator of this creator: a Mersenne twister seeded from the system's
// entropy, reseeded with SetRandomSeed, or any draw function given with SetRandomDraw (tests).
// The shuffle is Fisher-Yates: for i = 1 .. n-1, j = draw(i + 1), swap entries i and j.
//
// Lifecycle: the wizard owns the creator, sets ids and the public settings, calls
// CreateStartingGrid once and watches IsGridCreated. In method 0 the creator stays attached to the
// source view and places the grid again on every later change of that result; in method 1 each
// source is placed once and the second view is asked for only after the odd places were sent.
// The destructor detaches from both views (the last observer's detach lets the server drop them).
//
// Errors travel as CQRVException* with "CStartingGridCreator::<operation>()" in the trace; the
// creator shows no messages.
//
// Ownership: the client and its views are not owned; the client must outlive the creator.
// Threads: the console's user-interface thread, on which the client notifies; no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "client/RMView.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CModifyCompetitor;
class CRMComm;

class CStartingGridCreator : public CRMViewObserver {
public:
    // Method codes.
    static constexpr BYTE kMethodResult = 0;
    static constexpr BYTE kMethodEvenOdd = 1;
    static constexpr BYTE kMethodRandom = 2;
    static constexpr BYTE kMethodManual = 3;
    static constexpr BYTE kMethodInverse = 4;
    // Additional data item of a competitor that holds its grid comment.
    static constexpr int kGridCommentIndex = 8;

    // A uniform draw from 0 to count - 1 (count >= 1).
    using RandomDraw = std::function<DWORD(DWORD count)>;

    CStartingGridCreator();
    // Detaches from both source views; empties the class map.
    ~CStartingGridCreator() override;

    // Keeps the client and reads "Enable Sandbagging" (low 32 bits; -1, as for an absent value,
    // reads 0) and "Sandbagging Time" (absent reads 0) from the client's default run.
    void Initialize(CRMComm* client);
    // QRV_NO_ID is ignored; a merge id becomes the first source (the wizard was opened on a
    // merge); any other id the destination run.
    void SetDestinationRunID(DWORD id);
    void SetSourceID(DWORD id);
    void SetSecondSourceID(DWORD id);
    DWORD GetDestinationRunID() const { return m_destinationRunId; }
    DWORD GetSourceID() const { return m_firstSourceId; }
    DWORD GetSecondSourceID() const { return m_secondSourceId; }
    bool IsGridCreated() const { return m_gridCreated; }
    bool IsSandbaggingEnabled() const { return m_sandbaggingEnabled; }
    QRVTIME GetSandbaggingTime() const { return m_sandbaggingTime; }
    CRMView* GetFirstSourceView() const { return m_firstSourceView; }
    CRMView* GetSecondSourceView() const { return m_secondSourceView; }
    // Classes of the last random grid by class and their number of competitors.
    const std::map<std::string, int>& GetClassMap() const { return m_classMap; }

    void SetRandomDraw(RandomDraw draw);
    void SetRandomSeed(std::uint32_t seed);

    // Runs the operation of m_method; any other code does nothing.
    void CreateStartingGrid();
    // A new view of this creator alone: "lgView_Results" for a run ("UniqueID", with by class and
    // a known run "SortType" 2 for a race and 3 otherwise, "ExtraColumns" 1), "lgView_MergeResults"
    // for a merge ("UniqueID", "ExtraColumns" 1); null for any other id.
    CRMView* ConnectView(DWORD sourceId);

    // ---- the source views' notifications ----
    // Sorts the view ascending by "lgHeader_Class" (by class) or "lgHeader_Pos".
    void OnNotifyStructure(CRMView* view) override;
    // Takes the columns and places the rows of the view (the kind does not matter).
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    // Forgets a view that goes away.
    void OnSubjectRemoved(CRMView* view) override;

    // ---- the methods ----
    void CreateResultStartingGrid();
    void CreateEvenOddResultStartingGrid();
    void CreateRandomGrid();
    void CreateRandomGridByClass();
    void CreateManualStartingGrid();
    void CreateStartingGridInvered();
    void OnResultReceived(CRMView* view);
    void OnOddRowResultReceived(CRMView* view);
    void OnEvenRowResultReceived(CRMView* view);

    // Puts one competitor of `sourceId` (a run's or event's competitor id, a merge's row id) on
    // the destination grid at `position` with `comment` (see Placing above); `limit`, `laps` and
    // `time` apply to a run source only (laps and time only when not 0). Queues, sends nothing;
    // false when nobody was placed.
    bool SetCompetitorOnGrid(DWORD sourceId, DWORD rowId, WORD position, const std::string& comment,
                             QRVTIME limit, int laps, QRVTIME time);
    // Rebuilds the class map from the competitors a random grid of `sourceId` collects.
    void FillClassMap(DWORD sourceId);
    // Ascending by start position (16-bit unsigned), equal positions by competitor id.
    static bool CompetitorStartPosSortFunc(const CBaseCompetitor* first, const CBaseCompetitor* second);
    // Descending by start position, equal positions by competitor id.
    static bool CompetitorStartPosSortFuncInverted(const CBaseCompetitor* first,
                                                   const CBaseCompetitor* second);
    // Sets the grid-created flag and marks the destination run (second synchronisation).
    void OnStartingGridCreated();

    // ---- settings, set directly by the wizard's pages before CreateStartingGrid ----
    BYTE m_method = kMethodResult;
    bool m_byClass = false;
    // Result rows the source marks not qualified (merge rows) are left out.
    bool m_qualifiedOnly = false;
    // A source competitor the destination run does not hold (by registration) is left out.
    bool m_onlyCompetitorsInRun = false;
    // The source was given before the wizard opened; the wizard shows only its finish page.
    bool m_quickMode = false;
    // Copy a run source's laps and total time into the start offsets.
    bool m_copyStartOffset = false;

private:
    // The visible competitors a random, manual or inverse grid takes from `sourceId`, in the
    // source's order: a run's or event's competitors, a merge's row competitors in row order, or
    // (QRV_NO_ID) the destination run's own.
    std::vector<const CBaseCompetitor*> CollectCompetitors(DWORD sourceId);
    // Shuffles in place with the creator's draws.
    void Shuffle(std::vector<const CBaseCompetitor*>& competitors);
    // Places `competitors` on 1, 2, 3 ... with empty comments; the destination's own competitors
    // (no source) are edited in place, the others placed as by SetCompetitorOnGrid without
    // offsets. Then both synchronisations.
    void PlaceInOrder(DWORD sourceId, const std::vector<const CBaseCompetitor*>& competitors);
    // Places `source` on the destination run; `offsets` applies limit, laps and time.
    bool PlaceCompetitor(const CBaseCompetitor& source, WORD position, const std::string& comment,
                         bool offsets, QRVTIME limit, int laps, QRVTIME time);
    // Method 0's columns of the first source.
    void TakeResultColumns(CRMView* view);
    // Method 1's comment column of a source.
    int CommentColumnOfSource(CRMView* view, DWORD sourceId) const;
    // Whether a result row counts under m_qualifiedOnly: run rows always; merge rows by the
    // merge row's qualification in the mirror.
    bool IsRowQualified(DWORD sourceId, DWORD rowId) const;
    // Places the rows of `view` from `position` on, in steps of `step`; result offsets only when
    // `withOffsets`.
    void PlaceRows(CRMView* view, DWORD sourceId, WORD position, WORD step, bool withOffsets);
    void DetachViews();

    CRMComm* m_client = nullptr;
    DWORD m_destinationRunId = QRV_NO_ID;
    DWORD m_firstSourceId = QRV_NO_ID;
    DWORD m_secondSourceId = QRV_NO_ID;
    CRMView* m_firstSourceView = nullptr;
    CRMView* m_secondSourceView = nullptr;
    bool m_gridCreated = false;
    int m_commentColumn = -1;
    bool m_sandbaggingEnabled = false;
    QRVTIME m_sandbaggingTime = 0;
    int m_lapsColumn = -1;
    int m_totalTimeColumn = -1;
    int m_sandbaggingColumn = -1;
    bool m_oddRowsDone = false;
    bool m_evenRowsDone = false;
    std::map<std::string, int> m_classMap;
    std::mt19937 m_engine;
    RandomDraw m_draw;
};

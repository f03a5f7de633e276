// CResultRow: the running result of one competitor in the result table of one run: laps, total
// time, last passing, last lap, best and second-best lap with speeds and lap numbers, the sum and
// count of lap times for the average, position, diff value and gap value in each of the table's
// four rankings (0 race order, 1 best-lap order, 2 class in race order, 3 class in best-lap
// order), the qualify marker, the pit state and counts of manual and photocell passings. It owns
// every lap row of its competitor, kept in creation order; the last one is always the open row
// that the next passing fills.
//
// Times are 64-bit microseconds; none (QRVTIME_NONE) for a time that is not set.
//
// Qualify marker: 0 none, 1 position unchanged, 2/3 the leader completed two / three or more
// laps since the competitor's last passing (set by the table in a race), 4 gained, 5 lost,
// 6 finished, 7 in the pits. 6 and 7 survive the resets and SetPos once a ranking has a position.
//
// The competitor record gives the corrections (total time, laps, best lap) and the start values
// a starting grid sets: start laps and start time offset (the grid values of the record).
//
// Ownership: the result table owns the row; the row owns its lap rows. The competitor record,
// the table, the track and the decision table outlive the row.
// Threads: the result manager's thread; no locks.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/Types.h"

class CBaseCompetitor;
class CBasePassing;
class CLapRow;
class CResultList;
class CResultTable;
class CTheMatrix;

// What a result row computes, apart from its lap rows: copied as a whole when the table keeps
// a checkpoint of its state and put back when a replay restarts from it.
struct SResultRowFields {
    static constexpr int kRankings = 4;

    int m_competitorId = -1;
    BYTE m_markerCountdown = 0;
    CResultList* m_classListA = nullptr;
    CResultList* m_classListB = nullptr;
    int m_hasCorrections = 0;
    int m_hasBestLap = 0;
    INT64 m_totalTimeCorrection = 0;
    int m_lapsCorrection = 0;
    INT64 m_bestLapCorrection = 0;
    double m_trackLength = 0;
    DWORD m_lastTimingFlags = 0xFFFFFFFF;
    DWORD m_lastDecision = 0xFFFFFFFF;
    QRVTIME m_totalTime = QRVTIME_NONE;
    QRVTIME m_lastPassingTime = QRVTIME_NONE;
    int m_laps = 0;
    int m_leaderLap = 0;
    int m_lastPitLap = 0;
    QRVTIME m_correctedBestLap = QRVTIME_NONE;
    QRVTIME m_bestLap = QRVTIME_NONE;
    double m_bestLapSpeed = 0;
    double m_bestLapLapSpeed = 0;
    int m_bestLapNumber = 0;
    QRVTIME m_secondBestLap = QRVTIME_NONE;
    double m_secondBestSpeed = 0;
    int m_secondBestLapNumber = 0;
    QRVTIME m_lastLap = QRVTIME_NONE;
    double m_lastLapSpeed = 0;
    int m_lastTransponder = -1;
    CLapRow* m_clockRow = nullptr;
    CLapRow* m_lastCountedLapRow = nullptr;
    CLapRow* m_openLapRow = nullptr;
    WORD m_pitStops = 0;
    WORD m_manualPassings = 0;
    WORD m_photocellPassings = 0;
    INT64 m_lapTimeSum = 0;
    int m_lapTimeCount = 0;
    std::array<WORD, kRankings> m_positions{};
    std::array<INT64, kRankings> m_diffs{};
    std::array<INT64, kRankings> m_gaps{};
    BYTE m_qualifyMarker = 0;
};

class CResultRow : private SResultRowFields {
public:
    static constexpr int kRankings = SResultRowFields::kRankings;
    static constexpr WORD kNoPosition = 0xFFFF;
    // Qualify markers.
    static constexpr BYTE kMarkerNone = 0;
    static constexpr BYTE kMarkerUnchanged = 1;
    static constexpr BYTE kMarkerTwoLaps = 2;
    static constexpr BYTE kMarkerThreeLaps = 3;
    static constexpr BYTE kMarkerGained = 4;
    static constexpr BYTE kMarkerLost = 5;
    static constexpr BYTE kMarkerFinished = 6;
    static constexpr BYTE kMarkerInPit = 7;

    CResultRow(CResultTable* table, const CBaseCompetitor* competitor, const CTheMatrix* matrix);
    virtual ~CResultRow();
    CResultRow(const CResultRow&) = delete;
    CResultRow& operator=(const CResultRow&) = delete;

    void OnAddCompetitor(const CBaseCompetitor* competitor);
    void OnModifyCompetitor() {}
    // Back to the competitor's start values and corrections, without lap rows but a new open one.
    void Clear();
    // A new lap row of this row, appended to the lap list.
    CLapRow* CreateLapRow();
    // Takes one passing of the competitor into the open lap row; that row, or null when the
    // passing's timeline is not on the track or counts no laps. `flagState` is the flag state of
    // the run's current flag row.
    CLapRow* OnAddPassing(const CBasePassing& passing, DWORD flagState);
    // A flag row during which the race clock runs becomes the row's clock row.
    void OnAddFlag(CLapRow* flagRow);
    // Takes one counted lap row (or none: only the corrections) into the result fields.
    void UpdateAll(const CLapRow* lapRow);
    // Stores a position and, with `markChange`, lets the marker show the change.
    void SetPos(int ranking, WORD position, int markChange);
    // Ages the marker; true when it cleared it.
    bool ResetQualifyMarker();
    void ResetQualifyMarkerAlways();
    // The competitor's first lap row made once the leader had completed lap `leaderLap`.
    CLapRow* GetAtLeadLap(WORD leaderLap) const;
    // Lap-time sum / count; none without a counted lap.
    INT64 GetAvgLaptime() const;

    CResultTable* GetResultTable() const { return m_table; }
    const CBaseCompetitor* GetCompetitor() const { return m_competitor; }
    int GetCompetitorID() const { return m_competitorId; }
    BYTE GetMarkerCountdown() const { return m_markerCountdown; }
    CResultList* GetClassListA() const { return m_classListA; }
    CResultList* GetClassListB() const { return m_classListB; }
    void SetClassListA(CResultList* list) { m_classListA = list; }
    void SetClassListB(CResultList* list) { m_classListB = list; }
    bool HasCorrections() const { return m_hasCorrections != 0; }
    bool HasBestLap() const { return m_hasBestLap != 0; }
    INT64 GetTotalTimeCorrection() const { return m_totalTimeCorrection; }
    int GetLapsCorrection() const { return m_lapsCorrection; }
    INT64 GetBestLapCorrection() const { return m_bestLapCorrection; }
    double GetTrackLength() const { return m_trackLength; }
    DWORD GetLastTimingFlags() const { return m_lastTimingFlags; }
    DWORD GetLastDecision() const { return m_lastDecision; }
    QRVTIME GetTotalTime() const { return m_totalTime; }
    QRVTIME GetLastPassingTime() const { return m_lastPassingTime; }
    int GetLaps() const { return m_laps; }
    int GetLeaderLap() const { return m_leaderLap; }
    void SetLeaderLap(int lap) { m_leaderLap = lap; }
    int GetLastPitLap() const { return m_lastPitLap; }
    QRVTIME GetCorrectedBestLap() const { return m_correctedBestLap; }
    QRVTIME GetBestLap() const { return m_bestLap; }
    double GetBestLapSpeed() const { return m_bestLapSpeed; }
    double GetBestLapLapSpeed() const { return m_bestLapLapSpeed; }
    int GetBestLapNumber() const { return m_bestLapNumber; }
    QRVTIME GetSecondBestLap() const { return m_secondBestLap; }
    double GetSecondBestSpeed() const { return m_secondBestSpeed; }
    int GetSecondBestLapNumber() const { return m_secondBestLapNumber; }
    QRVTIME GetLastLap() const { return m_lastLap; }
    double GetLastLapSpeed() const { return m_lastLapSpeed; }
    int GetLastTransponder() const { return m_lastTransponder; }
    CLapRow* GetClockRow() const { return m_clockRow; }
    void SetClockRow(CLapRow* row) { m_clockRow = row; }
    CLapRow* GetLastCountedLapRow() const { return m_lastCountedLapRow; }
    CLapRow* GetOpenLapRow() const { return m_openLapRow; }
    WORD GetPitStops() const { return m_pitStops; }
    WORD GetManualPassings() const { return m_manualPassings; }
    WORD GetPhotocellPassings() const { return m_photocellPassings; }
    INT64 GetLapTimeSum() const { return m_lapTimeSum; }
    int GetLapTimeCount() const { return m_lapTimeCount; }
    WORD GetPos(int ranking) const { return m_positions[static_cast<size_t>(ranking)]; }
    INT64 GetDiff(int ranking) const { return m_diffs[static_cast<size_t>(ranking)]; }
    INT64 GetGap(int ranking) const { return m_gaps[static_cast<size_t>(ranking)]; }
    void SetDiff(int ranking, INT64 value) { m_diffs[static_cast<size_t>(ranking)] = value; }
    void SetGap(int ranking, INT64 value) { m_gaps[static_cast<size_t>(ranking)] = value; }
    BYTE GetQualifyMarker() const { return m_qualifyMarker; }
    void SetQualifyMarker(BYTE marker) { m_qualifyMarker = marker; }
    // The row waits among its table's pending changed rows. The table's own mark, so that the
    // gaps moved behind every passing need no look-up of the row there; kept apart from the
    // fields a checkpoint saves and restores, as it tells of the table's map, not of the race.
    bool IsPendingChange() const { return m_pendingChange; }
    void SetPendingChange(bool pending) { m_pendingChange = pending; }
    // The row waits among its table's moved rows (its own mark, like the pending one).
    bool IsMoved() const { return m_moved; }
    void SetMoved(bool moved) { m_moved = moved; }
    // Every lap row of the competitor in creation order; the open row last.
    const std::vector<std::unique_ptr<CLapRow>>& GetLapRows() const { return m_lapRows; }

    // The row's fields and the number of its lap rows, the open one included.
    struct SCheckpoint {
        SResultRowFields fields;
        size_t lapRows = 0;
    };
    SCheckpoint Save() const;
    // Back to a checkpoint taken while the open row was the last: the lap rows made since are
    // deleted and the open row is a new one.
    void Restore(const SCheckpoint& checkpoint);

    // Shortcuts into the competitor record.
    bool IsHidden() const;
    BYTE GetStatus() const;

private:
    CResultTable* m_table;
    const CBaseCompetitor* m_competitor;
    const CTheMatrix* m_matrix;
    std::vector<std::unique_ptr<CLapRow>> m_lapRows;
    bool m_pendingChange = false;
    bool m_moved = false;
};

/*
 * Keeps the running result of one competitor and the lap rows it is built from. OnAddPassing fills
 * the open lap row, lets UpdateAll derive total time, laps and best laps from it, and appends a
 * new open row, so the last lap row is the one still waiting for a passing. SetPos then records
 * the places found by the ranking and sets the change marker, which ResetQualifyMarker takes away
 * again after some calls. Clear returns to the state before the first passing, and Save and
 * Restore allow going back to an earlier one.
 */
#include "server/results/ResultRow.h"

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseTrack.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTable.h"
#include "server/results/ResultTime.h"
#include "server/results/TheMatrix.h"

using resulttime::Add;
using resulttime::IsSet;
using resulttime::kNone;

namespace {

// Counts and sums from records and decoders wrap or saturate rather than overflow.
int AddLaps(int a, int b) {
    // Unsigned addition wraps by definition, while signed overflow would be undefined: 2147483647
    // + 1 becomes -2147483648.
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

}  // namespace

CResultRow::CResultRow(CResultTable* table, const CBaseCompetitor* competitor, const CTheMatrix* matrix)
    : m_table(table), m_competitor(competitor), m_matrix(matrix) {
    // The track length must be known before Clear, which may call UpdateAll and there compute a
    // speed from it. The competitor must not be null, since Clear reads his grid values and
    // corrections.
    QRV_TRY {
        if (table != nullptr && table->GetTrack() != nullptr)
            m_trackLength = table->GetTrack()->GetLength();
        Clear();
    }
    QRV_CATCH("CResultRow::CResultRow()")
}

CResultRow::~CResultRow() = default;

bool CResultRow::IsHidden() const {
    return (m_competitor->GetFlags() & kCompetitorHidden) != 0;
}

BYTE CResultRow::GetStatus() const {
    return m_competitor->GetStatus();
}

// Exchanges the record only. Grid values and corrections of the new record take effect with the
// next Clear.
void CResultRow::OnAddCompetitor(const CBaseCompetitor* competitor) {
    QRV_TRY {
        m_competitor = competitor;
        m_competitorId = static_cast<int>(competitor->GetID());
    }
    QRV_CATCH("CResultRow::OnAddCompetitor()")
}

void CResultRow::Clear() {
    // Destroying the lap rows invalidates the row pointers, so they are all set anew below. A grid
    // total time of 0 means no start offset and becomes kNone. The corrections are copied from the
    // competitor here, and UpdateAll works with these copies.
    QRV_TRY {
        m_lapRows.clear();

        const QRVTIME startOffset = m_competitor->GetGridSourceTotalTime();
        m_totalTime = startOffset != 0 ? startOffset : kNone;
        m_lastPassingTime = kNone;
        m_laps = m_competitor->GetGridSourceLaps();
        m_leaderLap = 0;
        m_lastPitLap = 0;

        m_correctedBestLap = kNone;
        m_bestLap = kNone;
        m_secondBestLap = kNone;
        m_lastLap = kNone;
        m_bestLapSpeed = 0;
        m_bestLapLapSpeed = 0;
        m_secondBestSpeed = 0;
        m_lastLapSpeed = 0;
        m_bestLapNumber = 0;
        m_secondBestLapNumber = 0;

        m_lastTimingFlags = 0xFFFFFFFF;
        m_lastDecision = 0xFFFFFFFF;
        m_lastTransponder = -1;

        m_totalTimeCorrection = m_competitor->GetTotalTimeCorrection();
        m_lapsCorrection = m_competitor->GetLapsCorrection();
        m_bestLapCorrection = m_competitor->GetBestLapTimeCorrection();
        m_hasCorrections = m_totalTimeCorrection != 0 || m_lapsCorrection != 0 || m_bestLapCorrection != 0;

        m_openLapRow = CreateLapRow();
        m_lastCountedLapRow = nullptr;
        m_clockRow = nullptr;
        m_classListA = nullptr;
        m_classListB = nullptr;

        m_pitStops = 0;
        m_manualPassings = 0;
        m_photocellPassings = 0;
        m_markerCountdown = 0;
        m_lapTimeSum = 0;
        m_lapTimeCount = 0;

        m_positions.fill(kNoPosition);
        m_diffs.fill(0);
        m_gaps.fill(0);
        m_qualifyMarker = kMarkerNone;

        // A competitor without passings still shows his corrections.
        if (m_hasCorrections != 0)
            UpdateAll(nullptr);
    }
    QRV_CATCH("CResultRow::Clear()")
}

CLapRow* CResultRow::CreateLapRow() {
    // The returned pointer stays valid while the list grows, because the list holds owning
    // pointers and not the rows themselves.
    QRV_TRY {
        std::unique_ptr<CLapRow> row(m_table != nullptr ? CLapRow::MakeInPool(this, *m_table)
                                                        : new CLapRow(this, nullptr));
        m_lapRows.push_back(std::move(row));
        return m_lapRows.back().get();
    }
    QRV_CATCH("CResultRow::CreateLapRow()")
}

CResultRow::SCheckpoint CResultRow::Save() const {
    // Copies the plain fields but only the number of lap rows, so the rows completed by now must
    // still exist when Restore is called.
    return {static_cast<const SResultRowFields&>(*this), m_lapRows.size()};
}

void CResultRow::Restore(const SCheckpoint& checkpoint) {
    // With 4 rows at the checkpoint, 3 completed and 1 open, and 7 now, the list is cut to 3 and a
    // new open row makes it 4 again. This works backwards only: after a Clear the list could be
    // shorter than the checkpoint, and resize would then fill it up with null entries.
    QRV_TRY {
        static_cast<SResultRowFields&>(*this) = checkpoint.fields;
        // The open row of the checkpoint was filled since; nothing points at a row that is still
        // open, so it is replaced by a new one.
        m_lapRows.resize(checkpoint.lapRows - 1);
        m_openLapRow = CreateLapRow();
    }
    QRV_CATCH("CResultRow::Restore()")
}

CLapRow* CResultRow::OnAddPassing(const CBasePassing& passing, DWORD flagState) {
    // Null is returned when the timeline is unknown, and also for a timeline that does not count
    // laps; a passing there can still end a pit stop below.
    QRV_TRY {
        const CBaseTrack* track = m_table != nullptr ? m_table->GetTrack() : nullptr;
        const CBaseTimeline* timeline =
            track != nullptr ? track->TimelineFind(passing.GetTimelineID()) : nullptr;
        if (timeline == nullptr)
            return nullptr;

        CLapRow* result = nullptr;
        if (timeline->IsLapCounter()) {
            CLapRow* previous = m_lastCountedLapRow;
            // A row without an elapsed time gives no starting point for a lap time, so the new lap
            // is filled as if nothing came before it.
            if (previous != nullptr && !IsSet(previous->GetElapsedTime(1)))
                previous = nullptr;
            CLapRow* lap = m_openLapRow;
            lap->AddPassingToCounter(passing, previous, flagState, m_clockRow);
            result = lap;
            if (lap->GetFlagKind() == CLapRow::kFinish)
                m_qualifyMarker = kMarkerFinished;
            // A deleted passing is still returned to the caller, but it leaves totals, pit stops
            // and the last counted row untouched.
            if (!lap->IsDeleted()) {
                m_lastCountedLapRow = lap;
                if (lap->ClockRuns()) {
                    // The competitor's own clock starts at his first row during which it runs.
                    if (m_clockRow == nullptr)
                        lap->ResetElapsedTime();
                    m_clockRow = lap;
                }
                UpdateAll(lap);
                // Once the competitor has finished, a passing in the pit lane no longer counts as
                // a stop and does not replace the finish marker.
                if (timeline->IsInPit() && m_qualifyMarker != kMarkerFinished) {
                    m_qualifyMarker = kMarkerInPit;
                    m_lastPitLap = lap->GetLap(1);
                    ++m_pitStops;
                }
                const int kind = passing.GetKind();
                if (kind == kPassingKindManual)
                    ++m_manualPassings;
                else if (kind == kPassingKindPhotocell1)
                    ++m_photocellPassings;
            }
            // A deleted row keeps its place among the competitor's rows.
            m_openLapRow = CreateLapRow();
            // Restarts the display time of the marker, after a deleted passing too.
            m_markerCountdown = 5;
        }
        // A passing anywhere but in the pit lane ends the pit stop.
        if (m_qualifyMarker == kMarkerInPit && !passing.IsDeleted() && !timeline->IsInPit())
            m_qualifyMarker = kMarkerNone;
        return result;
    }
    QRV_CATCH("CResultRow::OnAddPassing()")
}

void CResultRow::OnAddFlag(CLapRow* flagRow) {
    // With m_clockRow set from a flag, the competitor's first passing no longer resets its elapsed
    // time in OnAddPassing. The pointer is kept, so the flag row must live at least until the next
    // Clear.
    QRV_TRY {
        if (flagRow->ClockRuns() && IsSet(flagRow->GetElapsedTime(1)))
            m_clockRow = flagRow;
    }
    QRV_CATCH("CResultRow::OnAddFlag()")
}

void CResultRow::UpdateAll(const CLapRow* lap) {
    // Without a lap only the corrections are applied, on top of the values present. That is right
    // only directly after the reset in Clear; a repeated call with null would add them again.
    QRV_TRY {
        bool candidate = false;
        if (lap != nullptr) {
            m_lastDecision = lap->GetDecision();
            if (lap->ClockRuns())
                m_lastTimingFlags = lap->GetFlags();
            // Total time and laps are overwritten from the lap row before the correction is added,
            // so it counts once and does not pile up from lap to lap.
            m_totalTime = lap->GetElapsedTime(1);
            m_lastPassingTime = lap->GetPassingTime();
            m_laps = lap->GetLap(1);
            m_leaderLap = lap->GetLeadLap();
            m_lastLap = lap->GetLapTime();
            m_lastLapSpeed = lap->GetSpeed();
            m_lastTransponder = static_cast<int>(lap->GetTransponder());
            // A passing without a lap before it has no lap time to rank.
            candidate = (lap->GetDecision() & CTheMatrix::kMayBeBestLap) != 0 && IsSet(m_lastLap);
        }
        if (m_hasCorrections != 0) {
            // With a correction of 5 s, a total of 600 s becomes 605 s, and a missing total
            // becomes 5 s.
            m_totalTime =
                IsSet(m_totalTime) ? Add(m_totalTime, m_totalTimeCorrection) : m_totalTimeCorrection;
            m_laps = AddLaps(m_laps, m_lapsCorrection);
        }
        if (candidate) {
            // With best 62 s and second best 64 s, a lap of 61 s makes them 61 and 62, and a lap
            // of 63 s after that changes nothing. A lap equal to the best is not a new best but
            // can become the second best.
            if (!IsSet(m_bestLap) || m_lastLap < m_bestLap) {
                m_secondBestLap = m_bestLap;
                m_secondBestSpeed = m_bestLapLapSpeed;
                m_secondBestLapNumber = m_bestLapNumber;
                m_hasBestLap = 1;
                m_bestLap = m_lastLap;
                // m_bestLap stays uncorrected for the comparison with later laps; a correction
                // goes only into m_correctedBestLap below.
                m_correctedBestLap = m_bestLap;
                m_bestLapLapSpeed = lap->GetSpeed();
                m_bestLapSpeed = m_bestLapLapSpeed;
                m_bestLapNumber = lap->GetLap(1);
            } else if (!IsSet(m_secondBestLap) || m_lastLap < m_secondBestLap) {
                m_secondBestLap = m_lastLap;
                m_secondBestSpeed = lap->GetSpeed();
                m_secondBestLapNumber = lap->GetLap(1);
            }
            INT64 sum = 0;
            m_lapTimeSum = __builtin_add_overflow(m_lapTimeSum, m_lastLap, &sum) ? m_lapTimeSum : sum;
            ++m_lapTimeCount;
        }
        if (m_hasCorrections != 0 && m_bestLapCorrection != 0) {
            if (IsSet(m_bestLap))
                m_correctedBestLap = Add(m_bestLap, m_bestLapCorrection);
            else if (m_hasBestLap == 0)
                m_correctedBestLap = m_bestLapCorrection;
            // The test also keeps a zero time out of the division. A track length of 5 and a
            // corrected lap of 90 s, which is 0.025 h, give a speed of 200.
            if (m_correctedBestLap == 0 || !IsSet(m_correctedBestLap))
                m_bestLapSpeed = 0;
            else
                m_bestLapSpeed =
                    m_trackLength / (static_cast<double>(m_correctedBestLap) / kMicrosecondsPerHour);
        }
    }
    QRV_CATCH("CResultRow::UpdateAll()")
}

void CResultRow::SetPos(int ranking, WORD position, int markChange) {
    bool moved = false;
    QRV_TRY {
        WORD& stored = m_positions.at(static_cast<size_t>(ranking));
        const WORD old = stored;
        stored = position;
        moved = old != position;
        if (old == kNoPosition) {
            // A first position has no earlier one to compare with, so there is no change to show.
            if (markChange != 0)
                m_qualifyMarker = kMarkerNone;
        } else if (m_qualifyMarker != kMarkerFinished && m_qualifyMarker != kMarkerInPit && markChange != 0 &&
                   m_lastCountedLapRow != nullptr) {
            if (position == old) {
                m_qualifyMarker = kMarkerUnchanged;
            } else if (position < old) {
                // A smaller number is the better place: from 5 to 3 is a gain.
                m_qualifyMarker = kMarkerGained;
            } else {
                m_qualifyMarker = kMarkerLost;
                if (ranking == 1)
                    m_markerCountdown = 5;
            }
        }
    }
    QRV_CATCH("CResultRow::SetPos()")
    // Last and outside the handler: a replay moves rows some million times and notes none of them,
    // and a call inside would cost every move the call's frame.
    if (moved && m_table != nullptr)
        m_table->NoteMoved(this);
}

bool CResultRow::ResetQualifyMarker() {
    // Each call takes one from the countdown. Starting at 5, a lost position is cleared by the
    // third call and the other changes by the fifth; the finish and pit markers stay. True is
    // returned by a call that sets the marker to none.
    QRV_TRY {
        if (m_markerCountdown == 0)
            return false;
        --m_markerCountdown;
        // A lost position shows shorter than the other changes.
        if (m_markerCountdown == 2 && m_qualifyMarker == kMarkerLost) {
            m_qualifyMarker = kMarkerNone;
            return true;
        }
        if (m_markerCountdown == 0 && m_qualifyMarker != kMarkerFinished && m_qualifyMarker != kMarkerInPit) {
            m_qualifyMarker = kMarkerNone;
            return true;
        }
        return false;
    }
    QRV_CATCH("CResultRow::ResetQualifyMarker()")
}

void CResultRow::ResetQualifyMarkerAlways() {
    // Leaves the countdown as it is. The pit marker remains until a passing outside the pit lane
    // ends it.
    QRV_TRY {
        if (m_qualifyMarker != kMarkerFinished && m_qualifyMarker != kMarkerInPit)
            m_qualifyMarker = kMarkerNone;
    }
    QRV_CATCH("CResultRow::ResetQualifyMarkerAlways()")
}

CLapRow* CResultRow::GetAtLeadLap(WORD leaderLap) const {
    // Walks back from the newest completed row and returns the earliest one before the leader's
    // lap drops below the wanted one. With leader laps 1, 2, 2, 4, asking for 2 gives the first
    // row with 2, and asking for 3 gives the row with 4. Asking for 5 finds none and falls back to
    // the last counted row, or to the open row if there is none.
    QRV_TRY {
        if (m_lapRows.empty())
            return nullptr;
        const int lap = leaderLap;
        CLapRow* candidate = nullptr;
        // The open row, always last, has not been reached yet.
        for (size_t i = m_lapRows.size() - 1; i-- > 0;) {
            CLapRow* row = m_lapRows[i].get();
            // A deleted row does not stop the search and may itself be the result.
            if (!row->IsDeleted() && row->GetLeadLap() < lap)
                break;
            candidate = row;
        }
        if (candidate != nullptr)
            return candidate;
        return m_lastCountedLapRow != nullptr ? m_lastCountedLapRow : m_openLapRow;
    }
    QRV_CATCH("CResultRow::GetAtLeadLap()")
}

INT64 CResultRow::GetAvgLaptime() const {
    // Covers only the laps that UpdateAll accepted as best-lap candidates, not every lap driven.
    // The division drops the fraction.
    QRV_TRY {
        if (m_lapTimeCount == 0)
            return kNone;
        return m_lapTimeSum / m_lapTimeCount;
    }
    QRV_CATCH("CResultRow::GetAvgLaptime()")
}

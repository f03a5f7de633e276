// The orders of a result table: moving rows forward, the leader, gaps and differences, the
// qualification markers and the corrected positions of a stopped run.
#include <algorithm>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/ResultTime.h"

using resulttime::IsSet;
using resulttime::kNone;

namespace {

// Competitors at the bottom follow every other, among themselves in the order 3, 4, 5; 0 when
// the statuses do not decide.
int CompareStatus(BYTE a, BYTE b) {
    if (IsBottomStatus(a)) {
        // Every status outside 3-5 ranks ahead of the bottom ones (provisional places and past
        // champions included), so the order stays the same from either side.
        if (!IsBottomStatus(b))
            return 1;
        if (a != b)
            return a < b ? -1 : 1;
        return 0;
    }
    return IsBottomStatus(b) ? -1 : 0;
}

template <class T>
int Earlier(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareTail(const CResultRow* a, const CResultRow* b) {
    if (int c = Earlier(a->GetCompetitor()->GetStartPosition(), b->GetCompetitor()->GetStartPosition());
        c != 0)
        return c;
    return static_cast<DWORD>(a->GetCompetitorID()) > static_cast<DWORD>(b->GetCompetitorID()) ? 1 : -1;
}

bool IsBottomForGaps(const CResultRow* row) {
    const BYTE status = row->GetStatus();
    return status == kCompetitorDnfYes || status == kCompetitorDqYes;
}

// The row's competitor's status, read where the comparisons can have it inline: a replay
// compares rows some million times.
BYTE StatusOf(const CResultRow* row) {
    return row->GetCompetitor()->GetStatus();
}

}  // namespace

int CResultTable::CompareRaceOrder(const CResultRow* a, const CResultRow* b) const {
    if (int c = CompareStatus(StatusOf(a), StatusOf(b)); c != 0)
        return c;
    if (int c = Earlier(b->GetLaps(), a->GetLaps()); c != 0)
        return c;
    if (int c = Earlier(a->GetTotalTime(), b->GetTotalTime()); c != 0)
        return c;
    return CompareTail(a, b);
}

int CResultTable::CompareBestLapOrder(const CResultRow* a, const CResultRow* b) const {
    if (int c = CompareStatus(StatusOf(a), StatusOf(b)); c != 0)
        return c;
    if (int c = Earlier(a->GetCorrectedBestLap(), b->GetCorrectedBestLap()); c != 0)
        return c;
    if ((GetFlags() & kRunFlagSingleCarQualifying) == 0) {
        if (int c = Earlier(a->GetBestLapNumber(), b->GetBestLapNumber()); c != 0)
            return c;
        if (int c = Earlier(a->GetSecondBestLap(), b->GetSecondBestLap()); c != 0)
            return c;
        if (int c = Earlier(a->GetSecondBestLapNumber(), b->GetSecondBestLapNumber()); c != 0)
            return c;
        if (int c = Earlier(a->GetTotalTime(), b->GetTotalTime()); c != 0)
            return c;
    }
    return CompareTail(a, b);
}

int CResultTable::ResultSort(CResultRow* row, CResultList& list, int ranking, int marker, Compare compare) {
    // The table's own orders with their comparison inline; any other through its pointer.
    if (compare == &CResultTable::CompareRaceOrder)
        return SortForward(row, list, ranking, marker, [this](const CResultRow* a, const CResultRow* b) {
            return CompareRaceOrder(a, b);
        });
    if (compare == &CResultTable::CompareBestLapOrder)
        return SortForward(row, list, ranking, marker, [this](const CResultRow* a, const CResultRow* b) {
            return CompareBestLapOrder(a, b);
        });
    return SortForward(row, list, ranking, marker, [this, compare](const CResultRow* a, const CResultRow* b) {
        return (this->*compare)(a, b);
    });
}

template <class Comparison>
int CResultTable::SortForward(CResultRow* row, CResultList& list, int ranking, int marker,
                              Comparison compare) {
    QRV_TRY {
        if (m_replaying == 0)
            m_changedRows[static_cast<DWORD>(row->GetCompetitorID())] = row;
        if (list.GetSize() <= 1)
            return 0;
        const WORD position = row->GetPos(ranking);
        int start = position == CResultRow::kNoPosition || position == 0 ? 0 : position - 1;
        // The stored position is the row's index; should they ever disagree the list is searched,
        // so a row is never written into the list twice.
        if (start >= list.GetSize() || list.GetAt(start) != row) {
            start = list.Find(row);
            if (start < 0)
                return 0;
        }
        int i = start - 1;
        for (; i >= 0; --i) {
            CResultRow* other = list.GetAt(i);
            if (compare(row, other) != -1)
                break;
            list.SetAt(i + 1, other);
            other->SetPos(ranking, static_cast<WORD>(i + 2), marker);
        }
        if (i + 1 != start) {
            list.SetAt(i + 1, row);
            row->SetPos(ranking, static_cast<WORD>(i + 2), marker);
        } else if (marker != 0 || row->GetPos(ranking) != start + 1) {
            // Unmoved: the marker may note the unchanged position. Without a marker a position
            // that is right already changes nothing, and most calls of a replay end here.
            row->SetPos(ranking, static_cast<WORD>(start + 1), marker);
        }
        return i < 0 ? 0 : i;
    }
    QRV_CATCH("CResultTable::SortForward()")
}

void CResultTable::SortIntoLists(CResultRow* row, bool markers) {
    QRV_TRY {
        // Only the order that ranks the run moves the position markers.
        const int race = markers && IsRace() ? 1 : 0;
        const int qualifying = markers && !IsRace() ? 1 : 0;
        // Where the row stood: behind it nobody changed or moved, so the gaps are worked out only
        // as far as they change. A replay works out no gaps until its end.
        const bool live = m_replaying == 0;
        // The comparisons inline in the walks: every passing moves its row in four lists.
        const auto raceOrder = [this](const CResultRow* a, const CResultRow* b) {
            return CompareRaceOrder(a, b);
        };
        const auto bestLapOrder = [this](const CResultRow* a, const CResultRow* b) {
            return CompareBestLapOrder(a, b);
        };
        int from = live ? IndexOf(row, *m_raceOrder, 0) : -1;
        int ahead = SortForward(row, *m_raceOrder, 0, race, raceOrder);
        CheckLeader();
        if (race != 0 && row == m_lastLeader)
            UpdateMarkers();
        if (live)
            CalculateDiffTimes(ahead, *m_raceOrder, 0, &CResultTable::CalculateRaceGap, from);
        if (CResultList* classList = row->GetClassListA()) {
            from = live ? IndexOf(row, *classList, 2) : -1;
            ahead = SortForward(row, *classList, 2, 0, raceOrder);
            if (live)
                CalculateDiffTimes(ahead, *classList, 2, &CResultTable::CalculateRaceGap, from);
        }
        from = live ? IndexOf(row, *m_bestLapOrder, 1) : -1;
        ahead = SortForward(row, *m_bestLapOrder, 1, qualifying, bestLapOrder);
        // The race order has its leader noted already; only the fastest may have changed.
        if (!m_raceOrder->IsEmpty() && !m_bestLapOrder->IsEmpty()) {
            CResultRow* fastest = m_bestLapOrder->GetAt(0);
            fastest->SetDiff(1, 0);
            fastest->SetGap(1, 0);
        }
        if (live)
            CalculateDiffTimes(ahead, *m_bestLapOrder, 1, &CResultTable::CalculateQualGap, from);
        if (CResultList* classList = row->GetClassListB()) {
            from = live ? IndexOf(row, *classList, 3) : -1;
            ahead = SortForward(row, *classList, 3, 0, bestLapOrder);
            if (live)
                CalculateDiffTimes(ahead, *classList, 3, &CResultTable::CalculateQualGap, from);
        }
    }
    QRV_CATCH("CResultTable::SortIntoLists()")
}

void CResultTable::CheckLeader() {
    QRV_TRY {
        if (m_raceOrder->IsEmpty())
            return;
        CResultRow* leader = m_raceOrder->GetAt(0);
        leader->SetDiff(0, 0);
        leader->SetGap(0, 0);
        if (!m_bestLapOrder->IsEmpty()) {
            CResultRow* fastest = m_bestLapOrder->GetAt(0);
            fastest->SetDiff(1, 0);
            fastest->SetGap(1, 0);
        }
        if (leader == m_lastLeader)
            return;
        m_leaderHistory.push_back(
            {leader, leader->GetLaps(), leader->GetTotalTime(), leader->GetLastPassingTime()});
        m_lastLeader = leader;
    }
    QRV_CATCH("CResultTable::CheckLeader()")
}

void CResultTable::CalculateDiffTimes(int start, CResultList& list, int ranking, GapFunction gapFunction,
                                      int settled) {
    QRV_TRY {
        const int size = list.GetSize();
        if (size == 0)
            return;
        start = std::clamp(start, 0, size - 1);
        CResultRow* ahead = list.GetAt(start);
        // The first row has nobody ahead; a class leader would otherwise keep the gap it had
        // while it was behind.
        if (start == 0) {
            ahead->SetGap(ranking, 0);
            ahead->SetDiff(ranking, 0);
        }
        for (int i = start + 1; i < size; ++i) {
            CResultRow* row = list.GetAt(i);
            const INT64 oldGap = row->GetGap(ranking);
            const INT64 oldDiff = row->GetDiff(ranking);
            const INT64 gap = (this->*gapFunction)(ahead, row);
            if (gap == kNone) {
                row->SetGap(ranking, 0);
                row->SetDiff(ranking, 0);
            } else {
                row->SetGap(ranking, gap);
                // Gap values pack laps into the top 16 bits: they add as bit patterns.
                const auto aheadDiff = static_cast<UINT64>(ahead->GetDiff(ranking));
                const UINT64 add =
                    (gap >> 48) != 0 ? (aheadDiff & static_cast<UINT64>(kGapLapMask)) : aheadDiff;
                row->SetDiff(ranking, static_cast<INT64>(static_cast<UINT64>(gap) + add));
            }
            // Only a row whose values changed waits for the views: behind a passing most keep
            // theirs, and a field of thousands would send every row behind it with every tick.
            if (row->GetGap(ranking) != oldGap || row->GetDiff(ranking) != oldDiff)
                MarkPending(row);
            else if (settled >= 0 && i > settled)
                break;
            ahead = row;
        }
    }
    QRV_CATCH("CResultTable::CalculateDiffTimes()")
}

INT64 CResultTable::CalculateRaceGap(const CResultRow* ahead, const CResultRow* behind) const {
    QRV_TRY {
        if (IsBottomForGaps(ahead) || IsBottomForGaps(behind))
            return kNone;
        if (!IsSet(ahead->GetTotalTime()) || !IsSet(behind->GetTotalTime()))
            return kNone;
        const INT64 laps = static_cast<INT64>(ahead->GetLaps()) - static_cast<INT64>(behind->GetLaps());
        const auto lapsPart = static_cast<INT64>(static_cast<UINT64>(laps) << 48);
        if (lapsPart > 0)
            return lapsPart;
        return resulttime::Difference(behind->GetTotalTime(), ahead->GetTotalTime()) | lapsPart;
    }
    QRV_CATCH("CResultTable::CalculateRaceGap()")
}

INT64 CResultTable::CalculateQualGap(const CResultRow* ahead, const CResultRow* behind) const {
    QRV_TRY {
        if (IsBottomForGaps(ahead) || IsBottomForGaps(behind))
            return kNone;
        if (!IsSet(ahead->GetCorrectedBestLap()) || !IsSet(behind->GetCorrectedBestLap()))
            return kNone;
        return resulttime::Difference(behind->GetCorrectedBestLap(), ahead->GetCorrectedBestLap());
    }
    QRV_CATCH("CResultTable::CalculateQualGap()")
}

// ---- markers ----

void CResultTable::ResetQualifyMarkers() {
    QRV_TRY {
        if (IsRace())
            return;
        for (const auto& [id, row] : GetResultRows())
            if (row->ResetQualifyMarker())
                AddPending(row.get());
    }
    QRV_CATCH("CResultTable::ResetQualifyMarkers()")
}

void CResultTable::ResetQualifyMarkersAlways() {
    QRV_TRY {
        if (IsRace())
            return;
        for (const auto& entry : GetResultRows())
            entry.second->ResetQualifyMarkerAlways();
    }
    QRV_CATCH("CResultTable::ResetQualifyMarkersAlways()")
}

void CResultTable::UpdateMarkers() {
    QRV_TRY {
        CResultList& list = *GetSortedResultVector(0);
        for (int i = 1; i < list.GetSize(); ++i) {
            CResultRow* row = list.GetAt(i);
            const BYTE marker = row->GetQualifyMarker();
            if (marker == CResultRow::kMarkerFinished || marker == CResultRow::kMarkerInPit)
                continue;
            const INT64 behind = static_cast<INT64>(GetMaxLap()) - row->GetLeaderLap();
            const BYTE now = behind == 0 || behind == 1 ? CResultRow::kMarkerNone
                             : behind == 2              ? CResultRow::kMarkerTwoLaps
                                                        : CResultRow::kMarkerThreeLaps;
            if (now == marker)
                continue;
            row->SetQualifyMarker(now);
            MarkPending(row);
        }
    }
    QRV_CATCH("CResultList::UpdateMarkers()")
}

// ---- corrected positions ----

bool CResultTable::CorrectionSortFunc(const CResultRow* a, const CResultRow* b) {
    QRV_TRY {
        return a->GetCompetitor()->GetPositionCorrection() < b->GetCompetitor()->GetPositionCorrection();
    }
    QRV_CATCH("CorrectionSortFunc()")
}

void CResultTable::CheckPositionPenalty() {
    QRV_TRY {
        // Corrections apply to a stopped run only.
        if ((GetFlags() & kRunFlagHasData) == 0 || (GetFlags() & kRunFlagRunning) != 0)
            return;
        const int ranking = IsRace() ? 0 : 1;
        CResultList& list = *GetSortedResultVector(ranking);
        const int size = list.GetSize();
        std::vector<CResultRow*> corrected;
        CCompetitorContainer* competitors = GetCompetitorContainer();
        for (CBaseCompetitor* competitor = competitors != nullptr ? competitors->CompetitorGetHead()
                                                                  : nullptr;
             competitor != nullptr; competitor = competitors->CompetitorGetNext()) {
            if ((competitor->GetFlags() & kCompetitorHidden) != 0)
                continue;
            const int position = competitor->GetPositionCorrection();
            if (position <= 0 || position > size)
                continue;
            // A competitor without a result row is passed over; those after him still count.
            CResultRow* row = FindResultRow(competitor->GetID());
            if (row == nullptr)
                continue;
            list.Remove(row);
            corrected.push_back(row);
        }
        if (corrected.empty())
            return;
        std::stable_sort(corrected.begin(), corrected.end(), &CResultTable::CorrectionSortFunc);
        for (CResultRow* row : corrected)
            list.InsertAt(row->GetCompetitor()->GetPositionCorrection() - 1, row);
        for (int i = 0; i < list.GetSize(); ++i)
            list.GetAt(i)->SetPos(ranking, static_cast<WORD>(i + 1), 0);
        for (const auto& entry : *GetClassResultMap(ranking + 2)) {
            std::vector<CResultRow*>& rows = entry.second->GetRows();
            std::stable_sort(rows.begin(), rows.end(), [ranking](const CResultRow* a, const CResultRow* b) {
                return a->GetPos(ranking) < b->GetPos(ranking);
            });
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i]->SetPos(ranking + 2, static_cast<WORD>(i + 1), 0);
        }
    }
    QRV_CATCH("CResultTable::CheckPositionPenalty()")
}

#include "server/results/ResultTable.h"

#include <algorithm>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/Memory.h"
#include "platform/ScopeGuard.h"
#include "server/clientlist/ClientList.h"
#include "server/results/LapRow.h"
#include "server/results/PassingQueue.h"
#include "server/results/RMServices.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"

namespace {

bool EarlierPassing(const CBasePassing* a, const CBasePassing* b) {
    return a->GetTimeOfDay() < b->GetTimeOfDay();
}

// Stable by time of day, as a stable sort orders them. Passing ids follow the arrival, which is
// time order but for the few that came late: those are taken out in their order, sorted apart
// and merged back, the others staying where they are, so that a run of 300,000 is not sorted
// whole. A passing of the same time as a late one and kept in place stood before it in the list
// (every kept passing after a late one is later than it), so the merge puts the kept one first.
void SortByTimeOfDay(std::vector<CBasePassing*>& passings) {
    std::vector<CBasePassing*> late;
    size_t kept = 0;
    for (CBasePassing* passing : passings) {
        if (kept > 0 && EarlierPassing(passing, passings[kept - 1]))
            late.push_back(passing);
        else
            passings[kept++] = passing;
    }
    if (late.empty())
        return;
    std::stable_sort(late.begin(), late.end(), EarlierPassing);
    std::vector<CBasePassing*> merged(passings.size());
    std::merge(passings.begin(), passings.begin() + static_cast<std::ptrdiff_t>(kept), late.begin(),
               late.end(), merged.begin(), EarlierPassing);
    passings.swap(merged);
}

}  // namespace

CResultTable::CResultTable(CRMServices& services)
    : CRMRun(services),
      m_lapRowSubscribers(std::make_unique<CClientList>(services.GetModule())),
      m_defaultLapRow(std::make_unique<CLapRow>()),
      m_raceOrder(std::make_unique<CResultList>()),
      m_bestLapOrder(std::make_unique<CResultList>()) {
    m_currentFlagRow = m_defaultLapRow.get();
}

CResultTable::~CResultTable() {
    QRVRunOutermost(
        "CResultTable::~CResultTable()", [this] { Clear(); }, ReportTo("Result table not emptied"));
}

// ---- life ----

bool CResultTable::HasListener() const {
    return CResultsSubject::GetObserverCount() > 0 || m_lapRowSubscribers->GetSpecialClientCount(0, 0, 0) > 0;
}

bool CResultTable::IsRace() const {
    return GetRunType() == kRunTypeRace;
}

size_t CResultTable::ExpectedPassings() const {
    size_t passings = 0;
    for (int i = 0; i < GetRangeCount(); ++i) {
        const CBaseRange* range = GetRange(i);
        if (range == nullptr || range->GetBegin() == QRV_NO_ID || range->GetEnd() == QRV_NO_ID ||
            range->GetEnd() < range->GetBegin())
            continue;
        passings += size_t{range->GetEnd()} - range->GetBegin() + 1;
        if (passings >= kMaxReservedPassings)
            return kMaxReservedPassings;
    }
    return passings;
}

int CResultTable::OnConnect() {
    QRV_TRY {
        if (GetEvent() == nullptr || GetTrack() == nullptr)
            return 0;
        if (HasListener())
            return 1;
        m_loading = 1;
        FillResultTable();
        RetrievePassings();
        // Done while the data manager reads the run: its pages would otherwise fault one by one
        // in the replay the first view waits for.
        if (const size_t expected = ExpectedPassings(); expected > 0) {
            const CLapRowPool::SBytes block = m_lapRowPool.Reserve(expected);
            platform::PopulatePages(block.bytes, block.size);
            m_lapRowList.resize(expected);
            m_lapRowList.clear();
        }
        m_recalculateCountdown = 0;
        return 1;
    }
    QRV_CATCH("CResultTable::OnConnect()")
}

int CResultTable::OnDisconnect() {
    QRV_TRY {
        if (CResultsSubject::GetObserverCount() > 0)
            return CResultsSubject::GetObserverCount();
        if (const int subscribers = m_lapRowSubscribers->GetSpecialClientCount(0, 0, 0); subscribers > 0)
            return subscribers;
        DisconnectPassings();
        Clear();
        m_recalculateCountdown = 0;
        m_loading = 0;
        return 0;
    }
    QRV_CATCH("CResultTable::OnDisconnect()")
}

void CResultTable::AttachObserver(CResultsObserver* observer) {
    QRV_TRY {
        if (OnConnect() != 0)
            CResultsSubject::AttachObserver(observer);
    }
    QRV_CATCH("CResultTable::Attach()")
}

void CResultTable::DetachObserver(CResultsObserver* observer) {
    QRV_TRY {
        CResultsSubject::DetachObserver(observer);
        OnDisconnect();
    }
    QRV_CATCH("CResultTable::Detach()")
}

void CResultTable::FillResultTable() {
    QRV_TRY {
        CCompetitorContainer* competitors = GetCompetitorContainer();
        if (competitors == nullptr)
            return;
        for (CBaseCompetitor* competitor = competitors->CompetitorGetHead(); competitor != nullptr;
             competitor = competitors->CompetitorGetNext())
            OnAddCompetitor(competitor);
    }
    QRV_CATCH("CResultTable::FillResultTable()")
}

void CResultTable::Clear() {
    QRV_TRY {
        // Nothing that points at the rows may be read until ClearForRecalculate has emptied it.
        m_pagesAhead.reset();
        m_rowIndex.clear();
        m_foundRows.fill({});
        ForgetMovedRows();
        m_resultRows.clear();
        m_changedRows.clear();
        m_pendingChangedRows.clear();
        PassingQueueDelete();
        ClearForRecalculate();
        m_lapRowPool.Release();
    }
    QRV_CATCH("CResultTable::Clear()")
}

void CResultTable::OnTimer() {
    QRV_TRY {
        if (!HasListener())
            return;
        if (m_recalculateCountdown > 0 &&
            (--m_recalculateCountdown == 0 || GetServices().Now() >= m_recalculateDue))
            Recalculate(1);
        PassingQueueTick();
        if (--m_markerCountdown == 0) {
            ResetQualifyMarkers();
            m_markerCountdown = kMarkerTicks;
        }
        if (m_pendingChangedRows.empty())
            return;
        for (const auto& [id, row] : m_pendingChangedRows) {
            m_changedRows[id] = row;
            row->SetPendingChange(false);
        }
        m_pendingChangedRows.clear();
        ResultsTrigger(ENotifyKind::Modify);
    }
    QRV_CATCH("CResultTable::OnTimer()")
}

void CResultTable::ResultsTrigger(ENotifyKind kind) {
    QRV_TRY {
        ResultsNotify(kind);
        m_changedRows.clear();
        ForgetMovedRows();
    }
    QRV_CATCH("CResultTable::ResultsTrigger()")
}

// ---- intake ----

CLapRow* CResultTable::AddPassing(const CBasePassing& passing) {
    QRV_TRY {
        const DWORD flagState = m_currentFlagRow->GetFlags() & CLapRow::kFlagStateMask;
        const int kind = passing.GetKind();
        CLapRow* lap = nullptr;
        if (kind == kPassingKindTransponder) {
            lap = AddNormalPassing(passing, flagState);
            if (lap != nullptr) {
                PassingQueueAdd(lap, 0);
                m_lapRowList.push_back(lap);
            }
        } else if (kind == kPassingKindFlag) {
            lap = AddFlagPassing(passing);
            lap->SetLeadLap(m_maxLap);
            m_lapRowList.push_back(lap);
        } else if (passing.GetCompetitorID() == -1) {
            auto row = std::make_unique<CLapRow>(nullptr, this);
            lap = row.get();
            lap->SetLeadLap(m_maxLap);
            m_unassignedRows.push_back(std::move(row));
            if (kind == kPassingKindPhotocell1) {
                lap->AddPhotocellPassing(passing, flagState);
                PassingQueueAdd(lap, 1);
            } else {
                lap->AddPassingToCounter(passing, nullptr, flagState, nullptr);
            }
            m_lapRowList.push_back(lap);
        } else {
            // Manual and photocell passings of a competitor do not wait in the passing queue.
            lap = AddNormalPassing(passing, flagState);
            if (lap != nullptr)
                m_lapRowList.push_back(lap);
        }
        return lap;
    }
    QRV_CATCH("CResultTable::AddPassing()")
}

CLapRow* CResultTable::AddNormalPassing(const CBasePassing& passing, DWORD flagState) {
    QRV_TRY {
        CResultRow* row = FindResultRow(static_cast<DWORD>(passing.GetCompetitorID()));
        if (row == nullptr)
            return nullptr;
        CLapRow* lap = row->OnAddPassing(passing, flagState);
        if (lap == nullptr)
            return nullptr;

        // Without a green-flag or staggered start the race starts at the first running clock.
        if (m_startRow == nullptr && (GetFlags() & (kRunFlagStartOnGreen | kRunFlagStaggeredStart)) == 0 &&
            lap->ClockRuns()) {
            m_startRow = lap;
            lap->ResetElapsedTime();
            for (const auto& entry : m_resultRows)
                entry.second->SetClockRow(lap);
        }

        m_maxLap = std::max(m_maxLap, lap->GetLap(1));
        lap->SetLeadLap(m_maxLap);
        row->SetLeaderLap(m_maxLap);

        if (passing.IsDeleted() || row->IsHidden())
            return lap;
        SortIntoLists(row, true);
        return lap;
    }
    QRV_CATCH("CResultTable::AddNormalPassing()")
}

int CResultTable::IndexOf(const CResultRow* row, const CResultList& list, int ranking) {
    const WORD position = row->GetPos(ranking);
    const int index = position == CResultRow::kNoPosition || position == 0 ? -1 : position - 1;
    if (index >= 0 && index < list.GetSize() && list.GetAt(index) == row)
        return index;
    return list.Find(row);
}

CLapRow* CResultTable::AddFlagPassing(const CBasePassing& passing) {
    QRV_TRY {
        auto row = std::make_unique<CLapRow>(nullptr, this);
        CLapRow* flag = row.get();
        flag->AddFlagPassing(passing, *m_currentFlagRow, m_startRow);
        m_flagRows.push_back(std::move(row));
        if (passing.IsDeleted())
            return flag;
        // The race clock of later rows counts from the latest flag once the race has started.
        if (m_startRow != nullptr) {
            m_startRow = flag;
        } else if ((GetFlags() & kRunFlagStartOnGreen) != 0 && flag->ClockRuns()) {
            m_startRow = flag;
            flag->ResetElapsedTime();
        }
        m_currentFlagRow = flag;
        if ((GetFlags() & kRunFlagStaggeredStart) == 0)
            for (const auto& entry : m_resultRows)
                entry.second->OnAddFlag(flag);
        return flag;
    }
    QRV_CATCH("CResultTable::AddFlagPassing()")
}

// ---- replay ----

void CResultTable::TriggerRecalculate() {
    QRV_TRY {
        ScheduleRecalculate(kRecalculateTicks);
        // What calls for a whole replay (competitors, the track) made every checkpoint wrong.
        m_checkpoints.clear();
    }
    QRV_CATCH("CResultTable::TriggerRecalculate()")
}

void CResultTable::ScheduleRecalculate(int ticks) {
    m_recalculateCountdown = ticks;
    m_recalculateDue = GetServices().Now() + ticks * kResultTimerInterval;
}

void CResultTable::RecalculateIfDue() {
    if (m_recalculateCountdown > 0 && GetServices().Now() >= m_recalculateDue)
        Recalculate(1);
}

void CResultTable::ClearForRecalculate() {
    QRV_TRY {
        m_startRow = nullptr;
        m_lastLeader = nullptr;
        m_currentFlagRow = m_defaultLapRow.get();
        m_maxLap = 0;
        m_markerCountdown = kMarkerTicks;
        m_lastPassingTime = 0;
        m_lapRowList.clear();
        m_checkpoints.clear();
        m_sinceCheckpoint = 0;
        m_latestTime = 0;
        m_liveOutOfOrder = false;
        for (const auto& entry : m_resultRows)
            entry.second->Clear();
        m_raceOrder->RemoveAll();
        m_bestLapOrder->RemoveAll();
        ClearClassLists();
        m_leaderHistory.clear();
        m_flagRows.clear();
        m_unassignedRows.clear();
        m_removedRows.clear();
    }
    QRV_CATCH("CResultTable::ClearForRecalculate()")
}

void CResultTable::ClearClassLists() {
    m_raceClassLists.clear();
    m_bestLapClassLists.clear();
}

void CResultTable::Recalculate(int broadcast) {
    QRV_TRY {
        m_pagesAhead.reset();
        if (!HasListener())
            return;
        m_replaying = 1;
        // A replay that fails half-way must not leave the table believing it still replays:
        // live passings would then change orders without gaps or reports.
        platform::ScopeGuard endReplay([this]() noexcept { m_replaying = 0; });
        ClearForRecalculate();
        PassingQueueRenew();
        BuildResultVectors();

        // The room a first listener's replay was given ahead, if any.
        std::vector<CBasePassing*> passings;
        passings.swap(m_replayPassings);
        FillPassingVector(passings, -1);
        // A run's first replay makes a row for nearly every passing: in one block each, not
        // grown step by step.
        m_lapRowPool.Reserve(passings.size());
        m_lapRowList.reserve(passings.size());
        // The list comes in ascending passing id, which decides between equal times, so a
        // replay repeats the live intake exactly.
        SortByTimeOfDay(passings);
        ReplayPassings(passings);
        EndReplay();
        m_replaying = 0;

        if (broadcast != 0) {
            BroadcastLapRows(ENotifyKind::Modify, m_lapRowList);
            ResultsTrigger(ENotifyKind::Modify);
        }
        m_recalculateCountdown = 0;
    }
    QRV_CATCH("CResultTable::Recalculate()")
}

void CResultTable::ReplayPassings(const std::vector<CBasePassing*>& passings) {
    const size_t interval = CheckpointInterval();
    for (size_t i = 0; i < passings.size(); ++i) {
        const CBasePassing* passing = passings[i];
        // A live passing earlier than the replayed ones is out of sequence too.
        if (AddPassing(*passing) != nullptr && passing->GetKind() != kPassingKindPhotocell1)
            m_lastPassingTime = passing->GetTimeOfDay();
        m_latestTime = std::max(m_latestTime, passing->GetTimeOfDay());
        // Only between two times: every passing of the checkpoint's time is behind it then.
        if (++m_sinceCheckpoint >= interval && i + 1 < passings.size() &&
            passings[i + 1]->GetTimeOfDay() > passing->GetTimeOfDay())
            TakeCheckpoint(passing->GetTimeOfDay());
    }
}

void CResultTable::EndReplay() {
    ResetQualifyMarkersAlways();
    CalculateDiffTimes(0, *m_raceOrder, 0, &CResultTable::CalculateRaceGap);
    CalculateDiffTimes(0, *m_bestLapOrder, 1, &CResultTable::CalculateQualGap);
    for (const auto& entry : m_raceClassLists)
        CalculateDiffTimes(0, *entry.second, 2, &CResultTable::CalculateRaceGap);
    for (const auto& entry : m_bestLapClassLists)
        CalculateDiffTimes(0, *entry.second, 3, &CResultTable::CalculateQualGap);
    CheckPositionPenalty();
    PassingQueueFlush();
    for (CResultRow* row : m_raceOrder->GetRows())
        m_changedRows[static_cast<DWORD>(row->GetCompetitorID())] = row;
}

void CResultTable::ReplayFrom(QRVTIME time) {
    QRV_TRY {
        if (!HasListener())
            return;
        // The flag's own time is not behind a checkpoint of that time: its equals were taken.
        DropCheckpoints(time);
        if (m_checkpoints.empty()) {
            Recalculate(1);
            return;
        }
        m_replaying = 1;
        platform::ScopeGuard endReplay([this]() noexcept { m_replaying = 0; });
        const SCheckpoint& checkpoint = m_checkpoints.back();
        const QRVTIME from = checkpoint.time;
        std::vector<CLapRow*> changed;
        RestoreCheckpoint(checkpoint, changed);
        const size_t kept = m_lapRowList.size();

        std::vector<CBasePassing*> passings;
        FillPassingVector(passings, -1);
        std::erase_if(passings,
                      [from](const CBasePassing* passing) { return passing->GetTimeOfDay() <= from; });
        SortByTimeOfDay(passings);
        ReplayPassings(passings);
        EndReplay();
        m_replaying = 0;

        // The rows before the checkpoint are what the subscribers have, but for those the
        // photocell queue changed back.
        changed.insert(changed.end(), m_lapRowList.begin() + static_cast<std::ptrdiff_t>(kept),
                       m_lapRowList.end());
        BroadcastLapRows(ENotifyKind::Modify, changed);
        ResultsTrigger(ENotifyKind::Modify);
        m_recalculateCountdown = 0;
    }
    QRV_CATCH("CResultTable::ReplayFrom()")
}

void CResultTable::OnAllPassingsComing(DWORD count, void* records, size_t size) {
    QRV_TRY {
        m_pagesAhead.reset();
        // Room made from the run's ranges (which may hold passings of other runs too) far beyond
        // the passings that come is given back before any row reaches it.
        const size_t enough = 2 * size_t{count} + kSpareRows;
        if (m_lapRowPool.GetRoom() > enough)
            m_lapRowPool.Trim();
        if (m_lapRowList.empty() && m_lapRowList.capacity() > enough)
            std::vector<CLapRow*>().swap(m_lapRowList);
        // The replay that follows the copy makes a row for nearly every passing: their pages are
        // given while the copy runs, on a thread of its own, then those of the copy's records
        // not written yet. The thread stops where the replay begins, which asks the heap for
        // blocks: the system maps one only after that thread's pages of the moment, which under
        // load can take milliseconds. The big ones are asked for here, before it starts.
        m_lapRowList.reserve(count);
        m_replayPassings.reserve(count);
        const CLapRowPool::SBytes block = m_lapRowPool.Reserve(count);
        m_pagesAhead = std::make_unique<platform::CPagesAhead>(block.bytes, block.size, records, size);
    }
    QRV_CATCH("CResultTable::OnAllPassingsComing()")
}

// ---- checkpoints ----

size_t CResultTable::CheckpointInterval() const {
    // A checkpoint costs a copy of every result row: a big field takes them further apart.
    return std::max<size_t>(2048, 16 * m_resultRows.size());
}

void CResultTable::TakeCheckpoint(QRVTIME time) {
    QRV_TRY {
        m_sinceCheckpoint = 0;
        if (m_checkpoints.size() >= kMaxCheckpoints)
            m_checkpoints.erase(m_checkpoints.begin());
        SCheckpoint& checkpoint = m_checkpoints.emplace_back();
        checkpoint.time = time;
        checkpoint.rows.reserve(m_resultRows.size());
        for (const auto& entry : m_resultRows)
            checkpoint.rows.push_back(entry.second->Save());
        checkpoint.lists.reserve(2 + m_raceClassLists.size() + m_bestLapClassLists.size());
        checkpoint.lists.push_back(m_raceOrder->GetRows());
        checkpoint.lists.push_back(m_bestLapOrder->GetRows());
        for (const auto& entry : m_raceClassLists)
            checkpoint.lists.push_back(entry.second->GetRows());
        for (const auto& entry : m_bestLapClassLists)
            checkpoint.lists.push_back(entry.second->GetRows());
        checkpoint.leaders = m_leaderHistory.size();
        checkpoint.flagRows = m_flagRows.size();
        checkpoint.unassignedRows = m_unassignedRows.size();
        checkpoint.lapRows = m_lapRowList.size();
        checkpoint.startRow = m_startRow;
        checkpoint.currentFlagRow = m_currentFlagRow;
        checkpoint.lastLeader = m_lastLeader;
        checkpoint.maxLap = m_maxLap;
        checkpoint.lastPassingTime = m_lastPassingTime;
        checkpoint.hasQueue = m_passingQueue != nullptr;
        if (m_passingQueue != nullptr)
            checkpoint.queue = m_passingQueue->Save();
    }
    QRV_CATCH("CResultTable::TakeCheckpoint()")
}

void CResultTable::DropCheckpoints(QRVTIME time) {
    while (!m_checkpoints.empty() && m_checkpoints.back().time >= time)
        m_checkpoints.pop_back();
}

void CResultTable::RestoreCheckpoint(const SCheckpoint& checkpoint, std::vector<CLapRow*>& changed) {
    QRV_TRY {
        // The list only points; the rows made since the checkpoint go with the flag, unassigned
        // and result rows that own them.
        m_lapRowList.resize(checkpoint.lapRows);
        m_flagRows.resize(checkpoint.flagRows);
        m_unassignedRows.resize(checkpoint.unassignedRows);
        size_t i = 0;
        for (const auto& entry : m_resultRows)
            entry.second->Restore(checkpoint.rows.at(i++));
        i = 0;
        m_raceOrder->GetRows() = checkpoint.lists.at(i++);
        m_bestLapOrder->GetRows() = checkpoint.lists.at(i++);
        for (const auto& entry : m_raceClassLists)
            entry.second->GetRows() = checkpoint.lists.at(i++);
        for (const auto& entry : m_bestLapClassLists)
            entry.second->GetRows() = checkpoint.lists.at(i++);
        m_leaderHistory.resize(checkpoint.leaders);
        m_startRow = checkpoint.startRow;
        m_currentFlagRow = checkpoint.currentFlagRow;
        m_lastLeader = checkpoint.lastLeader;
        m_maxLap = checkpoint.maxLap;
        m_lastPassingTime = checkpoint.lastPassingTime;
        m_latestTime = checkpoint.time;
        m_liveOutOfOrder = false;
        m_sinceCheckpoint = 0;
        if (checkpoint.hasQueue && m_passingQueue != nullptr)
            m_passingQueue->Restore(checkpoint.queue, changed);
    }
    QRV_CATCH("CResultTable::RestoreCheckpoint()")
}

void CResultTable::OnLivePassing(const CBasePassing& passing) {
    QRV_TRY {
        if (passing.GetTimeOfDay() < m_latestTime)
            m_liveOutOfOrder = true;
        m_latestTime = std::max(m_latestTime, passing.GetTimeOfDay());
        // The live intake equals a replay only in time order, without a replay pending and
        // without a photocell queue, whose slots the timer shifts too.
        if (m_liveOutOfOrder || m_loading != 0 || m_recalculateCountdown != 0 ||
            (m_passingQueue != nullptr && m_passingQueue->GetSlotCount() != 0))
            return;
        if (++m_sinceCheckpoint >= CheckpointInterval())
            TakeCheckpoint(m_latestTime);
    }
    QRV_CATCH("CResultTable::OnLivePassing()")
}

// ---- filing ----

CResultTable* CResultTable::FromSubject(CResultsSubject* subject) {
    return dynamic_cast<CResultTable*>(subject);
}

CResultRow* CResultTable::FindResultRow(DWORD competitorId) const {
    SFoundRow& found = m_foundRows[competitorId % kFoundRowSlots];
    if (found.row != nullptr && found.id == competitorId)
        return found.row;
    auto it = m_rowIndex.find(competitorId);
    if (it == m_rowIndex.end())
        return nullptr;
    found = {competitorId, it->second};
    return it->second;
}

CResultRow* CResultTable::OnAddCompetitor(const CBaseCompetitor* competitor) {
    QRV_TRY {
        const DWORD id = competitor->GetID();
        if (FindResultRow(id) != nullptr)
            return nullptr;
        // A checkpoint knows the rows of its time only.
        m_checkpoints.clear();
        auto made = std::make_unique<CResultRow>(this, competitor, GetTheMatrix());
        CResultRow* row = made.get();
        row->OnAddCompetitor(competitor);
        // A competitor added after the start runs on the race clock.
        if (m_startRow != nullptr)
            row->SetClockRow(m_startRow);
        m_resultRows[id] = std::move(made);
        m_rowIndex[id] = row;
        if (!row->IsHidden()) {
            AddToResultLists(row);
            m_changedRows[id] = row;
            // Joining a computed field it takes its place at once: the replay that would put it
            // there is not due before the next timer ticks.
            if (m_loading == 0 && m_replaying == 0)
                SortIntoLists(row, false);
        }
        return row;
    }
    QRV_CATCH("CResultTable::OnAddCompetitor()")
}

void CResultTable::AddToResultLists(CResultRow* row) {
    QRV_TRY {
        if (row->IsHidden())
            return;
        m_raceOrder->Add(row);
        row->SetPos(0, static_cast<WORD>(m_raceOrder->GetSize()), 0);
        m_bestLapOrder->Add(row);
        row->SetPos(1, static_cast<WORD>(m_bestLapOrder->GetSize()), 0);

        const std::string& className = row->GetCompetitor()->GetClass();
        std::unique_ptr<CResultList>& raceClass = m_raceClassLists[className];
        if (raceClass == nullptr)
            raceClass = std::make_unique<CResultList>();
        raceClass->Add(row);
        row->SetClassListA(raceClass.get());
        row->SetPos(2, static_cast<WORD>(raceClass->GetSize()), 0);
        std::unique_ptr<CResultList>& bestLapClass = m_bestLapClassLists[className];
        if (bestLapClass == nullptr)
            bestLapClass = std::make_unique<CResultList>();
        bestLapClass->Add(row);
        row->SetClassListB(bestLapClass.get());
        row->SetPos(3, static_cast<WORD>(bestLapClass->GetSize()), 0);
    }
    QRV_CATCH("CResultTable::AddToResultLists()")
}

void CResultTable::SortAndNumber(CResultList& list, int ranking, Compare compare) {
    std::vector<CResultRow*>& rows = list.GetRows();
    // The comparators rank every pair of distinct rows (the competitor id decides last).
    std::sort(rows.begin(), rows.end(),
              [&](const CResultRow* a, const CResultRow* b) { return a != b && (this->*compare)(a, b) < 0; });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetPos(ranking, static_cast<WORD>(i + 1), 0);
}

void CResultTable::BuildResultVectors() {
    QRV_TRY {
        for (const auto& entry : m_resultRows)
            AddToResultLists(entry.second.get());
        SortAndNumber(*m_bestLapOrder, 1, &CResultTable::CompareBestLapOrder);
        SortAndNumber(*m_raceOrder, 0, &CResultTable::CompareRaceOrder);
        for (const auto& entry : m_bestLapClassLists)
            SortAndNumber(*entry.second, 3, &CResultTable::CompareBestLapOrder);
        for (const auto& entry : m_raceClassLists)
            SortAndNumber(*entry.second, 2, &CResultTable::CompareRaceOrder);
        // After a rebuild no row shows a change of position.
        for (const auto& entry : m_resultRows)
            entry.second->SetQualifyMarker(CResultRow::kMarkerNone);
    }
    QRV_CATCH("CResultTable::BuildResultVectors()")
}

CResultList* CResultTable::GetSortedResultVector(int which) {
    QRV_TRY {
        if (which == 0)
            return m_raceOrder.get();
        if (which == 1)
            return m_bestLapOrder.get();
        return nullptr;
    }
    QRV_CATCH("CResultTable::GetSortedResultVector()")
}

CResultTable::ClassMap* CResultTable::GetClassResultMap(int ranking) {
    QRV_TRY {
        return ranking == 2 ? &m_raceClassLists : &m_bestLapClassLists;
    }
    QRV_CATCH("CResultTable::GetClassResultMap()")
}

void CResultTable::NoteMovedLive(CResultRow* row) {
    QRV_TRY {
        // Its position cells change: the views hear of it with the pending rows at the latest.
        AddPending(row);
        if (row->IsMoved())
            return;
        row->SetMoved(true);
        m_movedRows.push_back(row);
    }
    QRV_CATCH("CResultTable::NoteMovedLive()")
}

void CResultTable::ForgetMovedRows() {
    for (CResultRow* row : m_movedRows)
        row->SetMoved(false);
    m_movedRows.clear();
}

void CResultTable::MarkPending(CResultRow* row) {
    if (m_replaying == 0)
        AddPending(row);
}

void CResultTable::AddPending(CResultRow* row) {
    if (row->IsPendingChange())
        return;
    row->SetPendingChange(true);
    m_pendingChangedRows[static_cast<DWORD>(row->GetCompetitorID())] = row;
}

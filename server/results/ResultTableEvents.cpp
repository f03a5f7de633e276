// The result table's passing and competitor events, its passing queue and its lap-row stream.
#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"
#include "kernel/BaseModule.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/RoadStamps.h"
#include "server/clientlist/ClientList.h"
#include "server/results/LapRow.h"
#include "server/results/PassingQueue.h"
#include "server/results/RMServices.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

// ---- passing events ----

void CResultTable::OnAllPassings() {
    QRV_TRY {
        m_loading = 0;
        Recalculate(0);
        // A best-lap correction needs the first pass to know who has a best lap.
        for (const auto& entry : m_resultRows)
            if (entry.second->GetBestLapCorrection() != 0) {
                Recalculate(0);
                break;
            }
        ResultsTrigger(ENotifyKind::All);
        BroadcastLapRows(ENotifyKind::All, m_lapRowList);
        m_pagesAhead.reset();
        // Room no row took (passings of nobody in the field make none there) goes back.
        m_lapRowPool.Trim();
    }
    QRV_CATCH("CResultTable::OnAllPassings()")
}

void CResultTable::OnAddPassings(const CPassingBatch& passings) {
    QRV_TRY {
        for (auto it = passings.begin(); it != passings.end(); ++it) {
            const CBasePassing* passing = *it;
            roadstamps::Stamp(roadstamps::Stage::ResultTable, passing->GetDecoderPassingNr());
            // Judged before the intake, which moves the last passing time.
            const bool lateFlag = IsLateFlag(*passing);
            // A checkpoint of this time or later lacks the passing.
            DropCheckpoints(passing->GetTimeOfDay());
            CLapRow* row = AddPassing(*passing);
            if (!lateFlag)
                OnLivePassing(*passing);
            if (row == nullptr)
                continue;
            if (lateFlag) {
                // A flag shown after crossings it came before is one row of the operator, not a
                // burst of late passings: the crossings behind it are judged under it at once
                // instead of holding every view until a delayed replay. Its row is added first (a
                // subscriber takes a changed row only when it has it); the replay then sends it
                // with all the others and takes the rest of the batch too, which the mirror holds
                // already (so a checkpoint after any of them is of no use). The row itself is
                // gone with the old ones.
                std::unordered_set<int> rest;
                for (auto later = std::next(it); later != passings.end(); ++later) {
                    DropCheckpoints((*later)->GetTimeOfDay());
                    rest.insert(static_cast<int>((*later)->GetPassingID()));
                }
                BroadcastLapRow(row);
                ReplayFrom(passing->GetTimeOfDay());
                // The replay's changed rows are taken only by a subscriber that has them: the rest
                // of the batch goes as new rows, as it would have one by one.
                for (size_t i = m_lapRowList.size(); i-- > 0 && !rest.empty();)
                    if (rest.erase(m_lapRowList[i]->GetPassingID()) != 0)
                        BroadcastLapRow(m_lapRowList[i]);
                roadstamps::Stamp(roadstamps::Stage::ViewsSent, passing->GetDecoderPassingNr());
                break;
            }
            CheckOutOfSequence(*passing);
            BroadcastLapRow(row);
            if (m_recalculateCountdown == 0) {
                ResultsTrigger(ENotifyKind::Modify);
                SendQueueChanges();
            }
            roadstamps::Stamp(roadstamps::Stage::ViewsSent, passing->GetDecoderPassingNr());
        }
        // After the whole batch: the replay takes every passing of it from the mirror, none is
        // taken twice.
        RecalculateIfDue();
    }
    QRV_CATCH("CResultTable::OnAddPassings()")
}

void CResultTable::OnModifyPassings(const CPassingBatch& /*passings*/) {
    QRV_TRY {
        ScheduleRecalculate(1);
        Recalculate(1);
    }
    QRV_CATCH("CResultTable::OnModifyPassings()")
}

bool CResultTable::IsLateFlag(const CBasePassing& passing) const {
    return passing.GetKind() == kPassingKindFlag && m_loading == 0 &&
           passing.GetTimeOfDay() < m_lastPassingTime;
}

void CResultTable::CheckOutOfSequence(const CBasePassing& passing) {
    QRV_TRY {
        if (passing.GetKind() == kPassingKindPhotocell1)
            return;
        if (passing.GetTimeOfDay() < m_lastPassingTime) {
            // Each late passing pushes the replay back: a burst of them costs one.
            ScheduleRecalculate(kOutOfSequenceTicks);
            TraceMessage("Out-of-sequence detected! Triggering recalculate.\r\n");
        }
        m_lastPassingTime = passing.GetTimeOfDay();
    }
    QRV_CATCH("CResultTable::CheckOutOfSequence()")
}

QRVTIME CResultTable::GetElapsedTime() const {
    QRV_TRY {
        if (m_startRow == nullptr)
            return QRVTIME_NONE;
        if (const QRVTIME finished = GetFinishedElapsed(); finished != QRVTIME_NONE)
            return finished;
        const QRVTIME elapsed = m_startRow->GetElapsedTime(1);
        if ((GetFlags() & kRunFlagRunning) == 0 || !m_startRow->ClockRuns() || elapsed == QRVTIME_NONE ||
            m_startRow->GetPassingTime() == QRVTIME_NONE)
            return elapsed;
        return elapsed + (GetQRVTimeOfDay() - m_startRow->GetPassingTime());
    }
    QRV_CATCH("CResultTable::GetElapsedTime()")
}

QRVTIME CResultTable::GetFinishedElapsed() const {
    QRV_TRY {
        // The finish flag in force: only a stop may follow it, a later flag means the race went on.
        const CLapRow* finish = nullptr;
        for (auto flag = m_flagRows.rbegin(); flag != m_flagRows.rend() && finish == nullptr; ++flag) {
            if ((*flag)->IsDeleted() || (*flag)->GetFlagKind() == CLapRow::kExtra)
                continue;
            if ((*flag)->GetFlagKind() != CLapRow::kFinish)
                return QRVTIME_NONE;
            finish = flag->get();
        }
        if (finish == nullptr || finish->GetElapsedTime(0) == QRVTIME_NONE ||
            finish->GetPassingTime() == QRVTIME_NONE)
            return QRVTIME_NONE;
        // A competitor who never completed a lap is not in the race; anybody else still out keeps
        // the clock going, so a car that retires without passing again leaves it running.
        QRVTIME last = QRVTIME_NONE;
        for (const auto& [id, row] : m_resultRows) {
            if (row->IsHidden() || row->GetLaps() <= 0)
                continue;
            if (row->GetQualifyMarker() != CResultRow::kMarkerFinished)
                return QRVTIME_NONE;
            // The crossing that finished the car: laps driven after it do not move the clock.
            const auto& laps = row->GetLapRows();
            for (auto lap = laps.rbegin(); lap != laps.rend(); ++lap) {
                if ((*lap)->IsDeleted() || (*lap)->GetFlagKind() != CLapRow::kFinish)
                    continue;
                const QRVTIME passed = (*lap)->GetPassingTime();
                if (passed != QRVTIME_NONE && (last == QRVTIME_NONE || passed > last))
                    last = passed;
                break;
            }
        }
        if (last == QRVTIME_NONE)
            return QRVTIME_NONE;
        return finish->ClockRuns() ? finish->GetElapsedTime(0) + (last - finish->GetPassingTime())
                                   : finish->GetElapsedTime(0);
    }
    QRV_CATCH("CResultTable::GetFinishedElapsed()")
}

void CResultTable::OnEndModifyRun() {
    QRV_TRY {
        CRMRun::OnEndModifyRun();
        // The mirror dropped the run's passings already. Left to the scheduled replay, the lap
        // rows of the cleared passings would be what a view or lap-row subscriber joining
        // meanwhile loads, and a replay's changed rows never take a row away from them.
        if (ClearsResults() && HasListener() && m_loading == 0)
            OnAllPassings();
    }
    QRV_CATCH("CResultTable::OnEndModifyRun()")
}

// ---- competitor events ----

void CResultTable::OnAddCompetitors() {
    QRV_TRY {
        CRMRun::OnAddCompetitors();
        if (!HasListener())
            return;
        if (CCompetitorContainer* competitors = GetCompetitorContainer())
            for (CBaseCompetitor* competitor : competitors->GetChangedCompetitors())
                OnAddCompetitor(competitor);
        if (m_loading == 0)
            ResultsTrigger(ENotifyKind::Add);
    }
    QRV_CATCH("CResultTable::OnAddCompetitors()")
}

void CResultTable::OnModifyCompetitors() {
    QRV_TRY {
        CRMRun::OnModifyCompetitors();
        if (!HasListener())
            return;
        if (CCompetitorContainer* competitors = GetCompetitorContainer())
            for (CBaseCompetitor* competitor : competitors->GetChangedCompetitors()) {
                CResultRow* row = FindResultRow(competitor->GetID());
                if (row == nullptr)
                    continue;
                if (row->GetClassListA() == nullptr)
                    AddToResultLists(row);
                row->OnModifyCompetitor();
                m_changedRows[competitor->GetID()] = row;
            }
        TriggerRecalculate();
    }
    QRV_CATCH("CResultTable::OnModifyCompetitors()")
}

void CResultTable::OnRemoveCompetitors() {
    QRV_TRY {
        CRMRun::OnRemoveCompetitors();
        if (!HasListener())
            return;
        m_changedRows.clear();
        if (CCompetitorContainer* competitors = GetCompetitorContainer())
            for (CBaseCompetitor* competitor : competitors->GetRemovedCompetitors())
                if (CResultRow* row = OnRemoveCompetitor(competitor))
                    m_changedRows[competitor->GetID()] = row;
        // The views read the removed rows during this call.
        ResultsNotify(ENotifyKind::Remove);
        m_changedRows.clear();
        ForgetMovedRows();
        TriggerRecalculate();
    }
    QRV_CATCH("CResultTable::OnRemoveCompetitors()")
}

CResultRow* CResultTable::OnRemoveCompetitor(const CBaseCompetitor* competitor) {
    QRV_TRY {
        const DWORD id = competitor->GetID();
        auto it = m_resultRows.find(id);
        if (it == m_resultRows.end())
            return nullptr;
        CResultRow* row = it->second.get();
        // The rows behind it move up at once: until the replay the views would show a gap in
        // the positions.
        RemoveFromList(row, *m_raceOrder, 0, &CResultTable::CalculateRaceGap);
        RemoveFromList(row, *m_bestLapOrder, 1, &CResultTable::CalculateQualGap);
        if (CResultList* list = row->GetClassListA())
            RemoveFromList(row, *list, 2, &CResultTable::CalculateRaceGap);
        if (CResultList* list = row->GetClassListB())
            RemoveFromList(row, *list, 3, &CResultTable::CalculateQualGap);
        m_changedRows.erase(id);
        m_pendingChangedRows.erase(id);
        // Kept aside until the next replay deletes it: no list of the views may point at it then.
        if (row->IsMoved()) {
            std::erase(m_movedRows, row);
            row->SetMoved(false);
        }
        row->SetPendingChange(false);
        // Until the replay that follows, the lap-row list, the passing queue, the start row and
        // the clock rows of other competitors may still point at its lap rows: the row is kept
        // aside until the replay has let go of everything it made.
        m_removedRows.push_back(std::move(it->second));
        m_rowIndex.erase(it->first);
        if (SFoundRow& found = m_foundRows[id % kFoundRowSlots]; found.id == id)
            found = {};
        m_resultRows.erase(it);
        return row;
    }
    QRV_CATCH("CResultTable::OnRemoveCompetitor()")
}

void CResultTable::RemoveFromList(CResultRow* row, CResultList& list, int ranking, GapFunction gapFunction) {
    QRV_TRY {
        const int index = list.Find(row);
        if (index < 0)
            return;
        list.Remove(row);
        for (int i = index; i < list.GetSize(); ++i) {
            CResultRow* behind = list.GetAt(i);
            behind->SetPos(ranking, static_cast<WORD>(i + 1), 0);
            // Not among the changed rows: during the removal those are the rows that go.
            MarkPending(behind);
        }
        // The row now behind the gap measures itself against the one ahead of the gap.
        CalculateDiffTimes(index - 1, list, ranking, gapFunction);
    }
    QRV_CATCH("CResultTable::RemoveFromList()")
}

// ---- passing queue ----

void CResultTable::PassingQueueAdd(CLapRow* row, int isPhotocell) {
    QRV_TRY {
        if (m_passingQueue != nullptr)
            m_passingQueue->AddLapRowToQueue(row, isPhotocell);
    }
    QRV_CATCH("CResultTable::PassingQueueAdd()")
}

void CResultTable::PassingQueueRenew() {
    QRV_TRY {
        const CBaseTrack* track = GetTrack();
        m_passingQueue =
            std::make_unique<CPassingQueue>(track != nullptr ? track->GetPhotocellTimeout() : 0,
                                            track != nullptr ? track->GetPhotocellSeparation() : 0);
        m_passingQueue->ClearPassingQueue();
    }
    QRV_CATCH("CResultTable::PassingQueueRenew()")
}

void CResultTable::PassingQueueFlush() {
    QRV_TRY {
        if (m_passingQueue != nullptr) {
            m_passingQueue->ShiftEmptyPassingQueue();
            // A replay sends every row anyway.
            m_passingQueue->GetChangedLapRows().clear();
        }
    }
    QRV_CATCH("CResultTable::PassingQueueFlush()")
}

void CResultTable::PassingQueueTick() {
    QRV_TRY {
        if (m_passingQueue == nullptr)
            return;
        m_passingQueue->ShiftPassingQueue();
        SendQueueChanges();
    }
    QRV_CATCH("CResultTable::PassingQueueTick()")
}

void CResultTable::PassingQueueDelete() {
    QRV_TRY {
        m_passingQueue.reset();
    }
    QRV_CATCH("CResultTable::PassingQueueDelete()")
}

void CResultTable::SendQueueChanges() {
    QRV_TRY {
        if (m_passingQueue == nullptr || m_passingQueue->GetChangedLapRows().empty())
            return;
        BroadcastLapRows(ENotifyKind::Modify, m_passingQueue->GetChangedLapRows());
        m_passingQueue->GetChangedLapRows().clear();
    }
    QRV_CATCH("CResultTable::SendQueueChanges()")
}

// ---- lap-row stream ----

void CResultTable::LapRowsToMessage(CKXBuffer& message, const std::vector<CLapRow*>& rows) const {
    QRV_TRY {
        // One allocation for the whole set: the count and the rows after the run id.
        const DWORD offset = message.GetOffset();
        message.SetNewSize(static_cast<DWORD>(4 + SLapRowWire::kSize * rows.size()));
        message.SetPosition(offset);
        message << static_cast<DWORD>(rows.size());
        for (const CLapRow* row : rows)
            row->LapRowToMessage(message);
    }
    QRV_CATCH("CResultTable::LapRowsToMessage()")
}

void CResultTable::BroadcastLapRows(ENotifyKind kind, const std::vector<CLapRow*>& rows) {
    QRV_TRY {
        WORD code = 0;
        if (kind == ENotifyKind::All)
            code = LapRowMessage::kLapViewAttach;
        else if (kind == ENotifyKind::Modify)
            code = LapRowMessage::kLapRowsModify;
        if (code == 0 || m_lapRowSubscribers->GetSpecialClientCount(0, 0, 0) == 0)
            return;
        CMessage message(code, 0, 0, 0);
        message << GetID();
        LapRowsToMessage(message, rows);
        m_lapRowSubscribers->BroadcastMessage(message, 0, 0, 0);
    }
    QRV_CATCH("CResultTable::BroadcastLapRows()")
}

void CResultTable::BroadcastLapRow(const CLapRow* row) {
    QRV_TRY {
        if (m_lapRowSubscribers->GetSpecialClientCount(0, 0, 0) == 0)
            return;
        CMessage message(LapRowMessage::kLapRowAdd, 0, 0, 0);
        message << GetID();
        row->LapRowToMessage(message);
        m_lapRowSubscribers->BroadcastMessage(message, 0, 0, 0);
    }
    QRV_CATCH("CResultTable::BroadcastLapRow()")
}

void CResultTable::ProcessLapRowMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case LapRowMessage::kLapViewAttach:
                OnConnectLapRows(message);
                break;
            case LapRowMessage::kLapRowAdd:
                OnAddLapRow(message);
                break;
            case LapRowMessage::kLapRowsModify:
                OnModifyLapRows(message);
                break;
            case LapRowMessage::kLapViewDetach:
                OnDisconnectLapRows(message);
                break;
            case LapRowMessage::kSimulationPassing:
                OnAddPassing(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CResultTable::ProcessLapRowMessage()")
}

void CResultTable::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        // Every subscription of the module goes, however many it had.
        int removed = 0;
        while (m_lapRowSubscribers->RemoveClient(moduleType, processId, computerAddress, 0, 0, 0) != 0)
            ++removed;
        if (removed > 0)
            OnDisconnect();
    }
    QRV_CATCH("CResultTable::OnModifyModule()")
}

void CResultTable::OnConnectLapRows(CMessage& message) {
    QRV_TRY {
        if (OnConnect() == 0)
            return;
        m_lapRowSubscribers->AddClient(message, 0, 0, 0);
        if (m_loading != 0)
            return;
        auto reply = std::make_unique<CMessage>(LapRowMessage::kLapViewAttach, message);
        *reply << GetID();
        LapRowsToMessage(*reply, m_lapRowList);
        GetServices().GetModule()->Send(std::move(reply));
    }
    QRV_CATCH("CResultTable::OnConnectLapRows()")
}

void CResultTable::OnDisconnectLapRows(CMessage& message) {
    QRV_TRY {
        m_lapRowSubscribers->RemoveClient(message, 0, 0, 0);
        OnDisconnect();
    }
    QRV_CATCH("CResultTable::OnDisconnectLapRows()")
}

void CResultTable::OnAddLapRow(CMessage& message) {
    QRV_TRY {
        SLapRowWire row;
        row.FromMessage(message);
        const int kind = row.GetRowKind();
        if (kind != SLapRowWire::kRowManual && kind != SLapRowWire::kRowFlag)
            return;
        if (kind == SLapRowWire::kRowFlag) {
            const int colour = row.GetFlagColour();
            const int flagKind = row.GetFlagKind();
            // A flag that repeats the one in force changes nothing.
            if (colour >= CLapRow::kGreen && colour <= CLapRow::kRed &&
                colour == m_currentFlagRow->GetFlagColour())
                return;
            if (colour == CLapRow::kWarmup && flagKind >= CLapRow::kWhite && flagKind <= CLapRow::kExtra &&
                flagKind == m_currentFlagRow->GetFlagKind())
                return;
        }
        CModifyPassing* passing = PassingGetNew();
        if (kind == SLapRowWire::kRowFlag) {
            passing->SetKindByte(
                static_cast<BYTE>(passing->GetKindByte() | (kPassingKindFlag << kPassingKindShift)));
            passing->SetDerivedBits(static_cast<BYTE>((row.GetFlagKind() << 3) | row.GetFlagColour()));
        } else {
            passing->SetKindByte(
                static_cast<BYTE>(passing->GetKindByte() | (kPassingKindManual << kPassingKindShift)));
            passing->SetTransponderNr(row.transponder);
            passing->SetCompetitorID(row.competitorId);
        }
        passing->SetTimeOfDay(row.passingTime);
        passing->CalculateTimeOfDay(false);
        Synchronize();
    }
    QRV_CATCH("CResultTable::OnAddLapRow()")
}

void CResultTable::OnModifyLapRows(CMessage& message) {
    QRV_TRY {
        // The count is checked against the message before any passing is touched.
        const DWORD count = SLapRowWire::ReadCount(message);
        for (DWORD i = 0; i < count; ++i) {
            SLapRowWire row;
            row.FromMessage(message);
            CModifyPassing* passing = PassingGetModify(static_cast<DWORD>(row.passingId));
            if (passing == nullptr)
                continue;
            const QRVTIME time = row.passingTime != QRVTIME_NONE ? row.passingTime : row.photocellTime;
            if (time != passing->GetTimeOfDay()) {
                passing->SetTimeOfDay(time);
                passing->CalculateTimeOfDay(false);
            }
            BYTE kindByte = static_cast<BYTE>((passing->GetKindByte() & ~kPassingDeleted) |
                                              (row.flags & SLapRowWire::kDeleted));
            if (row.GetRowKind() == SLapRowWire::kRowFlag) {
                passing->SetDerivedBits(
                    static_cast<BYTE>((row.flags >> SLapRowWire::kFlagStateShift) & 0x3F));
            } else {
                passing->SetTransponderNr(row.transponder);
                kindByte =
                    static_cast<BYTE>((kindByte & ~kPassingInvalid) | (row.flags & SLapRowWire::kInvalid));
                const BYTE inPit = (row.flags & SLapRowWire::kInPit) != 0 ? 0x08 : 0;
                passing->SetDerivedBits(static_cast<BYTE>((passing->GetDerivedBits() & ~0x08) | inPit));
            }
            passing->SetKindByte(kindByte);
        }
        Synchronize();
    }
    QRV_CATCH("CResultTable::OnModifyLapRows()")
}

void CResultTable::OnAddPassing(CMessage& message) {
    QRV_TRY {
        DWORD ignoredId = 0;
        message >> ignoredId;
        CBasePassing read(0);
        read.MessageToPassing(message);
        CModifyPassing* passing = PassingGetNew();
        *passing = read;
        if (passing->GetTransponderNr() == kSimulatedPhotocell) {
            passing->SetKindByte(
                static_cast<BYTE>(passing->GetKindByte() | (kPassingKindPhotocell1 << kPassingKindShift)));
            passing->SetTransponderNr(0);
        }
        Synchronize();
    }
    QRV_CATCH("CResultTable::OnAddPassing()")
}

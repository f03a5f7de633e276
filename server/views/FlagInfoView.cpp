/*
 * Turns a result table's flag rows and leader history into rows that each describe a period,
 * taking the end of a period from the entry that follows it. In both views OnInitialize adds the
 * columns once the base class has succeeded, then calls OnNotify itself for the first rows unless
 * the table is loading. From then on a notification of kind All drops the rows, builds them again
 * and broadcasts the whole list. Flag rows keep pointers to two lap rows, while leader rows copy
 * two history records.
 */
#include "server/views/FlagInfoView.h"

#include "datamodel/BaseCompetitor.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"

// ---- flags ----

CFlagInfoView::CFlagInfoView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

int CFlagInfoView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        AddColumn(kColumnTime, "lgHeader_Begin", 80, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_End", 80, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTm", 80, kAlignRight);
        AddColumn(kColumnText, "lgHeader_Flag", 80, kAlignLeft);
        AddColumn(kColumnDWord, "lgHeader_LeadLap", 40, kAlignRight);
        AddColumn(kColumnDWord, "lgHeader_TotalLaps", 40, kAlignRight);
        if (GetRun()->GetLoadingFlag() == 0)
            OnNotify(ENotifyKind::All, nullptr);
        return 1;
    }
    QRV_CATCH("CFlagInfoView::OnInitialize()")
}

// The rows are cleared before the flags are counted, so a run with fewer than two flags still
// broadcasts a message, with no rows in it.
void CFlagInfoView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All || GetRun() == nullptr)
            return;
        ClearRows();
        const auto& flags = GetRun()->GetFlagRows();
        DWORD rowId = 0;
        for (size_t i = 0; i + 1 < flags.size(); ++i) {
            // The loop bound leaves out the last flag, which has no end yet, and does not wrap on
            // an empty list as size() - 1 would. A deleted flag is skipped as a beginning but
            // still read as the end: flags A, B (deleted), C give the single row A to B.
            if (flags[i]->IsDeleted())
                continue;
            // The id counts the rows made, not the flags passed, so a skipped flag leaves no gap
            // in the ids.
            AppendRow(std::make_unique<CFlagInfoViewRow>(rowId++, flags[i].get(), flags[i + 1].get()))
                ->UpdateRow(GetData());
        }
        BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CFlagInfoView::OnNotify()")
}

CFlagInfoViewRow::CFlagInfoViewRow(DWORD rowId, const CLapRow* flag, const CLapRow* next)
    : CBaseViewRow(rowId), m_flag(flag), m_next(next) {}

std::string CFlagInfoViewRow::FlagName(DWORD flags) {
    const int kind = CLapRow::FlagKind(flags);
    // The kind is tested first, so for these three kinds the colour in the same flags word plays
    // no part in the name.
    if (kind == CLapRow::kWhite || kind == CLapRow::kFinish || kind == CLapRow::kExtra)
        return FlagKindToString(static_cast<BYTE>(kind));
    return FlagColorToString(static_cast<BYTE>(CLapRow::FlagColour(flags)));
}

// A flag given at 10:00:00 on lead lap 4 and followed by one at 10:03:20 on lead lap 6 shows both
// times, 3:20, the flag's name, lap 4 and 2 laps.
void CFlagInfoViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(static_cast<INT64>(m_flag->GetPassingTime()));
        AddData(static_cast<INT64>(m_next->GetPassingTime()));
        AddData(static_cast<INT64>(m_next->GetPassingTime() - m_flag->GetPassingTime()));
        AddData(FlagName(m_flag->GetFlags()));
        AddData(static_cast<DWORD>(m_flag->GetLeadLap()));
        AddData(static_cast<DWORD>(m_next->GetLeadLap() - m_flag->GetLeadLap()));
    }
    QRV_CATCH("CFlagInfoViewRow::UpdateRow()")
}

// ---- leaders ----

CLeaderView::CLeaderView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

// m_customFields has to be set before the first OnNotify: each row passes it to AddCompetitor, so
// that the competitor cells match the columns made here. Both calls use detail level 1 for the
// same reason.
int CLeaderView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        m_customFields = CompetitorToColumns(1);
        AddColumn(kColumnInteger, "lgHeader_FromLap", 50, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_FromTime", 80, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_Begin", 80, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_ToLap", 50, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTm", 80, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_End", 80, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_TotalLaps", 50, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTime", 80, kAlignRight);
        if (GetRun()->GetLoadingFlag() == 0)
            OnNotify(ENotifyKind::All, nullptr);
        return 1;
    }
    QRV_CATCH("CLeaderView::OnInitialize()")
}

// An empty history returns before ClearRows, so rows built earlier stay in place and no message
// goes out.
void CLeaderView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All || GetRun() == nullptr)
            return;
        const auto& history = GetRun()->GetLeaderHistory();
        if (history.empty())
            return;
        ClearRows();
        for (size_t i = 0; i < history.size(); ++i)
            AppendRow(std::make_unique<CLeaderViewRow>(static_cast<DWORD>(i), history[i],
                                                       i + 1 < history.size() ? &history[i + 1] : nullptr,
                                                       m_customFields))
                ->UpdateRow(GetData());
        BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CLeaderView::OnNotify()")
}

CLeaderViewRow::CLeaderViewRow(DWORD rowId, const SLeaderRecord& entry, const SLeaderRecord* next,
                               int customFields)
    : CBaseViewRow(rowId), m_entry(entry), m_customFields(customFields) {
    // Without a next record m_next stays empty, which makes UpdateRow take the end of the period
    // from the leader's own result row.
    if (next != nullptr)
        m_next = *next;
}

// A period that began at lap 5 and whose next record stands at lap 12 shows from 5, to 12 and 7
// laps led. The time led is the difference of the two passing times, not of the race times in the
// other cells. The record is a copy but its result row is not, so that row must still exist here.
void CLeaderViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        const CResultRow& leader = *m_entry.row;
        ResetRow();
        AddCompetitor(*leader.GetCompetitor(), 1, 0, m_customFields);
        AddData(m_entry.laps);
        AddData(static_cast<INT64>(m_entry.totalTime));
        AddData(static_cast<INT64>(m_entry.lastPassingTime));
        const int toLap = m_next.has_value() ? m_next->laps : leader.GetLaps();
        const QRVTIME toTime = m_next.has_value() ? m_next->totalTime : leader.GetTotalTime();
        const QRVTIME end = m_next.has_value() ? m_next->lastPassingTime : leader.GetLastPassingTime();
        AddData(toLap);
        AddData(static_cast<INT64>(toTime));
        AddData(static_cast<INT64>(end));
        AddData(toLap - m_entry.laps);
        AddData(static_cast<INT64>(end - m_entry.lastPassingTime));
    }
    QRV_CATCH("CLeaderViewRow::UpdateRow()")
}

/*
 * Turns the notifications of one run's lap view into passing records and hands them to the race
 * and qualifying monitor. An added row goes through MakeRecordJ, which returns the text to hand on
 * or nothing, and notes the id of an unassigned row in m_waiting on the way. A changed row counts
 * only if its id stands in that set, so adding and modifying are tied together through it.
 * Removing, clearing and disconnecting take ids out again. The handlers that act compare the
 * notifying view with m_lapView first, so a view that is not the current one changes nothing.
 */
#include "server/datafeed/KelsantPassings.h"

#include "client/RMComm.h"
#include "datamodel/LapRowWire.h"
#include "kernel/QRVException.h"
#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/KelsantRecord.h"

namespace {

constexpr DWORD kNoCompetitor = 0xFFFFFFFF;

// A lap row's time for $J: the no-time value counts as 0.
std::string PassingTime(QRVTIME time) {
    return Quoted(GetTimeAsKSString(time == QRVTIME_NONE ? 0 : time, 3));
}

}  // namespace

CKelsantPassings::CKelsantPassings(CKelsantHost* datafeed, CRMComm* client, CKelsantRaceQual* raceMonitor)
    : m_datafeed(datafeed), m_client(client), m_raceMonitor(raceMonitor) {}

CKelsantPassings::~CKelsantPassings() = default;

// kNoRun returns before anything is touched, so a view already followed stays followed. m_lapView
// is set before Attach because the handlers ignore notifications from a view that is not
// m_lapView.
void CKelsantPassings::OnConnect(DWORD runId) {
    QRV_TRY {
        if (runId == kNoRun)
            return;
        if (m_lapView != nullptr)
            OnDisconnect();
        m_lapView = m_client->CreateLapView(runId, 0);
        Attach(m_lapView);
    }
    QRV_CATCH("CKelsantPassings::OnConnect()")
}

// m_lapView is emptied before Detach, so a notification arriving during the detach no longer
// matches and cannot put ids back into m_waiting.
void CKelsantPassings::OnDisconnect() {
    QRV_TRY {
        CRMLapView* lapView = m_lapView;
        m_lapView = nullptr;
        m_waiting.clear();
        if (lapView != nullptr)
            Detach(lapView, 1);
    }
    QRV_CATCH("CKelsantPassings::OnDisconnect()")
}

void CKelsantPassings::OnSubjectRemoved(CRMLapView* lapView) {
    if (lapView == m_lapView) {
        m_lapView = nullptr;
        m_waiting.clear();
    }
}

// The car number comes from the race view at this moment; a competitor without a row there still
// gets a record, with an empty quoted number.
std::string CKelsantPassings::MakeRecordJ(const CRMLapViewRow& row) {
    QRV_TRY {
        const int kind = row.GetRowKind();
        const DWORD competitor = row.GetCompetitorID();
        if (kind == SLapRowWire::kRowTransponder ||
            ((kind == SLapRowWire::kRowPhotocell || kind == SLapRowWire::kRowPhotocell2 ||
              kind == SLapRowWire::kRowManual) &&
             competitor != kNoCompetitor))
            return KSRecord("J", {Quoted(m_raceMonitor->GetCarNumber(competitor)),
                                  PassingTime(row.GetLapTime()), PassingTime(row.GetElapsedTime())});
        if ((row.IsPhotoCell() || row.IsManual()) && competitor == kNoCompetitor)
            m_waiting.insert(row.GetID());
        return {};
    }
    QRV_CATCH("CKelsantPassings::MakeRecordJ()")
}

// The rows of a load are the run's history: no record.
void CKelsantPassings::OnNotifyAll(CRMLapView* /*lapView*/) {}

void CKelsantPassings::OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        if (lapView != m_lapView || row == nullptr)
            return;
        const std::string text = MakeRecordJ(*row);
        if (!text.empty())
            m_raceMonitor->PassingReceived(row->GetCompetitorID(), text);
    }
    QRV_CATCH("CKelsantPassings::OnNotifyAdd()")
}

// Example: photocell row 41 is added without a competitor and waits. A change assigns competitor
// 7: the record goes out under 7 and 41 is erased. The next change of row 41 finds no waiting id
// and is skipped. Rows that came with the initial load never entered m_waiting, so assigning them
// later makes no record either.
void CKelsantPassings::OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) {
    QRV_TRY {
        if (lapView != m_lapView)
            return;
        for (const CRMLapViewRow* row : rows) {
            if (row == nullptr || !(row->IsPhotoCell() || row->IsManual()) ||
                row->GetCompetitorID() == kNoCompetitor || m_waiting.count(row->GetID()) == 0)
                continue;
            const std::string text = MakeRecordJ(*row);
            if (!text.empty())
                m_raceMonitor->PassingReceived(row->GetCompetitorID(), text);
            m_waiting.erase(row->GetID());
        }
    }
    QRV_CATCH("CKelsantPassings::OnNotifyModify()")
}

// A row that left the time order is no passing of its own any more: a photocell impulse claimed
// by a transponder passing shows on that passing's row.
void CKelsantPassings::OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        if (lapView == m_lapView && row != nullptr)
            m_waiting.erase(row->GetID());
    }
    QRV_CATCH("CKelsantPassings::OnNotifyRemove()")
}

void CKelsantPassings::OnNotifyClear(CRMLapView* lapView) {
    QRV_TRY {
        if (lapView == m_lapView)
            m_waiting.clear();
    }
    QRV_CATCH("CKelsantPassings::OnNotifyClear()")
}

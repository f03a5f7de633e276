/*
 * Keeps one run's lap rows in step with the server's messages and passes the changes on to the
 * attached observers. Incoming records become rows that are owned by the id list; those with a
 * passing time are also linked by raw pointer into a second, time-ordered list, so the pointers
 * must go before the rows are freed. View and observer each list the other, and both sides have to
 * be updated when they part. The operator's edits take a separate path: they wait in two queues
 * until Synchronize sends them and leave the held rows untouched.
 */
#include "client/RMLapView.h"

#include <algorithm>

#include "client/RMData.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/Run.h"
#include "kernel/BaseModule.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// The label of a flag row: by flag kind, and for colour flags by colour; none for the rest.
const char* FlagLabel(int kind, int colour) {
    static const char* const kColours[] = {"lgLabel_Warmup_Flag", "lgLabel_Green_Flag", "lgLabel_Yellow_Flag",
                                           "lgLabel_YellowNC_Flag", "lgLabel_Red_Flag"};
    switch (kind) {
        case 0:
            // The colour comes from a three-bit field, so 0 to 7 can arrive while the table has
            // five entries: 2 gives the yellow label, 5 to 7 give none. The other flag kinds
            // ignore the colour.
            return colour < 5 ? kColours[colour] : nullptr;
        case 1:
            return "lgLabel_White_Flag";
        case 2:
            return "lgLabel_Finish_Flag";
        case 3:
            return "lgLabel_Extra_Flag";
        default:
            return nullptr;
    }
}

}  // namespace

// ---- CRMLapViewObserver ----

CRMLapViewObserver::~CRMLapViewObserver() {
    // The list is swapped out first, so the loop walks a private copy. CRMLapView::Detach calls no
    // observer method, which matters here because the derived part of this object is already
    // destroyed.
    std::vector<CRMLapView*> lapViews;
    lapViews.swap(m_lapViews);
    for (CRMLapView* lapView : lapViews)
        QRVRunOutermost(
            "CRMLapViewObserver::~CRMLapViewObserver()", [this, lapView] { lapView->Detach(this, 1); },
            ReportTo("Lap-view observer not detached"));
}

// The lap view is listed before its own Attach runs, because that call may deliver OnNotifyAll at
// once and the observer should already find the view in GetLapViews.
void CRMLapViewObserver::Attach(CRMLapView* lapView) {
    QRV_TRY {
        if (lapView == nullptr)
            return;
        if (std::find(m_lapViews.begin(), m_lapViews.end(), lapView) == m_lapViews.end())
            m_lapViews.push_back(lapView);
        lapView->Attach(this);
    }
    QRV_CATCH("CRMLapViewObserver::Attach()")
}

void CRMLapViewObserver::Detach(CRMLapView* lapView, int send) {
    QRV_TRY {
        if (lapView == nullptr)
            return;
        std::erase(m_lapViews, lapView);
        lapView->Detach(this, send);
    }
    QRV_CATCH("CRMLapViewObserver::Detach()")
}

// ---- CRMLapView ----

CRMLapView::CRMLapView(CRun* run, int option, CRMData* data, CBaseModule* module)
    : m_module(module), m_runId(run != nullptr ? run->GetID() : QRV_NO_ID), m_option(option), m_data(data) {}

CRMLapView::~CRMLapView() {
    std::vector<CRMLapViewObserver*> observers;
    observers.swap(m_observers);
    for (CRMLapViewObserver* observer : observers) {
        // The observer forgets this view before it is called, so an observer that destroys itself
        // inside OnSubjectRemoved does not try to detach from a view that is half gone.
        std::erase(observer->m_lapViews, this);
        QRVRunOutermost(
            "CRMLapView::~CRMLapView()", [this, observer] { observer->OnSubjectRemoved(this); },
            ReportTo("Lap-view observer failed"));
    }
    m_timeOrder.clear();
    m_rowsById.clear();
}

// An observer that joins a view whose rows are still on their way hears nothing yet; OnAllPassings
// reaches it together with the others.
void CRMLapView::Attach(CRMLapViewObserver* observer) {
    QRV_TRY {
        if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            m_observers.push_back(observer);
        if (m_observers.size() <= 1)
            SendRequest(LapRowMessage::kLapViewAttach);
        else if (m_allRowsReceived)
            observer->OnNotifyAll(this);
    }
    QRV_CATCH("CRMLapView::Attach()")
}

void CRMLapView::Detach(CRMLapViewObserver* observer, int send) {
    QRV_TRY {
        std::erase(m_observers, observer);
        if (!m_observers.empty())
            return;
        if (send != 0)
            SendRequest(LapRowMessage::kLapViewDetach);
        Clear();
    }
    QRV_CATCH("CRMLapView::Detach()")
}

// The time order goes first: it holds plain pointers to the rows that the second line frees.
// Observers are not told here, so a caller that needs them to know must notify them itself.
void CRMLapView::Clear() {
    QRV_TRY {
        m_timeOrder.clear();
        m_rowsById.clear();
    }
    QRV_CATCH("CRMLapView::Clear()")
}

template <class Call>
void CRMLapView::ForEachObserver(const Call& call) {
    // A copy: an observer may attach or detach others while it is called.
    const std::vector<CRMLapViewObserver*> observers = m_observers;
    // The live list is searched before each call and only pointer values are compared, so an
    // observer destroyed earlier in the round is never dereferenced. One attached during the round
    // is not in the copy and is not called in this round.
    for (CRMLapViewObserver* observer : observers)
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            call(*observer);
}

void CRMLapView::NotifyAll() {
    QRV_TRY {
        ForEachObserver([this](CRMLapViewObserver& observer) { observer.OnNotifyAll(this); });
    }
    QRV_CATCH("CRMLapView::NotifyAll()")
}

void CRMLapView::NotifyAdd(CRMLapViewRow* row) {
    QRV_TRY {
        ForEachObserver([this, row](CRMLapViewObserver& observer) { observer.OnNotifyAdd(this, row); });
    }
    QRV_CATCH("CRMLapView::NotifyAdd()")
}

void CRMLapView::NotifyModify(const std::vector<CRMLapViewRow*>& rows) {
    QRV_TRY {
        ForEachObserver([this, &rows](CRMLapViewObserver& observer) { observer.OnNotifyModify(this, rows); });
    }
    QRV_CATCH("CRMLapView::NotifyModify()")
}

void CRMLapView::NotifyRemove(CRMLapViewRow* row) {
    QRV_TRY {
        ForEachObserver([this, row](CRMLapViewObserver& observer) { observer.OnNotifyRemove(this, row); });
    }
    QRV_CATCH("CRMLapView::NotifyRemove()")
}

void CRMLapView::NotifyClear() {
    QRV_TRY {
        ForEachObserver([this](CRMLapViewObserver& observer) { observer.OnNotifyClear(this); });
    }
    QRV_CATCH("CRMLapView::NotifyClear()")
}

// Sets competitor and display text together, since GetName shows the text only while the
// competitor is null. It runs for new rows and again after a change, so each branch must overwrite
// what the previous state left behind.
void CRMLapView::CheckCompetitor(CRMLapViewRow* row, int kind) {
    QRV_TRY {
        if (row->GetCompetitorID() == 0xFFFFFFFF) {
            row->SetAlternative(CProgramContext::Translate(kind == SLapRowWire::kRowManual
                                                               ? "lgLabel_Unassigned_Manual"
                                                               : "lgLabel_Unassigned_Photocell"));
            row->SetCompetitor(nullptr);
            return;
        }
        CBaseCompetitor* competitor =
            m_data != nullptr ? m_data->CompetitorFind(m_runId, row->GetCompetitorID()) : nullptr;
        row->SetCompetitor(competitor);
        if (competitor == nullptr) {
            // The id is set but no competitor was found for it: an older label, such as the
            // unassigned one, must not stay on the row.
            row->SetAlternative({});
        } else if (competitor->GetCarRegistration().empty()) {
            // A placeholder: the transponder that belongs to no competitor stands in for a name.
            const DWORD transponder = competitor->GetTransponder(0);
            // m_data needs no test here, as a competitor can only have been found through it. A
            // translation with short number 12 gives the text "--- 12 ---"; without one the
            // transponder itself is written out.
            const CBaseTxTranslation* translation = m_data->TxTranslationFind(transponder);
            row->SetAlternative(
                "--- " +
                (translation != nullptr ? translation->GetShortNumber() : TransponderToString(transponder)) +
                " ---");
            // With the placeholder's pointer kept, GetName would ask the competitor and the text
            // just built would not be shown.
            row->SetCompetitor(nullptr);
        }
    }
    QRV_CATCH("CRMLapView::CheckCompetitor()")
}

// The size test covers the whole record, id included, before anything is read. The pool scope
// encloses only the allocation of the row. The kind can be asked for only after MessageToViewRow,
// because it is taken from the flags read there.
std::unique_ptr<CRMLapViewRow> CRMLapView::CreateLapRow(CKXBuffer& message) {
    QRV_TRY {
        if (message.GetBytesLeft() < SLapRowWire::kSize)
            ThrowQRVException("Lap row cut short.");
        DWORD id = 0;
        message >> id;
        std::unique_ptr<CRMLapViewRow> row;
        {
            CRMRowPool::CScope scope(m_rowPool);
            row = std::make_unique<CRMLapViewRow>();
        }
        row->SetID(id);
        row->MessageToViewRow(message);
        const int kind = row->GetRowKind();
        if (kind == SLapRowWire::kRowFlag) {
            if (const char* label = FlagLabel(row->GetFlagKind(), row->GetFlagColour()))
                row->SetAlternative(CProgramContext::Translate(label));
        } else if (kind == SLapRowWire::kRowTransponder || kind == SLapRowWire::kRowPhotocell ||
                   kind == SLapRowWire::kRowManual) {
            CheckCompetitor(row.get(), kind);
        }
        return row;
    }
    QRV_CATCH("CRMLapView::CreateLapRow()")
}

// The result alone does not say whether the id is held, so callers compare the id at the place.
// With rows 10, 20 and 30, id 20 gives its own row, 25 gives the place of 30, and 40 gives the end
// without a search.
std::vector<std::unique_ptr<CRMLapViewRow>>::const_iterator CRMLapView::RowPlace(DWORD id) const {
    if (m_rowsById.empty() || m_rowsById.back()->GetID() < id)
        return m_rowsById.end();
    return std::lower_bound(
        m_rowsById.begin(), m_rowsById.end(), id,
        [](const std::unique_ptr<CRMLapViewRow>& row, DWORD wanted) { return row->GetID() < wanted; });
}

// For a held id the whole new row is copied over, competitor and text included, and the temporary
// one is freed on return. An insertion in the middle shifts only the owning pointers; the rows
// keep their addresses, so the time order stays valid.
CRMLapViewRow* CRMLapView::AddLapRowToMap(std::unique_ptr<CRMLapViewRow> row, bool* wasHeld) {
    QRV_TRY {
        const auto place = RowPlace(row->GetID());
        *wasHeld = place != m_rowsById.end() && (*place)->GetID() == row->GetID();
        if (*wasHeld) {
            // In place: observers may hold the row.
            **place = *row;
            return place->get();
        }
        return m_rowsById.insert(place, std::move(row))->get();
    }
    QRV_CATCH("CRMLapView::AddLapRowToMap()")
}

// Searches by pointer through the whole list. A search by time would not do, since a row's time
// may have just been changed in place and its position be out of date.
bool CRMLapView::IsInTimeOrder(const CRMLapViewRow* row) const {
    return std::find(m_timeOrder.begin(), m_timeOrder.end(), row) != m_timeOrder.end();
}

void CRMLapView::SortTimeOrder() {
    std::sort(m_timeOrder.begin(), m_timeOrder.end(), &CRMLapView::LapRowViewSort);
}

// The row id breaks ties, so the order is the same after every sort: time 1000 with id 7, then
// time 1000 with id 9, then time 1001 with id 3.
bool CRMLapView::LapRowViewSort(const CRMLapViewRow* a, const CRMLapViewRow* b) {
    if (a->GetPassingTime() != b->GetPassingTime())
        return a->GetPassingTime() < b->GetPassingTime();
    return a->GetID() < b->GetID();
}

// The old rows are already freed when OnNotifyAll arrives, so observers must replace the row
// pointers they hold and not read through them. The time order is filled only after repeated ids
// are dropped, or it could point at a freed row.
void CRMLapView::OnAllPassings(CKXBuffer& message) {
    QRV_TRY {
        // The count is checked against the bytes before the held rows go.
        const DWORD count = SLapRowWire::ReadCount(message);
        m_allRowsReceived = true;
        Clear();
        m_rowsById.reserve(count);
        for (DWORD i = 0; i < count; ++i)
            m_rowsById.push_back(CreateLapRow(message));
        // In id order, once each: a row id repeated within the load holds its last record.
        std::stable_sort(m_rowsById.begin(), m_rowsById.end(),
                         [](const std::unique_ptr<CRMLapViewRow>& a,
                            const std::unique_ptr<CRMLapViewRow>& b) { return a->GetID() < b->GetID(); });
        std::size_t kept = 0;
        for (std::size_t at = 0; at < m_rowsById.size(); ++at) {
            // Compacts in place, with kept as the number of rows settled so far. For ids 5, 7, 7,
            // 9 the second 7 replaces the first in slot 1, then 9 moves from slot 3 to slot 2 and
            // the list is cut to three. The stable sort makes the later record of an id the one
            // that remains.
            if (kept > 0 && m_rowsById[kept - 1]->GetID() == m_rowsById[at]->GetID())
                m_rowsById[kept - 1] = std::move(m_rowsById[at]);
            else if (kept++ != at)
                m_rowsById[kept - 1] = std::move(m_rowsById[at]);
        }
        m_rowsById.resize(kept);
        m_timeOrder.reserve(m_rowsById.size());
        for (const auto& row : m_rowsById)
            if (row->HasPassingTime())
                m_timeOrder.push_back(row.get());
        SortTimeOrder();
        NotifyAll();
    }
    QRV_CATCH("CRMLapView::OnAllPassings()")
}

// The row must not be in the time order yet, as nothing here looks for it. A time equal to the
// newest is appended. The newest time is set before the notification, so an observer that asks for
// it gets the new value.
void CRMLapView::InsertLapRow(CRMLapViewRow* row) {
    QRV_TRY {
        if (row->GetPassingTime() < m_newestTime) {
            AddOutOfSequenceLapRow(row);
            return;
        }
        m_timeOrder.push_back(row);
        m_newestTime = row->GetPassingTime();
        NotifyAdd(row);
    }
    QRV_CATCH("CRMLapView::InsertLapRow()")
}

// A new row without a passing time is stored by id and nobody is told. A held row that gets its
// first time is treated like a new one and announced with OnNotifyAdd.
void CRMLapView::OnAddLapRow(CKXBuffer& message) {
    QRV_TRY {
        bool wasHeld = false;
        CRMLapViewRow* row = AddLapRowToMap(CreateLapRow(message), &wasHeld);
        if (!row->HasPassingTime() && !IsInTimeOrder(row))
            return;
        if (!wasHeld || !IsInTimeOrder(row)) {
            InsertLapRow(row);
            return;
        }
        // A row the time order holds already arrived again: it has changed in place.
        SortTimeOrder();
        NotifyModify({row});
    }
    QRV_CATCH("CRMLapView::OnAddLapRow()")
}

// Walks back from the end, so a slightly late row costs few steps. With times 100, 200, 300 and a
// new 200, it passes 300 and 200, inserts at index 1 and reports those two as modified, since
// their positions moved. The list of rows behind may be empty.
void CRMLapView::AddOutOfSequenceLapRow(CRMLapViewRow* row) {
    QRV_TRY {
        std::vector<CRMLapViewRow*> behind;
        auto at = m_timeOrder.end();
        while (at != m_timeOrder.begin() && (*(at - 1))->GetPassingTime() >= row->GetPassingTime()) {
            --at;
            behind.push_back(*at);
        }
        m_timeOrder.insert(at, row);
        NotifyAdd(row);
        NotifyModify(behind);
    }
    QRV_CATCH("CRMLapView::AddOutOfSequenceLapRow()")
}

void CRMLapView::OnModifyLapRows(CKXBuffer& message) {
    QRV_TRY {
        const DWORD count = SLapRowWire::ReadCount(message);
        std::vector<CRMLapViewRow*> changed;
        for (DWORD i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            CRMLapViewRow* row = RowFind(id);
            if (row == nullptr) {
                // The record of an unknown id still has to be read off the message, otherwise the
                // next id would be taken from the middle of it.
                CRMLapViewRow scratch;
                scratch.MessageToViewRow(message);
                continue;
            }
            row->MessageToViewRow(message);
            const int kind = row->GetRowKind();
            if (kind != SLapRowWire::kRowFlag)
                CheckCompetitor(row, kind);
            // A photocell row can lose its time through a change. It then leaves the time order
            // but stays findable by id, and is reported as removed instead of modified.
            if (row->IsPhotoCell() && !row->HasPassingTime()) {
                auto at = std::find(m_timeOrder.begin(), m_timeOrder.end(), row);
                if (at != m_timeOrder.end()) {
                    m_timeOrder.erase(at);
                    NotifyRemove(row);
                }
                continue;
            }
            // The reverse case: a photocell row that now has a time enters the order. Sorting at
            // once puts it in its place before OnNotifyAdd; it is also reported with the changed
            // rows afterwards.
            if (row->IsPhotoCell() && !IsInTimeOrder(row)) {
                m_timeOrder.push_back(row);
                SortTimeOrder();
                NotifyAdd(row);
            }
            changed.push_back(row);
        }
        if (changed.empty())
            return;
        SortTimeOrder();
        NotifyModify(changed);
    }
    QRV_CATCH("CRMLapView::OnModifyLapRows()")
}

// The rows are freed before the call goes out, so in OnNotifyClear observers may only drop their
// row pointers.
void CRMLapView::OnClearAllPassings() {
    QRV_TRY {
        Clear();
        NotifyClear();
    }
    QRV_CATCH("CRMLapView::OnClearAllPassings()")
}

// The queue owns the row; the caller fills it in through the returned pointer, which ends when
// Synchronize has sent the row.
CRMModifyLapViewRow* CRMLapView::QueueNewRow() {
    QRV_TRY {
        m_newRows.push_back(std::make_unique<CRMModifyLapViewRow>());
        return m_newRows.back().get();
    }
    QRV_CATCH("CRMLapView::QueueNewRow()")
}

// The copy carries the row id, which tells the server which row is meant, but starts without
// competitor and display text. Queueing one row twice sends two records.
CRMModifyLapViewRow* CRMLapView::QueueModifiedRow(const CRMLapViewRow& row) {
    QRV_TRY {
        auto copy = std::make_unique<CRMModifyLapViewRow>();
        *copy = row;
        m_modifiedRows.push_back(std::move(copy));
        return m_modifiedRows.back().get();
    }
    QRV_CATCH("CRMLapView::QueueModifiedRow()")
}

void CRMLapView::WriteRunID(CKXBuffer& message) const {
    message << m_runId;
}

void CRMLapView::SendRequest(WORD code) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(code, m_module);
        WriteRunID(*message);
        *message << m_option;
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CRMLapView::SendRequest()")
}

// Three new and two changed rows make four messages. The changed rows share one message and are
// dropped only after it has been sent, so a failure there leaves all of them queued.
void CRMLapView::Synchronize() {
    QRV_TRY {
        // Each row leaves its queue once it is sent: a failure part-way sends nothing twice.
        while (!m_newRows.empty()) {
            auto message = std::make_unique<CMessage>(LapRowMessage::kLapRowAdd, m_module);
            WriteRunID(*message);
            m_newRows.front()->ViewRowToMessage(*message);
            m_module->Send(std::move(message));
            m_newRows.pop_front();
        }
        if (m_modifiedRows.empty())
            return;
        auto message = std::make_unique<CMessage>(LapRowMessage::kLapRowsModify, m_module);
        WriteRunID(*message);
        *message << static_cast<int>(m_modifiedRows.size());
        for (const auto& row : m_modifiedRows)
            row->ViewRowToMessage(*message);
        m_module->Send(std::move(message));
        m_modifiedRows.clear();
    }
    QRV_CATCH("CRMLapView::Synchronize()")
}

// RowPlace also answers with the place where an unknown id would go, hence the second comparison.
CRMLapViewRow* CRMLapView::RowFind(DWORD id) const {
    const auto place = RowPlace(id);
    return place != m_rowsById.end() && (*place)->GetID() == id ? place->get() : nullptr;
}

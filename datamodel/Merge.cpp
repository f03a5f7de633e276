/*
 * Keeps one merge, its rows and its announcements in step with server messages, and sends the
 * operator's queued edits. ProcessMessage dispatches by code: announcement codes go to the
 * announcement container, record and row codes to the handlers here. Row handlers collect the
 * affected rows in the changed or removed list, run the hook, notify observers and then empty the
 * list, so the list is meaningful only during those calls. Edits travel the other way: copies of
 * held rows wait in queues until Synchronize turns each non-empty queue into one message.
 */
#include "datamodel/Merge.h"

#include <algorithm>
#include <exception>

#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/RecordIO.h"
#include "datamodel/Track.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// A row count of a row message: 0 or below reads nothing; more rows than the bytes left can hold
// is damage and throws before anything is read.
int ReadRowCount(CMessage& message, DWORD minimumItemSize) {
    // The count is read as signed, so 0xFFFFFFFF arrives as -1 and yields 0 rows rather than a
    // huge loop.
    QRV_TRY {
        int count = 0;
        message >> count;
        if (count <= 0)
            return 0;
        RecordCheckCount(message, count, minimumItemSize);
        return count;
    }
    QRV_CATCH("ReadRowCount()")
}

}  // namespace

CMerge::CMerge(CBaseModule* module)
    : m_module(module), m_announcementContainer(std::make_unique<CAnnouncementContainer>(module, this)) {
    SetAnnouncementContainer(m_announcementContainer.get());
}

// The base's pointer is cleared before the container it refers to is destroyed. The container was
// constructed with a pointer to this merge, so it goes while the merge's other members still
// exist.
CMerge::~CMerge() {
    SetAnnouncementContainer(nullptr);
    m_announcementContainer.reset();
    MergeRowsClear();
    m_modify.clear();
    m_remove.clear();
}

void CMerge::MergesNotify(ENotifyKind kind) {
    QRV_TRY {
        if (m_data != nullptr)
            m_data->MergesNotify(kind, this);
    }
    QRV_CATCH("CMerge::MergesNotify()")
}

// ---- the record ----

bool CMerge::OnAddMerge(CMessage& message) {
    // The track and event are resolved before the hook runs, so hook and observers find them
    // matching the new record. A record from the complete data set is stored silently and returns
    // false.
    QRV_TRY {
        MessageToMerge(message);
        UpdateTrackEvent();
        if (message.GetCode() == DataMessage::kGetAll)
            return false;
        OnAddMerge();
        MergesNotify(ENotifyKind::Add);
        return true;
    }
    QRV_CATCH("CMerge::OnAddMerge()")
}

void CMerge::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove:
                ProcessAnnouncementMessage(message);
                break;
            case DataMessage::kMergeModify:
                OnModifyMerge(message);
                break;
            case DataMessage::kMergeRowsAdd:
                OnAddMergeRows(message);
                break;
            case DataMessage::kMergeRowsModify:
                OnModifyMergeRows(message);
                break;
            case DataMessage::kMergeRowsRemove:
                OnRemoveMergeRows(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CMerge::ProcessMessage()")
}

// The old deleted state is saved before the record is overwritten, because the notification kind
// depends on the change: false to true is Remove, true to false is Add, and anything else,
// including deleted both times, is Modify.
void CMerge::OnModifyMerge(CMessage& message) {
    QRV_TRY {
        OnBeginModifyMerge();
        const bool wasDeleted = IsDeleted();
        MessageToMerge(message);
        UpdateTrackEvent();
        OnEndModifyMerge();
        ENotifyKind kind = ENotifyKind::Modify;
        if (!wasDeleted && IsDeleted())
            kind = ENotifyKind::Remove;
        else if (wasDeleted && !IsDeleted())
            kind = ENotifyKind::Add;
        MergesNotify(kind);
    }
    QRV_CATCH("CMerge::OnModifyMerge()")
}

// Follows the record's event id to the event, and the event's track id to the track. It runs after
// every read of the record, because that may have changed the event id. Without a data root, or
// when the event is not found, both pointers are set to null instead of keeping earlier ones.
void CMerge::UpdateTrackEvent() {
    QRV_TRY {
        Cevent* event = nullptr;
        CTrack* track = nullptr;
        if (m_data != nullptr) {
            event = m_data->GetEvents().Find(m_eventId);
            if (event != nullptr)
                track = m_data->GetTracks().Find(event->GetTrackID());
        }
        SetTrackEvent(track, event);
    }
    QRV_CATCH("CMerge::UpdateTrackEvent()")
}

// ---- rows ----

void CMerge::ListChanged(CBaseMergeRow* row) {
    // Observers should meet a row once even if a message names it twice, so the list is searched
    // by pointer before adding.
    QRV_TRY {
        if (std::find(m_changedRows.begin(), m_changedRows.end(), row) == m_changedRows.end())
            m_changedRows.push_back(row);
    }
    QRV_CATCH("CMerge::ListChanged()")
}

// With `changed` false the rows are stored without being listed, which is how MessageToMergeRows
// loads them with no hook or notification.
void CMerge::ReadRows(CMessage& message, int count, bool changed) {
    QRV_TRY {
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            auto row = std::make_unique<CBaseMergeRow>();
            row->MessageToMergeRow(message);
            row->SetID(id);
            // Ownership moves into the merge here, so the list below has to take the returned
            // pointer; `row` has been moved from.
            CBaseMergeRow* stored = MergeRowAdd(std::move(row));
            if (changed)
                ListChanged(stored);
        }
    }
    QRV_CATCH("CMerge::ReadRows()")
}

// The no-argument calls are the hooks, not the message handlers of the same name. The changed list
// has to stay filled until both hook and observers have run, since it tells them which rows are
// concerned.
void CMerge::AnnounceChangedRows(ENotifyKind kind) {
    QRV_TRY {
        try {
            if (kind == ENotifyKind::Add)
                OnAddMergeRows();
            else
                OnModifyMergeRows();
            MergeRowsNotify(kind);
        } catch (...) {
            // Emptied on failure too, otherwise the next add or modify message would announce
            // these rows again.
            m_changedRows.clear();
            throw;
        }
        m_changedRows.clear();
    }
    QRV_CATCH("CMerge::AnnounceChangedRows()")
}

void CMerge::MessageToMergeRows(CMessage& message) {
    QRV_TRY {
        ReadRows(message, ReadRowCount(message, CBaseMergeRow::kMessageMinimumSize), false);
    }
    QRV_CATCH("CMerge::MessageToMergeRows()")
}

void CMerge::OnAddMergeRows(CMessage& message) {
    QRV_TRY {
        ReadRows(message, ReadRowCount(message, CBaseMergeRow::kMessageMinimumSize), true);
        AnnounceChangedRows(ENotifyKind::Add);
    }
    QRV_CATCH("CMerge::OnAddMergeRows()")
}

// A count of 0 returns before the announcement, so neither hook nor observers are called for it.
void CMerge::OnModifyMergeRows(CMessage& message) {
    QRV_TRY {
        const int count = ReadRowCount(message, CBaseMergeRow::kMessageMinimumSize);
        if (count == 0)
            return;
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            CBaseMergeRow* held = MergeRowFind(id);
            if (held == nullptr)
                return;
            // Read aside so that a damaged row leaves the held one as it was.
            CBaseMergeRow incoming;
            incoming.MessageToMergeRow(message);
            incoming.SetID(id);
            // The held object is updated in place and keeps its address, so pointers to it remain
            // usable, including the one listed next.
            held->TakeOver(incoming);
            ListChanged(held);
        }
        AnnounceChangedRows(ENotifyKind::Modify);
    }
    QRV_CATCH("CMerge::OnModifyMergeRows()")
}

// Rows are destroyed only after hook and observers have run, so these can still read what is going
// away. Each entry is just a 4-byte id, hence the minimum size of 4.
void CMerge::OnRemoveMergeRows(CMessage& message) {
    QRV_TRY {
        const int count = ReadRowCount(message, 4);
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            // Ids that are not held are skipped and repeats are dropped: for 7, 9, 7 with only 7
            // held, the list gets a single row.
            CBaseMergeRow* row = MergeRowFind(id);
            if (row != nullptr &&
                std::find(m_removedRows.begin(), m_removedRows.end(), row) == m_removedRows.end())
                m_removedRows.push_back(row);
        }
        std::exception_ptr failure;
        try {
            OnRemoveMergeRows();
            MergeRowsNotify(ENotifyKind::Remove);
        } catch (...) {
            // The exception is kept, not lost: it is rethrown once the rows are gone and the list
            // is empty. The ids are copied out first so that the removal loop never reads a row
            // that has already been removed.
            failure = std::current_exception();
        }
        // The removal is the server's and is applied even when an observer failed.
        std::vector<DWORD> ids;
        for (const CBaseMergeRow* row : m_removedRows)
            ids.push_back(row->GetID());
        for (DWORD id : ids)
            MergeRowRemove(id);
        m_removedRows.clear();
        if (failure)
            std::rethrow_exception(failure);
    }
    QRV_CATCH("CMerge::OnRemoveMergeRows()")
}

void CMerge::Clear() {
    QRV_TRY {
        // The changed and removed lists go too: they would point at destroyed rows.
        MergeRowsClear();
    }
    QRV_CATCH("CMerge::Clear()")
}

// Sorts a copy of the pointers by id, so the output does not depend on the row order and that
// order is left untouched.
void CMerge::MergeRowsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        std::vector<const CBaseMergeRow*> rows(GetRowOrder().begin(), GetRowOrder().end());
        std::sort(rows.begin(), rows.end(),
                  [](const CBaseMergeRow* a, const CBaseMergeRow* b) { return a->GetID() < b->GetID(); });
        message << static_cast<DWORD>(rows.size());
        for (const CBaseMergeRow* row : rows)
            row->MergeRowToMessage(message);
    }
    QRV_CATCH("CMerge::MergeRowsToMessage()")
}

// ---- announcements ----

void CMerge::ProcessAnnouncementMessage(CMessage& message) {
    QRV_TRY {
        m_announcementContainer->ProcessMessage(message);
    }
    QRV_CATCH("CMerge::ProcessAnnouncementMessage()")
}

// The hook runs before the observers; if it throws, they are not notified.
void CMerge::AddAnnouncement() {
    QRV_TRY {
        OnAddAnnouncements();
        AnnouncementsNotify(ENotifyKind::Add);
    }
    QRV_CATCH("CMerge::AddAnnouncement()")
}

void CMerge::ModifyAnnouncement() {
    QRV_TRY {
        OnModifyAnnouncement();
        AnnouncementsNotify(ENotifyKind::Modify);
    }
    QRV_CATCH("CMerge::ModifyAnnouncement()")
}

void CMerge::RemoveAnnouncement() {
    QRV_TRY {
        OnRemoveAnnouncement();
        AnnouncementsNotify(ENotifyKind::Remove);
    }
    QRV_CATCH("CMerge::RemoveAnnouncement()")
}

// With a null source the queued announcement keeps its default values. The returned pointer refers
// to the copy owned by the container.
CModifyAnnouncement* CMerge::AnnouncementGetNew(const CBaseAnnouncement* source) {
    QRV_TRY {
        auto announcement = std::make_unique<CModifyAnnouncement>();
        if (source != nullptr)
            *announcement = *source;
        return m_announcementContainer->AddNew(std::move(announcement));
    }
    QRV_CATCH("CMerge::AnnouncementGetNew()")
}

CModifyAnnouncement* CMerge::AnnouncementGetModify(DWORD announcementId) {
    QRV_TRY {
        return m_announcementContainer->GetModify(announcementId);
    }
    QRV_CATCH("CMerge::AnnouncementGetModify()")
}

void CMerge::AnnouncementForwardRemove(DWORD announcementId) {
    QRV_TRY {
        m_announcementContainer->ForwardRemove(announcementId);
    }
    QRV_CATCH("CMerge::AnnouncementForwardRemove()")
}

// ---- row edits ----

CModifyMergeRow* CMerge::MergeRowGetModify(DWORD rowId) {
    // The caller edits a copy; the held row stays unchanged until a modify message updates it. The
    // pointer survives further calls, because the queue holds unique_ptrs, but ends when SendQueue
    // clears the queue. Two calls for one id queue two copies.
    QRV_TRY {
        CBaseMergeRow* row = MergeRowFind(rowId);
        if (row == nullptr)
            return nullptr;
        auto copy = std::make_unique<CModifyMergeRow>();
        *copy = *row;
        m_modify.push_back(std::move(copy));
        return m_modify.back().get();
    }
    QRV_CATCH("CMerge::MergeRowGetModify()")
}

// Only queues the request; the held row stays in the merge until a remove message is processed.
void CMerge::MergeRowForwardRemove(DWORD rowId) {
    QRV_TRY {
        CBaseMergeRow* row = MergeRowFind(rowId);
        if (row == nullptr)
            return;
        auto copy = std::make_unique<CModifyMergeRow>();
        *copy = *row;
        m_remove.push_back(std::move(copy));
    }
    QRV_CATCH("CMerge::MergeRowForwardRemove()")
}

// Builds one message for the whole queue: merge id, count, then the entries. The queue is emptied
// only after Send returns, so an exception before that leaves the copies in place for the next
// Synchronize.
void CMerge::SendQueue(WORD code, Queue& queue) {
    QRV_TRY {
        if (queue.empty())
            return;
        auto message = std::make_unique<CMessage>(code, m_module);
        *message << m_id << static_cast<DWORD>(queue.size());
        for (const auto& copy : queue) {
            // A removal needs only the id, so three removals add 12 bytes after the count.
            if (code == DataMessage::kMergeRowsRemove)
                *message << copy->GetID();
            else
                copy->MergeRowToMessage(*message);
        }
        m_module->Send(std::move(message));
        // Only once the message is with the module: a failure before repeats nothing later.
        queue.clear();
    }
    QRV_CATCH("CMerge::SendQueue()")
}

// Announcements go first, even without a module; the row queues need one because SendQueue
// dereferences it. New rows precede modifications and removals. An exception in one step leaves
// the later queues unsent but still filled.
void CMerge::Synchronize() {
    QRV_TRY {
        m_announcementContainer->Synchronize(m_id);
        if (m_module == nullptr)
            return;
        SendQueue(DataMessage::kMergeRowsAdd, m_new);
        SendQueue(DataMessage::kMergeRowsModify, m_modify);
        SendQueue(DataMessage::kMergeRowsRemove, m_remove);
    }
    QRV_CATCH("CMerge::Synchronize()")
}

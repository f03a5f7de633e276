/*
 * Keeps a client copy of a server view in step with the server's messages and passes each change
 * on to the observers. A rows message is decoded, announced with a before-call, applied to the
 * rows by id, brought into display order and reported with an after-call. m_idToRow owns the data
 * rows; m_rowIndex, m_rows and m_changedRows only point to them, and rows taken out wait in
 * m_removedRows until the observers have read them. The first observer's attach requests the view
 * and the last one's detach empties it, possibly in the middle of a notification, so the handlers
 * look at m_observers again after a before-call.
 */
#include "client/RMView.h"

#include <algorithm>
#include <unordered_set>

#include "kernel/BaseModule.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/ScopeGuard.h"

// The place of one running notification loop: the next observer to call and the end of the
// observers it calls.
struct CRMView::Cursor {
    // Both are indexes into m_observers, not iterators: an attach during the loop may reallocate
    // the vector and a detach shifts its entries. Detach corrects them through m_cursors.
    size_t next = 0;
    size_t end = 0;
};

// A rows message decoded whole before it changes the view.
struct CRMView::Decoded {
    std::map<DWORD, std::string> groups;
    std::vector<CViewRowRecord> records;
};

namespace {

// The frame of a rows handler, whose trace entry names the view: "CRMView::OnAllRows(<name>)".
template <class Body>
void RunRowsHandler(const char* operation, const std::string& name, Body body) {
    // The trace text is made only for a failure: a race brings hundreds of messages a second.
    auto text = [&] { return std::string("CRMView::") + operation + "(" + name + ")"; };
    try {
        body();
    } catch (CQRVException* exception) {
        // The exception travels as a pointer. The bare throw passes the same object on with its
        // longer trace, so it must not be deleted here.
        exception->AddTrace(text());
        throw;
    } catch (...) {
        throw WrapCurrentException(text().c_str());
    }
}

}  // namespace

// ---- CRMViewObserver ---------------------------------------------------------------------------------

CRMViewObserver::~CRMViewObserver() {
    // Taken first: each detach would otherwise change the list being walked.
    std::vector<CRMView*> views;
    views.swap(m_views);
    for (CRMView* view : views) {
        // Each view gets its own guarded call, so that a failure at one is traced and the others
        // are still detached. The derived observer is already destroyed at this point;
        // CRMView::Detach only compares and erases the pointer and calls no virtual method of it.
        QRVRunOutermost(
            "CRMViewObserver::~CRMViewObserver()", [&] { view->Detach(this, 1); },
            [](CQRVExceptionPtr exception) { TraceText(exception->TraceLine()); });
    }
}

// The view is remembered before its own Attach runs, because that may call OnNotifyStructure and
// OnNotifyData at once. An observer that detaches inside those calls must find the view in
// m_views; listed afterwards, it would stay there as a left-over pointer.
void CRMViewObserver::Attach(CRMView* view) {
    QRV_TRY {
        if (view == nullptr)
            return;
        if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
            m_views.push_back(view);
        view->Attach(this);
    }
    QRV_CATCH("CRMViewObserver::Attach()")
}

// A view this observer is not attached to changes nothing: the erase matches no entry, and
// CRMView::Detach returns for an unlisted observer.
void CRMViewObserver::Detach(CRMView* view, int sendDetach) {
    QRV_TRY {
        if (view == nullptr)
            return;
        std::erase(m_views, view);
        view->Detach(this, sendDetach);
    }
    QRV_CATCH("CRMViewObserver::Detach()")
}

// The pointer goes first, so that the observer's destructor cannot reach the destroyed view later,
// even when OnSubjectRemoved throws. The view is not asked to detach, as it has already emptied
// its own list.
void CRMViewObserver::RemoveSubject(CRMView* view) {
    QRV_TRY {
        std::erase(m_views, view);
        OnSubjectRemoved(view);
    }
    QRV_CATCH("CRMViewObserver::RemoveSubject()")
}

// ---- CRMView: life ------------------------------------------------------------------------------------

CRMView::CRMView(const std::string& name, DWORD id, int privateFlag, int groupRows,
                 const CParameters& parameters, CRMData* data, CBaseModule* module)
    : m_name(name),
      m_id(id),
      m_private(privateFlag),
      m_groupRows(groupRows),
      m_module(module),
      m_data(data),
      m_parameters(parameters) {}

// The observer list is swapped out before the calls. An observer that answers OnSubjectRemoved
// with a Detach is then unlisted, so the call returns early and no detach message is sent from a
// view being destroyed.
CRMView::~CRMView() {
    Clear();
    std::vector<CRMViewObserver*> observers;
    observers.swap(m_observers);
    for (CRMViewObserver* observer : observers) {
        QRVRunOutermost(
            "CRMView::~CRMView()", [&] { observer->RemoveSubject(this); },
            [](CQRVExceptionPtr exception) { TraceText(exception->TraceLine()); });
    }
}

bool CRMView::CompareParameters(const CParameters& parameters) const {
    QRV_TRY {
        return m_parameters == parameters;
    }
    QRV_CATCH("CRMView::CompareParameters()")
}

void CRMView::ViewToMessage(CMessage& message) const {
    QRV_TRY {
        message << m_name << m_id;
        m_parameters.ParametersToBuffer(message);
    }
    QRV_CATCH("CRMView::ViewToMessage()")
}

// Does nothing for a view without a module. The message is filled completely before the move,
// since the module owns it afterwards.
void CRMView::Send(WORD code) const {
    QRV_TRY {
        if (m_module == nullptr)
            return;
        auto message = std::make_unique<CMessage>(code, m_module);
        ViewToMessage(*message);
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CRMView::Send()")
}

// Pointer lists and the containers that own their rows are emptied together, so no pointer to a
// freed row is left in the view. m_waitingForData keeps its value; Detach sets it itself.
void CRMView::Clear() {
    QRV_TRY {
        m_parameters.Clear();
        m_columns.clear();
        m_rows.clear();
        m_changedRows.clear();
        m_idToRow.clear();
        m_rowIndex.Clear();
        m_groupRowPool.clear();
        m_groups.clear();
        m_removedRows.clear();
        m_templateRow.reset();
        m_inOrder = false;
        ShownRowsMoved();
    }
    QRV_CATCH("CRMView::Clear()")
}

// Call it only after the kind 3 after-call: pointers that observers took from GetRemovedRows are
// invalid from here on.
void CRMView::DeleteRemovedRows() {
    m_removedRows.clear();
}

// ---- observers ------------------------------------------------------------------------------------------

void CRMView::Attach(CRMViewObserver* observer) {
    QRV_TRY {
        const bool listed = std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
        if (!listed)
            m_observers.push_back(observer);
        // Only a newly listed first observer asks: the server would serve a second request as a
        // second copy of the view, every row twice.
        if (!listed && m_observers.size() == 1) {
            // Nothing can be shown yet. This observer hears from the view when the server's
            // structure message arrives.
            Send(ViewMessage::kViewAttach);
            return;
        }
        if (m_templateRow != nullptr) {
            // Only the late observer is called, not the whole list. m_changedRows is not filled
            // for this, so the observer has to take the rows from GetRows.
            observer->OnNotifyStructure(this);
            observer->OnNotifyData(ENotifyKind::All, this);
        }
    }
    QRV_CATCH("CRMView::Attach()")
}

// On the last detach the order matters: Clear comes before Send, so that the message carries an
// empty parameter set, and the name is cleared after Send, because ViewToMessage still writes it.
void CRMView::Detach(CRMViewObserver* observer, int sendDetach) {
    QRV_TRY {
        auto found = std::find(m_observers.begin(), m_observers.end(), observer);
        if (found == m_observers.end())
            return;
        const size_t index = static_cast<size_t>(found - m_observers.begin());
        m_observers.erase(found);
        for (Cursor* cursor : m_cursors) {
            // With next 2 and end 4, taking out index 1 (already called) gives next 1 and end 3,
            // so the loop goes on with the same observer as before. Taking out index 3 gives end 3
            // and leaves next alone: that observer is skipped. An index at or past end was
            // attached during the loop and changes neither.
            if (index < cursor->end)
                --cursor->end;
            if (index < cursor->next)
                --cursor->next;
        }
        if (!m_observers.empty())
            return;
        Clear();
        if (sendDetach != 0)
            Send(ViewMessage::kViewDetach);
        m_name.clear();
        m_waitingForData = 0;
    }
    QRV_CATCH("CRMView::Detach()")
}

template <class Call>
void CRMView::ForEachObserver(Call call) {
    // The end is fixed here, which keeps observers attached during the loop out of it.
    Cursor cursor{0, m_observers.size()};
    m_cursors.push_back(&cursor);
    // Runs on an exception too; otherwise m_cursors would keep the address of a dead local. Nested
    // loops end innermost first, so the last entry is this loop's own.
    platform::ScopeGuard pop([this] { m_cursors.pop_back(); });
    while (cursor.next < cursor.end) {
        // next moves on before the call, so an observer detaching itself lies below it. Of three
        // observers the first runs with next 1 and end 3; its own detach makes that 0 and 2, and
        // the former second one follows.
        CRMViewObserver* observer = m_observers[cursor.next++];
        call(*observer);
    }
}

void CRMView::NotifyStructure() {
    QRV_TRY {
        ForEachObserver([this](CRMViewObserver& observer) { observer.OnNotifyStructure(this); });
    }
    QRV_CATCH("CRMView::NotifyStructure()")
}

void CRMView::NotifyDataBefore(ENotifyKind kind) {
    QRV_TRY {
        ForEachObserver([this, kind](CRMViewObserver& observer) { observer.OnNotifyDataBefore(kind, this); });
    }
    QRV_CATCH("CRMView::NotifyDataBefore()")
}

void CRMView::NotifyData(ENotifyKind kind) {
    QRV_TRY {
        ForEachObserver([this, kind](CRMViewObserver& observer) { observer.OnNotifyData(kind, this); });
    }
    QRV_CATCH("CRMView::NotifyData()")
}

// ---- columns and cells -----------------------------------------------------------------------------------

const CColumn* CRMView::ColumnGetAt(DWORD index) const {
    // A -1 from ColumnFind passed on as the index arrives as 0xFFFFFFFF and gives null.
    QRV_TRY {
        return index < m_columns.size() ? &m_columns[index] : nullptr;
    }
    QRV_CATCH("CRMView::ColumnGetAt()")
}

int CRMView::ColumnFind(const std::string& name) const {
    QRV_TRY {
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].GetName() == name)
                return static_cast<int>(i);
        return -1;
    }
    QRV_CATCH("CRMView::ColumnFind()")
}

// The name is searched among the columns on every call; a loop over many rows can call ColumnFind
// once and use GetCell with the index.
CRMCell* CRMView::CellFind(const CRMViewRow* row, const std::string& name) const {
    QRV_TRY {
        const int index = ColumnFind(name);
        return row == nullptr || index < 0 ? nullptr : row->GetCell(index);
    }
    QRV_CATCH("CRMView::CellFind()")
}

// Asks m_rowIndex, not m_idToRow. Whoever adds or erases a data row must change both, or a message
// would miss a held row or reach a freed one.
CRMViewRow* CRMView::RowFind(DWORD rowId) const {
    return m_rowIndex.Find(rowId);
}

// ---- the server's messages --------------------------------------------------------------------------------

void CRMView::MessageToViewStructure(CMessage& message) {
    QRV_TRY {
        // Read whole first: an unknown cell type refuses the structure before anything changes.
        std::vector<CVGColumn> columns = MessageToViewColumns(message);
        // A structure that crossed the last detach on its way finds the view emptied.
        if (m_observers.empty())
            return;
        if (m_templateRow != nullptr) {
            // A second structure: rows of the old columns cannot stand beside the new ones.
            m_rows.clear();
            // No kind 3 call reports these rows. Observers learn of the change from
            // NotifyStructure below, when pointers they kept to the old rows are already invalid.
            m_changedRows.clear();
            m_removedRows.clear();
            m_idToRow.clear();
            m_rowIndex.Clear();
            m_groupRowPool.clear();
            m_groups.clear();
            m_waitingForData = 1;
        }
        m_columns.clear();
        for (const CVGColumn& column : columns)
            m_columns.emplace_back(column);
        {
            CRMRowPool::CScope scope(m_rowPool);
            auto templateRow = std::make_unique<CRMViewRow>(CRMViewRow::kOwnRow);
            for (const CColumn& column : m_columns)
                templateRow->AddCell(CRMCell::Create(column.GetCellType(), m_data));
            m_templateRow = std::move(templateRow);
        }
        SetFilterColumnIndexes();
        if (!m_sortColumn.empty())
            m_sortColumnIndex = ColumnFind(m_sortColumn);
        m_inOrder = false;
        ShownRowsMoved();
        NotifyStructure();
    }
    QRV_CATCH("CRMView::MessageToViewStructure()")
}

std::vector<BYTE> CRMView::ColumnTypes() const {
    std::vector<BYTE> types;
    types.reserve(m_columns.size());
    for (const CColumn& column : m_columns)
        types.push_back(column.GetCellType());
    return types;
}

// Writes only to `decoded`, so a message that throws here leaves the view's rows and groups as
// they were.
bool CRMView::Decode(CMessage& message, Decoded& decoded) const {
    if (m_observers.empty() || m_templateRow == nullptr)
        return false;
    CViewRows rows = MessageToViewRowsBody(message, ColumnTypes());
    decoded.groups = std::move(rows.groups);
    decoded.records = std::move(rows.rows);
    return true;
}

// Needs m_templateRow. Decode drops messages while there is none, and the handlers check for
// observers after the before-call, because the last detach resets the template.
std::unique_ptr<CRMViewRow> CRMView::NewRow(const CViewRowRecord& record) const {
    // Must stand before the row is made: the scope decides where the memory of the row and its
    // cells comes from.
    CRMRowPool::CScope scope(m_rowPool);
    auto row = std::make_unique<CRMViewRow>(record.rowId);
    *row = *m_templateRow;
    // Comes after the copy of the template, which supplies the cells that the record is read into.
    row->SetRow(record);
    return row;
}

void CRMView::StoreRows(const std::vector<CViewRowRecord>& records, std::vector<CRMViewRow*>& rows,
                        std::vector<CRMViewRow*>& created) {
    // One stamp for the whole message tells which rows are listed already, without a set. For the
    // ids 7, 9, 7 the second 7 is read into the same row, so the later record wins, and `rows`
    // holds 7 and 9 once each.
    const DWORD listed = NextStamp();
    for (const CViewRowRecord& record : records) {
        CRMViewRow* row = RowFind(record.rowId);
        if (row != nullptr) {
            row->SetRow(record);
        } else {
            std::unique_ptr<CRMViewRow> made = NewRow(record);
            row = made.get();
            // Entered at once, not after the loop, so that a second record with the same new id
            // finds this row instead of making another.
            m_rowIndex.Set(record.rowId, row);
            m_idToRow[record.rowId] = std::move(made);
            created.push_back(row);
        }
        if (row->m_stamp != listed) {
            row->m_stamp = listed;
            rows.push_back(row);
        }
    }
}

bool CRMView::BeginRows(CMessage& message, ENotifyKind kind, Decoded& decoded) {
    // Reset ahead of the decoding, so that even a dropped or damaged message leaves no changed
    // places of an earlier one on offer.
    m_placesKnown = false;
    if (!Decode(message, decoded))
        return false;
    // Called only after the decoding succeeded: observers get no before-call for a message that is
    // dropped or throws.
    NotifyDataBefore(kind);
    // The last observer may have left during the call: the view is emptied then.
    if (m_observers.empty())
        return false;
    SetGroups(decoded.groups);
    ClearGroupRows();
    return true;
}

void CRMView::EndRows() {
    if (!m_changedRows.empty()) {
        NotifyData(ENotifyKind::Modify);
        m_changedRows.clear();
    }
    // Tested after the kind 2 calls: if the last observer detached in them, Clear has emptied this
    // list as well and nothing more is reported.
    if (!m_removedRows.empty()) {
        NotifyData(ENotifyKind::Remove);
        DeleteRemovedRows();
    }
}

void CRMView::OnAllRows(CMessage& message) {
    RunRowsHandler("OnAllRows", m_name, [&] {
        if (m_observers.empty()) {
            m_waitingForData = 0;
            return;
        }
        m_placesKnown = false;
        Decoded decoded;
        if (!Decode(message, decoded))
            return;
        // Only a set that decoded ends the waiting. After a damaged one a waiting view goes on
        // dropping add and modify messages.
        m_waitingForData = 0;
        // Unlike in BeginRows, the groups are taken in ahead of the before-call.
        SetGroups(decoded.groups);
        ClearGroupRows();
        NotifyDataBefore(ENotifyKind::All);
        if (m_observers.empty())
            return;
        // The message is the complete set: held rows are read again where they are, and those it
        // lacks leave.
        std::vector<CRMViewRow*> rows;
        std::vector<CRMViewRow*> created;
        StoreRows(decoded.records, rows, created);
        std::unordered_set<DWORD> ids;
        for (const CRMViewRow* row : rows)
            ids.insert(row->GetRowID());
        // With 1, 2 and 3 held and a message of 3 and 4, `rows` is 3 and 4 by now; this walk takes
        // out 1 and 2. An empty message takes out every held row.
        for (auto entry = m_idToRow.begin(); entry != m_idToRow.end();) {
            if (ids.count(entry->first) != 0) {
                ++entry;
                continue;
            }
            // Ownership moves before the entry is erased, as the observers still read the row in
            // the kind 3 call. The entry's key stays valid for the index until the erase below.
            m_removedRows.push_back(std::move(entry->second));
            m_rowIndex.Erase(entry->first);
            entry = m_idToRow.erase(entry);
        }
        m_rows = rows;
        m_changedRows = rows;
        // The rows now stand in message order, so the sort has to take them all, not just put
        // changed ones back.
        m_inOrder = false;
        ShownRowsMoved();
        Sort();
        Filter();
        UpdateGroupRows();
        NotifyData(ENotifyKind::All);
        m_changedRows.clear();
        if (!m_removedRows.empty()) {
            NotifyData(ENotifyKind::Remove);
            DeleteRemovedRows();
        }
    });
}

void CRMView::OnAddRows(CMessage& message) {
    RunRowsHandler("OnAddRows", m_name, [&] {
        if (m_waitingForData != 0)
            return;
        Decoded decoded;
        if (!BeginRows(message, ENotifyKind::Add, decoded))
            return;
        // New rows go to the end; rows the view held already are read again where they stand.
        std::vector<CRMViewRow*> rows;
        std::vector<CRMViewRow*> created;
        StoreRows(decoded.records, rows, created);
        // The new rows stand behind the others until the sort.
        for (CRMViewRow* row : created) {
            // The place is the row's position at the end: with 100 shown rows the first new one
            // gets 100, the next 101. It has to be taken before the push.
            row->m_place = static_cast<DWORD>(m_rows.size());
            m_rows.push_back(row);
        }
        // Set before Sort, which works from the changed rows. It includes held rows that were read
        // again, since their new values may move them.
        m_changedRows = rows;
        Sort();
        Filter();
        UpdateGroupRows();
        NotifyData(ENotifyKind::Add);
        m_changedRows.clear();
    });
}

void CRMView::OnModifyRows(CMessage& message) {
    RunRowsHandler("OnModifyRows", m_name, [&] {
        m_placesKnown = false;
        if (m_waitingForData != 0 || m_observers.empty() || m_templateRow == nullptr)
            return;
        // Checked whole first, then each held row read again straight from the message: a race
        // sends a modify message of many rows with every passing, and a copy of each cell between
        // cost more than the rest of the message.
        const std::vector<BYTE> types = ColumnTypes();
        // Throws on a damaged message before any row is touched. The index gives each record's row
        // id, offset and length, by which the loop below reads the cells directly from the
        // message.
        const CViewRowsIndex index = MessageToViewRowsIndex(message, types);
        NotifyDataBefore(ENotifyKind::Modify);
        if (m_observers.empty())
            return;
        SetGroups(index.groups);
        ClearGroupRows();
        // Remembered because the loop moves the read position from record to record; it is put
        // back afterwards, so that the message ends up read to the same point as after the check.
        const DWORD end = message.GetOffset();
        const DWORD listed = NextStamp();
        // The rows first, so that each row's kept bytes are asked for a few rows ahead of their
        // comparison (and the row itself a few more ahead).
        std::vector<CRMViewRow*> rows(index.records.size());
        // Looked up after the before-call, during which an observer may have emptied the view.
        // Unknown ids give null and are skipped below.
        for (size_t r = 0; r < rows.size(); ++r)
            rows[r] = RowFind(index.records[r].rowId);
        // The two loops below cover what the main loop starts too late for: rows 0 to 11 and the
        // kept bytes of rows 0 to 5. At r = 0 the main loop asks for row 12 and the bytes of row
        // 6. Prefetching changes no result, only the waiting time.
        constexpr size_t kAhead = 6;
        for (size_t r = 0; r < rows.size() && r < 2 * kAhead; ++r)
            if (rows[r] != nullptr)
                __builtin_prefetch(rows[r]);
        for (size_t r = 0; r < rows.size() && r < kAhead; ++r)
            if (rows[r] != nullptr)
                rows[r]->PrefetchRecord();
        for (size_t r = 0; r < index.records.size(); ++r) {
            const CViewRowsIndex::SRecord& record = index.records[r];
            if (r + 2 * kAhead < rows.size() && rows[r + 2 * kAhead] != nullptr)
                __builtin_prefetch(rows[r + 2 * kAhead]);
            if (r + kAhead < rows.size() && rows[r + kAhead] != nullptr)
                rows[r + kAhead]->PrefetchRecord();
            CRMViewRow* row = rows[r];
            if (row == nullptr)
                continue;
            message.SetPosition(record.offset);
            row->MessageToViewRow(message, record.length, types);
            // A row named by several records is read each time but listed once. It is listed even
            // when its bytes turn out unchanged.
            if (row->m_stamp != listed) {
                row->m_stamp = listed;
                m_changedRows.push_back(row);
            }
        }
        message.SetPosition(end);
        Sort();
        Filter();
        UpdateGroupRows();
        EndRows();
    });
}

void CRMView::OnRemoveRows(CMessage& message) {
    RunRowsHandler("OnRemoveRows", m_name, [&] {
        Decoded decoded;
        // There is no test of the waiting flag here: a remove message is applied to whatever rows
        // are held.
        if (!BeginRows(message, ENotifyKind::Remove, decoded))
            return;
        std::unordered_set<const CRMViewRow*> taken;
        for (const CViewRowRecord& record : decoded.records) {
            auto found = m_idToRow.find(record.rowId);
            if (found == m_idToRow.end())
                continue;
            found->second->SetRow(record);
            // The address is taken before the move below, which leaves found->second null. A
            // repeated id is no longer in the map by then and is skipped.
            taken.insert(found->second.get());
            m_removedRows.push_back(std::move(found->second));
            m_rowIndex.Erase(found->first);
            m_idToRow.erase(found);
        }
        // One pass with a set, instead of a search of m_rows for each removed row. No Sort
        // follows, as taking rows out leaves the others in their order.
        std::erase_if(m_rows, [&](const CRMViewRow* row) { return taken.count(row) != 0; });
        ShownRowsMoved();
        UpdateGroupRows();
        EndRows();
    });
}

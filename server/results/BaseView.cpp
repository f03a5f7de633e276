/*
 * Keeps a table of columns and rows together with the clients connected to it, and turns the table
 * and its changes into messages. A new client is served by SendViewStructure and SendViewData,
 * which address one connection. Changes go from BroadcastChanges or SendChangedRow through
 * BroadcastRows, which splits them, to CreateMessage, which serialises them once, and
 * BroadcastMessage, which copies the result for each connection. Rows live in a vector that sets
 * their order, with an index by id beside it that AppendRow, TakeRow and ClearRows must keep in
 * step.
 */
#include "server/results/BaseView.h"

#include <algorithm>
#include <stdexcept>

#include "common/ProgramContext.h"
#include "datamodel/BaseField.h"
#include "datamodel/Data.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

CBaseView::CBaseView(CBaseModule* module, CData* data) : m_module(module), m_data(data) {}

CBaseView::~CBaseView() = default;

// Name and parameters are stored first because OnInitialize may already read them, as a view that
// looks up its record by a parameter does.
void CBaseView::Initialize(const CParameters& parameters, const std::string& name) {
    QRV_TRY {
        m_name = name;
        m_parameters = parameters;
        // A view whose record is missing stays empty: its clients get a structure without
        // columns and no rows, which is what the result says.
        OnInitialize();
    }
    QRV_CATCH("CBaseView::Initialize()")
}

// ---- connections ----

CViewConnection CBaseView::Connect(const CMessage& request, DWORD clientViewId) {
    // The connection is returned by value, so the caller's copy stays valid when the vector grows
    // or loses entries. Nothing is sent here.
    QRV_TRY {
        m_connections.push_back(
            {request.GetSourceType(), request.GetSourceProcess(), request.GetSourceComputer(), clientViewId});
        return m_connections.back();
    }
    QRV_CATCH("CBaseView::Connect()")
}

// Removes one connection at most. For a client connected with view ids 5 and 9, kAnyClientView
// removes only the one connected first. When nothing matches, the result still tells whether the
// view has no connections.
bool CBaseView::Disconnect(WORD moduleType, DWORD processId, DWORD computerAddress, DWORD clientViewId) {
    QRV_TRY {
        auto it = std::find_if(m_connections.begin(), m_connections.end(), [&](const CViewConnection& c) {
            return c.IsClient(moduleType, processId, computerAddress) &&
                   (clientViewId == kAnyClientView || c.clientViewId == clientViewId);
        });
        if (it != m_connections.end())
            m_connections.erase(it);
        return m_connections.empty();
    }
    QRV_CATCH("CBaseView::Disconnect()")
}

// Unlike Disconnect, this ignores client view ids, so a client holding several copies of the view
// loses them all in one call.
bool CBaseView::DisconnectClient(WORD moduleType, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        std::erase_if(m_connections, [&](const CViewConnection& c) {
            return c.IsClient(moduleType, processId, computerAddress);
        });
        return m_connections.empty();
    }
    QRV_CATCH("CBaseView::Disconnect()")
}

int CBaseView::CountConnections(WORD moduleType, DWORD processId, DWORD computerAddress) const {
    return static_cast<int>(std::count_if(
        m_connections.begin(), m_connections.end(),
        [&](const CViewConnection& c) { return c.IsClient(moduleType, processId, computerAddress); }));
}

// ---- messages ----

void CBaseView::Send(std::unique_ptr<CMessage> message) {
    // Without a module the message is dropped and destroyed on return.
    if (m_module != nullptr)
        m_module->Send(std::move(message));
}

void CBaseView::SendViewStructure(const CViewConnection& connection) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(ViewMessage::kViewAttach, connection.moduleType,
                                                  connection.processId, connection.computerAddress);
        ViewStructureToMessage(*message, connection.clientViewId, m_columns);
        Send(std::move(message));
    }
    QRV_CATCH("CBaseView::SendViewStructure()")
}

// Calls CreateMessage directly instead of BroadcastRows, so a view without rows still sends a
// message, with a row count of 0, and a large view is not split.
void CBaseView::SendViewData(const CViewConnection& connection) {
    QRV_TRY {
        std::vector<CBaseViewRow*> rows;
        rows.reserve(m_rows.size());
        for (const auto& row : m_rows)
            rows.push_back(row.get());
        Send(CreateMessage(ENotifyKind::All, rows, &connection));
    }
    QRV_CATCH("CBaseView::SendViewData()")
}

// The head carries the groups and the row count, and the rows follow in the order given. The rows
// are written from the cells they hold now, so callers must run UpdateRow beforehand. A kind
// without a message code throws before anything is built.
std::unique_ptr<CMessage> CBaseView::CreateMessage(ENotifyKind kind, const std::vector<CBaseViewRow*>& rows,
                                                   const CViewConnection* connection) const {
    QRV_TRY {
        const WORD code = ViewMessage::RowsCode(kind);
        if (code == 0)
            throw std::invalid_argument("rows message kind");
        auto message = connection != nullptr
                           ? std::make_unique<CMessage>(code, connection->moduleType, connection->processId,
                                                        connection->computerAddress)
                           : std::make_unique<CMessage>(code, 0, 0, 0);
        ViewRowsHeadToMessage(*message, connection != nullptr ? connection->clientViewId : 0, m_groups,
                              static_cast<DWORD>(rows.size()));
        for (const CBaseViewRow* row : rows)
            row->ViewRowToMessage(*message);
        return message;
    }
    QRV_CATCH("CBaseView::CreateMessage()")
}

void CBaseView::BroadcastMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        for (const CViewConnection& connection : m_connections) {
            // Send takes ownership of what it is given, so each connection needs its own copy; the
            // rows themselves are not serialised again.
            auto copy = std::make_unique<CMessage>(message->GetCode(), connection.moduleType,
                                                   connection.processId, connection.computerAddress);
            *copy = *message;
            // This overwrites the 0 that CreateMessage put in place of the client view id. It
            // relies on that id being the first value of the head, so a change to the head's
            // layout must keep it there.
            copy->SetPosition(0);
            *copy << connection.clientViewId;
            copy->Reset();
            Send(std::move(copy));
        }
    }
    QRV_CATCH("CBaseView::BroadcastMessage()")
}

void CBaseView::BroadcastRows(ENotifyKind kind, const std::vector<CBaseViewRow*>& rows) {
    QRV_TRY {
        if (rows.size() <= kRowsPerMessage || kind == ENotifyKind::All) {
            if (!rows.empty())
                BroadcastMessage(CreateMessage(kind, rows, nullptr));
            return;
        }
        std::vector<CBaseViewRow*> part;
        part.reserve(kRowsPerMessage);
        for (size_t first = 0; first < rows.size(); first += kRowsPerMessage) {
            // With 450 rows the parts are 0 to 199, 200 to 399 and 400 to 449; the minimum keeps
            // the last one inside the vector.
            const size_t end = std::min(rows.size(), first + kRowsPerMessage);
            part.assign(rows.begin() + static_cast<std::ptrdiff_t>(first),
                        rows.begin() + static_cast<std::ptrdiff_t>(end));
            BroadcastMessage(CreateMessage(kind, part, nullptr));
        }
    }
    QRV_CATCH("CBaseView::BroadcastMessage()")
}

// The removed rows are already out of the view and owned by `changes`, so the raw pointers
// collected here stay valid until the reset at the end destroys the rows. The caller gets
// `changes` back empty.
void CBaseView::BroadcastChanges(CRowChanges& changes) {
    QRV_TRY {
        BroadcastRows(ENotifyKind::Add, changes.added);
        BroadcastRows(ENotifyKind::Modify, changes.modified);
        std::vector<CBaseViewRow*> removed;
        for (const auto& row : changes.removed)
            removed.push_back(row.get());
        BroadcastRows(ENotifyKind::Remove, removed);
        changes = CRowChanges();
    }
    QRV_CATCH("CBaseView::BroadcastMessage()")
}

// A null row, as NotifyRow passes for an id it did not find, ends the call. For a removal the row
// is refilled and sent before it is destroyed, since the message is built from its cells.
void CBaseView::SendChangedRow(ENotifyKind kind, CBaseViewRow* row) {
    QRV_TRY {
        if (row == nullptr)
            return;
        row->UpdateRow(m_data);
        BroadcastRows(kind, {row});
        if (kind == ENotifyKind::Remove)
            DestroyRow(row);
    }
    QRV_CATCH("CBaseView::SendChangedRow()")
}

// ---- rows ----

CBaseViewRow* CBaseView::RowFind(DWORD rowId) const {
    QRV_TRY {
        auto indexed = m_rowIndex.find(rowId);
        if (indexed == m_rowIndex.end())
            return nullptr;
        if (indexed->second != nullptr)
            return indexed->second;
        for (const auto& row : m_rows)
            if (row->GetRowID() == rowId)
                return row.get();
        return nullptr;
    }
    QRV_CATCH("CBaseView::RowFind()")
}

// The index entry is made before the row is moved into the vector, as the move empties `row`. The
// first row with id 7 is indexed directly; a second one turns the entry to null, and RowFind(7)
// then walks the rows and returns whichever comes first.
CBaseViewRow* CBaseView::AppendRow(std::unique_ptr<CBaseViewRow> row) {
    auto [indexed, added] = m_rowIndex.try_emplace(row->GetRowID(), row.get());
    if (!added)
        indexed->second = nullptr;
    m_rows.push_back(std::move(row));
    return m_rows.back().get();
}

// Search is by address, not id, so among rows sharing an id exactly the given one is taken.
std::unique_ptr<CBaseViewRow> CBaseView::TakeRow(CBaseViewRow* row) {
    auto it = std::find_if(m_rows.begin(), m_rows.end(),
                           [row](const std::unique_ptr<CBaseViewRow>& held) { return held.get() == row; });
    if (it == m_rows.end())
        return nullptr;
    std::unique_ptr<CBaseViewRow> taken = std::move(*it);
    m_rows.erase(it);
    // An id several rows carried stays marked as such: RowFind walks the rows for it.
    auto indexed = m_rowIndex.find(taken->GetRowID());
    // A null entry never equals the taken row and therefore stays. If one of two rows with id 7
    // goes, RowFind(7) still finds the other by walking.
    if (indexed != m_rowIndex.end() && indexed->second == taken.get())
        m_rowIndex.erase(indexed);
    return taken;
}

// Both containers are cleared together, or the index would keep pointers to destroyed rows.
// Clients are not told.
void CBaseView::ClearRows() {
    m_rows.clear();
    m_rowIndex.clear();
}

// ---- columns ----

void CBaseView::AddColumn(BYTE type, const char* key, int width, BYTE alignment) {
    QRV_TRY {
        m_columns.emplace_back(type, CProgramContext::Translate(key), key, width, alignment);
    }
    QRV_CATCH("CBaseView::AddColumn()")
}

void CBaseView::AddTitledColumn(BYTE type, const std::string& title, const std::string& key, int width,
                                BYTE alignment) {
    QRV_TRY {
        m_columns.emplace_back(type, title, key, width, alignment);
    }
    QRV_CATCH("CBaseView::AddTitledColumn()")
}

void CBaseView::AddColumn(BYTE type, const CBaseField& field) {
    QRV_TRY {
        m_columns.emplace_back(type, field);
    }
    QRV_CATCH("CBaseView::AddColumn(CField)")
}

// Returns the columns really added, not the list's field count: with 4 fields of which one comes
// back null, the result is 3. Without a data root it is 0.
int CBaseView::FieldsToColumns(int listNumber) {
    QRV_TRY {
        const int count = m_data != nullptr ? m_data->FieldGetCount(listNumber) : 0;
        int added = 0;
        for (int i = 0; i < count; ++i)
            if (CBaseField* field = m_data->FieldGetHead(listNumber, i)) {
                AddColumn(kColumnText, *field);
                ++added;
            }
        return added;
    }
    QRV_CATCH("CBaseView::FieldsToColumns()")
}

// Fixes the cell order that competitor rows must follow: standard, extended, custom, then
// registration, frequency and transponder columns. With 3 custom fields and `extended` set there
// are 5 + 6 + 3 + 4 = 18 columns and the result is 3. A row must leave out the extended cells when
// `extended` is 0.
int CBaseView::CompetitorToColumns(int extended) {
    QRV_TRY {
        AddColumn(kColumnText, "lgHeader_No", 40, kAlignRight);
        AddColumn(kColumnText, "lgHeader_First_Name", 60, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Last_Name", 100, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Name", 130, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Class", 80, kAlignLeft);
        if (extended != 0) {
            AddColumn(kColumnText, "lgHeader_Points", 50, kAlignRight);
            AddColumn(kColumnText, "lgHeader_Comment", 100, kAlignLeft);
            AddColumn(kColumnDWord, "lgHeader_Start_Pos", 60, kAlignRight);
            AddColumn(kColumnDWord, "lgHeader_IsHidden", 40, kAlignLeft);
            AddColumn(kColumnText, "lgHeader_Status", 60, kAlignLeft);
            AddColumn(kColumnTime, "lgHeader_MinimumLaptime", 30, kAlignLeft);
        }
        const int custom = FieldsToColumns(kFieldListCompetitors);
        AddColumn(kColumnText, "lgHeader_Car_RegNumber", 60, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Driver_RegNumber", 60, kAlignLeft);
        AddColumn(kColumnText, "lgHeader_Frequency", 60, kAlignLeft);
        AddColumn(kColumnTransponders, "lgHeader_Car_Transponders", 60, kAlignRight);
        return custom;
    }
    QRV_CATCH("CBaseView::CompetitorToColumns()")
}

// CBaseView: the base of every view the result manager serves. A view is a table of typed
// columns and rows of typed cells (wire forms in datamodel/ViewWire.h), made once for every
// client that asked for the same name with equal parameters; each client is one connection of
// the view and names its copy by a client view id of its own choosing.
//
// Life: the view generator creates a view, calls Initialize (name, parameters, then the class's
// OnInitialize, which builds every column, attaches the view's observers and builds the first
// rows), connects clients and deletes the view when its last connection goes. A connecting
// client gets the structure (0x8021) and then all rows (0x8024), both addressed to it alone;
// afterwards every change of the view reaches every connection as add, modify and remove
// messages (0x8025-0x8027) of at most kRowsPerMessage rows each, built once and copied per
// connection with only the client view id patched.
//
// What a view class does: OnInitialize (columns first), one row class with its UpdateRow, and
// every change reported with CreateMessage plus BroadcastMessage (NotifyRow is the one-row form
// of the list views).
//
// Invariant: every row has one cell per column, of the column's type, in column order, since
// clients decode the cells by the column types; the columns never change after OnInitialize.
//
// Ownership: the view owns its columns, rows and connections; the module and the data root are
// not owned and outlive every view (the result manager deletes its views before its mirror).
// Threads: the result manager's thread only; no locks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Parameters.h"
#include "datamodel/ViewWire.h"
#include "kernel/Message.h"
#include "platform/Types.h"
#include "server/results/BaseViewRow.h"

class CBaseField;
class CBaseModule;
class CData;

// One client's copy of a view: the client module's address and its client view id.
struct CViewConnection {
    WORD moduleType = 0;
    DWORD processId = 0;
    DWORD computerAddress = 0;
    DWORD clientViewId = 0;

    bool IsClient(WORD type, DWORD process, DWORD computer) const {
        return moduleType == type && processId == process && computerAddress == computer;
    }
};

// The rows of one change of a list, collected before they are sent: the rows added and changed
// (still in the view) and the rows taken out of it (sent, then destroyed).
struct CRowChanges {
    std::vector<CBaseViewRow*> added;
    std::vector<CBaseViewRow*> modified;
    std::vector<std::unique_ptr<CBaseViewRow>> removed;
};

// The client view id that matches any id in CBaseView::Disconnect.
inline constexpr DWORD kAnyClientView = 0xFFFFFFFF;

class CBaseView {
public:
    // The most rows one add, modify or remove message carries. A timer tick of a large field can
    // change every row of it: the client's window thread handles a message in one go, and turns
    // to its window between messages.
    static constexpr size_t kRowsPerMessage = 200;

    CBaseView(CBaseModule* module, CData* data);
    virtual ~CBaseView();
    CBaseView(const CBaseView&) = delete;
    CBaseView& operator=(const CBaseView&) = delete;

    // Stores the name and the parameters, then runs the class's initialisation. Called once,
    // right after construction.
    void Initialize(const CParameters& parameters, const std::string& name);

    // A new connection for the request's sender (a second one for a client already connected).
    CViewConnection Connect(const CMessage& request, DWORD clientViewId);
    // Removes the first connection of that address with that client view id (any id for
    // kAnyClientView); true when the view has no connection left.
    bool Disconnect(WORD moduleType, DWORD processId, DWORD computerAddress, DWORD clientViewId);
    // Removes every connection of that address; true when the view has no connection left.
    bool DisconnectClient(WORD moduleType, DWORD processId, DWORD computerAddress);
    // The number of connections of that address.
    int CountConnections(WORD moduleType, DWORD processId, DWORD computerAddress) const;

    void SendViewStructure(const CViewConnection& connection);
    // All rows to one connection.
    virtual void SendViewData(const CViewConnection& connection);

    // A rows message of the kind (0 all, 1 add, 2 modify, 3 remove) with the given rows in their
    // order, addressed to the connection with its client view id, or without one (address 0,
    // client view id 0) for BroadcastMessage.
    std::unique_ptr<CMessage> CreateMessage(ENotifyKind kind, const std::vector<CBaseViewRow*>& rows,
                                            const CViewConnection* connection) const;
    // A copy of the message to every connection, its first DWORD replaced by the connection's
    // client view id; the message goes either way.
    void BroadcastMessage(std::unique_ptr<CMessage> message);

    // The first row with that id, or null. Found through an index: a view of thousands of rows
    // looks up every changed row of every passing.
    CBaseViewRow* RowFind(DWORD rowId) const;

    const std::string& GetName() const { return m_name; }
    const CParameters& GetParameters() const { return m_parameters; }
    const std::vector<CVGColumn>& GetColumns() const { return m_columns; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetConnectionCount() const { return static_cast<int>(m_connections.size()); }

    // The same text as CBaseViewRow::PointsToString.
    static std::string PointsToString(double points) { return CBaseViewRow::PointsToString(points); }

protected:
    // The class's initialisation; 1 when the view is ready, 0 when what it shows does not exist
    // (the view then stays without columns and rows).
    virtual int OnInitialize() = 0;

    CBaseModule* GetModule() const { return m_module; }
    CData* GetData() const { return m_data; }

    // A column whose title is the translation of its key.
    void AddColumn(BYTE type, const char* key, int width, BYTE alignment);
    // A column whose title is given as it is (an empty one, or one that is not its key's).
    void AddTitledColumn(BYTE type, const std::string& title, const std::string& key, int width,
                         BYTE alignment);
    // A column of a custom field.
    void AddColumn(BYTE type, const CBaseField& field);
    // One text column per custom field of the list (0 tracks, 1 events, 2 runs, 3 competitors);
    // returns how many, which is how many custom cells every row of the view must carry.
    int FieldsToColumns(int listNumber);
    // The standard competitor columns (5, the 6 extended ones when `extended` is nonzero, the
    // custom competitor fields, 4); returns the number of custom competitor columns.
    int CompetitorToColumns(int extended);

    void SetGroup(DWORD groupId, const std::string& name) { m_groups[groupId] = name; }
    void ClearGroups() { m_groups.clear(); }

    // Appends a row the view takes over; returns it.
    CBaseViewRow* AppendRow(std::unique_ptr<CBaseViewRow> row);
    // Takes the row out of the rows and destroys it; a row not held is left alone.
    void DestroyRow(CBaseViewRow* row) { TakeRow(row); }
    // Takes the row out of the rows and hands it over; null for a row not held.
    std::unique_ptr<CBaseViewRow> TakeRow(CBaseViewRow* row);
    // Destroys every row.
    void ClearRows();
    const std::vector<std::unique_ptr<CBaseViewRow>>& GetRows() const { return m_rows; }
    // Puts the rows in the order of `less(const CBaseViewRow&, const CBaseViewRow&)`; rows that
    // compare equal keep their order.
    template <class Less>
    void SortRows(Less less) {
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [&](const std::unique_ptr<CBaseViewRow>& a, const std::unique_ptr<CBaseViewRow>& b) {
                             return less(*a, *b);
                         });
    }

    // One row per record of a data-root map, in ascending id order, leaving out records with
    // their deleted mark and the record named `defaultName` exactly (the kind's default
    // settings); `makeRow(record)` makes the row, which is filled here.
    template <class Map, class MakeRow>
    void ListRecords(const Map& map, const char* defaultName, MakeRow makeRow) {
        for (const auto& entry : map.GetMap()) {
            auto* record = entry.second.get();
            if (record->IsDeleted() || record->GetName() == defaultName)
                continue;
            AppendRow(makeRow(record))->UpdateRow(m_data);
        }
    }

    // The rows in messages of the kind to every connection, each of at most kRowsPerMessage rows
    // (an all-rows message is always one); nothing for no rows.
    void BroadcastRows(ENotifyKind kind, const std::vector<CBaseViewRow*>& rows);
    // One add, one modify and one remove message, in that order, each only when it has rows;
    // the removed rows are destroyed afterwards.
    void BroadcastChanges(CRowChanges& changes);
    // The list-view pattern for one record: kind 1 appends `makeRow()`, kinds 2 and 3 find the
    // row with `rowId`; the row is refilled and sent alone in a message of the kind; after a
    // removal it is destroyed. Kind 0, other kinds and rows not found do nothing.
    template <class MakeRow>
    void NotifyRow(ENotifyKind kind, DWORD rowId, MakeRow makeRow) {
        CBaseViewRow* row = nullptr;
        if (kind == ENotifyKind::Add)
            row = AppendRow(makeRow());
        else if (kind == ENotifyKind::Modify || kind == ENotifyKind::Remove)
            row = RowFind(rowId);
        SendChangedRow(kind, row);
    }

private:
    void SendChangedRow(ENotifyKind kind, CBaseViewRow* row);
    void Send(std::unique_ptr<CMessage> message);

    CBaseModule* m_module;
    CData* m_data;
    CParameters m_parameters;
    std::vector<std::unique_ptr<CBaseViewRow>> m_rows;
    // The rows by id; null for an id that several rows carry (RowFind then walks the rows, as
    // "first" follows the row order there).
    std::unordered_map<DWORD, CBaseViewRow*> m_rowIndex;
    std::map<DWORD, std::string> m_groups;
    std::string m_name = "Uninitialized";
    std::vector<CViewConnection> m_connections;
    std::vector<CVGColumn> m_columns;
};

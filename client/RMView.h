// CRMView: the client's live copy of one named server view (a table of typed cells that the result
// manager computes): its columns (CColumn), its rows (CRMViewRow) and its row groups, kept current
// by the server's rows messages, with an order, group header rows and a filter of its own.
// Whoever shows a view derives from CRMViewObserver and attaches to it.
//
// Life: the result-manager client (CRMComm) creates the view, owns it and routes the server's view
// messages to it by client view id. The first observer's attach asks the server for the view
// (0x8021: name, client view id, parameters); the server answers with the structure (the view
// makes its template row, one blank cell per column) and all rows. The last observer's detach
// empties the view and tells the server to stop (0x8022 with an empty parameter set); the server's
// answer makes the client delete the view. A view that is destroyed while observers are attached
// tells each (OnSubjectRemoved) after its rows and columns are gone.
//
// Rows messages (0x8024 all, 0x8025 add, 0x8026 modify, 0x8027 remove) are decoded (a modify
// message only checked) whole first (a damaged one throws and changes nothing), then applied in
// place: rows are found by id and read again (a modified row only in the cells whose bytes
// changed since it was read last), new rows appended, and only the message's rows (and the
// group header rows) are sorted, filtered and reported, with the shown positions that changed
// (GetChangedPlaces). Each reaches the observers twice, in attach order: OnNotifyDataBefore
// (before the rows change) and OnNotifyData (after); during the after-call GetChangedRows holds the
// rows added or changed and GetRemovedRows the rows taken out, still readable.
//   all rows   the complete set: held ids are read again in place, new ids added, held ids the
//              message lacks removed; the shown order becomes the message's, then sorted.
//              Kind 0, then kind 3 (after-call only) when rows were removed.
//   add        new ids appended; an id the view holds is read again in place. Kind 1.
//   modify     held ids read again in place; others skipped. Kind 2 (after-call only when a row
//              changed), then kind 3 for group header rows given up.
//   remove     held ids read a last time and taken out; others skipped. Kind 3.
// Add and modify messages are dropped until the first all-rows message (the waiting flag); rows
// messages for a view without observers or without a structure are dropped.
//
// A second structure replaces the columns and empties the rows (observers hear OnNotifyStructure
// and wait for the rows again); a column type outside 0-8 refuses the structure.
//
// Sorting (SetSortColumn): by the column's value for its type; "lgHeader_No", "lgHeader_ShortNr"
// and "lgHeader_Points" by the number the digits of their text make; text columns ignore the case
// of A-Z and then go by the digit number of "lgHeader_Pos" ("lgView_Results",
// "lgView_MergeResults") or "lgHeader_No"; transponder texts by their leading number; gap columns
// are never sorted. Rows that compare equal go by row id, so the order is total and descending is
// exactly the reverse of ascending.
//
// Groups: every rows message brings the group titles (GroupFind). A view made with the group-rows
// flag shows two header rows (row id 0xFFFFFFFF, blank cells) before each run of rows of a titled
// group: a spacer (group id 0xFFFFFFFF) and a heading (the group's id), as far as the pairs last
// (one pair per title).
//
// Filters (FilterOnCellValue, private views only): rows are shown by their cell texts in the named
// columns, modes 0 all equal, 1 any matches, 2 any does not match, 3 none equal; with the
// substring flag modes 1 and 2 match by containment ignoring the case of a-z.
//
// Ownership: the client owns its views; a view owns its columns, rows and group header rows (rows
// and cells in its pool, CRMRowPool: a view letting go of a long race's rows frees a few blocks)
// and holds its observers, the data root and the module without owning them.
// Threads: the thread that runs the hosting module (the user-interface thread in the consoles); no
// locks. Notifications are synchronous calls; an observer may detach itself or another observer
// during one (the loop goes on with the observers left), but must not destroy the view.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/RMRowIndex.h"
#include "client/RMRowPool.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "datamodel/ViewWire.h"
#include "platform/Types.h"

class CBaseModule;
class CMessage;
class CRMData;
class CRMView;

// One column of a client view: its cell type, the caption in the server's language, its name
// (the "lgHeader_" key by which it is found), width in pixels and alignment.
class CColumn : public CVGColumn {
public:
    CColumn() = default;
    explicit CColumn(const CVGColumn& column) : CVGColumn(column) {}

    BYTE GetCellType() const { return GetType(); }
    const std::string& GetCaption() const { return GetTitle(); }
    const std::string& GetName() const { return GetKey(); }
};

// Whoever shows a view. Kinds: 0 all rows, 1 rows added, 2 rows modified, 3 rows removed.
class CRMViewObserver {
public:
    CRMViewObserver() = default;
    // Detaches from every view it is attached to (telling the server when it was the last).
    virtual ~CRMViewObserver();
    CRMViewObserver(const CRMViewObserver&) = delete;
    CRMViewObserver& operator=(const CRMViewObserver&) = delete;

    // The view's columns have arrived (also at once for an observer attaching to a view that has
    // them).
    virtual void OnNotifyStructure(CRMView* /*view*/) {}
    // Never called: changed groups arrive as changed group header rows.
    virtual void OnNotifyGroups(CRMView* /*view*/) {}
    // A rows message is about to change the rows.
    virtual void OnNotifyDataBefore(ENotifyKind /*kind*/, CRMView* /*view*/) {}
    // A rows message has changed the rows (also at once, kind 0, for an observer attaching to a
    // view that has its columns).
    virtual void OnNotifyData(ENotifyKind kind, CRMView* view) = 0;
    // The view is being destroyed; its rows and columns are gone. Drop every pointer to it.
    virtual void OnSubjectRemoved(CRMView* /*view*/) {}

    // Remembers the view (once) and attaches to it; null does nothing.
    void Attach(CRMView* view);
    // Forgets the view and detaches from it; null does nothing. Every caller passes 1, so that the
    // server lets the view go.
    void Detach(CRMView* view, int sendDetach);
    // Called by a view being destroyed: forgets it, then OnSubjectRemoved.
    void RemoveSubject(CRMView* view);

    const std::vector<CRMView*>& GetViews() const { return m_views; }

private:
    std::vector<CRMView*> m_views;
};

class CRMView {
public:
    // Filter modes.
    static constexpr int kFilterAllEqual = 0;
    static constexpr int kFilterAnyMatches = 1;
    static constexpr int kFilterAnyDiffers = 2;
    static constexpr int kFilterNoneEqual = 3;

    CRMView(const std::string& name, DWORD id, int privateFlag, int groupRows, const CParameters& parameters,
            CRMData* data, CBaseModule* module);
    // Empties the view, then tells every observer still attached; sends nothing.
    virtual ~CRMView();
    CRMView(const CRMView&) = delete;
    CRMView& operator=(const CRMView&) = delete;

    // True when the view's parameters equal the given ones (same names with the same texts).
    bool CompareParameters(const CParameters& parameters) const;

    // ---- the server's messages, read on from behind the client view id ----
    void MessageToViewStructure(CMessage& message);
    void OnAllRows(CMessage& message);
    void OnAddRows(CMessage& message);
    void OnModifyRows(CMessage& message);
    void OnRemoveRows(CMessage& message);

    // ---- observers ----
    // Lists the observer once. The first observer asks the server for the view; any other (and
    // the listed observer attaching again) hears OnNotifyStructure and OnNotifyData(ENotifyKind::All) at once
    // when the columns are there.
    void Attach(CRMViewObserver* observer);
    // Takes a listed observer out (an unlisted one changes nothing). With none left the view is
    // emptied, the server is told when `sendDetach` is nonzero, and the view waits for its end:
    // empty name (CRMComm::CreateView never hands it out again), waiting flag 0.
    void Detach(CRMViewObserver* observer, int sendDetach);
    int GetObserverCount() const { return static_cast<int>(m_observers.size()); }

    // ---- columns and cells ----
    int ColumnGetCount() const { return static_cast<int>(m_columns.size()); }
    // The column at that index; null past the columns (0xFFFFFFFF included).
    const CColumn* ColumnGetAt(DWORD index) const;
    // The index of the first column with that name (byte for byte, case counts); -1 for none.
    int ColumnFind(const std::string& name) const;
    // The row's cell of the named column; null for no such column or a row without cells.
    CRMCell* CellFind(const CRMViewRow* row, const std::string& name) const;
    const std::vector<CColumn>& GetColumns() const { return m_columns; }

    // ---- rows ----
    // The rows to show, in display order: data rows (sorted and filtered) and group header rows.
    const std::vector<CRMViewRow*>& GetRows() const { return m_rows; }
    // During an after-call of kind 0, 1 or 2: the rows added or changed (header rows included).
    const std::vector<CRMViewRow*>& GetChangedRows() const { return m_changedRows; }
    // During an after-call of kind 3: the rows taken out.
    const std::vector<std::unique_ptr<CRMViewRow>>& GetRemovedRows() const { return m_removedRows; }
    // During an after-call of kind 1 or 2: the shown positions that hold another row than before
    // the message or one of its rows, as ranges [first, end) in ascending order; every other shown
    // position holds the row it held, unchanged. Null when the view does not know them (the rows
    // were sorted whole, a filter or group header rows moved them): any position may have changed.
    const std::vector<std::pair<size_t, size_t>>* GetChangedPlaces() const {
        return m_placesKnown ? &m_changedPlaces : nullptr;
    }
    // The data row with that id (shown or filtered out); null for none.
    CRMViewRow* RowFind(DWORD rowId) const;
    // Every data row the view holds, shown or not.
    int GetRowCount() const { return static_cast<int>(m_idToRow.size()); }
    // The blank row new rows start from; null before the structure.
    const CRMViewRow* GetTemplateRow() const { return m_templateRow.get(); }
    // Where the view's rows and cells live.
    const CRMRowPool& GetRowPool() const { return m_rowPool; }

    // ---- sorting ----
    // Stores the column's name and the direction, sorts the shown rows at once and puts the group
    // header rows back; notifies nobody. A name no column bears leaves the rows unsorted until a
    // structure with that column arrives.
    void SetSortColumn(const std::string& name, int ascending);
    const std::string& GetSortColumn() const { return m_sortColumn; }
    int GetAscending() const { return m_ascending; }
    int GetSortColumnIndex() const { return m_sortColumnIndex; }

    // ---- groups and filters ----
    // The group's title; empty for an id without one.
    std::string GroupFind(DWORD groupId) const;
    const std::map<DWORD, std::string>& GetGroups() const { return m_groups; }
    // Shows only the data rows that pass (names and values are parallel lists); only on a private
    // view. Neither sorts nor notifies: the caller redraws.
    void FilterOnCellValue(const std::vector<std::string>& names, const std::vector<std::string>& values,
                           int mode, int substring);
    // Shows every data row again, sorted; the group header rows return with the next rows message
    // or SetSortColumn. Notifies nobody.
    void ResetFilter();
    int IsFilterActive() const { return m_filterActive; }

    // ---- the view's own data ----
    // Nonzero until the first all-rows message (again after a second structure).
    int IsWaitingForData() const { return m_waitingForData; }
    const std::string& GetName() const { return m_name; }
    DWORD GetID() const { return m_id; }
    int GetPrivate() const { return m_private; }
    int GetGroupRows() const { return m_groupRows; }
    const CParameters& GetParameters() const { return m_parameters; }
    CRMData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }

private:
    friend class CRMViewObserver;
    struct Cursor;
    struct Decoded;

    // Name, client view id, parameters.
    void ViewToMessage(CMessage& message) const;
    void Send(WORD code) const;
    // Empties parameters, columns, rows, group header rows and titles, the three row lists and the
    // template row; observers, sort and filter settings stay.
    void Clear();
    void DeleteRemovedRows();

    // Calls `call` on every observer in attach order; observers that detach during the loop are
    // skipped, observers attached during it are not called by it.
    template <class Call>
    void ForEachObserver(Call call);
    void NotifyStructure();
    void NotifyDataBefore(ENotifyKind kind);
    void NotifyData(ENotifyKind kind);

    // The cell types of the columns, in column order.
    std::vector<BYTE> ColumnTypes() const;
    // The message's groups and rows decoded by the current columns; false when the view takes no
    // rows now (no observer, no structure).
    bool Decode(CMessage& message, Decoded& decoded) const;
    // Decodes an add, modify or remove message, tells the observers before and takes in its
    // groups; false when the message is dropped.
    bool BeginRows(CMessage& message, ENotifyKind kind, Decoded& decoded);
    // The after-calls of a modify or remove message: changed rows (kind 2), removed rows (kind 3).
    void EndRows();
    // Reads a record into a new row made from the template row.
    std::unique_ptr<CRMViewRow> NewRow(const CViewRowRecord& record) const;
    // The rows of an all-rows or add message: held ids read again, new ones stored; every row once
    // in `rows` in message order, the new ones also in `created`.
    void StoreRows(const std::vector<CViewRowRecord>& records, std::vector<CRMViewRow*>& rows,
                   std::vector<CRMViewRow*>& created);

    // Sorts the changed rows and the shown rows. While the shown rows stand in order apart from the
    // changed ones (m_inOrder), only those are taken out and put back at their places: a message
    // of a few rows costs its rows and the rows they pass, not the view's size. The order is
    // total, so both ways give the same rows.
    void Sort();
    // How the sort column compares.
    enum class ESortBy { kNothing, kDigits, kText, kTransponders, kDWord, kInteger, kDouble, kTime };
    // The changed rows (already sorted) taken out of the shown rows and put back at their places;
    // the shown positions this changes become the changed places.
    void PlaceChangedRows(ESortBy by, int secondKey, bool ascending);
    // Every shown row's place is its position from now on; for a sort by value the rows' keys
    // are taken beside them.
    void NumberPlaces(ESortBy by);
    // The shown rows were moved by something else than a sort: their places, and the positions
    // that changed, are not known now.
    void ShownRowsMoved() {
        m_placesValid = false;
        m_placesKnown = false;
    }
    // A stamp no row holds yet.
    DWORD NextStamp();
    // What a row's place depends on in a column compared by value: the value in the form of the
    // column's kind, whether the row has the cell at all, and the row id that breaks ties.
    struct SValueKey {
        INT64 number = 0;  // DWORD, integer and time columns
        double real = 0.0;
        DWORD id = 0;
        bool has = false;
    };
    // What a row's place depends on, taken once before a sort: the comparisons then read one
    // array instead of walking from every row to its cells again (most of a large sort's time).
    struct SortKey {
        // The texts of the sort column and the second key, for the columns compared by text.
        std::string text;
        std::string second;
        SValueKey value;
        CRMViewRow* row = nullptr;
    };
    ESortBy SortBy() const;
    static bool ByValue(ESortBy by) {
        return by != ESortBy::kDigits && by != ESortBy::kText && by != ESortBy::kTransponders;
    }
    SValueKey MakeValueKey(const CRMViewRow* row, ESortBy by) const;
    SortKey MakeSortKey(CRMViewRow* row, ESortBy by, int secondKey) const;
    // <0, 0 or >0: how row a stands to row b in ascending order; 0 only for the same row id.
    static int CompareRows(const SortKey& a, const SortKey& b, ESortBy by);
    // The same by the values alone (the kinds compared by value).
    static int CompareValues(const SValueKey& a, const SValueKey& b, ESortBy by);

    void SetGroups(const std::map<DWORD, std::string>& groups);
    void ClearGroupRows();
    void UpdateGroupRows();
    void SetFilterColumnIndexes();
    void Filter();
    bool IsHidden(const CRMViewRow* row) const;

    std::string m_name;
    DWORD m_id;
    int m_waitingForData = 1;
    int m_private;
    int m_groupRows;
    CBaseModule* m_module;
    CRMData* m_data;
    // Before every member that holds rows: it outlives them. Mutable: making a row changes what
    // the view holds no more than the heap would.
    mutable CRMRowPool m_rowPool;
    std::unique_ptr<CRMViewRow> m_templateRow;
    std::vector<CRMViewObserver*> m_observers;
    // The notification loops running now (innermost last); Detach keeps their places right.
    std::vector<Cursor*> m_cursors;
    std::vector<CColumn> m_columns;
    std::map<DWORD, std::unique_ptr<CRMViewRow>> m_idToRow;
    // The same rows for RowFind, which every row of every message asks: a field of thousands.
    CRMRowIndex m_rowIndex;
    std::map<DWORD, std::string> m_groups;
    std::vector<std::unique_ptr<CRMViewRow>> m_groupRowPool;
    std::vector<CRMViewRow*> m_rows;
    std::vector<CRMViewRow*> m_changedRows;
    std::vector<std::unique_ptr<CRMViewRow>> m_removedRows;
    CParameters m_parameters;
    std::string m_sortColumn;
    int m_ascending = 1;
    int m_filterActive = 0;
    int m_substring = 0;
    int m_filterMode = kFilterAnyMatches;
    std::vector<std::string> m_resolvedValues;
    std::vector<std::string> m_filterValues;
    std::vector<std::string> m_filterColumns;
    std::vector<int> m_resolvedIndexes;
    int m_sortColumnIndex = -1;
    // The shown rows stand in the sort order but for the rows of the message at hand: set by a
    // sort, cleared by whatever puts rows elsewhere (a whole set, a row a filter shows again, a
    // new sort column).
    bool m_inOrder = false;
    // Every shown row's place (CRMViewRow) is its position in m_rows: set where the view numbers
    // them, cleared by whatever else moves them.
    bool m_placesValid = false;
    // With valid places in a sort by value: each shown row's key at its position, so that a row
    // finds its place by halving over one array, without a walk to the rows and their cells.
    std::vector<SValueKey> m_placeKeys;
    // The changed places of the message at hand (GetChangedPlaces) and whether they are known.
    std::vector<std::pair<size_t, size_t>> m_changedPlaces;
    bool m_placesKnown = false;
    // The last stamp given to rows (NextStamp).
    DWORD m_stamp = 0;
};

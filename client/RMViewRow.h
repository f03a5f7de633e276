// CRMViewRow: one row of a client view (CRMView): the row id the server gave it, its group id, the
// server's sort position (0xFFFF for none; kept, not used) and one typed cell (CRMCell) per column
// in column order. A row that the view builds itself (the template row, group header rows) has
// the row id 0xFFFFFFFF.
//
// A row is made empty, given one blank cell per column from the view's template row (operator=,
// which appends clones), then read (MessageToViewRow, or SetRow with a decoded record). A modified
// row is read again in place, so its object, and every pointer to it, stays the same.
//
// Ownership: the row owns its cells; the view owns its rows. A view's rows and cells live in the
// view's pool (CRMRowPool, through operator new and delete); any other row on the heap.
// Threads: the thread of the view.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "client/RMCell.h"
#include "client/RMRowPool.h"
#include "platform/Types.h"

class CKXBuffer;
struct CViewRowRecord;

class CRMViewRow {
public:
    static constexpr DWORD kOwnRow = 0xFFFFFFFF;
    static constexpr WORD kNoPosition = 0xFFFF;

    explicit CRMViewRow(DWORD rowId);
    virtual ~CRMViewRow();
    CRMViewRow(const CRMViewRow&) = delete;

    static void* operator new(std::size_t size) { return CRMRowPool::Allocate(size); }
    static void operator delete(void* row, std::size_t size) noexcept { CRMRowPool::Free(row, size); }

    // Appends a blank clone of each cell of `other`, in order; copies neither the row id, the
    // group id, the position nor the bytes read last, and keeps the cells the row has.
    CRMViewRow& operator=(const CRMViewRow& other);

    // Reads the group id, the position and every cell, in order, at the message's position.
    void MessageToViewRow(CKXBuffer& message);
    // The same for a record of `length` bytes that was checked whole (MessageToViewRowsIndex) by
    // the cell types `types`, which are the row's: the row keeps the record's bytes, and only
    // the cells whose bytes differ from those the row read last are read again (a modified row
    // comes whole, mostly as it was). The position is left behind the record.
    void MessageToViewRow(CKXBuffer& message, DWORD length, const std::vector<BYTE>& types);
    // Asks the processor for the bytes kept from the last record, ahead of the read that compares
    // with them: a view reads thousands of rows a message, and waiting for each one's bytes in turn
    // cost more than the comparison.
    void PrefetchRecord() const {
        for (DWORD at = 0; at < m_recordLength; at += 64)
            __builtin_prefetch(m_record.get() + at);
    }
    // Takes over a decoded record's group id, position and cells; the record must carry one cell
    // per cell of the row, each of the cell's type (anything else throws before a cell changes).
    void SetRow(const CViewRowRecord& record);

    DWORD GetRowID() const { return m_rowId; }
    DWORD GetGroupID() const { return m_groupId; }
    void SetGroupID(DWORD groupId) { m_groupId = groupId; }
    WORD GetPosition() const { return m_position; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    // The cell at that column index; null outside the row.
    CRMCell* GetCell(int index) const;
    // What a results list or print shows in place of the position of a competitor not running:
    // the cell of `statusColumn` when its text is not `activeText` (the translated
    // "lgLabel_Active"); nullptr for one running, for no status column or a missing cell.
    const CRMCell* StatusInPlaceOfPosition(int statusColumn, const std::string& activeText) const;
    // Appends a cell the row takes over.
    void AddCell(std::unique_ptr<CRMCell> cell);

private:
    // The view's bookkeeping, which no one else reads: where the row stood among the shown rows
    // when the view last put it in place, and the last of the view's stamps it was given (once
    // a row per message, one stamp a message).
    friend class CRMView;

    DWORD m_rowId;
    DWORD m_groupId = 0;
    WORD m_position = kNoPosition;
    DWORD m_place = 0;
    DWORD m_stamp = 0;
    std::vector<std::unique_ptr<CRMCell>> m_cells;
    // The bytes of the record last read whole from a message (none after SetRow).
    std::unique_ptr<BYTE[]> m_record;
    DWORD m_recordLength = 0;
};

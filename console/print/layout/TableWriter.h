// CTableWriter: the print table as its in-place editing (TableEditing.h) sees it: the record to
// read and to edit, the box's size, the layout (rotated or not), the column under the pointer,
// and the column operations that keep the record whole (inserting, deleting and moving a column,
// the stored total column width with them). The table is its one implementation and a private
// base of it, so only the editing, handed the table as this writer, reaches it; the rest of the
// object (controls, box, window) the editing reaches through CDrawObject.
//
// Threads: the user-interface thread.
#pragma once

#include <cstddef>

#include "console/print/layout/TableRecord.h"

class CTableWriter {
public:
    virtual ~CTableWriter() = default;

    virtual const CTableRecord& Record() const = 0;
    // The record's fields to edit: its setters and EditColumn.
    virtual CTableRecord& EditRecord() = 0;
    // The box's width and height, its place and its drawn rectangle left as they are.
    virtual void SetBoxSize(int width, int height) = 0;
    virtual bool IsRotated() const = 0;
    // The column under the pointer (-1 for none): shown beside the record, not stored.
    virtual int CurrentColumn() const = 0;
    virtual void SetCurrentColumn(int index) = 0;
    // The column operations (see CTable): an index naming no column inserts last and deletes or
    // moves nothing.
    virtual void InsertColumn(std::size_t at) = 0;
    virtual void DeleteColumn(std::size_t at) = 0;
    virtual void MoveColumn(std::size_t at, bool left) = 0;
    // The stored total column width after an edit of the columns' widths (CTable's rule).
    virtual void SettleTotalColumnWidth() = 0;

protected:
    CTableWriter() = default;
    CTableWriter(const CTableWriter&) = default;
    CTableWriter& operator=(const CTableWriter&) = default;
};

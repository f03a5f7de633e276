// The print tests' and benchmarks' way to write a table's stored record, as the editor's writers
// do (CTableEditKey names this fixture among them).
#pragma once

#include "console/print/layout/Table.h"
#include "console/print/layout/TableEditKey.h"

struct STableFixtureEdit {
    static CTableEditKey Key() { return {}; }
};

inline CTableRecord& FixtureEdit(CTable& table) {
    return table.EditRecord(STableFixtureEdit::Key());
}

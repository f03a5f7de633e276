// CTableEditKey: who may write a print table's stored record from outside the table. Each writer
// is named below and makes a key to hand to CTable::EditRecord (or to the forms it fills,
// editor/PropertyForms.h); no one else can make one, so any other holder of a table reads the
// record (CTable::Record) and cannot write it. The in-place editing (TableEditing.h) writes
// through the table's CTableWriter and the column properties through the record it hands them,
// so neither needs a key.
//
// Threads: none of its own; a key is a permission, not a state.
#pragma once

#include "platform/Types.h"

class CDrawObject;

class CTableEditKey {
public:
    CTableEditKey(const CTableEditKey&) = default;
    CTableEditKey& operator=(const CTableEditKey&) = default;

private:
    CTableEditKey() = default;

    // The column editor (editor/EditListCtrl.h).
    friend class CEditListCtrl;
    // The table's property pages (editor/TableProperties.h).
    friend class CTableRunPage;
    friend class CTableLayoutPage;
    // The making of an object with the editor's tool (layout/LayoutObjects.h): a new table's first
    // column and data source.
    friend void InitializeNewObject(CDrawObject& object, DWORD firstDefault, DWORD thirdDefault);
    // The template maker (tools/templatemaker), which builds the shipped templates' tables.
    friend class CTemplateMaker;
    // The document printing a list with the list's own columns (CWorkspace::AssignView): the
    // list's columns replace the template's for that print.
    friend class CWorkspace;
    // The fixtures of the print tests and benchmarks, which build tables as the editor does
    // (layout/tests/TableFixtureEdit.h).
    friend struct STableFixtureEdit;
};

/*
 * Translates between the column choices a user makes and the bindings the import job keeps,
 * without state of its own. A binding counts the cells of a row from 0, while a choice item stands
 * one higher because item 0 is the none item. ComboItems and PreviewCell read rows the job already
 * holds, so its source is read first; Apply then writes the bindings into it.
 */
#include "console/importexport/model/ImportFormat.h"

#include "console/importexport/model/ImportCompetitor.h"

// The position in this table is also the index into the array Apply receives, so moving an entry
// changes which binding reaches its key.
const std::array<ImportFormatField, ImportFormat::kFieldCount>& ImportFormat::Fields() {
    static const std::array<ImportFormatField, kFieldCount> fields = {{
        // The start number, under the number column's own key: "lgLabel_No" is the answer no.
        {"No", "lgHeader_No:", "lgHeader_No"},
        {"FirstName", "lgLabel_First_Name:", "lgLabel_First_Name"},
        {"LastName", "lgLabel_Last_Name:", "lgLabel_Last_Name"},
        {"Class", "lgLabel_Class:", "lgLabel_Class"},
        {"CarRegistration", "lgHeader_Car_RegNumber:", "lgHeader_Car_RegNumber"},
        {"DriverRegistration", "lgHeader_Driver_RegNumber:", "lgHeader_Driver_RegNumber"},
        {"Transponder1", "lgLabel_Transponder:", "lgLabel_Transponder"},
        {"Transponder2", "lgLabel_2ndTransponder:", "lgLabel_2ndTransponder"},
        {"Additional1", "lgLabel_Additional1:", ""},
        {"Additional2", "lgLabel_Additional2:", ""},
        {"Additional3", "lgLabel_Additional3:", ""},
        {"Additional4", "lgLabel_Additional4:", ""},
        {"Additional5", "lgLabel_Additional5:", ""},
        {"Additional6", "lgLabel_Additional6:", ""},
        {"Additional7", "lgLabel_Additional7:", ""},
        {"Additional8", "lgLabel_Additional8:", ""},
    }};
    return fields;
}

std::vector<std::string> ImportFormat::ComboItems(const CImportCompetitor& job, const std::string& none) {
    std::vector<std::string> items{none};
    if (job.GetRowCount() == 0)
        return items;
    const CImportRow& first = *job.GetRow(0);
    for (int i = 0; i < first.GetCellCount(); ++i)
        items.push_back(std::to_string(i + 1) + " \r\n, " + first.GetCell(i));
    return items;
}

// With 4 items, binding 2 selects item 3; binding 3 would be item 4 and gives -1, as does binding
// -2.
int ImportFormat::SelectionOf(int binding, int itemCount) {
    const int item = binding + 1;
    return item >= 0 && item < itemCount ? item : -1;
}

std::string ImportFormat::PreviewCell(const CImportCompetitor& job, int row, int binding) {
    // GetRow throws past the last row, so a source with two rows leaves preview rows 2 and 3
    // blank.
    if (row < 0 || row >= job.GetRowCount() || binding == -1)
        return {};
    return job.GetRow(row)->GetCell(binding);
}

void ImportFormat::Apply(CImportCompetitor& job, const std::array<int, kFieldCount>& bindings) {
    for (int i = 0; i < kFieldCount; ++i)
        job.BindColumnToImportColumn(Fields()[static_cast<size_t>(i)].key, bindings[static_cast<size_t>(i)]);
}

// What the import's column format page decides, without a display: its sixteen fields, the
// items of a field's column choice, which item a binding selects and back, and the preview cells.
#pragma once

#include <array>
#include <string>
#include <vector>

class CImportCompetitor;

struct ImportFormatField {
    const char* key;     // the import job's column key
    const char* label;   // language key of the label beside the choice
    const char* header;  // language key of the preview column's header; empty for the custom fields
};

class ImportFormat {
public:
    static constexpr int kFieldCount = 16;
    static constexpr int kPreviewRows = 4;
    // In preview column order.
    static const std::array<ImportFormatField, kFieldCount>& Fields();

    // The none item (translated by the caller), then one item per cell of the job's first row:
    // the column's number, CR LF, then ", " and the cell's text (the combo draws the number bold).
    static std::vector<std::string> ComboItems(const CImportCompetitor& job, const std::string& none);
    // The item a binding selects: binding + 1, or -1 (no selection) when there is no such item.
    static int SelectionOf(int binding, int itemCount);
    // The binding of a selection: the item position - 1 (-1 for the none item), -2 without one.
    static int BindingOf(int selection) { return selection < 0 ? -2 : selection - 1; }
    // The text of preview row `row` for a field bound to `binding`.
    static std::string PreviewCell(const CImportCompetitor& job, int row, int binding);
    // Writes the sixteen bindings (in field order) into the job; keys the page does not offer
    // keep theirs.
    static void Apply(CImportCompetitor& job, const std::array<int, kFieldCount>& bindings);
};

// What the competitor import wizard's pages decide, without a display: the events the group/run
// page offers (newest first, one heading per year), the preview columns and the colours of their
// cells, the marks the preview page flips and sets, the header's next sort direction, the
// template menu's commands, and when the last template applied preselects the format page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

class CImportCompetitor;
class CImportTemplateList;
class CRMComm;
struct SImportCellChange;
struct SUnstorableLetter;

// Colours as 0x00BBGGRR; kDefaultColour leaves the list's own colour.
namespace ImportColours {
inline constexpr DWORD kDefaultColour = 0xFFFFFFFFu;
inline constexpr DWORD kBlack = 0x000000;
inline constexpr DWORD kGrey = 0xC0C0C0;
inline constexpr DWORD kBlue = 0xFF0000;
inline constexpr DWORD kHeaderRowBackground = 0xF2F0F0;
}  // namespace ImportColours

// The cells the marked rows would import whose file texts held letters the code page cannot
// store, and those letters with what is stored for each (each once, in row order).
struct ImportUnstorable {
    int cells = 0;
    std::vector<SUnstorableLetter> letters;
    // Each changing text once, as the file has it and as it is stored, in the order first met.
    std::vector<std::pair<std::u32string, std::string>> texts;
};

// The marked rows (the skipped header row aside) that the file may not hold as its writer meant
// them: rows with another number of cells than the first, rows whose car registration a
// spreadsheet turned into a number; `cells` is the first row's count.
struct ImportDoubtful {
    int otherCellCount = 0;
    int cells = 0;
    int registrationAsNumber = 0;
    std::string registrationExample;
    bool Any() const { return otherCellCount > 0 || registrationAsNumber > 0; }
};

struct ImportCellColours {
    DWORD text = ImportColours::kDefaultColour;
    DWORD background = ImportColours::kDefaultColour;
    bool operator==(const ImportCellColours&) const = default;
};

// One entry of the group/run page's event list: a year heading (value -1) or an event.
struct ImportEventEntry {
    int value = -1;  // the event id; -1 for a heading
    int year = 0;
    std::string name;
    DWORD date = 0;
    bool operator==(const ImportEventEntry&) const = default;
};

class ImportWizardChoices {
public:
    static constexpr DWORD kDatabase = 0x80000000;

    // ---- the group/run page ----
    // The visible top-level events but the competitor database, the later date first (equal
    // dates by name, then by id), each year's events under a heading of that year.
    static std::vector<ImportEventEntry> EventEntries(CRMComm& client);
    // The entry's text: the year, or the name, ", " and the long date.
    static std::string EventText(const ImportEventEntry& entry);
    // The entry the page selects when it first shows with none selected: the third, as the
    // operator has always seen it (-1 when there is none).
    static int FirstSelection(int entryCount) { return entryCount > 2 ? 2 : -1; }

    // ---- the preview page ----
    // The preview page's colours of a cell of row `row`: the skipped header row grey on light
    // grey, unmarked rows grey, marked rows black.
    static ImportCellColours PreviewColours(const CImportCompetitor& job, int row);
    // The preview's box of row `row` is ticked: the row is marked and will be imported. The skipped
    // header row never is, whatever its mark (kept for when the operator imports it after all).
    static bool PreviewTicked(const CImportCompetitor& job, int row);
    // The format page's: the skipped header row black on grey, every other cell blue.
    static ImportCellColours FormatColours(const CImportCompetitor& job, int row);
    // The text of preview cell (row, column), the columns in the format page's field order.
    static std::string PreviewText(const CImportCompetitor& job, int row, int column);
    // The change of preview cell (row, column): the file's text that held letters the code page
    // cannot store; null for a cell shown as the file has it.
    static const SImportCellChange* PreviewChange(const CImportCompetitor& job, int row, int column);
    // What of the marked rows (the skipped header row aside) cannot be imported as the file has
    // it, over every column bound to a key.
    static ImportUnstorable MarkedUnstorable(const CImportCompetitor& job);
    static ImportDoubtful MarkedDoubtful(const CImportCompetitor& job);
    // Preview cell (row, column) shows why its row is doubtful: every cell of a row with another
    // number of cells, the car registration a spreadsheet turned into a number.
    static bool PreviewDoubtful(const CImportCompetitor& job, int row, int column);
    // The direction a click on `clicked` sorts in: ascending (1) on a new column, else the other.
    static int NextSortDirection(int sortColumn, int sortDirection, int clicked);
    // Flips the mark of each row given (a row given twice flips twice); rows out of range are
    // passed over.
    static void FlipMarks(CImportCompetitor& job, const std::vector<int>& rows);
    static void SetMarks(CImportCompetitor& job, const std::vector<int>& rows, int mark);
    static void SetAllMarks(CImportCompetitor& job, int mark);

    // ---- the finish page ----
    // What the server made of the rows sent, as the page tells it, each line in the console's
    // language: the competitors it confirmed as added and modified; while answers are still to
    // come, how many; the rows it refused, each named with its reason where the mirror shows one,
    // the first `shownRefusals` of them and then how many more.
    static std::vector<std::string> AnswerLines(const CImportCompetitor& job, int shownRefusals = 4);

    // ---- the format page ----
    // The last template preselects the page only while the job binds none of the page's fields,
    // so that bindings the operator chose (or a header line gave) are never overwritten.
    static bool ShouldApplyLastTemplate(const CImportCompetitor& job);
};

// The template menu's commands: Load 33000 + position, Save 34001 + position, New 34000,
// Delete 35000 + position; room for 999 templates, the rest are not offered.
struct ImportTemplateCommand {
    enum class Kind { None, Load, Save, New, Delete };
    static constexpr DWORD kLoad = 33000;
    static constexpr DWORD kNew = 34000;
    static constexpr DWORD kSave = 34001;
    static constexpr DWORD kDelete = 35000;
    static constexpr int kMaxOffered = 999;

    Kind kind = Kind::None;
    int position = -1;
    bool operator==(const ImportTemplateCommand&) const = default;

    static ImportTemplateCommand Decode(DWORD command);
};

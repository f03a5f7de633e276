/*
 * Turns the state of an import job, and the client's events, into what the wizard pages show. The
 * functions keep no state of their own: each answer is worked out afresh from the job or client
 * passed in, and only the mark setters change the job. Preview columns are positions in
 * ImportFormat::Fields(), which the job maps through the field's key to a column of the file, a
 * negative one meaning unbound. While the job has a header line, row 0 is that header, so the
 * colours, ticks and counts treat it apart from the data rows.
 */
#include "console/importexport/model/ImportWizardChoices.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "console/importexport/model/ImportFormat.h"
#include "datamodel/Event.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

constexpr BYTE kHiddenFlag = 0x01;

}  // namespace

// Collects the events that qualify, sorts them, then walks them once and puts a heading in
// wherever the year changes. Events of 2024, 2024 and 2023 give five entries: heading 2024, two
// events, heading 2023, one event.
std::vector<ImportEventEntry> ImportWizardChoices::EventEntries(CRMComm& client) {
    QRV_TRY {
        std::vector<const Cevent*> events;
        for (Cevent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext())
            if (event->GetParentEventID() == QRV_NO_ID && (event->GetFlags() & kHiddenFlag) == 0 &&
                event->GetID() != kDatabase)
                events.push_back(event);
        std::sort(events.begin(), events.end(), [](const Cevent* a, const Cevent* b) {
            if (a->GetStartDate() != b->GetStartDate())
                return a->GetStartDate() > b->GetStartDate();
            if (a->GetName() != b->GetName())
                return a->GetName() < b->GetName();
            // The id settles what date and name leave equal; std::sort is not stable, so without
            // it such events could change places between calls.
            return a->GetID() < b->GetID();
        });
        std::vector<ImportEventEntry> entries;
        int year = 0;
        for (const Cevent* event : events) {
            std::optional<std::tm> broken = recordtime::BreakDown(event->GetStartDate());
            // tm_year counts from 1900. A date that cannot be broken down is filed under 1970. As
            // `year` starts at 0, the first event opens a heading.
            const int eventYear = broken ? broken->tm_year + 1900 : 1970;
            if (eventYear != year) {
                year = eventYear;
                entries.push_back({-1, year, {}, 0});
            }
            entries.push_back(
                {static_cast<int>(event->GetID()), year, event->GetName(), event->GetStartDate()});
        }
        return entries;
    }
    QRV_CATCH("ImportWizardChoices::EventEntries()")
}

// An event reads like "Cup, Saturday, 01 June 2024", with the day and month names of the current C
// locale. If the date cannot be broken down, the text ends after the comma and space.
std::string ImportWizardChoices::EventText(const ImportEventEntry& entry) {
    if (entry.value == -1)
        return std::to_string(entry.year);
    std::string date;
    if (std::optional<std::tm> broken = recordtime::BreakDown(entry.date)) {
        char text[128];
        date.assign(text, std::strftime(text, sizeof text, "%A, %d %B %Y", &*broken));
    }
    return entry.name + ", " + date;
}

ImportCellColours ImportWizardChoices::PreviewColours(const CImportCompetitor& job, int row) {
    if (row == 0 && job.GetHeaderLine() != 0)
        return {ImportColours::kGrey, ImportColours::kHeaderRowBackground};
    // The range is tested before GetRow is called, so a row outside the job is coloured like an
    // unmarked one.
    const bool marked = row >= 0 && row < job.GetRowCount() && job.GetRow(row)->GetImport() != 0;
    return {marked ? ImportColours::kBlack : ImportColours::kGrey, ImportColours::kDefaultColour};
}

bool ImportWizardChoices::PreviewTicked(const CImportCompetitor& job, int row) {
    if (row < 0 || row >= job.GetRowCount() || (row == 0 && job.GetHeaderLine() != 0))
        return false;
    return job.GetRow(row)->GetImport() != 0;
}

ImportCellColours ImportWizardChoices::FormatColours(const CImportCompetitor& job, int row) {
    if (row == 0 && job.GetHeaderLine() != 0)
        return {ImportColours::kBlack, ImportColours::kGrey};
    return {ImportColours::kBlue, ImportColours::kDefaultColour};
}

// If the field at position 3 is bound to file column 0, preview column 3 shows the row's first
// cell. An unbound field gives an empty text.
std::string ImportWizardChoices::PreviewText(const CImportCompetitor& job, int row, int column) {
    if (column < 0 || column >= ImportFormat::kFieldCount || row < 0 || row >= job.GetRowCount())
        return {};
    const int source = job.GetImportColumn(ImportFormat::Fields()[static_cast<size_t>(column)].key);
    return source < 0 ? std::string() : job.GetRow(row)->GetCell(source);
}

const SImportCellChange* ImportWizardChoices::PreviewChange(const CImportCompetitor& job, int row,
                                                            int column) {
    if (column < 0 || column >= ImportFormat::kFieldCount || row < 0 || row >= job.GetRowCount())
        return nullptr;
    // The same mapping as in PreviewText, so the change belongs to the very cell whose text is
    // shown there.
    const int source = job.GetImportColumn(ImportFormat::Fields()[static_cast<size_t>(column)].key);
    return source < 0 ? nullptr : job.GetRow(row)->GetChange(source);
}

// Looks at the columns of all import keys, not just the fields the preview shows. They are
// gathered in a set, so a column bound to two keys is counted once. `cells` counts every changed
// cell, while texts and letters are listed once: the same changed text in three marked rows gives
// 3 cells and 1 text.
ImportUnstorable ImportWizardChoices::MarkedUnstorable(const CImportCompetitor& job) {
    QRV_TRY {
        ImportUnstorable found;
        std::set<int> columns;
        for (int key = 0; key < kImportKeyCount; ++key)
            if (const int column = job.GetImportColumn(ImportColumnKey(key)); column >= 0)
                columns.insert(column);
        for (int index = job.GetHeaderLine() != 0 ? 1 : 0; index < job.GetRowCount(); ++index) {
            const CImportRow& row = *job.GetRow(index);
            if (row.GetImport() == 0 || !row.HasChanges())
                continue;
            for (int column : columns) {
                const SImportCellChange* change = row.GetChange(column);
                if (change == nullptr)
                    continue;
                ++found.cells;
                std::pair<std::u32string, std::string> text{change->text, row.GetCell(column)};
                // A linear search instead of a set keeps the texts in the order they were first
                // met.
                if (std::find(found.texts.begin(), found.texts.end(), text) == found.texts.end())
                    found.texts.push_back(std::move(text));
                for (const SUnstorableLetter& letter : change->letters)
                    if (std::find(found.letters.begin(), found.letters.end(), letter) == found.letters.end())
                        found.letters.push_back(letter);
            }
        }
        return found;
    }
    QRV_CATCH("ImportWizardChoices::MarkedUnstorable()")
}

// A row can count under both headings, once for its cell count and once for its registration.
ImportDoubtful ImportWizardChoices::MarkedDoubtful(const CImportCompetitor& job) {
    QRV_TRY {
        ImportDoubtful found;
        const int registration = job.GetImportColumn("CarRegistration");
        found.cells = job.GetFileCellCount();
        for (int index = job.GetHeaderLine() != 0 ? 1 : 0; index < job.GetRowCount(); ++index) {
            const CImportRow& row = *job.GetRow(index);
            if (row.GetImport() == 0)
                continue;
            if (job.HasOtherCellCount(index))
                ++found.otherCellCount;
            if (job.HasRegistrationAsNumber(index)) {
                // The count is still 0 only at the first such row, so the example comes from that
                // row and later ones leave it alone.
                if (found.registrationAsNumber++ == 0)
                    found.registrationExample = row.GetCell(registration);
            }
        }
        return found;
    }
    QRV_CATCH("ImportWizardChoices::MarkedDoubtful()")
}

// The row's mark is not consulted, so unmarked rows show their doubt as well, although
// MarkedDoubtful leaves them out of its counts.
bool ImportWizardChoices::PreviewDoubtful(const CImportCompetitor& job, int row, int column) {
    if (column < 0 || column >= ImportFormat::kFieldCount || row < 0 || row >= job.GetRowCount())
        return false;
    if (row == 0 && job.GetHeaderLine() != 0)
        return false;
    if (job.HasOtherCellCount(row))
        return true;
    return std::string(ImportFormat::Fields()[static_cast<size_t>(column)].key) == "CarRegistration" &&
           job.HasRegistrationAsNumber(row);
}

// With column 2 sorted in direction 1, a click on column 2 gives 0 and the next one 1 again; a
// click on column 5 gives 1 whatever the direction was.
int ImportWizardChoices::NextSortDirection(int sortColumn, int sortDirection, int clicked) {
    return clicked != sortColumn ? 1 : (sortDirection != 0 ? 0 : 1);
}

// Row 0 is flipped like the others even when it is a skipped header; PreviewTicked still reports
// it as not ticked.
void ImportWizardChoices::FlipMarks(CImportCompetitor& job, const std::vector<int>& rows) {
    for (int row : rows)
        if (row >= 0 && row < job.GetRowCount())
            job.GetRow(row)->SetImport(job.GetRow(row)->GetImport() != 0 ? 0 : 1);
}

void ImportWizardChoices::SetMarks(CImportCompetitor& job, const std::vector<int>& rows, int mark) {
    for (int row : rows)
        if (row >= 0 && row < job.GetRowCount())
            job.GetRow(row)->SetImport(mark);
}

void ImportWizardChoices::SetAllMarks(CImportCompetitor& job, int mark) {
    for (int row = 0; row < job.GetRowCount(); ++row)
        job.GetRow(row)->SetImport(mark);
}

// File column 0 is a valid binding, hence the test for >= 0. Bindings of keys outside
// ImportFormat::Fields() do not count.
bool ImportWizardChoices::ShouldApplyLastTemplate(const CImportCompetitor& job) {
    for (const ImportFormatField& field : ImportFormat::Fields())
        if (job.GetImportColumn(field.key) >= 0)
            return false;
    return true;
}

// Load covers 33000 to 33998, Save 34001 to 34999 and Delete 35000 to 35998, so 34005 is Save at
// position 4 and 33999 is None. Save ends right below Delete: with kMaxOffered at 1000, command
// 35000 would decode as Save 999, because Save is tested first.
ImportTemplateCommand ImportTemplateCommand::Decode(DWORD command) {
    const auto in = [command](DWORD first) {
        return command >= first && command < first + static_cast<DWORD>(kMaxOffered);
    };
    if (in(kLoad))
        return {Kind::Load, static_cast<int>(command - kLoad)};
    if (command == kNew)
        return {Kind::New, -1};
    if (in(kSave))
        return {Kind::Save, static_cast<int>(command - kSave)};
    if (in(kDelete))
        return {Kind::Delete, static_cast<int>(command - kDelete)};
    return {};
}

std::vector<std::string> ImportWizardChoices::AnswerLines(const CImportCompetitor& job, int shownRefusals) {
    QRV_TRY {
        std::vector<std::string> lines = {CProgramContext::Translate(
            "lgLabel_Competitors_Added_Modified", job.GetAddedCount(), job.GetModifiedCount())};
        if (job.GetWaitingCount() > 0)
            lines.push_back(
                CProgramContext::Translate("lgLabel_Import_Waiting_For_Server", job.GetWaitingCount()));
        if (job.GetRefusedCount() == 0)
            return lines;
        lines.push_back(
            CProgramContext::Translate("lgLabel_Import_Competitors_Refused", job.GetRefusedCount()));
        int shown = 0;
        for (const SImportAnswer& answer : job.GetAnswers()) {
            if (answer.state != SImportAnswer::EState::kRefused)
                continue;
            // Tested before the answer is counted, so the closing line appears only if a further
            // refusal exists. With the limit at 4, six refusals give four named lines and one for
            // the remaining 2; exactly four give no closing line.
            if (shown == shownRefusals) {
                lines.push_back(
                    CProgramContext::Translate("lgLabel_Import_Refused_More", job.GetRefusedCount() - shown));
                break;
            }
            ++shown;
            // Builds "(21) Ada Lovel". The space goes in only between two non-empty names, and the
            // car stands in when both are empty.
            std::string name = answer.firstName;
            if (!name.empty() && !answer.lastName.empty())
                name += ' ';
            name += answer.lastName;
            if (name.empty())
                name = answer.car;
            if (!answer.number.empty())
                name = "(" + answer.number + ") " + name;
            switch (answer.reason) {
                case SImportAnswer::EReason::kTransponderHeld:
                    // The string returned by TransponderToString lives until the end of this
                    // statement, so its c_str() must be used within the call and not stored.
                    lines.push_back(CProgramContext::Translate(
                        "lgLabel_Import_Refused_Transponder", name.c_str(),
                        TransponderToString(answer.transponder).c_str(), answer.holder.c_str()));
                    break;
                case SImportAnswer::EReason::kRemoved:
                    lines.push_back(
                        CProgramContext::Translate("lgLabel_Import_Refused_Removed", name.c_str()));
                    break;
                case SImportAnswer::EReason::kTargetGone:
                    lines.push_back(
                        CProgramContext::Translate("lgLabel_Import_Refused_Target_Gone", name.c_str()));
                    break;
                // Catches every reason without a text of its own, so each refusal shown still gets
                // a line.
                default:
                    lines.push_back(
                        CProgramContext::Translate("lgLabel_Import_Refused_No_Reason", name.c_str()));
                    break;
            }
        }
        return lines;
    }
    QRV_CATCH("ImportWizardChoices::AnswerLines()")
}

/*
 * Converts between the stored values of a starting grid or table and plain form structs that a
 * dialog can show. The Of functions read an object into a form and the Apply functions write an
 * edited form back, so each pair must use the same offsets between chooser entries and stored
 * numbers. For a table, the run form also rebinds and reconnects the data, while the layout form
 * resizes the box when headers appear or vanish. Changes to the table's record go through the
 * caller's edit key.
 */
#include "console/print/editor/PropertyForms.h"

#include <algorithm>
#include <cctype>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "console/print/layout/StartingGrid.h"
#include "console/print/layout/Table.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace propertyforms {

namespace {

// Sizes given to headers when they are shown again; the size they had before hiding is not kept.
constexpr int kHeaderRowShown = 20;
constexpr int kHeaderColumnShown = 100;

}  // namespace

// Stops at the first character that is not a digit, so "12 m" gives 12, while "m12", "-5" and " 7"
// give 0.
int LeadingNumber(const std::string& text) {
    long value = 0;
    for (char c : text) {
        // std::isdigit is undefined for negative values other than EOF, which a plain char may
        // hold for accented letters, hence the cast.
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            break;
        value = std::min<long>(value * 10 + (c - '0'), 999999999L);
    }
    return static_cast<int>(value);
}

// Brings stored values into the range the controls can show: a row count of 3 is entry 2, while 0
// and 9 become entries 0 and 3.
SGridForm GridFormOf(const CStartingGrid& grid) {
    SGridForm form;
    form.oddEntry = std::clamp(grid.m_oddRows, 1, 4) - 1;
    form.evenEntry = std::clamp(grid.m_evenRows, 1, 4) - 1;
    // Only the low 16 bits count before the clamp: 0 shows as "1", and -1, masked to 65535, shows
    // as "99".
    form.setBack = std::to_string(std::clamp(grid.m_stagger & 0xFFFF, 1, 99));
    form.rowDistance = std::to_string(std::clamp(grid.m_rowDistance & 0xFFFF, 1, 99));
    form.infoText = grid.m_infoText;
    form.rowNumbers = grid.m_rowNumbers != 0;
    form.numbersOnly = grid.m_numberOnly != 0;
    form.poleLeft = grid.m_poleLeft != 0;
    form.poleTop = grid.m_ascending != 0;
    return form;
}

// Reverses GridFormOf, but without its upper limits. Entry -1 would give a row count of 0, which
// max raises to 1. UpdatePerPage comes last so that it sees the new counts and distances.
void ApplyGridForm(CStartingGrid& grid, const SGridForm& form) {
    grid.m_rowNumbers = form.rowNumbers ? 1 : 0;
    grid.m_numberOnly = form.numbersOnly ? 1 : 0;
    grid.m_poleLeft = form.poleLeft ? 1 : 0;
    grid.m_ascending = form.poleTop ? 1 : 0;
    grid.m_oddRows = std::max(1, form.oddEntry + 1);
    grid.m_evenRows = std::max(1, form.evenEntry + 1);
    grid.m_stagger = LeadingNumber(form.setBack);
    grid.m_rowDistance = std::max(1, LeadingNumber(form.rowDistance));
    grid.m_infoText = form.infoText;
    grid.UpdatePerPage();
}

std::string ViewNameAt(const std::vector<std::string>& viewNames, int entry) {
    if (entry < 0 || entry >= static_cast<int>(viewNames.size()))
        return {};
    return viewNames[static_cast<size_t>(entry)];
}

bool SortColumnOffered(const std::string& viewName) {
    return viewName == kViewResults;
}

STableRunForm RunFormOf(const CTable& table, const std::vector<std::string>& viewNames) {
    STableRunForm form;
    auto it = std::find(viewNames.begin(), viewNames.end(), table.Record().GetViewName());
    form.viewEntry = it == viewNames.end() ? -1 : static_cast<int>(it - viewNames.begin());
    // Entry 0 is "Default", so columns are shifted by one: stored -1 becomes 0 and column 2
    // becomes entry 3. ApplyRunForm takes the one off again.
    form.sortColumnEntry = std::max(-1, table.Record().GetSortColumn()) + 1;
    const int sorting = table.Record().GetResultsSorting();
    form.sortingEntry = sorting >= 0 && sorting <= 3 ? sorting : 0;
    form.startPosition = table.Record().GetStartRow() + 1;
    form.lap = table.Record().GetLap();
    form.alwaysConnect = table.Record().GetFollowActiveRun() != 0;
    form.reversed = table.Record().GetReversed() != 0;
    form.section = table.Record().GetTrackSection();
    return form;
}

// Record values are written first. Without a chosen view the existing connection stays as it is;
// with one, the table is disconnected first and connected again only if a view name and an id are
// found.
void ApplyRunForm(CTable& table, CTableEditKey writer, CRMComm* client, const STableRunForm& form,
                  const std::vector<std::string>& viewNames) {
    QRV_TRY {
        const DWORD event = form.selectedEvent;
        table.EditRecord(writer).SetReversed(form.reversed ? 1 : 0);
        table.EditRecord(writer).SetStartRow(form.startPosition - 1);
        table.EditRecord(writer).SetLap(form.lap);
        table.EditRecord(writer).SetFollowActiveRun(form.alwaysConnect ? 1 : 0);
        table.EditRecord(writer).SetSortColumn(form.sortColumnEntry < 0 ? -1 : form.sortColumnEntry - 1);
        if (form.alwaysConnect) {
            CRun* run = client != nullptr ? client->GetActiveRun() : nullptr;
            // Id 0 differs from kNoId, so a table that follows the active run still connects when
            // there is none yet.
            table.SetUniqueId(writer, run != nullptr ? static_cast<int>(run->GetID()) : 0);
            table.SetRunName(run != nullptr ? run->GetName() : std::string());
        } else {
            // A selected run wins over a merge. With neither, kNoId is stored as -1, and cast back
            // to DWORD below it equals kNoId again, so views that go by this id are not connected.
            DWORD id = form.selectedRun != kNoId ? form.selectedRun : form.selectedMerge;
            table.SetUniqueId(writer, static_cast<int>(id));
            CRun* run = client != nullptr && id != kNoId ? client->RunFind(id) : nullptr;
            table.SetRunName(run != nullptr ? run->GetName() : std::string());
        }
        table.EditRecord(writer).SetTrackSection(form.section);
        if (form.viewEntry < 0)
            return;
        table.OnDisconnect();
        const std::string name = ViewNameAt(viewNames, form.viewEntry);
        if (name.empty())
            return;
        table.EditRecord(writer).SetViewName(name);
        const DWORD unique = name == kViewCompetitors ? event : static_cast<DWORD>(table.GetUniqueId());
        if (unique == kNoId)
            return;
        CParameters parameters("UniqueID", unique);
        table.EditRecord(writer).SetResultsSorting(name == kViewResults ? form.sortingEntry : -1);
        table.Connect(name, &parameters);
    }
    QRV_CATCH("ApplyRunForm()")
}

STableLayoutForm LayoutFormOf(const CTable& table) {
    STableLayoutForm form;
    form.headerBorder = table.Record().GetHeaderLineWidth();
    form.horizontalLines = table.Record().GetHorizontalLineWidth();
    form.tableBorder = table.Record().GetBorderWidth();
    form.verticalLines = table.Record().GetVerticalLineWidth();
    form.rowHeight = table.Record().GetRowHeight();
    form.underline = table.Record().GetUnderlineWidth();
    form.textBorder = table.Record().GetTextBorder() != 0;
    form.verticalHeaders = table.Record().GetVerticalHeaders() != 0;
    form.markSpecialFields = table.Record().GetMarkSpecialFields() != 0;
    if (table.GetRotated()) {
        // A rotated table has its headers in the first column; a table without columns counts as
        // hidden.
        form.hideHeaders = table.Record().Columns().empty() || table.Record().Columns().front()->width == 0;
    } else {
        form.hideHeaders = table.Record().GetHeaderHeight() == 0;
    }
    return form;
}

void ApplyLayoutForm(CTable& table, CTableEditKey writer, const STableLayoutForm& form, bool hiddenAtOpen) {
    QRV_TRY {
        table.EditRecord(writer).SetLineWidths(form.verticalLines, form.horizontalLines, form.tableBorder,
                                               form.headerBorder, form.underline);
        table.EditRecord(writer).SetRowHeight(form.rowHeight);
        table.EditRecord(writer).SetTextBorder(form.textBorder ? 1 : 0);
        table.EditRecord(writer).SetVerticalHeaders(form.verticalHeaders ? 1 : 0);
        table.EditRecord(writer).SetMarkSpecialFields(form.markSpecialFields ? 1 : 0);
        if (form.hideHeaders != hiddenAtOpen) {
            if (table.GetRotated()) {
                if (CTableColumn* labels = table.EditRecord(writer).EditColumn(0))
                    labels->width = form.hideHeaders ? 0 : kHeaderColumnShown;
            } else {
                QRect box = table.GetBox();
                if (form.hideHeaders) {
                    // The header height has to be read before the next line clears it. A box 200
                    // high with a header of 20 shrinks to 180, and showing the headers later
                    // brings it back to 200.
                    box.setHeight(box.height() - table.Record().GetHeaderHeight());
                    table.EditRecord(writer).SetHeaderHeight(0);
                } else {
                    box.setHeight(box.height() + kHeaderRowShown);
                    table.EditRecord(writer).SetHeaderHeight(kHeaderRowShown);
                }
                // Stored before the Resize below, which works from the box read back from the
                // table.
                table.SetBox(box);
            }
        }
        table.InvalidateObject();
        const QRect box = table.GetBox();
        table.Resize(QPoint(box.left() + box.width(), box.top() + box.height()), nullptr, 0);
    }
    QRV_CATCH("ApplyLayoutForm()")
}

}  // namespace propertyforms

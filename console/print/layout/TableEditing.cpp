/*
 * Turns button clicks, combo choices and mouse drags on a print table into edits of its record,
 * and places the controls that start them. A mouse move stores the point in
 * ResizeBaseTableAttributes; the position queries then look up the column under it and make it
 * current, and the column buttons and the view column choice act on that current column. The
 * tableedit functions get plain copies of the lengths, and what a drag changes in them is written
 * back here. Combo positions double as kinds, which ties the order of strings in MakeControls to
 * the handlers. Edits that open a dialog or chooser disable the controls first and enable them
 * afterwards.
 */
#include "console/print/layout/TableEditing.h"

#include <QtWidgets/QWidget>

#include <algorithm>

#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/DrawObjectServices.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/ObjectControls.h"
#include "console/print/layout/StandardChoosers.h"
#include "console/print/layout/TableEditRules.h"
#include "console/print/layout/TableWriter.h"
#include "controls/QRVEdges.h"
#include "kernel/QRVException.h"

namespace {

// Builds a fresh copy on each call, so a position query sees the box and lengths as they are now.
// The box comes from the draw object, the inner lengths and column widths from the table's record.
tableedit::STableGeometry GeometryOf(const CDrawObject& object, const CTableWriter& table) {
    const CTableRecord& record = table.Record();
    tableedit::STableGeometry g;
    g.x = object.GetLeft();
    g.y = object.GetTop();
    g.width = object.GetWidth();
    g.height = object.GetHeight();
    g.titleHeight = record.GetTitleHeight();
    g.headerLineWidth = record.GetHeaderLineWidth();
    g.rowHeight = record.GetRowHeight();
    g.rotated = table.IsRotated();
    // Widths are pushed in record order, so an index found in this list is also the column's index
    // in the record.
    for (const auto& column : record.Columns())
        g.columnWidths.push_back(column->width);
    return g;
}

// The control font of the combos: their lists show it at 15 units.
const SLogFont& ControlFont() {
    // Built once and kept for the program's life, so the returned reference stays valid after the
    // call.
    static const SLogFont font = SLogFont::Arial(-13, SLogFont::kWeightNormal);
    return font;
}

}  // namespace

// The ids given here are the ones OnControlAction and OnComboAction switch on. The strings must be
// added in the order of EColourKind and EFontKind, because the chosen position is used directly as
// the kind: the third colour entry, lgCombo_Data_FG, has position 2, which is kCellText. Inserting
// or reordering an entry means changing the enum with it.
void CTableEditing::MakeControls() {
    QRV_TRY {
        using namespace tableedit;
        auto tr = [](const char* key) { return CProgramContext::Translate(key); };
        m_object.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kDeleteTable,
                           tr("lgHint_Delete"));
        m_object.AddButton(CTableEditing::kInsertPicture, CTableEditing::kInsertPushedPicture, kInsertColumn,
                           tr("lgHint_Insert_a_Column"));
        m_object.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kDeleteColumn,
                           tr("lgHint_Delete_Column"));
        m_object.AddButton(CTableEditing::kMoveLeftPicture, CTableEditing::kMoveLeftPushedPicture, kMoveLeft,
                           tr("lgHint_Move_column_to_Left"));
        m_object.AddButton(CTableEditing::kMoveRightPicture, CTableEditing::kMoveRightPushedPicture,
                           kMoveRight, tr("lgHint_Move_column_to_Right"));
        m_object.AddButton(CTableEditing::kPropertiesPicture, CTableEditing::kPropertiesPushedPicture,
                           kColumnProperties, tr("lgCombo_Change_ColumnProps"));
        m_object.AddCombo(CTableEditing::kColoursPicture, CTableEditing::kColoursPushedPicture, kColoursCombo,
                          tr("lgCombo_Change_Colors"));
        m_object.AddCombo(CTableEditing::kFontsPicture, CTableEditing::kFontsPushedPicture, kFontsCombo,
                          tr("lgCombo_Change_Font"));
        for (int id : {kColoursCombo, kFontsCombo})
            m_object.ComboUpdate(RGB(255, 255, 255), RGB(0, 0, 0), ControlFont(), id);
        for (const char* key :
             {"lgCombo_Header_FG", "lgCombo_Header_BG", "lgCombo_Data_FG", "lgCombo_Data_BG",
              "lgLabel_Gridlines", "lgLabel_TextBorder", "lgHeader_Title"})
            m_object.AddStringToCombo(tr(key), kColoursCombo);
        for (const char* key : {"lgCombo_Header", "lgCombo_Data", "lgCombo_Title"})
            m_object.AddStringToCombo(tr(key), kFontsCombo);
    }
    QRV_CATCH("CTableEditing::MakeControls()")
}

void CTableEditing::ChooserTakesHeaderLook(const CTableColumn& column) {
    // The background goes before the text colour, the order in which MakeControls passes white and
    // black.
    m_object.ComboUpdate(column.headerBackColour, column.headerTextColour, column.headerFont,
                         tableedit::kViewColumnCombo);
}

// A miss (index -1) leaves the current column as it was, so the buttons go on acting on the last
// column hit.
void CTableEditing::TakeColumnUnderMouse(int index) {
    const auto& columns = m_table.Record().Columns();
    if (index < 0 || index >= static_cast<int>(columns.size()))
        return;
    // The look is compared before the current column is set; after SetCurrentColumn the two would
    // be equal and the combo would never be restyled here. The position queries call this for each
    // control, so an unchanged column costs no restyling.
    if (index != m_table.CurrentColumn())
        ChooserTakesHeaderLook(*columns[static_cast<size_t>(index)]);
    m_table.SetCurrentColumn(index);
}

QPoint CTableEditing::CalcControlPos(int id) {
    // More than a query: asking for a button's place also makes the column under the last mouse
    // point the current one.
    QRV_TRY {
        const tableedit::STableGeometry geometry = GeometryOf(m_object, m_table);
        const tableedit::SColumnHit hit = tableedit::ColumnUnderMouse(geometry, m_mousePoint, true);
        TakeColumnUnderMouse(hit.index);
        return tableedit::ControlPlace(geometry, hit, id);
    }
    QRV_CATCH("CPoint CTable::CalcControlPos(int ID)")
}

QRect CTableEditing::CalcComboPos(int id) {
    // Selects the column as CalcControlPos does, so the order in which buttons and combos are
    // placed does not matter. All-zero edges become a null QRect, which stands for a hidden combo.
    QRV_TRY {
        const tableedit::STableGeometry geometry = GeometryOf(m_object, m_table);
        const tableedit::SColumnHit hit = tableedit::ColumnUnderMouse(geometry, m_mousePoint, true);
        TakeColumnUnderMouse(hit.index);
        const tableedit::SEdges edges = tableedit::ComboPlace(geometry, hit, id);
        if (edges == tableedit::SEdges{})
            return QRect();
        return EdgeRect(edges.left, edges.top, edges.right, edges.bottom);
    }
    QRV_CATCH("CRect CTable::CalcComboPos(int ID)")
}

BOOL CTableEditing::NeedsUpdate() const {
    // Gives 1 when the mouse is over no column or over one other than the current, and 0 while it
    // stays on the current one. It only compares: the current column changes later, when the
    // positions are calculated.
    QRV_TRY {
        const tableedit::SColumnHit hit =
            tableedit::ColumnUnderMouse(GeometryOf(m_object, m_table), m_mousePoint, false);
        return hit.index < 0 || hit.index != m_table.CurrentColumn() ? 1 : 0;
    }
    QRV_CATCH("CTableEditing::NeedsUpdate()")
}

BOOL CTableEditing::IsAllowedToBeEdited() const {
    return tableedit::IsAllowedToBeEdited(m_table.Record().GetViewName(), m_object.IsCopy() != 0) ? 1 : 0;
}

// ---- the buttons ----

void CTableEditing::OnControlAction(int id) {
    QRV_TRY {
        using namespace tableedit;
        switch (id) {
            case kDeleteTable:
                // Return straight away: nothing here uses the table after it was asked to delete
                // itself.
                m_object.DeleteThis();
                return;
            case kInsertColumn:
                InsertColumn();
                return;
            case kDeleteColumn:
                DeleteCurrentColumn();
                return;
            case kMoveLeft:
            case kMoveRight:
                // One handler serves both directions; the id comparison yields true for left.
                // Unlike the insert, delete and properties cases, a move also goes on to the base
                // class handler, even when MoveCurrentColumn found nothing to move.
                MoveCurrentColumn(id == kMoveLeft);
                m_object.CDrawObject::OnControlAction(id);
                return;
            case kColumnHeader:
            case kColumnProperties:
                ChangeHeader(m_table.CurrentColumn());
                return;
            default:
                m_object.CDrawObject::OnControlAction(id);
        }
    }
    QRV_CATCH("CTableObject::OnControlAction()")
}

void CTableEditing::InsertColumn() {
    const int current = m_table.CurrentColumn();
    const std::size_t count = m_table.Record().Columns().size();
    // A rotated table grows by the band the column becomes.
    if (m_table.IsRotated()) {
        // Each column is a band in this layout, so the box gains one row height and one line: with
        // a row of 20 and a line of 1 it becomes 21 higher. The width stays.
        const CTableRecord& record = m_table.Record();
        m_table.SetBoxSize(m_object.GetWidth(),
                           m_object.GetHeight() + record.GetRowHeight() + record.GetHorizontalLineWidth());
    }
    // The new column goes right after the current one: current 1 of 4 inserts at 2. With no
    // current column, or an index beyond the last, it is appended at the end.
    m_table.InsertColumn(current >= 0 && static_cast<std::size_t>(current) < count
                             ? static_cast<std::size_t>(current) + 1
                             : count);
}

void CTableEditing::DeleteCurrentColumn() {
    const std::size_t count = m_table.Record().Columns().size();
    // Deleting the only column deletes the whole table, whichever column is current, so this test
    // comes before the index check.
    if (count == 1) {
        m_object.DeleteThis();
        return;
    }
    const int current = m_table.CurrentColumn();
    if (current < 0 || static_cast<std::size_t>(current) >= count)
        return;
    // Invalidated before the deletion, while the table still has the extent it was drawn with.
    m_object.InvalidateObject();
    m_table.DeleteColumn(static_cast<std::size_t>(current));
}

void CTableEditing::MoveCurrentColumn(bool left) {
    const int current = m_table.CurrentColumn();
    const int count = static_cast<int>(m_table.Record().Columns().size());
    // The first column cannot go left nor the last one right: of 3 columns, index 2 moves only
    // left. The test stands before DisableControls, so an early return leaves the controls as they
    // were.
    if (current < 0 || current >= count || (left && current == 0) || (!left && current == count - 1))
        return;
    m_object.DisableControls();
    m_table.MoveColumn(static_cast<std::size_t>(current), left);
    m_object.EnableControls();
    m_object.InvalidateObject();
}

void CTableEditing::ChangeHeader(int column) {
    // EditColumn gives null for an index that names no column, for example -1 when none is
    // current, and nothing is opened then. The dialog receives pointers to the record and its
    // column, not copies, so the column must stay in the record until the dialog has closed. A
    // table without a window runs the dialog by itself.
    QRV_TRY {
        CTableColumn* edited = m_table.EditRecord().EditColumn(column);
        if (edited == nullptr)
            return;
        m_object.DisableControls();
        CHeaderAdjustDialog dialog(nullptr);
        dialog.Initialize(m_object.GetWindow() != nullptr ? m_object.GetWindow()->GetLook() : nullptr);
        dialog.SetColumn(edited, &m_table.EditRecord());
        if (m_object.GetWindow() != nullptr)
            m_object.GetWindow()->RunModal(dialog);
        else
            dialog.exec();
        m_object.EnableControls();
        m_object.InvalidateObject();
    }
    QRV_CATCH("CTableEditing::ChangeHeader()")
}

// ---- the combos ----

void CTableEditing::OnComboAction(int id, int comboIndex) {
    // For colours and fonts the combo index is passed on as the kind, so it is checked against the
    // enum's range here.
    QRV_TRY {
        if (m_object.GetContext() == nullptr)
            return;
        switch (id) {
            case tableedit::kViewColumnCombo:
                ChooseViewColumn(comboIndex);
                return;
            case tableedit::kColoursCombo:
                // ChooseColour indexes an array of seven colours with this value and does not
                // check it again.
                if (comboIndex >= CTableEditing::kHeaderText && comboIndex <= CTableEditing::kTitle)
                    ChooseColour(comboIndex);
                return;
            case tableedit::kFontsCombo:
                if (comboIndex >= CTableEditing::kHeaderFonts && comboIndex <= CTableEditing::kTitleFont)
                    ChooseFonts(comboIndex);
                return;
            default:
                return;
        }
    }
    QRV_CATCH("CTableEditing::OnComboAction()")
}

// Puts a column of the view into the current table column: key, caption, alignment and width.
// Without a view there is nothing to choose from, and only the widths are settled.
void CTableEditing::ChooseViewColumn(int index) {
    CRMView* view = m_object.GetView();
    CTableRecord& record = m_table.EditRecord();
    if (view == nullptr) {
        if (m_table.IsRotated() || record.Columns().empty())
            return;
        // The box may grow to the sum of the column widths but never shrinks here: a box of 300
        // with columns summing to 340 becomes 340, one of 400 stays.
        m_table.SetBoxSize(std::max(m_object.GetWidth(), record.ColumnWidthSum()), m_object.GetHeight());
        m_table.SettleTotalColumnWidth();
        m_object.UpdateRect();
        return;
    }
    // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
    const CColumn* viewColumn = index >= 0 ? view->ColumnGetAt(static_cast<DWORD>(index)) : nullptr;
    CTableColumn* chosen = record.EditColumn(m_table.CurrentColumn());
    if (viewColumn == nullptr || chosen == nullptr)
        return;
    CTableColumn& column = *chosen;
    column.key = viewColumn->GetName();
    column.ChooseView(column.key, viewColumn->GetCaption(),
                      CTableColumn::AlignmentOf(viewColumn->GetAlignment()));
    // Invalidated here with the old box and again at the end with the new one, so both areas are
    // repainted when the width changes.
    m_object.InvalidateObject();
    const int width = std::max(10, static_cast<int>(viewColumn->GetWidth()));
    if (!m_table.IsRotated()) {
        // The box changes by the difference between the new and old width, so column.width must
        // still hold the old one: a box of 400 whose column goes from 50 to 80 becomes 430. In the
        // rotated layout columns are bands, and both widths stay.
        m_table.SetBoxSize(m_object.GetWidth() + width - column.width, m_object.GetHeight());
        column.width = width;
    }
    m_table.SettleTotalColumnWidth();
    m_object.UpdateRect();
    m_object.InvalidateObject();
}

void CTableEditing::ChooseColour(int kind) {
    const CTableRecord& record = m_table.Record();
    if (record.Columns().empty())
        return;
    m_object.DisableControls();
    // The first column stands for the others as the colour the chooser starts from; the choice is
    // later written to all columns.
    const CTableColumn& first = *record.Columns().front();
    // The order must match EColourKind, as the kind is the index.
    const COLORREF current[] = {first.headerTextColour, first.headerBackColour, first.cellTextColour,
                                first.cellBackColour,   record.GetGridColour(), record.GetTextBorderColour(),
                                record.GetTitleColour()};
    COLORREF colour = current[kind];
    QWidget* parent = m_object.GetWindow() != nullptr ? m_object.GetWindow()->GetControlParent() : nullptr;
    // The chooser changes the local copy; it reaches the record only through SetDataColor, and a
    // cancelled choice changes nothing.
    const bool chosen = m_colourChooser ? m_colourChooser(colour) : ChooseStandardColour(colour, parent);
    if (chosen)
        SetDataColor(kind, colour);
    m_object.EnableControls();
}

void CTableEditing::ChooseFonts(int kind) {
    CTableRecord& record = m_table.EditRecord();
    if (record.Columns().empty())
        return;
    m_object.DisableControls();
    const CTableColumn& first = *record.Columns().front();
    // The first column again supplies the starting font, except for the title, whose font belongs
    // to the record.
    SLogFont font = kind == kHeaderFonts ? first.headerFont
                    : kind == kCellFonts ? first.cellFont
                                         : record.GetTitleFont();
    QWidget* parent = m_object.GetWindow() != nullptr ? m_object.GetWindow()->GetControlParent() : nullptr;
    const bool chosen = m_fontChooser ? m_fontChooser(font) : ChooseStandardFont(font, parent);
    if (chosen) {
        if (kind == kTitleFont)
            record.SetTitleFont(font);
        // The loop ends when EditColumn returns null for the index after the last column. It runs
        // for the title font too, where only the chooser's look is refreshed; the chooser is left
        // with the last column's header look.
        for (int i = 0; CTableColumn* column = record.EditColumn(i); ++i) {
            if (kind == kHeaderFonts)
                column->headerFont = font;
            else if (kind == kCellFonts)
                column->cellFont = font;
            ChooserTakesHeaderLook(*column);
        }
        m_object.InvalidateObject();
    }
    m_object.EnableControls();
}

void CTableEditing::SetDataColor(int kind, COLORREF colour) {
    // Writes one colour to the record for the given kind. The first four kinds belong to columns
    // and are set in every one; the other three belong to the table. A table without columns and
    // an unknown kind return before the repaint.
    QRV_TRY {
        CTableRecord& record = m_table.EditRecord();
        if (record.Columns().empty())
            return;
        switch (kind) {
            case kHeaderText:
            case kHeaderBack:
            case kCellText:
            case kCellBack:
                for (int i = 0; CTableColumn* column = record.EditColumn(i); ++i) {
                    // The four addresses follow the first four values of EColourKind: kCellText is
                    // 2 and picks cellTextColour.
                    COLORREF* target[] = {&column->headerTextColour, &column->headerBackColour,
                                          &column->cellTextColour, &column->cellBackColour};
                    *target[kind] = colour;
                    ChooserTakesHeaderLook(*column);
                }
                break;
            case kGrid:
            case kTextBorder:
            case kTitle:
                if (kind == kGrid)
                    record.SetGridColour(colour);
                else if (kind == kTitle)
                    record.SetTitleColour(colour);
                else {
                    // Choosing a colour for the text border also switches the border on.
                    record.SetTextBorderColour(colour);
                    record.SetTextBorder(1);
                }
                m_object.EnableControls();
                break;
            default:
                return;
        }
        m_object.InvalidateObject();
    }
    QRV_CATCH("CTable::SetDataColor")
}

void CTableEditing::FillColumnCombo() {
    // One entry per view column, with none skipped: the chosen position comes back to
    // ChooseViewColumn as the index for ColumnGetAt, so filtering or sorting here would select the
    // wrong column. Without a view the combo keeps its entries.
    QRV_TRY {
        CRMView* view = m_object.GetView();
        if (view == nullptr)
            return;
        m_object.ClearCombo(tableedit::kViewColumnCombo);
        if (!m_table.Record().Columns().empty())
            ChooserTakesHeaderLook(*m_table.Record().Columns().front());
        for (const CColumn& column : view->GetColumns())
            m_object.AddStringToCombo(column.GetCaption(), tableedit::kViewColumnCombo);
    }
    QRV_CATCH("CTableEditing::FillColumnCombo()")
}

// ---- drags ----

int CTableEditing::ResizeBaseTableAttributes(const QPoint& point, QPainter* dc, BOOL dragging) {
    // Handles one mouse move and returns the cursor to show. Lengths and drag flags are copied
    // out, changed by DragStep and written back; the flags live in members because a drag spans
    // many calls. A point outside the box, a table without columns or a null painter returns
    // early, leaving the stored mouse point and the drag state untouched. Box, heights and widths
    // are stored before Resize, which lays the table out from them. DragStep must keep the number
    // of widths, since they are read back by column index.
    QRV_TRY {
        using namespace tableedit;
        const int left = m_object.GetLeft();
        const int top = m_object.GetTop();
        const bool inside = left <= point.x() && point.x() <= left + m_object.GetWidth() &&
                            top <= point.y() && point.y() <= top + m_object.GetHeight();
        if (!inside)
            return kCursorArrow;
        CTableRecord& record = m_table.EditRecord();
        if (record.Columns().empty())
            return kCursorMove;
        if (dc == nullptr)
            return kCursorArrow;
        m_resizeOrigin = QPoint(left, top);
        m_mousePoint = point;
        SDragLayout layout{left,
                           top,
                           m_object.GetWidth(),
                           m_object.GetHeight(),
                           record.GetTitleHeight(),
                           record.GetHeaderHeight(),
                           record.GetHeaderLineWidth(),
                           record.GetBorderWidth(),
                           record.GetRowHeight(),
                           record.GetRowsPerPage(),
                           {}};
        for (const auto& column : record.Columns())
            layout.columnWidths.push_back(column->width);
        SDragState state{m_titleDrag, m_headerDrag, m_rowDrag, m_draggedColumn};
        const SDragStep step = DragStep(layout, state, point, dragging != 0);
        m_table.SetBoxSize(layout.width, layout.height);
        record.SetTitleHeight(layout.titleHeight);
        record.SetHeaderHeight(layout.headerHeight);
        record.SetRowHeight(layout.rowHeight);
        for (int i = 0; CTableColumn* column = record.EditColumn(i); ++i)
            column->width = layout.columnWidths[static_cast<std::size_t>(i)];
        m_titleDrag = state.title;
        m_headerDrag = state.header;
        m_rowDrag = state.row;
        m_draggedColumn = state.column;
        if (step.resize)
            m_object.Resize(step.corner, dc, 0);
        if (step.updateRect || step.resize)
            m_object.UpdateRect();
        if (step.repaint)
            m_object.InvalidateObject();
        return step.cursor;
    }
    QRV_CATCH("CTableEditing::ResizeBaseTableAttributes()")
}

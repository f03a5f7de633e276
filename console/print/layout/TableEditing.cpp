#include "console/print/layout/TableEditing.h"

#include <QtWidgets/QWidget>

#include <algorithm>

#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/print/layout/HeaderAdjustDialog.h"
#include "console/print/layout/ObjectControls.h"
#include "console/print/layout/StandardChoosers.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/TableEditRules.h"
#include "controls/QRVEdges.h"
#include "kernel/QRVException.h"

namespace {

tableedit::STableGeometry GeometryOf(const CTable& table) {
    tableedit::STableGeometry g;
    g.x = table.GetLeft();
    g.y = table.GetTop();
    g.width = table.GetWidth();
    g.height = table.GetHeight();
    g.titleHeight = table.GetTitleHeight();
    g.headerLineWidth = table.GetHeaderLineWidth();
    g.rowHeight = table.GetRowHeight();
    g.rotated = table.GetRotated() != 0;
    for (const auto& column : table.Columns())
        g.columnWidths.push_back(column->width);
    return g;
}

// The control font of the combos: their lists show it at 15 units.
const SLogFont& ControlFont() {
    static const SLogFont font = SLogFont::Arial(-13, SLogFont::kWeightNormal);
    return font;
}

}  // namespace

void CTableEditing::MakeControls() {
    QRV_TRY {
        using namespace tableedit;
        auto tr = [](const char* key) { return CProgramContext::Translate(key); };
        m_table.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kDeleteTable,
                          tr("lgHint_Delete"));
        m_table.AddButton(CTable::kInsertPicture, CTable::kInsertPushedPicture, kInsertColumn,
                          tr("lgHint_Insert_a_Column"));
        m_table.AddButton(CDrawObject::kDeletePicture, CDrawObject::kDeletePushedPicture, kDeleteColumn,
                          tr("lgHint_Delete_Column"));
        m_table.AddButton(CTable::kMoveLeftPicture, CTable::kMoveLeftPushedPicture, kMoveLeft,
                          tr("lgHint_Move_column_to_Left"));
        m_table.AddButton(CTable::kMoveRightPicture, CTable::kMoveRightPushedPicture, kMoveRight,
                          tr("lgHint_Move_column_to_Right"));
        m_table.AddButton(CTable::kPropertiesPicture, CTable::kPropertiesPushedPicture, kColumnProperties,
                          tr("lgCombo_Change_ColumnProps"));
        m_table.AddCombo(CTable::kColoursPicture, CTable::kColoursPushedPicture, kColoursCombo,
                         tr("lgCombo_Change_Colors"));
        m_table.AddCombo(CTable::kFontsPicture, CTable::kFontsPushedPicture, kFontsCombo,
                         tr("lgCombo_Change_Font"));
        for (int id : {kColoursCombo, kFontsCombo})
            m_table.ComboUpdate(RGB(255, 255, 255), RGB(0, 0, 0), ControlFont(), id);
        for (const char* key :
             {"lgCombo_Header_FG", "lgCombo_Header_BG", "lgCombo_Data_FG", "lgCombo_Data_BG",
              "lgLabel_Gridlines", "lgLabel_TextBorder", "lgHeader_Title"})
            m_table.AddStringToCombo(tr(key), kColoursCombo);
        for (const char* key : {"lgCombo_Header", "lgCombo_Data", "lgCombo_Title"})
            m_table.AddStringToCombo(tr(key), kFontsCombo);
    }
    QRV_CATCH("CTableEditing::MakeControls()")
}

void CTableEditing::ChooserTakesHeaderLook(const CTableColumn& column) {
    m_table.ComboUpdate(column.headerBackColour, column.headerTextColour, column.headerFont,
                        tableedit::kViewColumnCombo);
}

void CTableEditing::TakeColumnUnderMouse(int index) {
    if (index < 0 || index >= static_cast<int>(m_table.m_columns.size()))
        return;
    if (index != m_table.m_currentColumn)
        ChooserTakesHeaderLook(*m_table.m_columns[static_cast<size_t>(index)]);
    m_table.m_currentColumn = index;
}

QPoint CTableEditing::CalcControlPos(int id) {
    QRV_TRY {
        const tableedit::STableGeometry geometry = GeometryOf(m_table);
        const tableedit::SColumnHit hit = tableedit::ColumnUnderMouse(geometry, m_mousePoint, true);
        TakeColumnUnderMouse(hit.index);
        return tableedit::ControlPlace(geometry, hit, id);
    }
    QRV_CATCH("CPoint CTable::CalcControlPos(int ID)")
}

QRect CTableEditing::CalcComboPos(int id) {
    QRV_TRY {
        const tableedit::STableGeometry geometry = GeometryOf(m_table);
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
    QRV_TRY {
        const tableedit::SColumnHit hit =
            tableedit::ColumnUnderMouse(GeometryOf(m_table), m_mousePoint, false);
        return hit.index < 0 || hit.index != m_table.m_currentColumn ? 1 : 0;
    }
    QRV_CATCH("CTableEditing::NeedsUpdate()")
}

BOOL CTableEditing::IsAllowedToBeEdited() const {
    return tableedit::IsAllowedToBeEdited(m_table.m_viewName, m_table.m_parent != nullptr) ? 1 : 0;
}

// ---- the buttons ----

void CTableEditing::OnControlAction(int id) {
    QRV_TRY {
        using namespace tableedit;
        switch (id) {
            case kDeleteTable:
                m_table.DeleteThis();
                return;
            case kInsertColumn:
                InsertColumn();
                return;
            case kDeleteColumn:
                DeleteCurrentColumn();
                return;
            case kMoveLeft:
            case kMoveRight:
                MoveCurrentColumn(id == kMoveLeft);
                m_table.CDrawObject::OnControlAction(id);
                return;
            case kColumnHeader:
            case kColumnProperties:
                ChangeHeader(m_table.m_currentColumn);
                return;
            default:
                m_table.CDrawObject::OnControlAction(id);
        }
    }
    QRV_CATCH("CTableObject::OnControlAction()")
}

void CTableEditing::InsertColumn() {
    const bool namesColumn =
        m_table.m_currentColumn >= 0 && m_table.m_currentColumn < static_cast<int>(m_table.m_columns.size());
    // A rotated table grows by the band the column becomes.
    if (m_table.m_rotated)
        m_table.m_height += m_table.m_rowHeight + m_table.m_horizontalLineWidth;
    m_table.InsertColumn(namesColumn ? static_cast<std::size_t>(m_table.m_currentColumn) + 1
                                     : m_table.m_columns.size());
}

void CTableEditing::DeleteCurrentColumn() {
    if (m_table.m_columns.size() == 1) {
        m_table.DeleteThis();
        return;
    }
    if (m_table.m_currentColumn < 0 || m_table.m_currentColumn >= static_cast<int>(m_table.m_columns.size()))
        return;
    m_table.InvalidateObject();
    const auto at = m_table.m_columns.begin() + m_table.m_currentColumn;
    if (m_table.m_rotated)
        m_table.m_height -= m_table.m_rowHeight + m_table.m_horizontalLineWidth;
    else
        m_table.m_width -= (*at)->width;
    m_table.UpdateRect();
    m_table.m_columns.erase(at);
    m_table.m_columnCount -= 1;
    m_table.SettleTotalColumnWidth(m_table.m_rotated != 0, m_table.m_width);
}

void CTableEditing::MoveCurrentColumn(bool left) {
    const int current = m_table.m_currentColumn;
    const int count = static_cast<int>(m_table.m_columns.size());
    if (current < 0 || current >= count || (left && current == 0) || (!left && current == count - 1))
        return;
    m_table.DisableControls();
    if (left) {
        // The first place keeps its width whoever moves into it.
        if (current == 1)
            m_table.m_columns[1]->width = m_table.m_columns[0]->width;
        std::swap(m_table.m_columns[static_cast<size_t>(current)],
                  m_table.m_columns[static_cast<size_t>(current - 1)]);
    } else {
        std::swap(m_table.m_columns[static_cast<size_t>(current)],
                  m_table.m_columns[static_cast<size_t>(current + 1)]);
        if (current == 0)
            m_table.m_columns[0]->width = m_table.m_columns[1]->width;
    }
    m_table.EnableControls();
    m_table.InvalidateObject();
}

void CTableEditing::ChangeHeader(int column) {
    QRV_TRY {
        if (column < 0 || column >= static_cast<int>(m_table.m_columns.size()))
            return;
        m_table.DisableControls();
        CHeaderAdjustDialog dialog(nullptr);
        dialog.Initialize(m_table.GetWindow() != nullptr ? m_table.GetWindow()->GetLook() : nullptr);
        dialog.SetColumn(m_table.m_columns[static_cast<size_t>(column)].get(), &m_table);
        if (m_table.GetWindow() != nullptr)
            m_table.GetWindow()->RunModal(dialog);
        else
            dialog.exec();
        m_table.EnableControls();
        m_table.InvalidateObject();
    }
    QRV_CATCH("CTableEditing::ChangeHeader()")
}

// ---- the combos ----

void CTableEditing::OnComboAction(int id, int comboIndex) {
    QRV_TRY {
        if (m_table.GetContext() == nullptr)
            return;
        switch (id) {
            case tableedit::kViewColumnCombo:
                ChooseViewColumn(comboIndex);
                return;
            case tableedit::kColoursCombo:
                if (comboIndex >= CTable::kHeaderText && comboIndex <= CTable::kTitle)
                    ChooseColour(comboIndex);
                return;
            case tableedit::kFontsCombo:
                if (comboIndex >= CTable::kHeaderFonts && comboIndex <= CTable::kTitleFont)
                    ChooseFonts(comboIndex);
                return;
            default:
                return;
        }
    }
    QRV_CATCH("CTableEditing::OnComboAction()")
}

void CTableEditing::ChooseViewColumn(int index) {
    CRMView* view = m_table.GetView();
    if (view == nullptr) {
        if (m_table.m_rotated || m_table.m_columns.empty())
            return;
        m_table.m_width = std::max(m_table.m_width, m_table.ColumnWidthSum());
        m_table.SettleTotalColumnWidth(false, m_table.m_width);
        m_table.UpdateRect();
        return;
    }
    const CColumn* viewColumn = index >= 0 ? view->ColumnGetAt(static_cast<DWORD>(index)) : nullptr;
    if (viewColumn == nullptr || m_table.m_currentColumn < 0 ||
        m_table.m_currentColumn >= static_cast<int>(m_table.m_columns.size()))
        return;
    CTableColumn& column = *m_table.m_columns[static_cast<size_t>(m_table.m_currentColumn)];
    column.key = viewColumn->GetName();
    column.ChooseView(column.key, viewColumn->GetCaption(),
                      CTableColumn::AlignmentOf(viewColumn->GetAlignment()));
    m_table.InvalidateObject();
    const int width = std::max(10, static_cast<int>(viewColumn->GetWidth()));
    if (!m_table.m_rotated) {
        m_table.m_width += width - column.width;
        column.width = width;
    }
    m_table.SettleTotalColumnWidth(m_table.m_rotated != 0, m_table.m_width);
    m_table.UpdateRect();
    m_table.InvalidateObject();
}

void CTableEditing::ChooseColour(int kind) {
    if (m_table.m_columns.empty())
        return;
    m_table.DisableControls();
    const CTableColumn& first = *m_table.m_columns.front();
    const COLORREF current[] = {first.headerTextColour, first.headerBackColour, first.cellTextColour,
                                first.cellBackColour,   m_table.m_gridColour,   m_table.m_textBorderColour,
                                m_table.m_titleColour};
    COLORREF colour = current[kind];
    QWidget* parent = m_table.GetWindow() != nullptr ? m_table.GetWindow()->GetControlParent() : nullptr;
    const bool chosen = m_colourChooser ? m_colourChooser(colour) : ChooseStandardColour(colour, parent);
    if (chosen)
        SetDataColor(kind, colour);
    m_table.EnableControls();
}

void CTableEditing::ChooseFonts(int kind) {
    if (m_table.m_columns.empty())
        return;
    m_table.DisableControls();
    const CTableColumn& first = *m_table.m_columns.front();
    SLogFont font = kind == CTable::kHeaderFonts ? first.headerFont
                    : kind == CTable::kCellFonts ? first.cellFont
                                                 : m_table.m_titleFont;
    QWidget* parent = m_table.GetWindow() != nullptr ? m_table.GetWindow()->GetControlParent() : nullptr;
    const bool chosen = m_fontChooser ? m_fontChooser(font) : ChooseStandardFont(font, parent);
    if (chosen) {
        if (kind == CTable::kTitleFont)
            m_table.m_titleFont = font;
        for (auto& column : m_table.m_columns) {
            if (kind == CTable::kHeaderFonts)
                column->headerFont = font;
            else if (kind == CTable::kCellFonts)
                column->cellFont = font;
            ChooserTakesHeaderLook(*column);
        }
        m_table.InvalidateObject();
    }
    m_table.EnableControls();
}

void CTableEditing::SetDataColor(int kind, COLORREF colour) {
    QRV_TRY {
        if (m_table.m_columns.empty())
            return;
        switch (kind) {
            case CTable::kHeaderText:
            case CTable::kHeaderBack:
            case CTable::kCellText:
            case CTable::kCellBack:
                for (auto& column : m_table.m_columns) {
                    COLORREF* target[] = {&column->headerTextColour, &column->headerBackColour,
                                          &column->cellTextColour, &column->cellBackColour};
                    *target[kind] = colour;
                    ChooserTakesHeaderLook(*column);
                }
                break;
            case CTable::kGrid:
            case CTable::kTextBorder:
            case CTable::kTitle:
                if (kind == CTable::kGrid)
                    m_table.m_gridColour = colour;
                else if (kind == CTable::kTitle)
                    m_table.m_titleColour = colour;
                else {
                    m_table.m_textBorderColour = colour;
                    m_table.m_textBorder = 1;
                }
                m_table.EnableControls();
                break;
            default:
                return;
        }
        m_table.InvalidateObject();
    }
    QRV_CATCH("CTable::SetDataColor")
}

void CTableEditing::FillColumnCombo() {
    QRV_TRY {
        CRMView* view = m_table.GetView();
        if (view == nullptr)
            return;
        m_table.ClearCombo(tableedit::kViewColumnCombo);
        if (!m_table.m_columns.empty())
            ChooserTakesHeaderLook(*m_table.m_columns.front());
        for (const CColumn& column : view->GetColumns())
            m_table.AddStringToCombo(column.GetCaption(), tableedit::kViewColumnCombo);
    }
    QRV_CATCH("CTableEditing::FillColumnCombo()")
}

// ---- drags ----

int CTableEditing::ResizeBaseTableAttributes(const QPoint& point, QPainter* dc, BOOL dragging) {
    QRV_TRY {
        using namespace tableedit;
        const bool inside = m_table.m_left <= point.x() && point.x() <= m_table.m_left + m_table.m_width &&
                            m_table.m_top <= point.y() && point.y() <= m_table.m_top + m_table.m_height;
        if (!inside)
            return kCursorArrow;
        if (m_table.m_columns.empty())
            return kCursorMove;
        if (dc == nullptr)
            return kCursorArrow;
        m_resizeOrigin = QPoint(m_table.m_left, m_table.m_top);
        m_mousePoint = point;
        SDragLayout layout{m_table.m_left,
                           m_table.m_top,
                           m_table.m_width,
                           m_table.m_height,
                           m_table.m_titleHeight,
                           m_table.m_headerHeight,
                           m_table.m_headerLineWidth,
                           m_table.m_borderWidth,
                           m_table.m_rowHeight,
                           m_table.m_rowsPerPage,
                           {}};
        for (const auto& column : m_table.m_columns)
            layout.columnWidths.push_back(column->width);
        SDragState state{m_titleDrag, m_headerDrag, m_rowDrag, m_draggedColumn};
        const SDragStep step = DragStep(layout, state, point, dragging != 0);
        m_table.m_width = layout.width;
        m_table.m_height = layout.height;
        m_table.m_titleHeight = layout.titleHeight;
        m_table.m_headerHeight = layout.headerHeight;
        m_table.m_rowHeight = layout.rowHeight;
        for (size_t i = 0; i < m_table.m_columns.size(); ++i)
            m_table.m_columns[i]->width = layout.columnWidths[i];
        m_titleDrag = state.title;
        m_headerDrag = state.header;
        m_rowDrag = state.row;
        m_draggedColumn = state.column;
        if (step.resize)
            m_table.Resize(step.corner, dc, 0);
        if (step.updateRect || step.resize)
            m_table.UpdateRect();
        if (step.repaint)
            m_table.InvalidateObject();
        return step.cursor;
    }
    QRV_CATCH("CTableEditing::ResizeBaseTableAttributes()")
}

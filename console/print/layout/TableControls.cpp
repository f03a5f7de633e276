// CTable edited in place: its buttons and combos over the current column, what each does to
// the table, and the drags of its column borders and band lines. Where the controls sit and what
// a drag changes is decided in TableEditRules; this file carries it out on the table.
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

void CTable::MakeControls() {
    QRV_TRY {
        using namespace tableedit;
        auto tr = [](const char* key) { return CProgramContext::Translate(key); };
        AddButton(kDeletePicture, kDeletePushedPicture, kDeleteTable, tr("lgHint_Delete"));
        AddButton(kInsertPicture, kInsertPushedPicture, kInsertColumn, tr("lgHint_Insert_a_Column"));
        AddButton(kDeletePicture, kDeletePushedPicture, kDeleteColumn, tr("lgHint_Delete_Column"));
        AddButton(kMoveLeftPicture, kMoveLeftPushedPicture, kMoveLeft, tr("lgHint_Move_column_to_Left"));
        AddButton(kMoveRightPicture, kMoveRightPushedPicture, kMoveRight, tr("lgHint_Move_column_to_Right"));
        AddButton(kPropertiesPicture, kPropertiesPushedPicture, kColumnProperties,
                  tr("lgCombo_Change_ColumnProps"));
        AddCombo(kColoursPicture, kColoursPushedPicture, kColoursCombo, tr("lgCombo_Change_Colors"));
        AddCombo(kFontsPicture, kFontsPushedPicture, kFontsCombo, tr("lgCombo_Change_Font"));
        for (int id : {kColoursCombo, kFontsCombo})
            ComboUpdate(RGB(255, 255, 255), RGB(0, 0, 0), ControlFont(), id);
        for (const char* key :
             {"lgCombo_Header_FG", "lgCombo_Header_BG", "lgCombo_Data_FG", "lgCombo_Data_BG",
              "lgLabel_Gridlines", "lgLabel_TextBorder", "lgHeader_Title"})
            AddStringToCombo(tr(key), kColoursCombo);
        for (const char* key : {"lgCombo_Header", "lgCombo_Data", "lgCombo_Title"})
            AddStringToCombo(tr(key), kFontsCombo);
    }
    QRV_CATCH("CTable::MakeControls()")
}

void CTable::ChooserTakesHeaderLook(const CTableColumn& column) {
    ComboUpdate(column.headerBackColour, column.headerTextColour, column.headerFont,
                tableedit::kViewColumnCombo);
}

void CTable::TakeColumnUnderMouse(int index) {
    if (index < 0 || index >= static_cast<int>(m_columns.size()))
        return;
    if (index != m_currentColumn)
        ChooserTakesHeaderLook(*m_columns[static_cast<size_t>(index)]);
    m_currentColumn = index;
}

QPoint CTable::CalcControlPos(int id) {
    QRV_TRY {
        const tableedit::STableGeometry geometry = GeometryOf(*this);
        const tableedit::SColumnHit hit = tableedit::ColumnUnderMouse(geometry, m_mousePoint, true);
        TakeColumnUnderMouse(hit.index);
        return tableedit::ControlPlace(geometry, hit, id);
    }
    QRV_CATCH("CPoint CTable::CalcControlPos(int ID)")
}

QRect CTable::CalcComboPos(int id) {
    QRV_TRY {
        const tableedit::STableGeometry geometry = GeometryOf(*this);
        const tableedit::SColumnHit hit = tableedit::ColumnUnderMouse(geometry, m_mousePoint, true);
        TakeColumnUnderMouse(hit.index);
        const tableedit::SEdges edges = tableedit::ComboPlace(geometry, hit, id);
        if (edges == tableedit::SEdges{})
            return QRect();
        return EdgeRect(edges.left, edges.top, edges.right, edges.bottom);
    }
    QRV_CATCH("CRect CTable::CalcComboPos(int ID)")
}

BOOL CTable::NeedsUpdate(const QPoint& /*point*/) {
    QRV_TRY {
        const tableedit::SColumnHit hit = tableedit::ColumnUnderMouse(GeometryOf(*this), m_mousePoint, false);
        return hit.index < 0 || hit.index != m_currentColumn ? 1 : 0;
    }
    QRV_CATCH("CTable::NeedsUpdate()")
}

BOOL CTable::IsAllowedToBeEdited() const {
    return tableedit::IsAllowedToBeEdited(m_viewName, m_parent != nullptr) ? 1 : 0;
}

// ---- the buttons ----

void CTable::OnControlAction(int id) {
    QRV_TRY {
        using namespace tableedit;
        switch (id) {
            case kDeleteTable:
                DeleteThis();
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
                CDrawObject::OnControlAction(id);
                return;
            case kColumnHeader:
            case kColumnProperties:
                ChangeHeader(m_currentColumn);
                return;
            default:
                CDrawObject::OnControlAction(id);
        }
    }
    QRV_CATCH("CTableObject::OnControlAction()")
}

void CTable::InsertColumn() {
    auto column = std::make_unique<CTableColumn>();
    if (!m_columns.empty())
        *column = *m_columns.front();
    column->width = CTableColumn::kDefaultWidth;
    const bool namesColumn = m_currentColumn >= 0 && m_currentColumn < static_cast<int>(m_columns.size());
    const auto at = namesColumn ? m_columns.begin() + m_currentColumn + 1 : m_columns.end();
    AutoAssignColumnType(column.get());
    m_columns.insert(at, std::move(column));
    m_columnCount += 1;
    if (m_rotated) {
        m_height += m_rowHeight + m_horizontalLineWidth;
    } else {
        m_totalColumnWidth += CTableColumn::kDefaultWidth;
        if (m_width < m_totalColumnWidth)
            m_width += CTableColumn::kDefaultWidth;
    }
    UpdateRect();
    InvalidateObject();
}

void CTable::DeleteCurrentColumn() {
    if (m_columns.size() == 1) {
        DeleteThis();
        return;
    }
    if (m_currentColumn < 0 || m_currentColumn >= static_cast<int>(m_columns.size()))
        return;
    InvalidateObject();
    const auto at = m_columns.begin() + m_currentColumn;
    if (m_rotated) {
        m_height -= m_rowHeight + m_horizontalLineWidth;
    } else {
        m_totalColumnWidth -= (*at)->width;
        m_width -= (*at)->width;
    }
    UpdateRect();
    m_columns.erase(at);
    m_columnCount -= 1;
}

void CTable::MoveCurrentColumn(bool left) {
    const int current = m_currentColumn;
    const int count = static_cast<int>(m_columns.size());
    if (current < 0 || current >= count || (left && current == 0) || (!left && current == count - 1))
        return;
    DisableControls();
    if (left) {
        // The first place keeps its width whoever moves into it.
        if (current == 1)
            m_columns[1]->width = m_columns[0]->width;
        std::swap(m_columns[static_cast<size_t>(current)], m_columns[static_cast<size_t>(current - 1)]);
    } else {
        std::swap(m_columns[static_cast<size_t>(current)], m_columns[static_cast<size_t>(current + 1)]);
        if (current == 0)
            m_columns[0]->width = m_columns[1]->width;
    }
    EnableControls();
    InvalidateObject();
}

void CTable::ChangeHeader(int column) {
    QRV_TRY {
        if (column < 0 || column >= static_cast<int>(m_columns.size()))
            return;
        DisableControls();
        CHeaderAdjustDialog dialog(nullptr);
        dialog.Initialize(GetWindow() != nullptr ? GetWindow()->GetLook() : nullptr);
        dialog.SetColumn(m_columns[static_cast<size_t>(column)].get(), this);
        if (GetWindow() != nullptr)
            GetWindow()->RunModal(dialog);
        else
            dialog.exec();
        EnableControls();
        InvalidateObject();
    }
    QRV_CATCH("CTable::ChangeHeader()")
}

// ---- the combos ----

void CTable::OnComboAction(int id, int comboIndex) {
    QRV_TRY {
        if (GetContext() == nullptr)
            return;
        switch (id) {
            case tableedit::kViewColumnCombo:
                ChooseViewColumn(comboIndex);
                return;
            case tableedit::kColoursCombo:
                if (comboIndex >= kHeaderText && comboIndex <= kTitle)
                    ChooseColour(comboIndex);
                return;
            case tableedit::kFontsCombo:
                if (comboIndex >= kHeaderFonts && comboIndex <= kTitleFont)
                    ChooseFonts(comboIndex);
                return;
            default:
                return;
        }
    }
    QRV_CATCH("CTable::OnComboAction()")
}

void CTable::ChooseViewColumn(int index) {
    CRMView* view = GetView();
    if (view == nullptr) {
        if (m_rotated || m_columns.empty())
            return;
        m_width = std::max(m_width, GetTotalColumnWidth());
        m_totalColumnWidth = m_width;
        UpdateRect();
        return;
    }
    const CColumn* viewColumn = index >= 0 ? view->ColumnGetAt(static_cast<DWORD>(index)) : nullptr;
    if (viewColumn == nullptr || m_currentColumn < 0 || m_currentColumn >= static_cast<int>(m_columns.size()))
        return;
    CTableColumn& column = *m_columns[static_cast<size_t>(m_currentColumn)];
    column.key = viewColumn->GetName();
    column.ChooseView(column.key, viewColumn->GetCaption(),
                      CTableColumn::AlignmentOf(viewColumn->GetAlignment()));
    InvalidateObject();
    const int width = std::max(10, static_cast<int>(viewColumn->GetWidth()));
    if (!m_rotated) {
        m_width += width - column.width;
        column.width = width;
    }
    m_totalColumnWidth = m_width;
    UpdateRect();
    InvalidateObject();
}

void CTable::ChooseColour(int kind) {
    if (m_columns.empty())
        return;
    DisableControls();
    const CTableColumn& first = *m_columns.front();
    const COLORREF current[] = {first.headerTextColour, first.headerBackColour, first.cellTextColour,
                                first.cellBackColour,   m_gridColour,           m_textBorderColour,
                                m_titleColour};
    COLORREF colour = current[kind];
    QWidget* parent = GetWindow() != nullptr ? GetWindow()->GetControlParent() : nullptr;
    const bool chosen = m_colourChooser ? m_colourChooser(colour) : ChooseStandardColour(colour, parent);
    if (chosen)
        SetDataColor(kind, colour);
    EnableControls();
}

void CTable::ChooseFonts(int kind) {
    if (m_columns.empty())
        return;
    DisableControls();
    const CTableColumn& first = *m_columns.front();
    SLogFont font = kind == kHeaderFonts ? first.headerFont
                    : kind == kCellFonts ? first.cellFont
                                         : m_titleFont;
    QWidget* parent = GetWindow() != nullptr ? GetWindow()->GetControlParent() : nullptr;
    const bool chosen = m_fontChooser ? m_fontChooser(font) : ChooseStandardFont(font, parent);
    if (chosen) {
        if (kind == kTitleFont)
            m_titleFont = font;
        for (auto& column : m_columns) {
            if (kind == kHeaderFonts)
                column->headerFont = font;
            else if (kind == kCellFonts)
                column->cellFont = font;
            ChooserTakesHeaderLook(*column);
        }
        InvalidateObject();
    }
    EnableControls();
}

void CTable::SetDataColor(int kind, COLORREF colour) {
    QRV_TRY {
        if (m_columns.empty())
            return;
        switch (kind) {
            case kHeaderText:
            case kHeaderBack:
            case kCellText:
            case kCellBack:
                for (auto& column : m_columns) {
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
                    m_gridColour = colour;
                else if (kind == kTitle)
                    m_titleColour = colour;
                else {
                    m_textBorderColour = colour;
                    m_textBorder = 1;
                }
                EnableControls();
                break;
            default:
                return;
        }
        InvalidateObject();
    }
    QRV_CATCH("CTable::SetDataColor")
}

void CTable::FillColumnCombo() {
    QRV_TRY {
        CRMView* view = GetView();
        if (view == nullptr)
            return;
        ClearCombo(tableedit::kViewColumnCombo);
        if (!m_columns.empty())
            ChooserTakesHeaderLook(*m_columns.front());
        for (const CColumn& column : view->GetColumns())
            AddStringToCombo(column.GetCaption(), tableedit::kViewColumnCombo);
    }
    QRV_CATCH("CTable::FillColumnCombo()")
}

// ---- drags ----

int CTable::ResizeBaseTableAttributes(const QPoint& point, QPainter* dc, BOOL dragging) {
    QRV_TRY {
        using namespace tableedit;
        const bool inside = m_left <= point.x() && point.x() <= m_left + m_width && m_top <= point.y() &&
                            point.y() <= m_top + m_height;
        if (!inside)
            return kCursorArrow;
        if (m_columns.empty())
            return kCursorMove;
        if (dc == nullptr)
            return kCursorArrow;
        m_resizeOrigin = QPoint(m_left, m_top);
        m_mousePoint = point;
        SDragLayout layout{m_left,
                           m_top,
                           m_width,
                           m_height,
                           m_titleHeight,
                           m_headerHeight,
                           m_headerLineWidth,
                           m_borderWidth,
                           m_rowHeight,
                           m_rowsPerPage,
                           {}};
        for (const auto& column : m_columns)
            layout.columnWidths.push_back(column->width);
        SDragState state{m_titleDrag, m_headerDrag, m_rowDrag, m_draggedColumn};
        const SDragStep step = DragStep(layout, state, point, dragging != 0);
        m_width = layout.width;
        m_height = layout.height;
        m_titleHeight = layout.titleHeight;
        m_headerHeight = layout.headerHeight;
        m_rowHeight = layout.rowHeight;
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_columns[i]->width = layout.columnWidths[i];
        m_titleDrag = state.title;
        m_headerDrag = state.header;
        m_rowDrag = state.row;
        m_draggedColumn = state.column;
        if (step.resize)
            Resize(step.corner, dc, 0);
        if (step.updateRect || step.resize)
            UpdateRect();
        if (step.repaint)
            InvalidateObject();
        return step.cursor;
    }
    QRV_CATCH("CTable::ResizeBaseTableAttributes()")
}

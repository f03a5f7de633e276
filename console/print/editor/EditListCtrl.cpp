#include "console/print/editor/EditListCtrl.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>

#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "console/print/editor/ColumnSelectionDlg.h"
#include "console/print/layout/StandardChoosers.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/TableEditRules.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

CEditListCtrl::CEditListCtrl(QWidget* parent)
    : CRMListCtrl(parent), m_fontChooser([](SLogFont& font) { return ChooseStandardFont(font); }) {
    setToolTip(ToQString(CProgramContext::Translate("lgHint_Right_Click_Acces_Menu")));
    setContextMenuPolicy(Qt::PreventContextMenu);
    hide();
}

CEditListCtrl::~CEditListCtrl() = default;

void CEditListCtrl::Init(CRMComm* client, CQRVInterface* look, CTable* table, CMainWnd* editor) {
    m_table = table;
    m_editor = editor;
    m_look = look;
    SetRMComm(client);
}

void CEditListCtrl::Open(const QRect& place, const CParameters& printParameters) {
    QRV_TRY {
        if (m_table == nullptr)
            return;
        const auto& columns = m_table->Record().Columns();
        if (!columns.empty()) {
            Disconnect();
            Connect(m_table->Record().GetViewName(), 1, printParameters, 1);
            m_listFont = columns.front()->cellFont;
            setFont(ToQFont(m_listFont));
            // A view column captioned with nothing (the lap history's spacer) has an empty view
            // title but a key: it is listed too, or applying the list would drop it.
            for (const auto& column : columns) {
                if (!column->viewTitle.empty() || !column->key.empty())
                    AddColumnIndex(column->key, true);
            }
            ApplyTableColumns();
        }
        setGeometry(place);
        show();
        raise();
        m_table->SetListEditing(1);
    }
    QRV_CATCH("CEditListCtrl::Open()")
}

void CEditListCtrl::ApplyTableColumns() {
    if (m_table == nullptr)
        return;
    const auto& columns = m_table->Record().Columns();
    QHeaderView* head = header();
    m_widened.clear();
    for (int i = 0; i < static_cast<int>(columns.size()) && i < head->count(); ++i) {
        const CTableColumn& column = *columns[static_cast<size_t>(i)];
        head->resizeSection(i, std::max(1, column.width - 1));
        // The table's header alignment: 0 left, 1 centred, 2 right.
        const int alignment = column.headerAlignment == 1   ? Qt::AlignHCenter
                              : column.headerAlignment == 2 ? Qt::AlignRight
                                                            : Qt::AlignLeft;
        GetModel()->SetColumnAlignment(i, alignment);
    }
}

void CEditListCtrl::OnColumnWidened(int column, int from, int to) {
    // A column widened again keeps the width it had before the first widening.
    const auto it = m_widened.find(column);
    if (it != m_widened.end() && it->second.second == from)
        it->second.second = to;
    else
        m_widened[column] = {from, to};
}

void CEditListCtrl::UndoWidening() {
    QHeaderView* head = header();
    for (const auto& [column, widths] : m_widened)
        if (column < head->count() && head->sectionSize(column) == widths.second)
            head->resizeSection(column, widths.first);
    m_widened.clear();
}

void CEditListCtrl::OnListStructure(const std::string& pendingLayout) {
    QRV_TRY {
        CRMListCtrl::OnListStructure(pendingLayout);
        ApplyTableColumns();
        if (m_table != nullptr && GetView() != nullptr && !m_table->GetSortKey().empty())
            GetView()->SetSortColumn(m_table->GetSortKey(), 1);
    }
    QRV_CATCH("CEditListCtrl::OnListStructure()")
}

bool CEditListCtrl::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                ShowTheMenu();
                return true;
            }
            return true;  // rows are neither selected nor dragged
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return true;
        default:
            return CRMListCtrl::viewportEvent(event);
    }
}

QMenu* CEditListCtrl::ShowTheMenu(bool run) {
    QRV_TRY {
        delete m_menu;
        m_menu = new QMenu(this);
        m_menu->addAction(ToQString(CProgramContext::Translate("lgCombo_Change_Column_Settings")), this,
                          [this] { OnChangeColumnSettings(); });
        m_menu->addAction(ToQString(CProgramContext::Translate("lgCombo_Change_Font")), this,
                          [this] { OnChangeFont(); });
        if (run)
            m_menu->exec(QCursor::pos());
        return m_menu;
    }
    QRV_CATCH("CEditListCtrl::ShowTheMenu()")
}

void CEditListCtrl::OnChangeColumnSettings() {
    QRV_TRY {
        if (GetView() == nullptr)
            return;
        if (m_columnDialog) {
            m_columnDialog(*this);
            return;
        }
        CColumnSelectionDlg dialog;
        dialog.Initialize(GetRMComm(), m_look);
        dialog.SetListCtrl(this, GetView());
        dialog.exec();
    }
    QRV_CATCH("CEditListCtrl::OnChangeColumnSettings()")
}

void CEditListCtrl::OnChangeFont() {
    QRV_TRY {
        if (m_table == nullptr || m_table->Record().Columns().empty())
            return;
        SLogFont font = m_table->Record().Columns().front()->cellFont;
        if (!m_fontChooser || !m_fontChooser(font))
            return;
        m_listFont = font;
        setFont(ToQFont(m_listFont));
        m_fontChanged = true;
    }
    QRV_CATCH("CEditListCtrl::OnChangeFont()")
}

void CEditListCtrl::OnColumnClick(int column) {
    QRV_TRY {
        CTableColumn* edited =
            m_table != nullptr ? m_table->EditRecord(CTableEditKey()).EditColumn(column) : nullptr;
        if (edited == nullptr)
            return;
        CTableColumn& target = *edited;
        SLogFont font = target.headerFont;
        if (!m_fontChooser || !m_fontChooser(font))
            return;
        target.headerFont = font;
        target.cellFont = font;
        CheckRowHeightForFont();
    }
    QRV_CATCH("CEditListCtrl::OnColumnClick()")
}

void CEditListCtrl::CheckRowHeightForFont() {
    QRV_TRY {
        if (m_table == nullptr)
            return;
        int data = 0;
        int head = 0;
        for (const auto& column : m_table->Record().Columns()) {
            data = std::max(data, tableedit::FontRowHeight(column->cellFont));
            head = std::max(head, tableedit::FontRowHeight(column->headerFont));
        }
        const tableedit::SRowHeights heights = tableedit::RowHeightsForFont(
            {m_table->Record().GetRowHeight(), m_table->Record().GetHeaderHeight(),
             m_table->Record().GetRowsPerPage()},
            data, head);
        m_table->EditRecord(CTableEditKey()).SetRowHeight(heights.rowHeight);
        m_table->EditRecord(CTableEditKey()).SetRowsPerPage(heights.rows);
        m_table->EditRecord(CTableEditKey()).SetHeaderHeight(heights.headerHeight);
    }
    QRV_CATCH("CEditListCtrl::CheckRowHeightForFont()")
}

void CEditListCtrl::OnApplySettings() {
    QRV_TRY {
        QHeaderView* head = header();
        if (m_table == nullptr || head == nullptr || head->count() == 0 ||
            m_table->Record().Columns().empty()) {
            Hide();
            return;
        }
        tableedit::SEditedList edited;
        UndoWidening();
        GetSelectedColumnWidths(edited.widths, false);
        for (int visual = 0; visual < head->count(); ++visual)
            edited.order.push_back(head->logicalIndex(visual));
        GetSelectedColumnNames(edited.keys, true);
        GetSelectedColumnNames(edited.texts);
        CRMView* view = GetView();
        const tableedit::ViewColumnLookup lookup =
            [view](const std::string& key) -> std::optional<tableedit::SViewColumnInfo> {
            const int index = view != nullptr ? view->ColumnFind(key) : -1;
            const CColumn* column = index >= 0 ? view->ColumnGetAt(static_cast<DWORD>(index)) : nullptr;
            if (column == nullptr)
                return std::nullopt;
            return tableedit::SViewColumnInfo{column->GetCaption(), column->GetAlignment()};
        };
        tableedit::SAppliedColumns applied = tableedit::ColumnApply(
            m_table->Record().CopyOfColumns(), edited, lookup, m_fontChanged ? &m_listFont : nullptr);
        m_table->TakeEditedColumns(CTableEditKey(), std::move(applied.columns), applied.widthSum);
        if (applied.changed && m_fontChanged)
            CheckRowHeightForFont();
        Hide();
    }
    QRV_CATCH("CEditListCtrl::OnApplySettings()")
}

void CEditListCtrl::Hide() {
    QRV_TRY {
        hide();
        if (m_table != nullptr) {
            m_table->SetListEditing(0);
            m_table->UpdateLinkedCopies();
        }
        m_fontChanged = false;
        Disconnect();
        if (parentWidget() != nullptr)
            parentWidget()->update();
    }
    QRV_CATCH("CEditListCtrl::Hide()")
}

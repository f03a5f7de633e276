#include "console/passings/PassingListCtrl.h"

#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/passings/FlagDialog.h"
#include "console/passings/PassingDrag.h"
#include "console/passings/PassingPictures.h"
#include "controls/QRVHeaderCtrl.h"
#include "controls/QRVInterface.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Event.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

CPassingListCtrl::CPassingListCtrl(QWidget* parent)
    : CQRVListCtrl(parent), m_model(new CPassingTableModel(this)) {
    QRV_TRY {
        setObjectName(QStringLiteral("PassingList"));
        m_dragSource = true;
        m_dropTarget = true;
        m_model->SetHost(this);
        setModel(m_model);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The scroll bar counts rows: following the end reads it.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setIconSize(QSize(16, 16));
        m_dragTimer.setInterval(CPassingDrag::kScrollPeriodMs);
        connect(&m_dragTimer, &QTimer::timeout, this, &CPassingListCtrl::OnDragTimer);
    }
    QRV_CATCH("CPassingListCtrl::CPassingListCtrl()")
}

CPassingListCtrl::~CPassingListCtrl() {
    QRVRunOutermost(
        "CPassingListCtrl::~CPassingListCtrl()",
        [this] {
            if (m_layoutLoaded)
                SaveHeaderSetup(kLayoutName);
            m_model->Disconnect();
        },
        ReportTo("Tarvex: error"));
}

void CPassingListCtrl::Initialize(CQRVInterface* look, CRMComm* client, COperatorPage* page) {
    QRV_TRY {
        m_look = look;
        m_client = client;
        m_page = page;
        m_model->SetClient(client);
        SetEmptyText(CProgramContext::Translate("lgLabel_ThereAreNoItemsToView"));
        FitColumns();
        LoadHeaderSetup(kLayoutName);
        m_layoutLoaded = true;
    }
    QRV_CATCH("CPassingListCtrl::Initialize()")
}

void CPassingListCtrl::Connect(CBaseRun* run) {
    QRV_TRY {
        m_model->Connect(run);
    }
    QRV_CATCH("CPassingListCtrl::Connect()")
}

void CPassingListCtrl::Disconnect() {
    QRV_TRY {
        m_dragTimer.stop();
        m_dragId = QRV_NO_ID;
        m_model->Disconnect();
    }
    QRV_CATCH("CPassingListCtrl::Disconnect()")
}

void CPassingListCtrl::SetCompetitorFilter(const std::vector<DWORD>& ids) {
    QRV_TRY {
        m_model->SetCompetitorFilter(ids);
    }
    QRV_CATCH("CPassingListCtrl::SetCompetitorFilter()")
}

void CPassingListCtrl::ResetFilter() {
    QRV_TRY {
        m_model->ResetFilter();
    }
    QRV_CATCH("CPassingListCtrl::ResetFilter()")
}

void CPassingListCtrl::SelectPassing(DWORD rowId) {
    QRV_TRY {
        clearSelection();
        const int index = m_model->FindPassing(rowId);
        if (index < 0)
            return;
        const QModelIndex item = m_model->index(index, 0);
        selectionModel()->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selectionModel()->setCurrentIndex(item, QItemSelectionModel::NoUpdate);
        scrollTo(item, QAbstractItemView::EnsureVisible);
        setFocus();
    }
    QRV_CATCH("CPassingListCtrl::SelectPassing()")
}

void CPassingListCtrl::SelectAllRows(bool select) {
    QRV_TRY {
        if (select)
            selectAll();
        else
            clearSelection();
    }
    QRV_CATCH("CPassingListCtrl::SelectAllRows()")
}

void CPassingListCtrl::FitColumns() {
    // The default widths, widened where this font needs more for the caption or for the
    // longest text the column shows (the times).
    const QFontMetrics metrics(font());
    for (int column = 0; column < CPassingCells::kColumnCount; ++column) {
        const QString caption = m_model->headerData(column, Qt::Horizontal).toString();
        int width = std::max(CPassingCells::GetColumn(column).width, metrics.horizontalAdvance(caption) + 20);
        if (const char* sample = CPassingCells::GetColumn(column).sample)
            width = std::max(width, metrics.horizontalAdvance(QString::fromLatin1(sample)) + 14);
        GetHeaderCtrl()->resizeSection(column, width);
    }
}

// ---- following the end ------------------------------------------------------------------------

void CPassingListCtrl::ShowLastRow() {
    const int count = m_model->GetCount();
    if (count > 0)
        scrollTo(m_model->index(count - 1, 0), QAbstractItemView::EnsureVisible);
}

void CPassingListCtrl::FollowLater() {
    // Once the view has laid the new rows out (scrolling now would lay out every row for each
    // passing); passings that arrive meanwhile are followed together.
    if (m_followPending)
        return;
    m_followPending = true;
    QTimer::singleShot(0, this, [this] {
        QRVRunOutermost(
            "CPassingListCtrl::FollowLater()",
            [this] {
                m_followPending = false;
                ShowLastRow();
            },
            ReportTo("Tarvex: error"));
    });
}

void CPassingListCtrl::OnPassingsAppended(int before, int after) {
    QRV_TRY {
        // Read from the scroll bar, which the view does not lay out for: one line a row.
        const int top = verticalScrollBar()->value();
        const int perPage = verticalScrollBar()->pageStep();
        // Only while the operator has not scrolled away from the end.
        if (before == 0 || m_followPending || CPassingFollow::EndInSight(top, perPage, after))
            FollowLater();
    }
    QRV_CATCH("CPassingListCtrl::OnPassingsAppended()")
}

void CPassingListCtrl::OnPassingsReloaded() {
    QRV_TRY {
        FollowLater();
    }
    QRV_CATCH("CPassingListCtrl::OnPassingsReloaded()")
}

// ---- painting ---------------------------------------------------------------------------------

void CPassingListCtrl::paintEvent(QPaintEvent* event) {
    CQRVListCtrl::paintEvent(event);
    QRVRunOutermost(
        "CPassingListCtrl::paintEvent()", [this] { PaintSeparators(); }, ReportTo("Tarvex: error"));
}

void CPassingListCtrl::PaintSeparators() {
    m_paintedSeparators.clear();
    if (m_model->GetRunFacts().runType != CPassingCells::kRaceRun || m_model->GetCount() == 0)
        return;
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid())
        return;
    const int height = viewport()->height();
    const int width = std::min(GetHeaderCtrl()->length(), viewport()->width());
    QPainter dc(viewport());
    dc.setPen(Qt::black);
    int above = -1;
    for (int row = top.row(), shown = 0; row < m_model->GetCount(); ++row, ++shown) {
        const QRect box = visualRect(m_model->index(row, 0));
        if (box.top() > height)
            break;
        const CRMLapViewRow* lapRow = m_model->PassingGetAt(row);
        const int leaderLap = lapRow != nullptr ? lapRow->GetLeaderLap() : -1;
        if (shown > 0 && leaderLap != above) {
            dc.drawLine(0, box.top(), width - 1, box.top());
            m_paintedSeparators.push_back(shown);
        }
        above = leaderLap;
    }
}

void CPassingListCtrl::scrollContentsBy(int dx, int dy) {
    CQRVListCtrl::scrollContentsBy(dx, dy);
    // The lines go with the rows: the page is painted afresh.
    if (dy != 0)
        viewport()->update();
}

// ---- export, print, edit ----------------------------------------------------------------------

std::string CPassingListCtrl::GetTitle() const {
    QRV_TRY {
        const CBaseRun* run = m_model->GetRun();
        std::string group;
        if (m_client != nullptr && run != nullptr)
            if (const Cevent* event = m_client->EventFind(run->GetEventID()))
                group = event->GetName();
        return CPassingDrag::Title(group, run != nullptr ? run->GetName() : std::string(),
                                   CProgramContext::Translate("lgLabel_Passings"));
    }
    QRV_CATCH("CPassingListCtrl::GetTitle()")
}

void CPassingListCtrl::OnExport() {
    QRV_TRY {
        ExportToFile(CProgramContext::Translate("lgTitle_Save_Passings_File"), GetTitle());
    }
    QRV_CATCH("CPassingListCtrl::OnExport()")
}

void CPassingListCtrl::OnPrint() {
    QRV_TRY {
        if (m_look != nullptr)
            Print(GetTitle(), *m_look);
    }
    QRV_CATCH("CPassingListCtrl::OnPrint()")
}

void CPassingListCtrl::OnEditSelection() {
    QRV_TRY {
        const QModelIndexList selected = selectionModel()->selectedRows();
        if (selected.isEmpty() || m_model->GetRun() == nullptr)
            return;
        int first = selected.front().row();
        for (const QModelIndex& index : selected)
            first = std::min(first, index.row());
        const CRMLapViewRow* row = m_model->PassingGetAt(first);
        if (row == nullptr || row->GetRowKind() != SLapRowWire::kRowFlag)
            return;
        CFlagDialog dialog(this);
        dialog.Initialize(m_client, m_look);
        dialog.SetPassing(m_model->GetRun()->GetID(), row);
        dialog.exec();
    }
    QRV_CATCH("CPassingListCtrl::OnEditSelection()")
}

// ---- dragging ---------------------------------------------------------------------------------

BOOL CPassingListCtrl::OnStartDrag(int item) {
    QRV_TRY {
        const CRMLapViewRow* row = m_model->PassingGetAt(item);
        if (row == nullptr || !CPassingDrag::MayDrag(!m_model->ShowAllPassings(), row->GetRowKind()))
            return false;
        CQRVListCtrl::OnStartDrag(item);
        m_dragId = row->GetID();
        m_dragTimer.start();
        return true;
    }
    QRV_CATCH("CPassingListCtrl::OnStartDrag()")
}

void CPassingListCtrl::OnCreateDragImage() {
    QRV_TRY {
        const CRMLapViewRow* row =
            m_model->GetLapView() != nullptr ? m_model->GetLapView()->RowFind(m_dragId) : nullptr;
        m_dragImage = row != nullptr ? CPassingPictures::DragPicture(CPassingDrag::Picture(
                                           row->GetRowKind(), row->GetFlagColour(), row->GetFlagKind()))
                                     : QPixmap();
        const int index = m_model->FindPassing(m_dragId);
        if (index >= 0)
            selectionModel()->select(m_model->index(index, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    QRV_CATCH("CPassingListCtrl::OnCreateDragImage()")
}

BOOL CPassingListCtrl::OnDragOver(QWidget* source, QPoint screenPoint) {
    QRV_TRY {
        if (source != this)
            return false;
        // The row 6 pixels above the pointer, whatever the column.
        const QPoint point(10, viewport()->mapFromGlobal(screenPoint).y() - 6);
        const QModelIndex index = indexAt(point);
        const int item = index.isValid() ? index.row() : -1;
        if (item == m_dropItem)
            return false;
        m_dropItem = item;
        if (item >= 0)
            scrollTo(index, QAbstractItemView::EnsureVisible);
        viewport()->update();
        viewport()->setCursor(Qt::ArrowCursor);
        return true;
    }
    QRV_CATCH("CPassingListCtrl::OnDragOver()")
}

void CPassingListCtrl::OnDrop(QWidget* source) {
    QRV_TRY {
        m_dragTimer.stop();
        if (source == this && m_model->GetCount() > 0 && m_dropItem >= 0)
            DropOnRow(m_dropItem);
        CQRVListCtrl::OnDrop(source);
    }
    QRV_CATCH("CPassingListCtrl::OnDrop()")
}

bool CPassingListCtrl::DropOnRow(int target) {
    QRV_TRY {
        CRMLapView* lapView = m_model->GetLapView();
        const CBaseRun* run = m_model->GetRun();
        const CRMLapViewRow* targetRow = m_model->PassingGetAt(target);
        const CRMLapViewRow* dragged = lapView != nullptr ? lapView->RowFind(m_dragId) : nullptr;
        if (m_client == nullptr || run == nullptr || targetRow == nullptr || dragged == nullptr)
            return false;
        const std::optional<QRVTIME> time =
            CPassingDrag::DropTime(targetRow->GetPassingTime(), dragged->GetPassingTime());
        if (!time)
            return false;
        CRMModifyLapViewRow* copy = m_client->LapViewRowGetModify(run->GetID(), *dragged);
        if (copy == nullptr)
            return false;
        copy->SetPassingTime(*time);
        m_client->Synchronize();
        selectionModel()->select(m_model->index(target, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    QRV_CATCH("CPassingListCtrl::DropOnRow()")
}

void CPassingListCtrl::OnDragTimer() {
    QRVRunOutermost(
        "CPassingListCtrl::OnDragTimer()",
        [this] {
            if (!IsDragging()) {
                m_dragTimer.stop();
                return;
            }
            OnDragScroll(viewport()->mapFromGlobal(QCursor::pos()).y());
        },
        ReportTo("Tarvex: error"));
}

void CPassingListCtrl::OnDragScroll(int viewportY) {
    QRV_TRY {
        // Only beyond the rows shown (the view also finds rows scrolled out above the top).
        if (viewportY >= 0 && viewportY < viewport()->height() && indexAt(QPoint(10, viewportY)).isValid())
            return;
        int bottom = viewport()->height();
        if (m_model->GetCount() > 0)
            bottom = std::min(bottom, visualRect(m_model->index(m_model->GetCount() - 1, 0)).bottom() + 1);
        const int step = CPassingDrag::AutoScroll(viewportY, 0, bottom);
        if (step < 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (step > 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    QRV_CATCH("CPassingListCtrl::OnDragScroll()")
}

/*
 * Gives a result list its selection, menu and painting behaviour, and leaves the menu's contents
 * and the handling of commands to the derived list. A context menu event becomes a screen point,
 * the derived list's entries are shown there, and the chosen command goes back into its
 * OnCommand(). Painting has two stages: the base list draws the rows, then the lap lines go over
 * them. The second stage works its rows out afresh at each paint and keeps only the outcome.
 */
#include "console/lists/ResultListBase.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>

#include <algorithm>

#include "console/launch/LauncherServices.h"
#include "console/lists/ListPictures.h"
#include "console/lists/ResultBands.h"
#include "console/resultcontrols/ResultPictures.h"
#include "controls/QRVColor.h"
#include "controls/QRVHeaderCtrl.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

CResultListBase::CResultListBase(QWidget* parent) : CRMListCtrl(parent) {
    QRV_TRY {
        m_images.Add(LoadResultBitmap(ResultPicture::kMarkers), RGB(255, 0, 255));
        SetImageList(&m_images);
        ListPicture::MakeMenuPictures(m_menuPictures);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    QRV_CATCH("CResultListBase::CResultListBase()")
}

CResultListBase::~CResultListBase() = default;

// A command of 0 means that nothing was chosen or the menu was empty, so OnCommand() runs only for
// a real entry. Its return value is not needed here.
void CResultListBase::ShowContextMenu(QPoint screenPoint) {
    QRV_TRY {
        CheckPoint(screenPoint);
        const DWORD command = TrackResultMenu(GetContextMenu(), m_menuPictures, screenPoint);
        if (command != 0)
            OnCommand(command);
    }
    QRV_CATCH("CResultListBase::ShowContextMenu()")
}

std::vector<DWORD> CResultListBase::SelectedRowIDs(bool knownOnly) const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order, so the rows are sorted to make the first id that of
    // the topmost row. Rows selected as 5, 2, 3 are read as 2, 3, 5.
    std::sort(rows.begin(), rows.end());
    std::vector<DWORD> ids;
    for (int row : rows)
        if (!knownOnly || RowGetID(row) != QRV_NO_ID)
            ids.push_back(RowGetID(row));
    return ids;
}

CLauncherPrompter& CResultListBase::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// The rows are painted first, because lines drawn before them would be covered.
void CResultListBase::paintEvent(QPaintEvent* event) {
    CRMListCtrl::paintEvent(event);
    if (DrawsLapSeparators())
        QRVRunOutermost(
            "CResultListBase::paintEvent()", [this] { PaintSeparators(); }, ReportTo("Tarvex: error"));
}

// The old result is cleared before any early return, so GetPaintedSeparators() is empty whenever
// no line is drawn. laps and edges grow in step, one element per visible row, which lets a
// separator index find its y position in edges. With row 40 at the top, index 2 stands for row 42.
void CResultListBase::PaintSeparators() {
    QRV_TRY {
        m_paintedSeparators.clear();
        const CBaseRun* run = SeparatorRun();
        const int lapsColumn = SeparatorLapsColumn();
        if (run == nullptr || run->GetRunType() != kRunTypeRace || GetView() == nullptr || lapsColumn < 0 ||
            GetItemCount() == 0)
            return;
        const QModelIndex topIndex = indexAt(QPoint(1, 1));
        if (!topIndex.isValid())
            return;
        const int height = viewport()->height();
        std::vector<int> laps;
        std::vector<int> edges;
        for (int row = topIndex.row(); row < GetItemCount(); ++row) {
            const QRect box = visualRect(model()->index(row, 0));
            // Stopping at the first row below the viewport ties the work to the visible rows, not
            // to the list's length.
            if (box.top() > height)
                break;
            laps.push_back(CResultBands::LapsOf(GetModel()->GetRow(row), lapsColumn));
            edges.push_back(box.top());
        }
        m_paintedSeparators = CResultBands::Separators(laps);
        if (m_paintedSeparators.empty())
            return;
        const int width = std::min(GetHeaderCtrl()->length(), viewport()->width());
        QPainter dc(viewport());
        dc.setPen(ToQColor(CResultBands::kLineColour));
        for (int j : m_paintedSeparators) {
            const int y = edges[static_cast<std::size_t>(j)];
            dc.drawLine(0, y, width - 1, y);
        }
    }
    QRV_CATCH("CResultListBase::PaintSeparators()")
}

void CResultListBase::scrollContentsBy(int dx, int dy) {
    CRMListCtrl::scrollContentsBy(dx, dy);
    // A line scrolled onto the top row must go: the top row never shows one.
    if (dy != 0 && DrawsLapSeparators())
        viewport()->update();
}

void CResultListBase::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
}

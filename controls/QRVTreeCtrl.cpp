/*
 * Runs a drag of tree items by hand from the viewport's mouse events instead of through Qt's own
 * drag and drop. A left press remembers the item, a move beyond the start distance begins the
 * drag, and later moves and the button release are passed to whichever drag target lies under the
 * cursor. The same class is also such a target: it marks the row under the cursor and keeps it as
 * the drop item. The two roles are switched by m_dragSource and m_dropTarget, both off until a
 * derived tree sets them.
 */
#include "controls/QRVTreeCtrl.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include "controls/QRVMenu.h"
#include "kernel/QRVException.h"

namespace {

// The drag picture's height, whatever the items' height.
constexpr int kDragPictureHeight = 14;

}  // namespace

CQRVTreeCtrl::CQRVTreeCtrl(QWidget* parent) : QTreeView(parent), m_font(QApplication::font()) {
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CQRVTreeCtrl::~CQRVTreeCtrl() = default;

DWORD CQRVTreeCtrl::OnMenuChar(QChar character, DWORD flags, QWidget* menu) {
    QRV_TRY {
        return CQRVMenu::OnMenuChar(character, flags, menu);
    }
    QRV_CATCH("CQRVTreeCtrl::OnMenuChar()")
}

// Runs before the picture is made, so an override can fill m_dragText here, or return false to
// refuse the drag. The text is cleared first so that none of the previous drag's remains.
BOOL CQRVTreeCtrl::OnStartDrag(const QModelIndex& /*item*/) {
    m_dragText.clear();
    return true;
}

void CQRVTreeCtrl::OnCreateDragImage() {
    QRV_TRY {
        m_dragImage = CQRVDragSession::MakePicture(m_dragText, m_font, kDragPictureHeight);
    }
    QRV_CATCH("CQRVTreeCtrl::OnCreateDragImage()")
}

// The highlight is a persistent index: it follows its row when rows are inserted or removed above
// it, and becomes invalid when the row itself goes. The whole viewport is repainted because both
// the old and the new row change.
void CQRVTreeCtrl::SetDropHighlight(const QModelIndex& item) {
    if (QModelIndex(m_highlight) == item)
        return;
    m_highlight = item;
    viewport()->update();
}

// Draws the highlighted row as if it were selected by changing a copy of the style option, so the
// selection model, and whoever listens to it, sees nothing of the drag. OnDragOver highlights
// column 0, which is the index a row is drawn with.
void CQRVTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (!m_highlight.isValid() || index != QModelIndex(m_highlight)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem highlighted = option;
    highlighted.state |= QStyle::State_Selected;
    QTreeView::drawRow(painter, highlighted, index);
}

// Works by rows: a cell in any column counts as its column 0 item. True means that the drop item
// changed; false comes both from a tree that takes no drops and from a move within the same row.
BOOL CQRVTreeCtrl::OnDragOver(QWidget* /*source*/, QPoint screenPoint) {
    QRV_TRY {
        if (!m_dropTarget) {
            viewport()->setCursor(Qt::ForbiddenCursor);
            return false;
        }
        const QModelIndex item = indexAt(viewport()->mapFromGlobal(screenPoint));
        if (item.siblingAtColumn(0) == QModelIndex(m_dropItem))
            return false;
        SetDropHighlight(item.siblingAtColumn(0));
        m_dropItem = item.siblingAtColumn(0);
        viewport()->setCursor(Qt::ArrowCursor);
        return true;
    }
    QRV_CATCH("CQRVTreeCtrl::OnDragOver()")
}

void CQRVTreeCtrl::OnDragLeave(QWidget* /*source*/, QPoint /*screenPoint*/) {
    QRV_TRY {
        if (m_dropTarget)
            SetDropHighlight(QModelIndex());
    }
    QRV_CATCH("CQRVTreeCtrl::OnDragLeave()")
}

// Removes only the highlight. m_dropItem stays, so that an override can still read it through
// GetDropItem.
void CQRVTreeCtrl::OnDrop(QWidget* /*source*/) {
    QRV_TRY {
        if (m_dropTarget)
            SetDropHighlight(QModelIndex());
    }
    QRV_CATCH("CQRVTreeCtrl::OnDrop()")
}

// The order matters: OnStartDrag may refuse and supplies the text, and the old picture is emptied
// before OnCreateDragImage, so an override that makes none does not show the last drag's.
void CQRVTreeCtrl::OnBeginDrag(const QModelIndex& item, QPoint screenPoint) {
    QRV_TRY {
        if (!m_dragSource || !OnStartDrag(item))
            return;
        m_dragImage = QPixmap();
        OnCreateDragImage();
        m_drag.Begin(m_dragImage, screenPoint);
        m_dragging = true;
        m_dropItem = QPersistentModelIndex();
    }
    QRV_CATCH("CQRVTreeCtrl::OnBeginDrag()")
}

void CQRVTreeCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressedItem = indexAt(event->position().toPoint()).siblingAtColumn(0);
        m_pressPoint = event->position().toPoint();
    }
    QTreeView::mousePressEvent(event);
}

void CQRVTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        OnMouseMove(viewport()->mapToGlobal(point));
        return;
    }
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
    // down begins the drag.
    if (m_dragSource && (event->buttons() & Qt::LeftButton) && m_pressedItem.isValid() &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        const QModelIndex item = m_pressedItem;
        // Forgotten before the drag begins, so that a refused drag is not tried again on each
        // further move; it takes a new press.
        m_pressedItem = QPersistentModelIndex();
        OnBeginDrag(item, viewport()->mapToGlobal(m_pressPoint));
        if (m_dragging) {
            OnMouseMove(viewport()->mapToGlobal(point));
            return;
        }
    }
    QTreeView::mouseMoveEvent(event);
}

void CQRVTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint screen = viewport()->mapToGlobal(event->position().toPoint());
    // The left button drops and the right button cancels. Either clears m_dragging, so releasing
    // the other button afterwards does nothing more to the drag.
    if (m_dragging && event->button() == Qt::LeftButton)
        OnLButtonUp(screen);
    else if (m_dragging && event->button() == Qt::RightButton)
        OnRButtonUp();
    m_pressedItem = QPersistentModelIndex();
    QTreeView::mouseReleaseEvent(event);
}

void CQRVTreeCtrl::OnMouseMove(QPoint screenPoint) {
    QRV_TRY {
        m_drag.Move(screenPoint);
        const CQRVDragSession::CHit hit = CQRVDragSession::FindAt(screenPoint);
        if (hit.target)
            hit.target->OnDragOver(this, screenPoint);
        else if (hit.window)
            SetDropHighlight(QModelIndex());
    }
    QRV_CATCH("CQRVTreeCtrl::OnMouseMove()")
}

// The drag has ended before the target's OnDrop runs, so IsDragging is already false there.
void CQRVTreeCtrl::OnLButtonUp(QPoint screenPoint) {
    QRV_TRY {
        m_dragging = false;
        m_drag.End();
        const CQRVDragSession::CHit hit = CQRVDragSession::FindAt(screenPoint);
        if (hit.target)
            hit.target->OnDrop(this);
    }
    QRV_CATCH("CQRVTreeCtrl::OnLButtonUp()")
}

void CQRVTreeCtrl::OnRButtonUp() {
    QRV_TRY {
        m_dragging = false;
        m_drag.End();
        SetDropHighlight(QModelIndex());
    }
    QRV_CATCH("CQRVTreeCtrl::OnRButtonUp()")
}

// Dragging the rows of an item view to the library's lists and trees, shared by the list on
// Qt's tree view (CQRVListCtrl) and the flat list (CQRVFlatListCtrl): a press on a row and a move
// past the start distance begins a drag when the view is a drag source and OnStartDrag agrees;
// the picture follows the cursor, each target under it hears OnDragOver and OnDragLeave, the
// left button drops on the target under it and the right button cancels. As a drop target the
// view keeps the row under the cursor in GetDropItem (-1 none) until the drop or the leave.
//
// Owner: the view; user-interface thread only.
#pragma once

#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>

#include "controls/QRVDragDrop.h"
#include "kernel/QRVException.h"

template <class View>
class CQRVRowDragView : public View, public CQRVDragTarget {
public:
    explicit CQRVRowDragView(QWidget* parent) : View(parent) {}

    // Drag and drop hooks.
    BOOL OnDragOver(QWidget* /*source*/, QPoint screenPoint) override {
        QRV_TRY {
            if (!m_dropTarget) {
                this->viewport()->setCursor(Qt::ForbiddenCursor);
                return false;
            }
            const QModelIndex index = this->indexAt(this->viewport()->mapFromGlobal(screenPoint));
            const int item = index.isValid() ? index.row() : -1;
            if (item == m_dropItem)
                return false;
            m_dropItem = item;
            this->viewport()->update();
            this->viewport()->setCursor(Qt::ArrowCursor);
            return true;
        }
        QRV_CATCH("CQRVRowDragView::OnDragOver()")
    }
    void OnDragLeave(QWidget* /*source*/, QPoint /*screenPoint*/) override { ClearDropItem(); }
    void OnDrop(QWidget* /*source*/) override { ClearDropItem(); }
    virtual BOOL OnStartDrag(int /*item*/) {
        m_dragText.clear();
        m_lastWindow = nullptr;
        return true;
    }
    // Draws m_dragImage from m_dragText.
    virtual void OnCreateDragImage() = 0;
    int GetDropItem() const { return m_dropItem; }
    bool IsDragging() const { return m_dragging; }

protected:
    // For a list that takes its own rows only: the drop row is the row under the pointer whatever
    // column it is over; true when it changed (the view is repainted to show it).
    BOOL TrackDropRow(QPoint screenPoint) {
        const QModelIndex index = this->indexAt(QPoint(10, this->viewport()->mapFromGlobal(screenPoint).y()));
        const int item = index.isValid() ? index.row() : -1;
        if (item == m_dropItem)
            return false;
        m_dropItem = item;
        this->viewport()->update();
        this->viewport()->setCursor(Qt::ArrowCursor);
        return true;
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            const QModelIndex index = this->indexAt(event->position().toPoint());
            m_pressedItem = index.isValid() ? index.row() : -1;
            m_pressPoint = event->position().toPoint();
        }
        View::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint point = event->position().toPoint();
        if (m_dragging) {
            OnMouseMove(this->viewport()->mapToGlobal(point));
            return;
        }
        if (m_dragSource && (event->buttons() & Qt::LeftButton) && m_pressedItem >= 0 &&
            (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            const int item = m_pressedItem;
            m_pressedItem = -1;
            OnBeginDrag(item, this->viewport()->mapToGlobal(m_pressPoint));
            if (m_dragging) {
                OnMouseMove(this->viewport()->mapToGlobal(point));
                return;
            }
        }
        View::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint screen = this->viewport()->mapToGlobal(event->position().toPoint());
        if (m_dragging && event->button() == Qt::LeftButton)
            OnLButtonUp(screen);
        else if (m_dragging && event->button() == Qt::RightButton)
            OnRButtonUp();
        m_pressedItem = -1;
        View::mouseReleaseEvent(event);
    }

    BOOL m_dragSource = false;
    BOOL m_dropTarget = false;
    int m_dropItem = -1;
    QPixmap m_dragImage;
    QString m_dragText;
    bool m_dragging = false;
    QWidget* m_lastWindow = nullptr;

    void ClearDropItem() {
        if (m_dropTarget && m_dropItem != -1) {
            m_dropItem = -1;
            this->viewport()->update();
        }
    }
    void OnBeginDrag(int item, QPoint screenPoint) {
        QRV_TRY {
            if (!m_dragSource || !OnStartDrag(item))
                return;
            m_dragImage = QPixmap();
            OnCreateDragImage();
            m_drag.Begin(m_dragImage, screenPoint);
            m_dragging = true;
            m_dropItem = -1;
        }
        QRV_CATCH("CQRVRowDragView::OnBeginDrag()")
    }
    void OnMouseMove(QPoint screenPoint) {
        QRV_TRY {
            m_drag.Move(screenPoint);
            const CQRVDragSession::CHit hit = CQRVDragSession::FindAt(screenPoint);
            if (!hit.window)
                return;
            if (m_lastWindow && m_lastWindow != hit.window)
                if (auto* last = dynamic_cast<CQRVDragTarget*>(m_lastWindow))
                    last->OnDragLeave(this, screenPoint);
            if (hit.target)
                hit.target->OnDragOver(this, screenPoint);
            m_lastWindow = hit.window;
        }
        QRV_CATCH("CQRVRowDragView::OnMouseMove()")
    }
    // The target repaints its drop row as it takes the drop.
    void OnLButtonUp(QPoint screenPoint) {
        QRV_TRY {
            EndDrag();
            const CQRVDragSession::CHit hit = CQRVDragSession::FindAt(screenPoint);
            if (hit.target)
                hit.target->OnDrop(this);
        }
        QRV_CATCH("CQRVRowDragView::OnLButtonUp()")
    }
    // The right button cancels the drag.
    void OnRButtonUp() { EndDrag(); }
    void EndDrag() {
        m_dragging = false;
        m_drag.End();
    }

private:
    CQRVDragSession m_drag;
    int m_pressedItem = -1;
    QPoint m_pressPoint;
};

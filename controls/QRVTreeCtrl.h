// CQRVTreeCtrl: the base of the consoles' trees (tracks, events, runs, merges), a tree view over an
// item model that drags its items to the library's lists and trees and takes drops from them,
// in the protocol of CQRVListCtrl (CQRVDragTarget). Unlike a list, a tree that drags tells no
// control that the cursor left it; its own drop highlight goes when the cursor is over a window
// that is neither a library list nor a tree. A tree remembers the item it last highlighted for
// the whole drag: coming back over it highlights nothing until the cursor was over another item.
//
// A derived tree that accepts drops overrides OnDrop and finds the item dropped on in GetDropItem.
//
// Ownership: the model is the owner's. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPersistentModelIndex>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QTreeView>

#include "controls/QRVDragDrop.h"

class CQRVTreeCtrl : public QTreeView, public CQRVDragTarget {
    Q_OBJECT

public:
    explicit CQRVTreeCtrl(QWidget* parent = nullptr);
    ~CQRVTreeCtrl() override;

    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDragLeave(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;
    virtual BOOL OnStartDrag(const QModelIndex& item);
    virtual void OnCreateDragImage();

    static DWORD OnMenuChar(QChar character, DWORD flags, QWidget* menu);

    QModelIndex GetDropItem() const { return m_dropItem; }
    QModelIndex GetDropHighlight() const { return m_highlight; }
    bool IsDragging() const { return m_dragging; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void OnBeginDrag(const QModelIndex& item, QPoint screenPoint);
    void OnMouseMove(QPoint screenPoint);
    void OnLButtonUp(QPoint screenPoint);
    void OnRButtonUp();
    void SetDropHighlight(const QModelIndex& item);

    BOOL m_dragSource = false;
    BOOL m_dropTarget = false;
    QPersistentModelIndex m_dropItem;
    QPixmap m_dragImage;
    QString m_dragText;
    bool m_dragging = false;
    QFont m_font;

private:
    QPersistentModelIndex m_highlight;
    CQRVDragSession m_drag;
    QPersistentModelIndex m_pressedItem;
    QPoint m_pressPoint;
};

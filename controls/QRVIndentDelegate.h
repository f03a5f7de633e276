// CQRVIndentDelegate: draws each item of a list (a combo box's drop-down) moved right by its
// indent, the number of steps its kIndentRole data holds. The indent is drawn only, never part of
// the text, so that a closed combo box shows the chosen item from its first letter.
// Ownership: the view it is set on, as Qt's item delegates. Threads: the user-interface thread.
#pragma once

#include <QtWidgets/QStyledItemDelegate>

class CQRVIndentDelegate : public QStyledItemDelegate {
public:
    static constexpr int kIndentRole = Qt::UserRole + 1;

    // `step`: the pixels of one indent step.
    CQRVIndentDelegate(int step, QObject* parent) : QStyledItemDelegate(parent), m_step(step) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(index.data(kIndentRole).toInt() * m_step, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(kIndentRole).toInt() * m_step;
        return size;
    }

private:
    int m_step;
};

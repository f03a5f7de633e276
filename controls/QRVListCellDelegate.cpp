#include "controls/QRVListCellDelegate.h"

#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>

#include <algorithm>

QSize CQRVListCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(Qt::SizeHintRole).isValid())
        return size;
    // The cell's own font, when the model gives one, decides as Qt's size does.
    const QVariant font = index.data(Qt::FontRole);
    size.setHeight(std::max(
        size.height(), GetRowHeight(font.canConvert<QFont>() ? qvariant_cast<QFont>(font).resolve(option.font)
                                                             : option.font)));
    return size;
}

int CQRVListCellDelegate::GetRowHeight(const QFont& font) {
    static QHash<QString, int> heights;
    const QString key = font.key();
    if (const auto known = heights.constFind(key); known != heights.cend())
        return known.value();
    const QFontMetrics metrics(font);
    // The tallest marks of the program's code page over capitals, and the deepest below the line.
    const QRect ink = metrics.tightBoundingRect(QStringLiteral(u"ÀÁÂÃÄÅÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸÇgjpqy"));
    const int above = std::max(0, -ink.top() - metrics.ascent());
    const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
    // The line is centred: what one side needs beyond the font's height, the other gets too.
    const int height = metrics.height() + 2 * std::max(above, below);
    heights.insert(key, height);
    return height;
}

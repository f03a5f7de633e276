#include "controls/QRVListCellDelegate.h"

#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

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
    // A tree view asks for every cell's height whenever its top row changes: the last font is
    // compared first (its key is a text made anew at every call).
    static QFont lastFont;
    static int lastHeight = -1;
    if (lastHeight >= 0 && font == lastFont && font.resolveMask() == lastFont.resolveMask())
        return lastHeight;
    static QHash<QString, int> heights;
    const QString key = font.key();
    lastFont = font;
    if (const auto known = heights.constFind(key); known != heights.cend())
        return lastHeight = known.value();
    const QFontMetrics metrics(font);
    // The tallest marks of the program's code page over capitals, and the deepest below the line.
    const QRect ink = metrics.tightBoundingRect(QStringLiteral(u"ÀÁÂÃÄÅÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸÇgjpqy"));
    const int above = std::max(0, -ink.top() - metrics.ascent());
    const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
    // The line is centred: what one side needs beyond the font's height, the other gets too.
    const int height = metrics.height() + 2 * std::max(above, below);
    heights.insert(key, height);
    return lastHeight = height;
}

void CQRVListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (PaintPlainCell(painter, cell))
        return;
    const QWidget* widget = cell.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

namespace {

// Characters the style's text layout treats otherwise than one run of glyphs: line breaks and
// tabs, and the scripts written right to left or shaped across their letters.
bool IsPlainLine(const QString& text) {
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x0590 && code < 0x2000) || code == QChar::LineSeparator ||
            code == QChar::ParagraphSeparator || c.isSurrogate())
            return false;
    }
    // The style aligns a line without its trailing blanks.
    return text.isEmpty() || !text.back().isSpace();
}

}  // namespace

bool CQRVListCellDelegate::PaintPlainCell(QPainter* painter, const QStyleOptionViewItem& option) {
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    constexpr auto kOtherFeatures = QStyleOptionViewItem::HasCheckIndicator |
                                    QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    constexpr QStyle::State kOtherStates =
        QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing;
    if (style == nullptr || style->name() != QLatin1String("fusion") || (option.features & kOtherFeatures) ||
        (option.state & kOtherStates) || option.direction != Qt::LeftToRight)
        return false;
    const Qt::Alignment horizontal = option.displayAlignment & Qt::AlignHorizontal_Mask;
    // (The style centres a text by other measures than its advance: left to it.)
    if ((option.displayAlignment & Qt::AlignVertical_Mask) != Qt::AlignVCenter ||
        (horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight))
        return false;
    const Qt::BrushStyle fill = option.backgroundBrush.style();
    if ((fill != Qt::NoBrush && fill != Qt::SolidPattern) || !IsPlainLine(option.text))
        return false;

    // The text's room and place as the style's item layout gives them: the cell less a margin on
    // either side, the line centred in whole pixels, the text aligned in it at its own width.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetricsF metrics(option.font);
    const qreal width = option.text.isEmpty() ? 0 : metrics.horizontalAdvance(option.text);
    if (width > room.width())
        return false;  // cut with an ellipsis by the style
    const int lineHeight = qRound(metrics.ascent() + metrics.descent());
    const int top = room.y() + (room.height() - lineHeight) / 2;
    const qreal left = horizontal == Qt::AlignRight ? room.x() + room.width() - width : room.x();

    QPalette::ColorGroup group =
        (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(option.rect);
    if (fill != Qt::NoBrush)
        painter->fillRect(option.rect, option.backgroundBrush);
    if (!option.text.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, QPalette::Text));
        painter->drawText(QPointF(left, top + metrics.ascent()), option.text);
    }
    painter->restore();
    return true;
}

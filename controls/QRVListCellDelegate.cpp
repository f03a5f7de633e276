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

// A text's advance in `font`, kept for the texts a list shows again and again (positions,
// numbers, names, laps): measuring lays the text out as drawing does. The texts of the last font
// only, and forgotten all at once when they grow many.
qreal TextWidth(const QFont& font, const QFontMetricsF& metrics, const QString& text) {
    if (text.isEmpty())
        return 0;
    static QFont widthsFont;
    static QHash<QString, qreal> widths;
    constexpr qsizetype kMostWidths = 4096;
    if (!(font == widthsFont) || font.resolveMask() != widthsFont.resolveMask() ||
        widths.size() >= kMostWidths) {
        widths.clear();
        widthsFont = font;
    }
    if (const auto known = widths.constFind(text); known != widths.cend())
        return known.value();
    const qreal width = metrics.horizontalAdvance(text);
    widths.insert(text, width);
    return width;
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
    qreal width = 0;
    if (horizontal == Qt::AlignRight) {
        width = TextWidth(option.font, metrics, option.text);
    } else if (static_cast<qreal>(option.text.size()) * (metrics.maxWidth() + 1) > room.width()) {
        // A left text needs no width where no glyph of the font (with a pixel for kerning) could
        // make it too long.
        width = TextWidth(option.font, metrics, option.text);
    }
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

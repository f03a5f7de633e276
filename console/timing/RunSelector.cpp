/*
 * Paints a combo box whose closed field picks between an item's whole text and its short text by
 * the pixels available. Painting and GetShownText use the same choice, so what is reported is what
 * is drawn.
 */
#include "console/timing/RunSelector.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>

CRunSelector::CRunSelector(QWidget* parent) : QComboBox(parent) {
    view()->setTextElideMode(Qt::ElideMiddle);
}

QString CRunSelector::ShownText(const QString& text, const QString& shortText, int room,
                                const QFontMetrics& metrics) {
    // An item without a short text keeps its whole text, even when that is too wide. For example,
    // with 120 pixels of room, a text of 180 and a short text of 90, the short text is shown
    // uncut.
    if (metrics.horizontalAdvance(text) <= room || shortText.isEmpty())
        return text;
    return metrics.elidedText(shortText, Qt::ElideMiddle, room);
}

int CRunSelector::GetTextRoom() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    return std::max(0, field.width() - icon);
}

QString CRunSelector::GetShownText() const {
    return ShownText(currentText(), currentData(kShortTextRole).toString(), GetTextRoom(), fontMetrics());
}

void CRunSelector::paintEvent(QPaintEvent* /*event*/) {
    // As the combo box paints itself, with the text it has room for.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Replaced after initStyleOption, which fills in the whole text, and before the label is drawn
    // from the option.
    option.currentText = GetShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

/*
 * Paints two-part items the same way in the open list and in the closed box. The constructor
 * installs a delegate that forwards painting and measuring to the static DrawItem and MeasureItem,
 * and paintEvent calls DrawItem for the current item. Both split the text with SplitItem and pick
 * fonts by the same fallback, so measured widths match what is drawn.
 */
#include "controls/QRVComboBox.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>

#include "controls/QRVInterface.h"

namespace {

// Draws the items of the box's list.
class CQRVComboBoxDelegate : public QStyledItemDelegate {
public:
    // The box is also the QObject parent: setItemDelegate takes no ownership, so this is what
    // deletes the delegate, and m_box stays valid as long as the delegate lives.
    explicit CQRVComboBoxDelegate(CQRVComboBox* box) : QStyledItemDelegate(box), m_box(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CQRVComboBox::DrawItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
                               (option.state & QStyle::State_Selected) != 0,
                               (option.state & QStyle::State_HasFocus) != 0, m_box->GetInterface(),
                               option.palette);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return CQRVComboBox::MeasureItem(index.data(Qt::DisplayRole).toString(), m_box->GetInterface(),
                                         option.font);
    }

private:
    CQRVComboBox* m_box;
};

// Returns a reference to one of the two fonts, so `fallback` must outlive its use. A look whose
// font is not created yet counts like no look.
const QFont& BoldFont(const CQRVInterface* look, const QFont& fallback) {
    return look && look->GetBoldFont().IsCreated() ? look->GetBoldFont().GetFont() : fallback;
}

const QFont& NormalFont(const CQRVInterface* look, const QFont& fallback) {
    return look && look->GetNormalFont().IsCreated() ? look->GetNormalFont().GetFont() : fallback;
}

}  // namespace

CQRVComboBox::CQRVComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new CQRVComboBoxDelegate(this));
}

CQRVComboBox::~CQRVComboBox() = default;

void CQRVComboBox::Initialize(CQRVInterface* look) {
    // The delegate asks the box for the look at each call, so storing the pointer is enough for
    // the list; the closed box is told to repaint.
    m_look = look;
    update();
}

void CQRVComboBox::SplitItem(const QString& text, QString* lead, QString* detail) {
    // "ab\r\ncd" has its feed at 3, giving "ab" and "cd". With the feed at 0 the lead is held at
    // length 0, since QString::left returns the whole text for a negative length.
    const qsizetype feed = text.indexOf(u'\n');
    if (feed < 0) {
        lead->clear();
        *detail = text;
        return;
    }
    *lead = text.left(std::max<qsizetype>(feed - 1, 0));
    *detail = text.mid(feed + 1);
}

void CQRVComboBox::DrawItem(QPainter& dc, const QRect& rect, const QString& text, bool selected, bool focus,
                            const CQRVInterface* look, const QPalette& palette) {
    dc.save();
    QString lead;
    QString detail;
    SplitItem(text, &lead, &detail);
    if (selected) {
        dc.fillRect(rect, palette.color(QPalette::Active, QPalette::Highlight));
        dc.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        const QColor background = look ? ToQColor(look->GetItemBackgroundColor()) : QColor(255, 255, 255);
        dc.fillRect(rect, background);
        dc.setPen(palette.color(QPalette::Active, QPalette::WindowText));
    }
    dc.setBackgroundMode(Qt::TransparentMode);
    QRect area = rect;
    const QFont bold = BoldFont(look, dc.font());
    dc.setFont(bold);
    dc.drawText(area, kSingleLineTextFlags, lead);
    // Moves only the left edge, so the detail gets the width the lead leaves over; an empty lead
    // leaves the area unchanged.
    area.setLeft(area.left() + QFontMetrics(bold).horizontalAdvance(lead));
    dc.setFont(NormalFont(look, dc.font()));
    dc.drawText(area, kSingleLineTextFlags, detail);
    if (focus) {
        QPen dotted(dc.pen().color(), 1, Qt::DotLine);
        dc.setPen(dotted);
        dc.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom lines just outside the rectangle it is given,
        // hence one less each way to stay inside the item.
        dc.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    dc.restore();
}

QSize CQRVComboBox::MeasureItem(const QString& text, const CQRVInterface* look, const QFont& font) {
    QString lead;
    QString detail;
    SplitItem(text, &lead, &detail);
    const QFontMetrics bold(BoldFont(look, font));
    const QFontMetrics normal(NormalFont(look, font));
    return QSize(bold.horizontalAdvance(lead) + normal.horizontalAdvance(detail) + 4,
                 std::max(bold.height(), normal.height()) + 2);
}

void CQRVComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style is to draw only the frame and the arrow; text and icon are taken out because
    // DrawItem paints the item itself.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setFont(font());
    DrawItem(painter, field, currentText(), hasFocus(), hasFocus(), m_look, palette());
}

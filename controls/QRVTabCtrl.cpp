/*
 * Paints a tab bar in two flat colours and keeps a picture number for each tab. The numbers live
 * in m_images, a list parallel to the tabs: tabInserted and tabRemoved add and drop entries,
 * SetItemImage and GetItemImage reach them by tab index. paintEvent fills the bar, then for each
 * tab lets the style draw the shape and calls DrawItem to cover the inside. tabSizeHint and the
 * drawing share the text indent and the length limit, so a change to either constant affects both.
 */
#include "controls/QRVTabCtrl.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QStyleOptionTab>

#include <algorithm>

#include "controls/QRVImageList.h"
#include "kernel/QRVException.h"

namespace {

// Room for the picture before the text.
constexpr int kTextIndent = 24;
// Tab texts are read to this many characters.
constexpr int kMaxTextLength = 99;

}  // namespace

CQRVTabCtrl::CQRVTabCtrl(QWidget* parent)
    : QTabBar(parent),
      m_backgroundColour(GetSysColor(QPalette::Window)),
      m_textColour(GetSysColor(QPalette::WindowText)) {
    setDrawBase(false);
    setExpanding(false);
}

CQRVTabCtrl::~CQRVTabCtrl() = default;

void CQRVTabCtrl::SetBottomTabs(bool bottom) {
    QRV_TRY {
        m_bottomTabs = bottom;
        setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
        update();
    }
    QRV_CATCH("CQRVTabCtrl::PreSubclassWindow()")
}

void CQRVTabCtrl::SetBkColor(COLORREF colour) {
    m_backgroundColour = colour;
    update();
}

void CQRVTabCtrl::SetTextColor(COLORREF colour) {
    m_textColour = colour;
    update();
}

void CQRVTabCtrl::SetImageList(const CQRVImageList* pictures) {
    m_pictures = pictures;
    update();
}

void CQRVTabCtrl::SetItemImage(int index, int picture) {
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return;
    m_images[static_cast<std::size_t>(index)] = picture;
    update();
}

int CQRVTabCtrl::GetItemImage(int index) const {
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return -1;
    return m_images[static_cast<std::size_t>(index)];
}

// A new tab starts with -1, no picture, and the entries from `index` on move up with their tabs.
// The clamp keeps the insert position within the list.
void CQRVTabCtrl::tabInserted(int index) {
    m_images.insert(
        m_images.begin() + std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(m_images.size())),
        -1);
    QTabBar::tabInserted(index);
}

void CQRVTabCtrl::tabRemoved(int index) {
    if (index >= 0 && index < static_cast<int>(m_images.size()))
        m_images.erase(m_images.begin() + index);
    QTabBar::tabRemoved(index);
}

// Shifts the rectangle without shrinking it. A top tab at (10, 5) gets its text from (34, 8); at
// the bottom the selected tab's text starts at (34, 9) and the others' at (34, 5).
QRect CQRVTabCtrl::GetTextRect(const QRect& tab, bool selected, bool bottomTabs) {
    const int down = bottomTabs ? (selected ? 4 : 0) : 3;
    return tab.translated(kTextIndent, down);
}

QPoint CQRVTabCtrl::GetPicturePosition(const QRect& tab, bool selected, bool bottomTabs) {
    if (!bottomTabs)
        return QPoint(tab.left() + (selected ? 4 : 2), tab.top() + 2);
    return selected ? QPoint(tab.left() + 4, tab.top() + 3) : QPoint(tab.left() + 2, tab.top() - 1);
}

// With a 15-pixel font, 16-pixel pictures and a 40-pixel text the hint is 74 by 24: 24 + 40 + 10
// wide, 16 + 8 high. Without a picture list, 16 serves as the picture height.
QSize CQRVTabCtrl::tabSizeHint(int index) const {
    const QFontMetrics metrics(font());
    const int pictureHeight = m_pictures ? m_pictures->GetImageSize().height() : 16;
    const int height = std::max(metrics.height(), pictureHeight) + 8;
    return QSize(kTextIndent + metrics.horizontalAdvance(tabText(index).left(kMaxTextLength)) + 10, height);
}

void CQRVTabCtrl::DrawItem(QPainter& dc, int index) {
    QRV_TRY {
        // The style draws the tab's edges; the inside is ours.
        const QRect tab = tabRect(index).adjusted(2, 2, -2, -2);
        const bool selected = index == currentIndex();
        dc.save();
        dc.fillRect(tab, ToQColor(m_backgroundColour));
        dc.setPen(ToQColor(m_textColour));
        dc.setBackgroundMode(Qt::TransparentMode);
        dc.setFont(font());
        dc.drawText(GetTextRect(tab, selected, m_bottomTabs),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(index).left(kMaxTextLength));
        const int picture = GetItemImage(index);
        if (m_pictures && picture >= 0)
            m_pictures->Draw(dc, picture, GetPicturePosition(tab, selected, m_bottomTabs));
        dc.restore();
    }
    QRV_CATCH("CQRVTabCtrl::DrawItem()")
}

void CQRVTabCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRV_TRY {
        painter.fillRect(rect(), ToQColor(m_backgroundColour));
    }
    QRV_CATCH("CQRVTabCtrl::OnEraseBkgnd()")
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // The shape comes first, because DrawItem then fills over its inside.
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
        DrawItem(painter, i);
    }
}

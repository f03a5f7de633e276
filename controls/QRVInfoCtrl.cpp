/*
 * Paints a dialog's heading strip from a text, an optional picture and the fonts of a shared look.
 * The setters only change stored state; no split text or layout is kept. Each paint event runs
 * Paint, which splits the text, measures the title, has GetLayout place the parts and then draws
 * from back to front.
 */
#include "controls/QRVInfoCtrl.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include <algorithm>

#include "controls/PngImage.h"
#include "controls/QRVColor.h"
#include "controls/QRVInterface.h"
#include "kernel/QRVException.h"

namespace {

constexpr COLORREF kBandColour = RGB(194, 194, 194);
constexpr COLORREF kOutlineColour = RGB(189, 190, 206);
constexpr COLORREF kTitleColour = RGB(169, 14, 10);

}  // namespace

CQRVInfoCtrl::CQRVInfoCtrl(QWidget* parent) : QWidget(parent) {
    // Nothing is erased behind the strip: the parent's background shows right of the tab.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

// Defaulted here because deleting m_picture needs the complete CPngImage, which the header only
// declares.
CQRVInfoCtrl::~CQRVInfoCtrl() = default;

void CQRVInfoCtrl::Initialize(CQRVInterface* look) {
    m_look = look;
}

void CQRVInfoCtrl::SetWindowText(const QString& text) {
    QRV_TRY {
        m_text = text;
        // The parent repaints what lies behind the strip first, then the strip repaints.
        if (QWidget* parent = parentWidget())
            parent->update(geometry());
        update();
    }
    QRV_CATCH("CQRVInfoCtrl::SetWindowText()")
}

BOOL CQRVInfoCtrl::SetPng(DWORD resourceId) {
    QRV_TRY {
        if (!m_picture)
            m_picture = std::make_unique<CPngImage>();
        return m_picture->LoadResource(resourceId);
    }
    QRV_CATCH("CQRVInfoCtrl::SetPng()")
}

CQRVInfoCtrl::Texts CQRVInfoCtrl::SplitText(const QString& text) {
    Texts texts;
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    // The character before the line feed is taken as its carriage return: in Title CR LF Info the
    // line feed is at 6, so left(5) gives Title. The max matters for a line feed at 0, since
    // left(-1) would return the whole text.
    if (lineFeed >= 0)
        texts.title = text.left(std::max<qsizetype>(lineFeed - 1, 0));
    // Without a line feed the index is -1, so mid(0) takes the whole text, which the fallback
    // below moves into the title.
    texts.secondLine = text.mid(lineFeed + 1);
    texts.secondLine.remove(QStringLiteral("\r\n"));
    if (texts.title.isEmpty()) {
        texts.title = texts.secondLine;
        texts.secondLine.clear();
    }
    return texts;
}

CQRVInfoCtrl::Layout CQRVInfoCtrl::GetLayout(const QRect& client, int titleExtent, int pictureWidth,
                                             int minimumTabWidth) {
    const int l = client.left();
    const int t = client.top();
    const int r = client.left() + client.width();
    Layout layout;
    // A title of 100 with a picture of 16 needs 121, so a minimum of 150 wins; a title of 200
    // gives 221.
    layout.tabWidth = std::max(titleExtent + (pictureWidth > 0 ? pictureWidth + 5 : 0), minimumTabWidth);
    const int w = layout.tabWidth;
    layout.backgroundRect = QRect(QPoint(l, t), QPoint(l + w + 15 - 1, kTabBottom - 1));
    // For a client at (0, 0) and a tab width of 150, the slanted edge runs from (165, 24) up to
    // (186, 3).
    layout.tab = QPolygon({QPoint(l, t), QPoint(l, 24), QPoint(l + w + 15, 24), QPoint(l + w + 36 - t, t + 3),
                           QPoint(r, t + 3), QPoint(r, t)});
    const int titleLeft = pictureWidth > 0 ? l + pictureWidth + 5 : l + 5;
    layout.titleRect = QRect(QPoint(titleLeft, t), QPoint(r - 1, kTabBottom - 1));
    layout.secondLineRect = QRect(QPoint(l + w + 35, t + 5), QPoint(r - 1, kTabBottom - 1));
    return layout;
}

void CQRVInfoCtrl::Paint(QPainter& dc, const QRect& client) const {
    const Texts texts = SplitText(m_text);
    // The picture object exists from the first SetPng on, whatever that returned, so an empty one
    // counts as width 0: it neither shifts the title nor is drawn.
    const int pictureWidth = m_picture && !m_picture->IsEmpty() ? m_picture->GetWidth() : 0;

    dc.save();
    if (m_look)
        m_look->GetTitleMeasureFont().Select(dc);
    const int extent = QFontMetrics(dc.font()).horizontalAdvance(texts.title);
    dc.restore();

    const Layout layout = GetLayout(client, extent, pictureWidth, m_minimumTabWidth);
    const QRect& band = layout.backgroundRect;
    // Equal end colours make this a flat fill. The + 1 turns QRect's inclusive edges into the
    // exclusive ones DrawGradient takes.
    CQRVInterface::DrawGradient(dc, band.left(), band.top(), band.right() + 1, band.bottom() + 1, kBandColour,
                                kBandColour, false);

    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(ToQColor(kOutlineColour), 2));
    dc.setBrush(QColor(255, 255, 255));
    dc.drawPolygon(layout.tab);

    dc.setBackgroundMode(Qt::TransparentMode);
    if (m_look)
        m_look->GetTitleFont().Select(dc);
    dc.setPen(QColor(255, 255, 255));
    // The white shadow must come first, so that the red title covers it.
    dc.drawText(layout.titleRect.translated(1, 1), kSingleLineTextFlags, texts.title);
    dc.setPen(ToQColor(kTitleColour));
    dc.drawText(layout.titleRect, kSingleLineTextFlags, texts.title);

    if (m_look)
        m_look->GetNormalFont().Select(dc);
    // One copy only, in the title's red and shifted like the title's shadow.
    dc.drawText(layout.secondLineRect.translated(1, 1), kSingleLineTextFlags, texts.secondLine);
    dc.restore();

    if (pictureWidth > 0)
        m_picture->Draw(&dc, 3, 0);
}

void CQRVInfoCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, rect());
}

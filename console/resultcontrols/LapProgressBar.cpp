/*
 * Paints a strip with a track picture and an oval car whose place shows how much of the lap is
 * done. The two SetLapProgress overloads store the percentage and the car's text separately, and
 * each asks for a repaint. Painting goes from paintEvent through PaintBar, which lays down
 * background, picture and car in that order.
 */
#include "console/resultcontrols/LapProgressBar.h"

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>

#include <algorithm>

#include "console/resultcontrols/ResultPictures.h"
#include "controls/QRVBufferDC.h"
#include "controls/QRVEdges.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {
constexpr COLORREF kCarOrange = RGB(255, 128, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
}  // namespace

CRMLapProgressBar::CRMLapProgressBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LapProgressBar"));
    setWindowTitle(QStringLiteral("Lap Progress Bar"));
    // Qt does not erase the background of an opaque widget, so PaintBar has to fill the whole clip
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CRMLapProgressBar::~CRMLapProgressBar() = default;

void CRMLapProgressBar::Initialize(CQRVInterface* look, DWORD bitmapId) {
    QRV_TRY {
        m_look = look;
        m_picture = LoadResultBitmap(bitmapId);
    }
    QRV_CATCH("CRMLapProgressBar::Initialize()")
}

void CRMLapProgressBar::SetLapProgress(double percentage) {
    m_percentage = percentage;
    // Only schedules the repaint; Qt merges several requests into one paint event.
    update();
}

void CRMLapProgressBar::SetLapProgress(const std::string& text) {
    m_text = text;
    update();
}

int CRMLapProgressBar::GetPictureX(int clientWidth, int pictureWidth) {
    const int x = clientWidth - pictureWidth;
    // A picture wider than the window is aligned to the right and loses its left part: window 300
    // and picture 500 give -200. A narrower one starts at 0.
    return x > 0 ? 0 : x;
}

int CRMLapProgressBar::GetCarFront(int clientWidth, int pictureWidth, double percentage) {
    const int w = std::min(clientWidth, pictureWidth);
    // The front runs from kCarLength at 0 percent, with the rear on the left edge, to `w` at 100,
    // which is the picture's visible right end in both cases of GetPictureX.
    return static_cast<int>((w - kCarLength) * percentage / 100) + kCarLength;
}

void CRMLapProgressBar::paintEvent(QPaintEvent* event) {
    QRV_TRY {
        QPainter painter(this);
        CQRVBufferDC buffer(painter, event->rect());
        PaintBar(buffer.GetDC(), buffer.IsBuffered() ? buffer.GetRect() : event->rect());
    }
    QRV_CATCH("CRMLapProgressBar::paintEvent()")
}

void CRMLapProgressBar::PaintBar(QPainter& dc, const QRect& clip) const {
    QRV_TRY {
        const COLORREF header = m_look != nullptr ? m_look->GetHeaderColor() : RGB(128, 128, 128);
        dc.fillRect(clip, ToQColor(header));
        DrawAsphalt(dc);
        DrawCar(dc);
    }
    QRV_CATCH("CRMLapProgressBar::PaintBar()")
}

void CRMLapProgressBar::DrawAsphalt(QPainter& dc) const {
    if (m_picture.isNull())
        return;
    dc.drawImage(GetPictureX(width(), m_picture.width()), 0, m_picture);
}

void CRMLapProgressBar::DrawCar(QPainter& dc) const {
    // No text means no car, whatever the percentage.
    if (m_text.empty())
        return;
    // Without the picture the car runs over the whole window.
    const int pictureWidth = m_picture.isNull() ? width() : m_picture.width();
    // The local variable hides the widget's method of the same name, hence `this->`.
    const int height = m_picture.isNull() ? this->height() : m_picture.height();
    const int front = GetCarFront(width(), pictureWidth, m_percentage);
    // A white line two pixels wide marks the front, drawn before antialiasing is switched on.
    FrameEdges(dc, front, 0, front + 2, height, kWhite, kWhite);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(ToQColor(kCarOrange));
    const QRect car(front - kCarLength, 0, kCarLength, height);
    // The half-pixel inset keeps the one-pixel outline inside the car's rectangle.
    dc.drawEllipse(QRectF(car).adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_look != nullptr && m_look->GetBoldFont().IsCreated())
        dc.setFont(m_look->GetBoldFont().GetFont());
    dc.setPen(Qt::black);
    dc.drawText(car, Qt::AlignCenter | Qt::TextSingleLine, ToQString(m_text));
    dc.restore();
}

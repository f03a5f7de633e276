/*
 * Draws a framed group with a caption band, all in the static Paint, which works on the values it
 * is given and so can serve any painter. The setters only store values; paintEvent passes them on
 * with the widget's size.
 */
#include "controls/QRVGroupCtrl.h"

#include <QtGui/QPainter>

#include "controls/QRVInterface.h"
#include "kernel/QRVException.h"

namespace {

// The outline of a rectangle, one pixel inside its edges (right and bottom exclusive).
void Outline(QPainter& dc, int left, int top, int right, int bottom, const QColor& colour) {
    // A frame wider than half the area would turn its inner outlines inside out: at width 5,
    // outline 3 runs from 3 to 2 and is skipped.
    if (right <= left || bottom <= top)
        return;
    dc.fillRect(QRect(left, top, right - left, 1), colour);
    dc.fillRect(QRect(left, bottom - 1, right - left, 1), colour);
    dc.fillRect(QRect(left, top, 1, bottom - top), colour);
    dc.fillRect(QRect(right - 1, top, 1, bottom - top), colour);
}

}  // namespace

CQRVGroupCtrl::CQRVGroupCtrl(QWidget* parent) : QWidget(parent) {}

CQRVGroupCtrl::~CQRVGroupCtrl() = default;

void CQRVGroupCtrl::Initialize(CQRVInterface* look, const QString& caption) {
    QRV_TRY {
        m_look = look;
        m_caption = caption;
    }
    QRV_CATCH("CQRVGroupCtrl::SetPng()")
}

void CQRVGroupCtrl::SetCaption(const QString& caption) {
    QRV_TRY {
        m_caption = caption;
        update();
    }
    QRV_CATCH("CQRVGroupCtrl::SetPng()")
}

void CQRVGroupCtrl::SetCaptionHeight(int height) {
    QRV_TRY {
        m_captionHeight = height;
    }
    QRV_CATCH("CQRVGroupCtrl::SetPng()")
}

void CQRVGroupCtrl::SetFrameColor(COLORREF colour) {
    m_frameColour = colour;
    update();
}

void CQRVGroupCtrl::SetFrameWidth(int width) {
    m_frameWidth = width;
    update();
}

void CQRVGroupCtrl::Paint(QPainter& dc, const QSize& size, const QString& caption, int captionHeight,
                          COLORREF frameColour, int frameWidth, const CQRVInterface* look) {
    const QColor frame = ToQColor(frameColour);
    const int w = size.width();
    const int h = size.height();
    for (int i = 0; i < frameWidth; ++i)
        Outline(dc, i, i, w - i, h - i, frame);
    // The band is painted after the frame and covers it at the top, so its outline has to follow.
    // At a caption height of 18 the fill takes rows 0 to 17 and the outline closes on row 18.
    dc.fillRect(QRect(0, 0, w, captionHeight), ToQColor(GetSysColor(QPalette::Window)));
    Outline(dc, 0, 0, w, captionHeight + 1, frame);
    dc.fillRect(QRect(0, captionHeight, w, 1), frame);

    // The pen, background mode and font are put back afterwards, because the painter belongs to
    // the caller.
    dc.save();
    dc.setPen(QColor(0, 0, 0));
    dc.setBackgroundMode(Qt::TransparentMode);
    if (look)
        look->GetBoldFont().Select(dc);
    // A QRect made from two points includes both: at width 100 and caption height 18 the text gets
    // columns 5 to 98 and rows 1 to 17.
    dc.drawText(QRect(QPoint(5, 1), QPoint(w - 2, captionHeight - 1)),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    dc.restore();
}

void CQRVGroupCtrl::paintEvent(QPaintEvent*) {
    QRV_TRY {
        QPainter painter(this);
        Paint(painter, size(), m_caption, m_captionHeight, m_frameColour, m_frameWidth, m_look);
    }
    QRV_CATCH("CQRVGroupCtrl::OnPaint()")
}

/*
 * Leaves painting to QLabel until SetPNG provides a picture, and from then on paints itself.
 * Colour changes run through ApplyColours, which fills the palette for QLabel, while the picture
 * branch of paintEvent reads the text colour member directly. A left-button release inside the
 * control emits Clicked.
 */
#include "controls/QRVStatic.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "controls/PngImage.h"
#include "controls/QRVFont.h"
#include "controls/TextCodec.h"

CQRVStatic::CQRVStatic(QWidget* parent) : CQRVStatic(QString(), parent) {}

CQRVStatic::CQRVStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent),
      m_backgroundColor(GetSysColor(QPalette::Button)),
      m_textColor(GetSysColor(QPalette::ButtonText)) {
    ApplyColours();
}

CQRVStatic::~CQRVStatic() = default;

void CQRVStatic::ApplyColours() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ToQColor(m_textColor));
    colours.setColor(QPalette::Window, ToQColor(m_backgroundColor));
    setPalette(colours);
    // With a picture the control paints no background: the parent's shows around the picture.
    setAutoFillBackground(!m_picture);
}

void CQRVStatic::SetFGColor(COLORREF colour) {
    // The system colour is looked up at the time of the call and stored as a plain colour.
    m_textColor = colour == CLR_SYSTEM ? GetSysColor(QPalette::ButtonText) : colour;
    ApplyColours();
    update();
}

void CQRVStatic::SetBGColor(COLORREF colour) {
    m_backgroundColor = colour == CLR_SYSTEM ? GetSysColor(QPalette::Button) : colour;
    // Set for CLR_SYSTEM too, and nothing clears it again; from then on paintEvent draws the text
    // over a picture.
    m_backgroundSet = true;
    ApplyColours();
    update();
}

void CQRVStatic::SetCustomFont(const CQRVFont* font) {
    m_customFont = font;
}

void CQRVStatic::SetPNG(DWORD resourceId) {
    m_picture = std::make_unique<CPngImage>();
    m_picture->LoadResource(resourceId);
    m_pictureWidth = m_picture->GetWidth();
    m_pictureHeight = m_picture->GetHeight();
    ApplyColours();
}

int CQRVStatic::SetWindowText(const std::string& text) {
    setUpdatesEnabled(false);
    setText(ToQString(text));
    setUpdatesEnabled(true);
    QWidget* parent = parentWidget();
    // A window's geometry is in screen coordinates, not its parent's, so a window is treated like
    // a control without a parent.
    if (!parent || isWindow()) {
        update();
        return 0;
    }
    // The parent repaints its background behind the control, then the control over it.
    parent->update(geometry());
    return 1;
}

void CQRVStatic::paintEvent(QPaintEvent* event) {
    if (!m_picture) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const int x = (alignment() & Qt::AlignRight) ? width() - m_pictureWidth : 0;
    m_picture->Draw(&painter, x, 0);
    if (!m_backgroundSet)
        return;
    painter.setPen(ToQColor(m_textColor));
    painter.setBackgroundMode(Qt::TransparentMode);
    if (m_customFont)
        m_customFont->Select(painter);
    // For a control of 200 by 30 the area starts at (11, 4) and measures 190 by 27, so it ends one
    // pixel beyond the right and bottom edges.
    const QRect area = rect().adjusted(10, 3, 0, 0).translated(1, 1);
    const int flags = wordWrap() ? (Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap)
                                 : (Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    painter.drawText(area, flags, text());
}

void CQRVStatic::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

#include "controls/QRVDragDrop.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "kernel/QRVException.h"

namespace {

// Where the picture sits relative to the cursor.
constexpr QPoint kHotSpot(2, 12);
constexpr int kPictureWidth = 200;

// The widget under `screenPoint`, looking through the windows that take no input (drag pictures,
// the header's arrows), which may lie under the cursor themselves.
QWidget* WidgetAt(QPoint screenPoint) {
    QWidget* top = QApplication::topLevelAt(screenPoint);
    if (!top || top->windowFlags().testFlag(Qt::WindowTransparentForInput)) {
        top = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowFlags().testFlag(Qt::WindowTransparentForInput) ||
                !window->frameGeometry().contains(screenPoint))
                continue;
            if (!top || window == QApplication::activeWindow())
                top = window;
        }
    }
    if (!top)
        return nullptr;
    QWidget* child = top->childAt(top->mapFromGlobal(screenPoint));
    return child ? child : top;
}

}  // namespace

CQRVDragSession::CQRVDragSession() = default;

CQRVDragSession::~CQRVDragSession() = default;

QPixmap CQRVDragSession::MakePicture(const QString& text, const QFont& font, int height) {
    QRV_TRY {
        if (height <= 0)
            return QPixmap();
        QImage image(kPictureWidth, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0, 0, 192));
        QPainter painter(&image);
        painter.setFont(font);
        // The text stands on its own white background, and its black strokes let what is
        // under the picture show through.
        const QRect box(0, 0, kPictureWidth, height);
        const QRect textBox = painter.boundingRect(box, Qt::AlignLeft | Qt::AlignTop, text).intersected(box);
        painter.fillRect(textBox, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        painter.end();
        return QPixmap::fromImage(image);
    }
    QRV_CATCH("CQRVDragSession::MakePicture()")
}

void CQRVDragSession::Begin(const QPixmap& picture, QPoint screenPoint) {
    QRV_TRY {
        m_running = true;
        if (picture.isNull()) {
            m_picture.reset();
            return;
        }
        m_picture = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                                                          Qt::WindowTransparentForInput |
                                                          Qt::WindowDoesNotAcceptFocus);
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_picture->setAttribute(Qt::WA_ShowWithoutActivating);
        m_picture->setAttribute(Qt::WA_TranslucentBackground);
        m_picture->setPixmap(picture);
        m_picture->resize(picture.size());
        Move(screenPoint);
        m_picture->show();
    }
    QRV_CATCH("CQRVDragSession::Begin()")
}

void CQRVDragSession::Move(QPoint screenPoint) {
    if (m_picture)
        m_picture->move(screenPoint - kHotSpot);
}

void CQRVDragSession::End() {
    m_running = false;
    m_picture.reset();
}

CQRVDragSession::CHit CQRVDragSession::FindAt(QPoint screenPoint) {
    QRV_TRY {
        CHit hit;
        hit.window = WidgetAt(screenPoint);
        for (QWidget* widget = hit.window; widget; widget = widget->parentWidget()) {
            if (auto* target = dynamic_cast<CQRVDragTarget*>(widget)) {
                hit.window = widget;
                hit.target = target;
                break;
            }
            if (widget->isWindow())
                break;
        }
        return hit;
    }
    QRV_CATCH("CQRVDragSession::FindAt()")
}

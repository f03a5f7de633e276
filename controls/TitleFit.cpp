/*
 * Measures the width a window's title needs and widens the window to it, by a route that depends
 * on how the window is laid out. CTitleFitFilter watches the application's events and calls
 * FitWindowToTitle for the dialogs it is responsible for; that asks GetTitleFitWidth and then
 * adjusts a message box's grid, a layout's minimum width or controls placed by hand.
 * FitCentredTitle stands apart and shortens a text to a given width instead.
 */
#include "controls/TitleFit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QStringList>
#include <QtGui/QFontMetrics>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "controls/QRVDialog.h"
#include "kernel/QRVException.h"

namespace {

// Title bars hold the window's icon and up to three buttons, each about as wide as the bar is
// high; a centred title needs that room on both sides.
constexpr int kTitleBarCells = 8;
// How close to an edge a control placed by hand counts as reaching it.
constexpr int kEdgeZone = 16;
// The message box's spacer carries the width it was given under this property.
constexpr const char* kSpacerWidthProperty = "QRVTitleFitSpacer";

// Equal minimum and maximum widths mean a fixed width, where a plain resize would have no effect;
// both limits are moved together.
void SetWidgetWidth(QWidget* widget, int width) {
    if (widget->minimumWidth() == widget->maximumWidth() && widget->minimumWidth() > 0) {
        widget->setFixedWidth(width);
        return;
    }
    // resize is held to the maximum width, so the limit has to rise first.
    if (widget->maximumWidth() < width)
        widget->setMaximumWidth(width);
    widget->resize(width, widget->height());
}

// A message box sizes itself whenever it shows, from its grid's minimum width: a fixed spacer
// across the grid keeps the title's width in it.
void FitMessageBox(QMessageBox* box, int width) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (grid == nullptr)
        return;
    // Reads as 0 before the first fitting, which also skips the search for a spacer below.
    const int given = box->property(kSpacerWidthProperty).toInt();
    // A shorter title later does not narrow the box: after 500 a request for 400 changes nothing.
    if (given >= width)
        return;
    // The earlier spacer is recognised by its size, the recorded width and height 0. If the grid
    // no longer holds such an item, a new one is added in a row below the others, across all
    // columns; the grid then owns it.
    QSpacerItem* spacer = nullptr;
    for (int i = 0; i < grid->count() && given > 0; ++i) {
        QSpacerItem* item = grid->itemAt(i)->spacerItem();
        if (item != nullptr && item->sizeHint() == QSize(given, 0))
            spacer = item;
    }
    if (spacer != nullptr)
        spacer->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    else
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, std::max(1, grid->columnCount()));
    box->setProperty(kSpacerWidthProperty, width);
    // A changed spacer size takes effect only once the layout is invalidated.
    grid->invalidate();
    // A box already on the screen has done its sizing, so it is widened directly.
    if (box->isVisible() && box->width() < width)
        box->setFixedWidth(width);
}

}  // namespace

// A title 300 pixels wide under a bar 30 high needs 300 + 8 * 30 = 540; a bar height below 16
// counts as 16. The "[*]" is Qt's placeholder for the modified mark and is not drawn as such. An
// empty title gives 0, which makes the callers do nothing.
int GetTitleFitWidth(const QWidget* window) {
    QRV_TRY {
        QString title = window->windowTitle();
        title.remove(QStringLiteral("[*]"));
        if (title.isEmpty())
            return 0;
        QFont font = QApplication::font();
        font.setBold(true);
        const int cell = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarCells * std::max(cell, 16);
        if (const QScreen* screen = window->screen())
            width = std::min(width, screen->availableGeometry().width());
        return width;
    }
    QRV_CATCH("GetTitleFitWidth()")
}

void FitWindowToTitle(QWidget* window) {
    QRV_TRY {
        if (window == nullptr || !window->isWindow())
            return;
        const int width = GetTitleFitWidth(window);
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            FitMessageBox(box, width);
            return;
        }
        const int former = window->width();
        if (width <= former)
            return;
        if (window->layout() != nullptr) {
            // The new minimum keeps the layout from shrinking the window below its title again.
            if (window->minimumWidth() == window->maximumWidth() && window->minimumWidth() > 0)
                window->setFixedWidth(width);
            else
                window->setMinimumWidth(std::max(window->minimumWidth(), width));
            window->resize(width, window->height());
            return;
        }
        const int growth = width - former;
        for (QObject* child : window->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control == nullptr || control->isWindow())
                continue;
            // With a window growing from 300 to 400, a button at 210 of width 80 ends at 290, past
            // 300 - 16 = 284, and moves to 310. A line at 10 of width 280 ends there too but
            // starts within 16 of the left edge, so it is stretched to 380. A label ending at 110
            // stays.
            const int right = control->x() + control->width();
            if (right < former - kEdgeZone)
                continue;
            if (control->x() <= kEdgeZone)
                SetWidgetWidth(control, control->width() + growth);
            else
                control->move(control->x() + growth, control->y());
        }
        SetWidgetWidth(window, width);
    }
    QRV_CATCH("FitWindowToTitle()")
}

CTitleFitFilter::CTitleFitFilter(QObject* parent) : QObject(parent) {}

void CTitleFitFilter::Install() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

// The event type is tested first, as the filter sees the events of all the application's objects.
// A title change on a hidden dialog is passed over because its Show event will fit it. The event
// itself goes on to its receiver.
bool CTitleFitFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::WindowTitleChange) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Our base dialogs translate their titles as they first show and fit themselves then.
        if (dialog != nullptr && dialog->isWindow() && qobject_cast<CQRVDialog*>(dialog) == nullptr &&
            (type == QEvent::Show || dialog->isVisible()))
            FitWindowToTitle(dialog);
    }
    return QObject::eventFilter(watched, event);
}

// Each line is shortened by itself, so a long one does not cost the others their ends. A negative
// width counts as 0.
QString FitCentredTitle(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
    return lines.join(QLatin1Char('\n'));
}

/*
 * Puts a module's dialog into a docking bar of the main frame. The dialog pointer first waits in a
 * table under a number, and CreateDockableWindow takes it out by that number, hosts it in a new
 * bar and docks the bar. Closing runs through the dialog: the bar turns the close click into a
 * reject and hides once the dialog reports that it has finished.
 */
#include "console/shell/DockableDialog.h"

#include <QtCore/QMetaObject>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QMainWindow>

#include <map>

#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// Dialogs waiting for their bar, by handle. The pointers are weak, so a dialog deleted while it
// waits comes out as null instead of dangling.
struct HandedOver {
    std::map<DWORD, QPointer<QDialog>> dialogs;
    DWORD next = 1;
};

// User-interface thread only, as the class says.
HandedOver& Dialogs() {
    static HandedOver handedOver;
    return handedOver;
}

}  // namespace

CDockableDialog::CDockableDialog(const QString& title, QWidget* parent) : QDockWidget(title, parent) {}

CDockableDialog::~CDockableDialog() {
    // The module dialog is not the bar's: it leaves with no parent rather than with the bar.
    if (m_dialog != nullptr && m_dialog->parent() == this) {
        // Qt deletes a widget's children in the base destructor, which runs after this body, so
        // the dialog has to be detached here.
        m_dialog->hide();
        m_dialog->setParent(nullptr);
    }
}

DWORD CDockableDialog::AddModuleDialog(QDialog* dialog) {
    HandedOver& handedOver = Dialogs();
    DWORD handle = handedOver.next++;
    // The counter is unsigned: after handle 0xFFFFFFFF it wraps to 0, which is skipped because 0
    // is never a handle.
    if (handedOver.next == 0)
        handedOver.next = 1;
    handedOver.dialogs[handle] = dialog;
    return handle;
}

QDialog* CDockableDialog::TakeModuleDialog(DWORD handle) {
    HandedOver& handedOver = Dialogs();
    auto found = handedOver.dialogs.find(handle);
    if (found == handedOver.dialogs.end())
        return nullptr;
    // Read before the erase, which invalidates the iterator. A handle works once; a second call
    // with it returns null.
    QDialog* dialog = found->second.data();
    handedOver.dialogs.erase(found);
    return dialog;
}

Qt::DockWidgetArea CDockableDialog::ToDockArea(DWORD side) {
    switch (side) {
        case kDockLeft:
            return Qt::LeftDockWidgetArea;
        case kDockRight:
            return Qt::RightDockWidgetArea;
        case kDockBottom:
            return Qt::BottomDockWidgetArea;
        default:
            return Qt::TopDockWidgetArea;
    }
}

// The handle is taken after the frame check, so without a frame the dialog stays in the table. One
// of the two sizes counts: with width 200 and height 300, a bar docked left asks for 200 across,
// one docked at the top for 300 down. A size of 0 leaves the extent to Qt.
CDockableDialog* CDockableDialog::CreateDockableWindow(QMainWindow* frame, const std::string& title,
                                                       DWORD dialogHandle, DWORD dialogId, DWORD width,
                                                       DWORD height, DWORD side) {
    QRV_TRY {
        if (frame == nullptr)
            return nullptr;
        auto* bar = new CDockableDialog(ToQString(title), frame);
        bar->setObjectName(QString::number(dialogId));
        bar->setProperty(kDialogIdProperty, static_cast<quint32>(dialogId));
        bar->Initialize(TakeModuleDialog(dialogHandle), dialogId);
        bar->setAllowedAreas(Qt::AllDockWidgetAreas);
        bar->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
        const Qt::DockWidgetArea area = ToDockArea(side);
        frame->addDockWidget(area, bar);
        const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
        const int extent = static_cast<int>(across ? height : width);
        if (extent > 0)
            frame->resizeDocks({bar}, {extent}, across ? Qt::Vertical : Qt::Horizontal);
        return bar;
    }
    QRV_CATCH("CDockableDialog::CreateDockableWindow()")
}

// The window flags go first, since a QDialog is a window of its own until they are changed;
// changing them also hides it, hence the show at the end.
void CDockableDialog::Initialize(QDialog* dialog, DWORD /*dialogId*/) {
    QRV_TRY {
        m_dialog = dialog;
        if (dialog == nullptr)
            return;
        dialog->setWindowFlags(Qt::Widget);
        setWidget(dialog);
        // A dialog that ends (its cancel or OK) takes its bar out of sight with it.
        connect(dialog, &QDialog::finished, this, [this] { hide(); });
        dialog->show();
    }
    QRV_CATCH("CDockableDialog::Initialize()")
}

// Ignoring the event keeps the bar open. The reject is queued, so it runs after this handler has
// returned, and Qt drops it if the dialog is deleted before then.
void CDockableDialog::closeEvent(QCloseEvent* event) {
    QRV_TRY {
        event->ignore();
        if (m_dialog != nullptr)
            QMetaObject::invokeMethod(m_dialog.data(), &QDialog::reject, Qt::QueuedConnection);
    }
    QRV_CATCH("CDockableDialog::closeEvent()")
}

// CDockableDialog: a docking bar of the main frame that hosts one module dialog. A module asks
// for one through its kernel (KernelCreateDockableWindow) with a title and five values: the
// module dialog, the dialog id, the default width and height and the docking side. A native
// pointer does not fit the 32-bit value the kernel passes on, so the module first hands its
// dialog over with AddModuleDialog and passes the handle it gets; the bar takes the dialog by
// that handle.
//
// The bar's close box does not close the bar: it cancels the hosted dialog (queued, as a
// posted IDCANCEL), and the dialog's own cancel handling decides; a dialog that then ends hides
// its bar with it.
//
// Ownership: the bar belongs to the main frame's docking from its creation; the hosted dialog is
// the module's: the bar never deletes it (it is handed back to no parent when the bar goes).
// Threads: the user-interface thread only (modules that may ask for a bar run on it).
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDockWidget>

#include <string>

#include "platform/Types.h"

class QMainWindow;

class CDockableDialog : public QDockWidget {
    Q_OBJECT

public:
    // The docking sides a module names (the frame's dock bar ids).
    static constexpr DWORD kDockTop = 0xE81B;
    static constexpr DWORD kDockLeft = 0xE81C;
    static constexpr DWORD kDockRight = 0xE81D;
    static constexpr DWORD kDockBottom = 0xE81E;
    // The dynamic property that carries the dialog id (the bar's control id).
    static constexpr const char* kDialogIdProperty = "QRVDialogID";

    CDockableDialog(const QString& title, QWidget* parent);
    ~CDockableDialog() override;

    // Hands a module dialog over for a later request; the handle to pass as the module dialog
    // value (never 0). The dialog must stay alive until the bar has taken it.
    static DWORD AddModuleDialog(QDialog* dialog);
    // The dialog of a handle, forgotten from then on; null for an unknown handle or a dialog
    // deleted meanwhile.
    static QDialog* TakeModuleDialog(DWORD handle);

    // Makes the bar in the frame: the title, the dialog of `dialogHandle` hosted, the default
    // size, dockable on every side, docked at `side` (top for an unknown side). Null without a
    // frame.
    static CDockableDialog* CreateDockableWindow(QMainWindow* frame, const std::string& title,
                                                 DWORD dialogHandle, DWORD dialogId, DWORD width,
                                                 DWORD height, DWORD side);
    static Qt::DockWidgetArea ToDockArea(DWORD side);

    // Hosts the dialog (null: none) and shows it.
    void Initialize(QDialog* dialog, DWORD dialogId);
    QDialog* GetDialog() const { return m_dialog; }

protected:
    // The close box: IDCANCEL to the hosted dialog; the bar stays.
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QDialog> m_dialog;
};

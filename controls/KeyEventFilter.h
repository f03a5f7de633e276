// CKeyEventFilter: the application-wide event filter of the GUI programs that feeds the kernel's
// keyboard hooks. Every key press and release that reaches one of the program's windows from the
// keyboard is mapped to its virtual-key code and handed to CKernelHooks::KeyboardHookProc; a key
// the hooks swallow (Ctrl+F4 while the hook is installed) never reaches the window, and neither
// triggers a shortcut.
//
// Only events that arrive at a window (QWindow) count: that is where keyboard input enters the
// program, once per press. Key events that Qt then hands on to widgets and their parents, and key
// events a program sends itself, are not seen again.
//
// Ownership: the program owns the filter and installs it on its application (Install); `errors`
// (usually the program's CQtKernelCallback) must outlive the filter.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/Qt>

#include "platform/Types.h"

class CKernelCallback;

class CKeyEventFilter : public QObject {
public:
    // `errors` shows a failure of the hooks (may be null: then it goes to standard error).
    explicit CKeyEventFilter(CKernelCallback* errors, QObject* parent = nullptr);
    ~CKeyEventFilter() override;

    // Installs the filter on the application (once) / removes it.
    void Install();
    void Uninstall();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The virtual-key code of a Qt key (the keypad modifier picks the keypad's codes), or 0 for
    // a key that has none.
    static WORD GetVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

private:
    CKernelCallback* m_errors;
    bool m_installed = false;
};

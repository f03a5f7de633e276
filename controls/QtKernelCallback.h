// CQtKernelCallback: the kernel callback of the GUI programs. It turns the kernel's window codes
// 0 to 9 into queued calls on the user-interface thread, runs the messages of user-interface
// modules there (window code 1: ProcessConsoleMessage), and hands error reports and dockable-
// window requests that start on another thread over to the user-interface thread.
//
// The program creates it on its user-interface thread, after its QApplication and before the
// kernel, calls SetMainWindow once its main window exists (nothing is delivered before that) and
// destroys it after the kernel. Each window code arrives as the WindowCode signal, in the order
// the kernel posted it (but for code 1 after a full turn, which waits behind the events posted
// before it is delivered); code 1 has been handled already when the signal comes.
//
// It is also the error seam of a program with windows (kernel/ErrorReporter.h): the program
// installs it with SetErrorReporter(&callback) after creating it and removes it before
// destroying it; a reported exception then shows in the error report window like a failed
// module's, and one-line problems go to the standard error output.
//
// Ownership: the callback neither owns the main window nor what it creates in it (dock widgets
// belong to the main window).
// Threads: PostWindowMessage (through PostMessage and PushModule), ShowError and
// CreateDockableWindow run on any thread; everything else on the user-interface thread (the
// thread that created the object). A thread that hands work over waits until the user-interface
// thread has done it, or until the program quits (ReleaseWaitingThreads), so that a kernel being
// shut down never waits for an event loop that has ended.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/ErrorReporter.h"
#include "kernel/KernelCallback.h"
#include "platform/Mutex.h"

class CQtKernelCallback : public QObject, public CKernelCallback, public CErrorReporter {
    Q_OBJECT

public:
    explicit CQtKernelCallback(QObject* parent = nullptr);
    ~CQtKernelCallback() override;

    // User-interface thread: the window that parents error reports and holds dock widgets (may
    // be null for a program without one). From this call on window codes are delivered.
    void SetMainWindow(QWidget* window);
    QWidget* GetMainWindow() const { return m_mainWindow; }
    // The timing server's report wording, shown without a parent window.
    void SetServerReport(bool server) { m_serverReport = server; }

    // CKernelCallback
    // Shows the error report window and returns when the operator has closed it. From another
    // thread after the program began to quit, only appends the report to the report file.
    void ShowError(const CQRVException& exception) override;
    // Creates the window on the user-interface thread (OnCreateDockableWindow) and returns it;
    // null when the program is quitting.
    void* CreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                               DWORD value4, DWORD value5) override;

    // CErrorReporter
    // `what` to the standard error output, then the exception as ShowError shows it.
    void ReportException(const std::string& what, const CQRVException& exception) override;
    void ReportProblem(const std::string& text) override;

    // Wakes every thread that waits for the user-interface thread; later hand-overs return at
    // once. Connected to the application's aboutToQuit; also run by the destructor.
    void ReleaseWaitingThreads();

signals:
    // User-interface thread: window code `code` (0 to 9) with the post's message parameter and
    // value.
    void WindowCode(unsigned code, quintptr parameter, unsigned value);

protected:
    int PostWindowMessage(void* window, DWORD windowMessage, std::uintptr_t parameter, DWORD value) override;
    // Posted at low priority: the events posted meanwhile (a window script's command, a queued
    // call of a window) are delivered first.
    int PostLeftoverMessage(void* window, DWORD windowMessage, std::uintptr_t parameter,
                            DWORD value) override;
    bool event(QEvent* event) override;

    // User-interface thread: shows the report of `lines` (CErrorReport, ShowErrorReport): the
    // trace, and the reason when the exception has one (CQRVException::GetReportLines).
    virtual void OnShowError(const std::vector<std::string>& lines);
    // User-interface thread: a dock widget with the title in the main window (when it is a
    // QMainWindow), dockable on every side; null without one. The console replaces it with its
    // docking bars, which know what the five values mean.
    virtual void* OnCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                                         DWORD value4, DWORD value5);

private:
    struct Handover;
    class CLeftoverEvent;

    void OnWindowMessage(DWORD windowMessage, std::uintptr_t parameter, DWORD value);
    // Runs `work` on the user-interface thread and returns its result; std::nullopt when the
    // program quit before it ran.
    std::optional<void*> RunOnUserInterfaceThread(std::function<void*()> work);

    QPointer<QWidget> m_mainWindow;  // user-interface thread only
    std::atomic<bool> m_serverReport{false};

    platform::Mutex m_handoverMutex;
    bool m_released GUARDED_BY(m_handoverMutex) = false;
    std::vector<std::shared_ptr<Handover>> m_handovers GUARDED_BY(m_handoverMutex);
};

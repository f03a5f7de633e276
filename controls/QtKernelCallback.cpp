/*
 * Carries work from kernel threads to the thread this object lives on, in two ways. Window
 * messages are posted and the poster goes on at once; error reports and window requests go through
 * RunOnUserInterfaceThread, which blocks the caller on a Handover until the work is done or the
 * wait is released. Open hand-overs are listed under m_handoverMutex so that ReleaseWaitingThreads
 * can find them. That mutex and a Handover's own are never held together, so they have no locking
 * order to keep.
 */
#include "controls/QtKernelCallback.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QThread>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>

#include <algorithm>
#include <condition_variable>

#include "controls/ErrorReport.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// One piece of work handed to the user-interface thread, and the thread waiting for it.
struct CQtKernelCallback::Handover {
    platform::Mutex mutex;
    // Signalled for either outcome, finished or released; the waiting thread looks at the flags to
    // tell which.
    std::condition_variable done;
    bool finished GUARDED_BY(mutex) = false;
    bool released GUARDED_BY(mutex) = false;
    void* result GUARDED_BY(mutex) = nullptr;
};

// Without an application object there is no quit signal to connect to, and the destructor alone
// releases the waiting threads.
CQtKernelCallback::CQtKernelCallback(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &CQtKernelCallback::ReleaseWaitingThreads);
}

CQtKernelCallback::~CQtKernelCallback() {
    ReleaseWaitingThreads();
}

void CQtKernelCallback::SetMainWindow(QWidget* window) {
    QRV_TRY {
        m_mainWindow = window;
        // The posts go to this object; the kernel only needs to know that there is a receiver.
        SetWindow(this);
    }
    QRV_CATCH("CQtKernelCallback::SetMainWindow()")
}

// The window argument is ignored, since the receiver is this object. The values are copied into
// the queued call, so the poster need not wait; the result is 1 when the call was queued and 0
// otherwise.
int CQtKernelCallback::PostWindowMessage(void* /*window*/, DWORD windowMessage, std::uintptr_t parameter,
                                         DWORD value) {
    QRV_TRY {
        bool posted = QMetaObject::invokeMethod(
            this,
            [this, windowMessage, parameter, value] { OnWindowMessage(windowMessage, parameter, value); },
            Qt::QueuedConnection);
        return posted ? 1 : 0;
    }
    QRV_CATCH("CQtKernelCallback::PostWindowMessage()")
}

// A window message posted behind the other posted events.
class CQtKernelCallback::CLeftoverEvent : public QEvent {
public:
    CLeftoverEvent(DWORD windowMessage, std::uintptr_t parameter, DWORD value)
        : QEvent(Type()), windowMessage(windowMessage), parameter(parameter), value(value) {}
    static QEvent::Type Type() {
        // Registered once, on first use, and kept: event() recognises the class by this number, so
        // every instance must carry the same one.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    const DWORD windowMessage;
    const std::uintptr_t parameter;
    const DWORD value;
};

// Qt's event queue takes ownership of the event and deletes it after delivery.
int CQtKernelCallback::PostLeftoverMessage(void* /*window*/, DWORD windowMessage, std::uintptr_t parameter,
                                           DWORD value) {
    QRV_TRY {
        QCoreApplication::postEvent(this, new CLeftoverEvent(windowMessage, parameter, value),
                                    Qt::LowEventPriority);
        return 1;
    }
    QRV_CATCH("CQtKernelCallback::PostLeftoverMessage()")
}

bool CQtKernelCallback::event(QEvent* event) {
    // Everything else must reach QObject::event: the queued calls made with invokeMethod arrive
    // here as events too, and would be lost otherwise.
    if (event->type() != CLeftoverEvent::Type())
        return QObject::event(event);
    const auto* leftover = static_cast<CLeftoverEvent*>(event);
    OnWindowMessage(leftover->windowMessage, leftover->parameter, leftover->value);
    return true;
}

void CQtKernelCallback::OnWindowMessage(DWORD windowMessage, std::uintptr_t parameter, DWORD value) {
    // Turns the message back into its code: kWindowMessageBase + 3 gives 3.
    const DWORD code = windowMessage - kWindowMessageBase;
    if (code == kWindowCodeModuleWaiting) {
        // An exception must not cross the event loop: it is shown here and the program goes on.
        QRVRunOutermost(
            "CQtKernelCallback::OnWindowMessage()", [this] { ProcessConsoleMessage(); },
            [this](CQRVExceptionPtr exception) { ShowError(*exception); });
    }
    // Also sent when ProcessConsoleMessage threw, because the exception was dealt with above.
    emit WindowCode(code, static_cast<quintptr>(parameter), value);
}

// The lines are taken from the exception on the calling thread and copied into the work, since a
// released caller may return, and its exception be gone, while the queued call still exists. The
// test on `shown` asks whether the work ran, not what it returned: an optional that holds a null
// pointer is true.
void CQtKernelCallback::ShowError(const CQRVException& exception) {
    QRV_TRY {
        std::vector<std::string> lines = exception.GetReportLines();
        auto shown = RunOnUserInterfaceThread([this, lines] {
            OnShowError(lines);
            return nullptr;
        });
        if (shown)
            return;
        // No window any more: the report still reaches its file, and the standard error output
        // (never the program's reporter, which would come back here).
        CStandardErrorReporter standardError;
        QRVRunOutermost(
            "CQtKernelCallback::ShowError()",
            [&] { CErrorReport(lines, ErrorReportSettings::FromProgram(m_serverReport)).WriteErrorReport(); },
            [&](CQRVExceptionPtr failure) {
                // A failure to write the file is reported by itself; the original exception still
                // follows below.
                standardError.ReportException("The error report was not kept", *failure);
            });
        standardError.ReportException("Error report", exception);
    }
    QRV_CATCH("CQtKernelCallback::ShowError()")
}

void* CQtKernelCallback::CreateDockableWindow(const std::string& title, DWORD value1, DWORD value2,
                                              DWORD value3, DWORD value4, DWORD value5) {
    QRV_TRY {
        auto window = RunOnUserInterfaceThread([=, this]() -> void* {
            void* created = nullptr;
            // Exceptions are caught inside the work, because in the queued case it runs from the
            // event loop and not from the caller's stack. A failure is shown to the operator, and
            // the caller gets null, just as when the program is quitting.
            QRVRunOutermost(
                "CQtKernelCallback::CreateDockableWindow()",
                [&] { created = OnCreateDockableWindow(title, value1, value2, value3, value4, value5); },
                [this](CQRVExceptionPtr exception) { OnShowError(exception->GetReportLines()); });
            return created;
        });
        return window.value_or(nullptr);
    }
    QRV_CATCH("CQtKernelCallback::CreateDockableWindow()")
}

// The last stop for errors: a failure to show the report goes to the standard error output and not
// to ShowError, which would lead straight back here.
void CQtKernelCallback::OnShowError(const std::vector<std::string>& lines) {
    QRVRunOutermost(
        "CQtKernelCallback::OnShowError()",
        [&] {
            CErrorReport report(lines, ErrorReportSettings::FromProgram(m_serverReport));
            ShowErrorReport(report, m_mainWindow);
        },
        [](CQRVExceptionPtr exception) {
            CStandardErrorReporter().ReportException("The error report cannot be shown", *exception);
        });
}

// The heading is written first, as ShowError may not return until the operator has closed the
// window.
void CQtKernelCallback::ReportException(const std::string& what, const CQRVException& exception) {
    QRV_TRY {
        CStandardErrorReporter().ReportProblem(what + ":");
        ShowError(exception);
    }
    QRV_CATCH("CQtKernelCallback::ReportException()")
}

void CQtKernelCallback::ReportProblem(const std::string& text) {
    QRV_TRY {
        CStandardErrorReporter().ReportProblem(text);
    }
    QRV_CATCH("CQtKernelCallback::ReportProblem()")
}

// The cast gives null both for no main window and for one that is not a QMainWindow, so one test
// covers the two. This version ignores the five values.
void* CQtKernelCallback::OnCreateDockableWindow(const std::string& title, DWORD, DWORD, DWORD, DWORD, DWORD) {
    QRV_TRY {
        auto* mainWindow = qobject_cast<QMainWindow*>(m_mainWindow.data());
        if (mainWindow == nullptr)
            return nullptr;
        auto* dock = new QDockWidget(ToQString(title), mainWindow);
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
        return dock;
    }
    QRV_CATCH("CQtKernelCallback::OnCreateDockableWindow()")
}

// On the object's own thread the work runs directly, since waiting there for its own event loop
// would never end. Otherwise m_released is tested and the hand-over listed under one lock, so a
// release either finds it in the list or is noticed here. The wait loops because a condition
// variable can wake without cause. If the work finished and a release came as well, the result
// counts.
std::optional<void*> CQtKernelCallback::RunOnUserInterfaceThread(std::function<void*()> work) {
    QRV_TRY {
        if (QThread::currentThread() == thread())
            return work();

        auto handover = std::make_shared<Handover>();
        {
            platform::MutexLock lock(m_handoverMutex);
            if (m_released)
                return std::nullopt;
            m_handovers.push_back(handover);
        }
        QMetaObject::invokeMethod(
            this,
            [handover, work = std::move(work)] {
                {
                    platform::MutexLock lock(handover->mutex);
                    // The caller has already given up, so work that has not begun is skipped.
                    if (handover->released)
                        return;
                }
                // Runs without the lock: the work may keep a window open for long, and a release
                // must be able to take the mutex meanwhile.
                void* result = work();
                {
                    platform::MutexLock lock(handover->mutex);
                    // Flag and result are set under one lock, so the waiting thread cannot see the
                    // first without the second.
                    handover->finished = true;
                    handover->result = result;
                }
                // The call holds its own share of the Handover, so this is valid even if the
                // waiting thread has returned and removed it from the list.
                handover->done.notify_all();
            },
            Qt::QueuedConnection);

        std::optional<void*> result;
        {
            platform::MutexLock lock(handover->mutex);
            while (!handover->finished && !handover->released)
                handover->done.wait(lock.Native());
            if (handover->finished)
                result = handover->result;
        }
        platform::MutexLock lock(m_handoverMutex);
        m_handovers.erase(std::remove(m_handovers.begin(), m_handovers.end(), handover), m_handovers.end());
        return result;
    }
    QRV_CATCH("CQtKernelCallback::RunOnUserInterfaceThread()")
}

// Setting m_released and copying the list under one lock leaves no gap for a new hand-over to slip
// through. The entries are not removed here; each waiting thread takes out its own. A second run,
// as from the destructor after aboutToQuit, only sets the same flags again.
void CQtKernelCallback::ReleaseWaitingThreads() {
    QRV_TRY {
        std::vector<std::shared_ptr<Handover>> waiting;
        {
            platform::MutexLock lock(m_handoverMutex);
            m_released = true;
            waiting = m_handovers;
        }
        for (const auto& handover : waiting) {
            {
                platform::MutexLock lock(handover->mutex);
                // Set under the mutex the waiting thread tests it with; otherwise the wake-up
                // could fall between its test and its wait and be missed.
                handover->released = true;
            }
            handover->done.notify_all();
        }
    }
    QRV_CATCH("CQtKernelCallback::ReleaseWaitingThreads()")
}

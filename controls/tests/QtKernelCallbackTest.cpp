/*
 * Drives CQtKernelCallback from other threads and checks that what it hands over arrives on the
 * thread that runs the Qt event loop. Window codes come out as a signal, errors reach OnShowError,
 * and a dock request returns its widget to the thread that asked. Each handler notes the thread it
 * ran on, and the tests compare that with the fixture's own thread. Nothing is delivered until a
 * test runs the event loop, so where a test waits, joins or releases relative to the loop is part
 * of what it checks.
 */
#include "controls/QtKernelCallback.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>

#include <thread>

#include "controls/tests/QtTestSupport.h"
#include "kernel/tests/KernelTestSupport.h"
#include "platform/Files.h"

namespace qt_kernel_callback_test {

using controlstest::TestApplication;
using namespace kerneltest;

// An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so only a failing
// wait lasts the full 20 seconds.
constexpr int kWaitMs = 20000;

// The callback of a test: records the reports it would show instead of opening a window.
class RecordingCallback : public CQtKernelCallback {
public:
    struct Report {
        std::vector<std::string> trace;
        Qt::HANDLE thread;
    };
    // Has no lock: reports are added while the event loop runs on the very thread that reads them
    // in the wait conditions.
    std::vector<Report> reports;  // user-interface thread only

protected:
    void OnShowError(const std::vector<std::string>& trace) override {
        // The thread is read inside the call, so it tells where the report was delivered, not
        // where the error arose.
        reports.push_back({trace, QThread::currentThreadId()});
    }
};

// One WindowCode signal as it arrived: its three arguments and the thread the handler ran on.
struct Code {
    unsigned code;
    quintptr parameter;
    unsigned value;
    Qt::HANDLE thread;
};

class QtKernelCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Probes::Reset();
        // The folder is set before anything can write a report, so ErrorReport.txt lands in the
        // temporary folder, where the last test reads it.
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        // Connected without a context object, so the lambda runs directly in whichever thread
        // emits the signal. With a receiver living on the user-interface thread, Qt would queue
        // the call over to it and the thread checks would prove nothing.
        QObject::connect(&m_callback, &CQtKernelCallback::WindowCode,
                         [this](unsigned code, quintptr parameter, unsigned value) {
                             m_codes.push_back({code, parameter, value, QThread::currentThreadId()});
                         });
    }
    void TearDown() override {
        // The kernel goes first, while the package and the probes it works with are still in
        // place. In tests that make no kernel this does nothing.
        m_kernel.reset();
        CPackage::SetProgramPackage(nullptr);
        Probes::Reset();
    }

    // The waits compare the result with exactly 1, so a code that has come twice by the time it is
    // counted does not satisfy them.
    size_t CountCodes(unsigned code) const {
        return std::count_if(m_codes.begin(), m_codes.end(), [&](const Code& c) { return c.code == code; });
    }

    // First: the callback connects itself to the application when it is made.
    QApplication& m_application = TestApplication();
    TempFolder m_folder;
    TestPackage m_package;
    RecordingCallback m_callback;
    std::vector<Code> m_codes;  // user-interface thread only
    // Declared after m_callback, whose address it is given, so it would also be destroyed before
    // it.
    std::unique_ptr<CKernelThread> m_kernel;
    const Qt::HANDLE m_uiThread = QThread::currentThreadId();
};

TEST_F(QtKernelCallbackTest, WindowCodesArriveInOrderOnTheUserInterfaceThread) {
    // Nothing is posted before the program has its window.
    EXPECT_EQ(m_callback.PostMessage(CKernelCallback::kWindowCodeConnectionOpened, 1), 0);

    QMainWindow window;
    // From here on PostMessage accepts codes; the call above returned 0 for want of a window.
    m_callback.SetMainWindow(&window);
    // Comes back as the second argument of each signal, whatever code is posted.
    m_callback.SetMessageParameter(0x1234);
    std::thread poster([&] {
        // Codes 0 to 9 are accepted with 1 and code 10 is refused with 0. With the waiting code
        // left out, nine signals are due. Each value is 100 + code, so code 3 carries 103 and a
        // mixed-up pair would show.
        for (DWORD code = 0; code <= 10; ++code) {
            if (code != CKernelCallback::kWindowCodeModuleWaiting) {
                EXPECT_EQ(m_callback.PostMessage(code, 100 + code), code <= 9 ? 1 : 0);
            }
        }
    });
    // Joined before any event is processed: PostMessage has to return without waiting for the
    // user-interface thread, or this would hang.
    poster.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_codes.size() >= 9; }, kWaitMs));
    // One more round of events, so that a surplus tenth signal would be counted too.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_codes.size(), 9u);
    // Walks the codes in posting order, stepping over the one that was not posted.
    unsigned expected = 0;
    for (const Code& code : m_codes) {
        if (expected == CKernelCallback::kWindowCodeModuleWaiting)
            ++expected;
        EXPECT_EQ(code.code, expected);
        EXPECT_EQ(code.parameter, 0x1234u);
        EXPECT_EQ(code.value, 100 + expected);
        EXPECT_EQ(code.thread, m_uiThread);
        ++expected;
    }
}

TEST_F(QtKernelCallbackTest, UserInterfaceModuleProcessesItsMessagesInOrderOnTheUserInterfaceThread) {
    QMainWindow window;
    m_callback.SetMainWindow(&window);
    m_kernel = std::make_unique<CKernelThread>(&m_callback, kProgramTypeConsole, 0);
    m_kernel->RegisterModule(ProbeInformation<0x38>(1));
    m_kernel->StartAllModules();
    auto probe = Probes::Get(0x38);
    // The module must be up before messages are sent to it; the wait also runs the loop in which
    // it is initialized.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CountCodes(CKernelCallback::kWindowCodeModuleInitialized) == 1; }, kWaitMs));

    // Three messages from another thread, the second of which the module fails on: the failure
    // is reported and the third still processed.
    std::thread sender([&] {
        for (auto [code, value] : {std::pair{kNote, 1}, std::pair{kThrow, 2}, std::pair{kNote, 3}}) {
            // 0x38 is the number the module was registered under above, and so the message's
            // destination.
            auto message = std::make_unique<CMessage>(code, 0x38, 0, 0);
            message->SetSpecial(0x7F, m_package.GetProcessId(), kLocalAddress, 0, 0, 0);
            *message << value;
            m_kernel->PushMessage(std::move(message));
        }
    });
    sender.join();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The probe's record is read under its mutex; the callback's reports need none, as
            // they belong to this thread.
            std::lock_guard<std::mutex> lock(probe->mutex);
            // Both conditions are needed: neither the second recorded message nor the report alone
            // shows that the other has arrived.
            return probe->received.size() >= 2 && !m_callback.reports.empty();
        },
        kWaitMs));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        // The message with value 2 threw and is not in the record, which leaves 1 and 3.
        ASSERT_EQ(probe->received.size(), 2u);
        EXPECT_EQ(probe->received[0].value, 1);
        EXPECT_EQ(probe->received[1].value, 3);
        const std::thread::id uiThread = std::this_thread::get_id();
        for (const Received& received : probe->received)
            EXPECT_EQ(received.thread, uiThread);
    }
    ASSERT_EQ(m_callback.reports.size(), 1u);
    EXPECT_EQ(m_callback.reports[0].trace.front(), "ProbeModule::ProcessMessage()");
    EXPECT_EQ(m_callback.reports[0].thread, m_uiThread);

    // The module works on this thread, so the loop has to keep running until the kernel reports
    // that all modules have stopped.
    m_kernel->RequestShutdown();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CountCodes(CKernelCallback::kWindowCodeAllModulesStopped) == 1; }, kWaitMs));
}

TEST_F(QtKernelCallbackTest, ErrorsAndDockRequestsFromOtherThreadsAreHandedOver) {
    QMainWindow window;
    m_callback.SetMainWindow(&window);

    std::atomic<bool> done{false};
    // A plain pointer is enough: the module thread writes it, and it is read only after the join.
    void* dock = nullptr;
    std::thread module([&] {
        CQRVException exception;
        exception.AddTrace("CDecoderList::OnPassing()");
        exception.AddTrace("CModuleContainer::ProcessMessage()");
        m_callback.ShowError(exception);
        // Returns the finished widget, so the module thread waits here until the loop below has
        // made it.
        dock = m_callback.CreateDockableWindow("Decoders", 1, 2, 3, 4, 5);
        done = true;
    });
    // The loop must run before the join, since the module thread depends on it. The result is
    // asserted only after the join: a failed ASSERT leaves the function at once, and destroying a
    // thread not yet joined ends the program.
    bool finished = QTest::qWaitFor([&] { return done.load(); }, kWaitMs);
    module.join();
    ASSERT_TRUE(finished);

    ASSERT_EQ(m_callback.reports.size(), 1u);
    EXPECT_EQ(m_callback.reports[0].trace,
              (std::vector<std::string>{"CDecoderList::OnPassing()", "CModuleContainer::ProcessMessage()"}));
    EXPECT_EQ(m_callback.reports[0].thread, m_uiThread);

    auto* dockWidget = static_cast<QDockWidget*>(dock);
    ASSERT_NE(dockWidget, nullptr);
    // Found as a child of the main window, so the window owns it and deletes it.
    EXPECT_EQ(window.findChild<QDockWidget*>(), dockWidget);
    EXPECT_EQ(dockWidget->windowTitle(), "Decoders");
    EXPECT_EQ(dockWidget->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_EQ(dockWidget->thread(), window.thread());
}

TEST_F(QtKernelCallbackTest, QuittingReleasesThreadsThatWaitForTheUserInterface) {
    QMainWindow window;
    m_callback.SetMainWindow(&window);

    // The user-interface thread does not run its loop; whether the module thread is already
    // waiting or comes after the release, it must not stay blocked.
    std::thread module([&] {
        CQRVException exception;
        exception.AddTrace("CLateModule::Stop()");
        m_callback.ShowError(exception);
        EXPECT_EQ(m_callback.CreateDockableWindow("Late", 0, 0, 0, 0, 0), nullptr);
    });
    // Called without the loop having run. Without it, the join below would wait for a thread that
    // itself waits for this one.
    m_callback.ReleaseWaitingThreads();
    module.join();

    // Work that was queued before the release is not done afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_callback.reports.empty());
    EXPECT_EQ(window.findChild<QDockWidget*>(), nullptr);
    // The report still went to its file.
    std::string file = platform::ReadWholeFile(m_folder.Path() / "ErrorReport.txt").value_or("");
    // A file that cannot be read gives an empty text and fails here as well.
    EXPECT_NE(file.find("Function Trace:\r\n===============\r\nCLateModule::Stop()\r\n"), std::string::npos);
}

}  // namespace qt_kernel_callback_test

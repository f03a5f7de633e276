/*
 * Carries the remote console from its command line to the start of the console module. The frame
 * is given StartModules as a callback, while ConnectToServer runs the server choice. Both open
 * modal dialogs whose event loops let further calls in, so the flags m_choosing, m_asking,
 * m_startDeferred and m_passwordPassed keep the choice, the password question and the module start
 * in that order.
 */
#include "remote/RemoteApp.h"

#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <vector>

#include "common/TarvexPackage.h"
#include "console/shell/ConnectServerDlg.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/MainFrame.h"
#include "console/shell/Tarvex.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KernelInterface.h"
#include "kernel/QRVException.h"
#include "platform/Socket.h"
#include "remote/RemotePassword.h"

namespace {

constexpr const char* kLoopbackAddressOption = "--loopback-address";

// The console's product data with the remote edition's release label, the kernel port and the
// own address the command line chose.
class CRemotePackage : public CTarvexPackage {
public:
    CRemotePackage(DWORD port, DWORD ownAddress) {
        std::string label = m_releaseLabel;
        // The two characters replaced are the leading "%s" of kReleaseFormat, so a label "X" gives
        // "X Remote"; the format has to keep the placeholder at its start.
        m_releaseLabel = std::string(CRemoteApp::kReleaseFormat).replace(0, 2, label);
        if (port != 0)
            m_port = port;
        if (ownAddress != 0)
            m_localAddress = ownAddress;
    }
};

}  // namespace

// Takes out its own option with the address after it and hands the remaining arguments, argv[0]
// included, to the common parser. When the option is repeated the last address wins. After a false
// return `options` may be partly filled.
bool CRemoteOptions::Parse(int argc, char** argv, CRemoteOptions& options, std::string& error) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || std::string(argv[i]) != kLoopbackAddressOption) {
            rest.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc) {
            error = std::string(kLoopbackAddressOption) + " needs an address";
            return false;
        }
        std::optional<DWORD> address = platform::ParseIpv4(argv[++i]);
        if (!address || (*address & 0xFF) != 127) {
            error = std::string(kLoopbackAddressOption) + ": not a loopback address: " + argv[i];
            return false;
        }
        options.loopbackAddress = *address;
        options.loopbackOnly = true;
    }
    // Kept aside and merged in again afterwards, so that the implied --loopback holds whatever the
    // common parser does to the flag.
    const bool loopback = options.loopbackOnly;
    if (!platform::ProgramOptions::Parse(static_cast<int>(rest.size()), rest.data(), options, error))
        return false;
    options.loopbackOnly = options.loopbackOnly || loopback;
    return true;
}

// The base is built first and from the named parameter, so the options are moved into the member
// only after it has read them.
CRemoteApp::CRemoteApp(CRemoteOptions options) : CConsoleApp(options), m_remoteOptions(std::move(options)) {
    CTarvex::SetLogName(kProgramName);
}

// Both settings were made through static functions of CTarvex and would otherwise outlast this
// object.
CRemoteApp::~CRemoteApp() {
    CTarvex::SetMenuPlan(nullptr);
    CTarvex::SetLogName(nullptr);
}

std::unique_ptr<CTarvexPackage> CRemoteApp::MakePackage() {
    QRV_TRY {
        return std::make_unique<CRemotePackage>(m_remoteOptions.kernelPort, m_remoteOptions.loopbackAddress);
    }
    QRV_CATCH("CRemoteApp::MakePackage()")
}

// The starter captures this object, which therefore has to outlive the frame's use of it.
void CRemoteApp::OnFrameCreated(CMainFrame& frame) {
    QRV_TRY {
        frame.SetPopupPlan(&GetRemoteFramePopups);
        frame.SetModuleStarter([this](CKernelInterface& kernel) { StartModules(kernel); });
        CTarvex::SetMenuPlan(&GetRemoteConsoleMenus);
    }
    QRV_CATCH("CRemoteApp::OnFrameCreated()")
}

bool CRemoteApp::ConnectToServer() {
    QRV_TRY {
        if (StartStopped())
            return false;
        return MakeRemoteConnection();
    }
    QRV_CATCH("CRemoteApp::ConnectToServer()")
}

// While exec() runs its event loop, m_choosing makes StartModules only note the request in
// m_startDeferred. Without that the password dialog could open on top of the server choice.
bool CRemoteApp::MakeRemoteConnection() {
    QRV_TRY {
        CKernelInterface* kernel = GetKernel();
        CConnectServerDialog dialog(nullptr, kernel);
        dialog.Initialize(GetInterface());
        if (m_connectHook)
            m_connectHook(dialog);
        m_choosing = true;
        const int result = dialog.exec();
        m_choosing = false;
        if (result == QDialog::Accepted) {
            if (kernel->IsConnected() == 0)
                return false;
            // The server's configuration came while the choice was still open: the password
            // step follows the choice, from the event loop.
            if (m_startDeferred)
                QTimer::singleShot(0, GetMainFrame(), [this] {
                    // The kernel is fetched again because the timer fires after this function has
                    // returned, when the earlier pointer may no longer hold.
                    if (CKernelInterface* current = GetKernel())
                        StartModules(*current);
                });
            m_startDeferred = false;
            return true;
        }
        // The shutdown closes the main window once every module has stopped.
        kernel->RequestShutdown();
        return true;
    }
    QRV_CATCH("CRemoteApp::MakeRemoteConnection()")
}

// May be called repeatedly. Calls during the password question are dropped, calls during the
// server choice are deferred, and once the password has been passed later calls go straight to the
// console module.
void CRemoteApp::StartModules(CKernelInterface& kernel) {
    QRV_TRY {
        // The configuration may come again while the question is open.
        if (m_asking)
            return;
        if (m_choosing) {
            m_startDeferred = true;
            return;
        }
        if (!m_passwordPassed && kernel.IsServerPasswordSet() != 0) {
            // Started ahead of the dialog, which looks this module up to have the password
            // checked.
            CRemotePasswordModule::Start(kernel);
            CPasswordDialog dialog(nullptr, &kernel);
            dialog.Initialize(GetInterface());
            if (m_passwordHook)
                m_passwordHook(dialog);
            CMainFrame* frame = GetMainFrame();
            // The callback refers to the local dialog, so the hold must be released before the
            // dialog goes out of scope; both ways out after exec() do so.
            if (frame != nullptr)
                frame->HoldConnectionEnd([&dialog] { dialog.OnConnectionEnded(); });
            m_asking = true;
            const int result = dialog.exec();
            m_asking = false;
            // A cancel with tries left and the connection alive requests the shutdown. If the
            // connection ended with tries left, none is requested here. With no tries left, the
            // problem is reported and the shutdown requested in either case.
            if (result != QDialog::Accepted) {
                if (dialog.GetAttemptsLeft() <= 0)
                    ReportProblem(std::string(kProgramName) + ": the server password was refused " +
                                  std::to_string(CPasswordDialog::kAttempts) + " times");
                // A connection that ended by itself ends the program as in the console, with its line.
                if (!dialog.HasConnectionEnded() || dialog.GetAttemptsLeft() <= 0) {
                    if (frame != nullptr)
                        frame->RequestShutdown();
                    else
                        kernel.RequestShutdown();
                }
                if (frame != nullptr)
                    frame->ReleaseConnectionEnd();
                return;
            }
            if (frame != nullptr)
                frame->ReleaseConnectionEnd();
        }
        m_passwordPassed = true;
        StartConsoleModule(kernel);
    }
    QRV_CATCH("CRemoteApp::StartModules()")
}

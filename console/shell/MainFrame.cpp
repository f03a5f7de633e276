#include "console/shell/MainFrame.h"

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStyle>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/resultcontrols/ChartWnd.h"
#include "console/shell/ConsoleApp.h"
#include "console/shell/ConsolePictures.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/FramePlacement.h"
#include "console/shell/Tarvex.h"
#include "controls/Profile.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelInterface.h"
#include "kernel/QRVException.h"

namespace {

QSize IconSize() {
    const int size = QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    return QSize(size, size);
}

QSize ScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(1024, 768);
}

}  // namespace

CMainFrame::CMainFrame() {
    QRV_TRY {
        setObjectName(QStringLiteral("MainFrame"));
        setMinimumSize(kMinimumWidth, kMinimumHeight);
        setWindowIcon(LoadConsoleIcon(ConsolePicture::kFrameIcon));
        m_mdiArea = new QMdiArea(this);
        m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
        setCentralWidget(m_mdiArea);
        m_menus = std::make_unique<CFrameMenuBar>(menuBar(), [this](DWORD command) { OnCommand(command); });
        m_connectionDeadline = new QTimer(this);
        m_connectionDeadline->setSingleShot(true);
        connect(m_connectionDeadline, &QTimer::timeout, this, [this] { OnConnectionDeadline(); });
    }
    QRV_CATCH("CMainFrame::CMainFrame()")
}

CMainFrame::~CMainFrame() {
    if (m_created)
        qApp->removeEventFilter(this);
    // The popups go before the bar that shows them.
    m_menus.reset();
}

void CMainFrame::Initialize(CConsoleApp* application, CKernelInterface* kernel, CQRVInterface* look) {
    m_application = application;
    m_kernel = kernel;
    m_look = look;
}

std::string CMainFrame::GetFrameTitle() {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return std::string();
        return package->GetProductName() + " " + std::to_string(package->GetProductVersion() >> 24) + " " +
               package->GetReleaseLabel();
    }
    QRV_CATCH("CMainFrame::GetFrameTitle()")
}

QRect CMainFrame::GetWorkArea() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), ScreenSize());
}

bool CMainFrame::Create() {
    QRV_TRY {
        setWindowTitle(ToQString(GetFrameTitle()));
        if (const CProfile* profile = CProfile::GetProgramProfile()) {
            if (auto placement = ReadFramePlacement(*profile, GetWorkArea(), ScreenSize(), IconSize()))
                setGeometry(placement->normal);
        }
        // The menus come with the server's configuration.
        menuBar()->clear();
        m_help.FillContextHelpTable();
        qApp->installEventFilter(this);
        m_created = true;
        return true;
    }
    QRV_CATCH("CMainFrame::Create()")
}

bool CMainFrame::LoadWindowPosition() {
    QRV_TRY {
        if (!m_created)
            return false;
        const CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr)
            return true;
        using namespace FrameProfile;
        const QRect workArea = GetWorkArea();
        const QRect current = normalGeometry().isValid() ? normalGeometry() : geometry();
        const int left = current.left() - workArea.left();
        const int top = current.top() - workArea.top();
        auto placement = ComputeFramePlacement(
            profile->GetProfileInt(kSection, kStatus, CFramePlacement::kMaximised),
            profile->GetProfileInt(kSection, kTop, top), profile->GetProfileInt(kSection, kLeft, left),
            profile->GetProfileInt(kSection, kBottom, top + current.height()),
            profile->GetProfileInt(kSection, kRight, left + current.width()), workArea, ScreenSize(),
            IconSize());
        if (placement)
            setGeometry(placement->normal);
        return true;
    }
    QRV_CATCH("CMainFrame::LoadWindowPosition()")
}

void CMainFrame::ShowMaximised() {
    QRV_TRY {
        showMaximized();
        constexpr int kWindowManagerMs = 500;
        QTimer::singleShot(kWindowManagerMs, this, [this] {
            const QRect workArea = GetWorkArea();
            // A window manager's frame and title bar take less than this margin.
            constexpr int kDecorationPx = 64;
            if (isMaximized() &&
                (width() < workArea.width() - kDecorationPx || height() < workArea.height() - kDecorationPx))
                setGeometry(workArea);
        });
    }
    QRV_CATCH("CMainFrame::ShowMaximised()")
}

void CMainFrame::SaveWindowPosition() {
    QRV_TRY {
        CProfile* profile = CProfile::GetProgramProfile();
        if (profile == nullptr)
            return;
        int showCommand = CFramePlacement::kNormal;
        if (isMaximized())
            showCommand = CFramePlacement::kMaximised;
        else if (isMinimized())
            showCommand = CFramePlacement::kMinimised;
        const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
        WriteFramePlacement(*profile, showCommand, normal, GetWorkArea());
    }
    QRV_CATCH("CMainFrame::SaveWindowPosition()")
}

void CMainFrame::AddMenuItems() {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return;
        m_menus->AddMenuItems(m_popupPlan ? m_popupPlan(*package) : GetFramePopups(*package),
                              LoadConsoleBitmap(ConsolePicture::kMenuPictures));
        for (DWORD command : {FrameCommand::kAbout, FrameCommand::kChangeLanguage, FrameCommand::kSetPassword,
                              FrameCommand::kHelpContents}) {
            if (QAction* action = m_menus->FindCommand(command))
                action->setEnabled(m_application != nullptr && m_application->IsCommandHandled(command));
        }
    }
    QRV_CATCH("CMainFrame::AddMenuItems()")
}

void CMainFrame::OnWindowCode(unsigned code, unsigned /*value*/) {
    QRV_TRY {
        switch (code) {
            case CKernelCallback::kWindowCodeConnectionOpened:
                m_connected = true;
                m_connectionDeadline->stop();
                break;
            case CKernelCallback::kWindowCodeConnectionClosed:
                OnConnectionClosed();
                break;
            case CKernelCallback::kWindowCodeAllModulesStopped:
                OnShutdown();
                break;
            case CKernelCallback::kWindowCodeServerConfiguration:
                OnRegistrationReceived();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CMainFrame::OnWindowCode()")
}

void CMainFrame::OnCommand(DWORD command) {
    QRV_TRY {
        if (command == FrameCommand::kExit) {
            close();
            return;
        }
        if (m_application != nullptr)
            m_application->OnCommand(command);
    }
    QRV_CATCH("CMainFrame::OnCommand()")
}

void CMainFrame::RequestShutdown() {
    QRV_TRY {
        m_shutdownRequested = true;
        m_connectionDeadline->stop();
        if (m_kernel != nullptr)
            m_kernel->RequestShutdown();
    }
    QRV_CATCH("CMainFrame::RequestShutdown()")
}

void CMainFrame::OnConnectionClosed() {
    QRV_TRY {
        // Only the connection to the server of this computer carries the console; another one
        // (to a remote server) may end without ending it.
        if (m_kernel == nullptr || m_kernel->GetLocalConnectionCount() > 0 || m_shutdownRequested ||
            m_telling)
            return;
        if (m_connectionEndHeld) {
            m_connectionEndedMeanwhile = true;
            if (m_connectionEndNotice)
                m_connectionEndNotice();
            return;
        }
        const std::string line = GetConnectionEndedText();
        ReportProblem(line);
        CTarvex::WriteProgramLog(line);
        // The window would vanish with no word but the terminal's: the operator is told first
        // what happened and what to do. A stop from outside meanwhile ends the notice.
        if (m_application != nullptr && !m_telling) {
            m_telling = true;
            m_application->TellConnectionEnded();
            m_telling = false;
        }
        RequestShutdown();
    }
    QRV_CATCH("CMainFrame::OnConnectionClosed()")
}

std::string CMainFrame::GetConnectionEndedText() const {
    return std::string(m_application != nullptr ? m_application->GetProgramName()
                                                : CConsoleApp::kProgramName) +
           ": the connection to the timing server has ended";
}

void CMainFrame::HoldConnectionEnd(std::function<void()> notice) {
    m_connectionEndHeld = true;
    m_connectionEndedMeanwhile = false;
    m_connectionEndNotice = std::move(notice);
}

void CMainFrame::ReleaseConnectionEnd() {
    QRV_TRY {
        m_connectionEndHeld = false;
        m_connectionEndNotice = nullptr;
        if (std::exchange(m_connectionEndedMeanwhile, false))
            OnConnectionClosed();
    }
    QRV_CATCH("CMainFrame::ReleaseConnectionEnd()")
}

void CMainFrame::OnShutdown() {
    QRV_TRY {
        m_closing = true;
        close();
        if (m_application != nullptr)
            m_application->OnFrameClosed();
    }
    QRV_CATCH("CMainFrame::OnShutdown()")
}

void CMainFrame::OnRegistrationReceived() {
    QRV_TRY {
        AddMenuItems();
        if (m_moduleStarter && m_kernel != nullptr)
            m_moduleStarter(*m_kernel);
    }
    QRV_CATCH("CMainFrame::OnRegistrationReceived()")
}

void CMainFrame::StartConnectionDeadline(std::chrono::milliseconds time) {
    if (!m_connected)
        m_connectionDeadline->start(time);
}

void CMainFrame::OnConnectionDeadline() {
    QRV_TRY {
        if (m_connected || m_shutdownRequested)
            return;
        if (m_application != nullptr)
            m_application->ReportConnectionFailure();
        RequestShutdown();
    }
    QRV_CATCH("CMainFrame::OnConnectionDeadline()")
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    QRV_TRY {
        if (m_closing) {
            event->accept();
            return;
        }
        // The window closes when the kernel has stopped every module (window code 7).
        event->ignore();
        OnClose();
    }
    QRV_CATCH("CMainFrame::closeEvent()")
}

void CMainFrame::StopWithoutQuestion() {
    QRV_TRY {
        m_stopRequested = true;
        if (m_telling) {
            // The notice of the lost server ends; the shutdown it holds up follows.
            if (QWidget* notice = QApplication::activeModalWidget())
                notice->close();
            return;
        }
        if (m_asking) {
            // The question's own loop ends first; OnClose goes on from there.
            if (QWidget* question = QApplication::activeModalWidget())
                question->close();
            return;
        }
        const bool confirm = m_confirmOnClose;
        m_confirmOnClose = false;
        OnClose();
        m_confirmOnClose = confirm;
    }
    QRV_CATCH("CMainFrame::StopWithoutQuestion()")
}

void CMainFrame::OnClose() {
    QRV_TRY {
        // While the kernel stops, or while the question is open, nobody is asked again.
        if (m_shutdownRequested || m_asking)
            return;
        if (m_confirmOnClose) {
            std::string text = CProgramContext::Translate("lgLabel_Exit_Program");
            std::string caption = CProgramContext::Translate("lgTitle_Exit_Program");
            m_asking = true;
            bool yes = AskExit(text, caption);
            m_asking = false;
            if ((!yes && !m_stopRequested) || m_shutdownRequested)
                return;
        }
        // From here every window saves its layout as it closes: the profile's file is written
        // once, when the program ends, not once for each value.
        if (CProfile* profile = CProfile::GetProgramProfile())
            profile->HoldWrites();
        // The modules stop while the event loop runs on: a chart would otherwise go on sorting
        // and drawing thousands of boxes on its timers until its window goes.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* chart = dynamic_cast<CRMChartWnd*>(widget))
                chart->OnProgramClosing();
        if (m_application == nullptr || !m_application->GetIniName().empty())
            SaveWindowPosition();
        RequestShutdown();
    }
    QRV_CATCH("CMainFrame::OnClose()")
}

bool CMainFrame::AskExit(const std::string& text, const std::string& caption) {
    QRV_TRY {
        if (m_prompter)
            return m_prompter(text, caption);
        QMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(text),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Yes;
    }
    QRV_CATCH("CMainFrame::AskExit()")
}

void CMainFrame::ShowContextHelp(const QWidget* window) {
    QRV_TRY {
        const DWORD helpId = FindContextHelpID(window);
        std::filesystem::path folder = m_application != nullptr
                                           ? m_application->GetHelpFolder()
                                           : CProgramContext::GetProgramFolder() / CConsoleApp::kHelpFolder;
        const std::filesystem::path page = CContextHelp::GetHelpPage(folder, helpId);
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.string()));
        const bool opened = m_helpOpener ? m_helpOpener(url) : QDesktopServices::openUrl(url);
        if (!opened) {
            // Without a web browser nothing would show: the operator learns what failed and where
            // the page is; only a page that is not there is the file's fault.
            std::error_code error;
            const bool present = std::filesystem::is_regular_file(page, error);
            ReportProblem(present ? "Tarvex: no web browser started for the help page " + page.string()
                                  : "Tarvex: cannot open the help page " + page.string());
            const std::string title = CProgramContext::Translate("lgMenu_Help");
            const std::string text = CProgramContext::Translate(
                present ? "lgMsgGeneral_No_Browser_For_Help" : "lgMsgGeneral_Unable_Open", page.string());
            if (m_teller) {
                m_teller(title, text);
            } else {
                QMessageBox box(QMessageBox::Warning, ToQString(title), ToQString(text), QMessageBox::Ok,
                                this);
                box.setTextInteractionFlags(Qt::TextSelectableByMouse);
                box.exec();
            }
        }
    }
    QRV_CATCH("CMainFrame::ShowContextHelp()")
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // A key enters the program at its window once; the widgets it reaches afterwards are not
    // asked again.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched) != nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // Help asked for in an open menu shows the default topic.
            const QWidget* window =
                QApplication::activePopupWidget() != nullptr ? nullptr : QApplication::focusWidget();
            ShowContextHelp(window);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

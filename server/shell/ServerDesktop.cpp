#include "server/shell/ServerDesktop.h"

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "controls/QtKernelCallback.h"
#include "controls/TextCodec.h"
#include "controls/TitleFit.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Language texts end their lines with "\r\n"; Qt wants '\n' alone.
QString ToDisplayText(const std::string& text) {
    QString shown = ToQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// The tray icon: drawn here, so the server needs no picture file beside it.
QIcon ServerIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1F, 0x5F, 0xAF));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("T"));
    painter.end();
    return QIcon(pixmap);
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

// ---- Tray menu ----------------------------------------------------------------------------------

CServerTrayMenu::CServerTrayMenu(std::function<void(DWORD)> onCommand)
    : m_onCommand(std::move(onCommand)), m_menu(std::make_unique<QMenu>()) {}

CServerTrayMenu::~CServerTrayMenu() = default;

void CServerTrayMenu::Fill(const std::vector<CTrayMenuItem>& items) {
    QRV_TRY {
        m_menu->clear();
        m_menu->setDefaultAction(nullptr);
        for (const CTrayMenuItem& item : items) {
            if (item.command == 0) {
                m_menu->addSeparator();
                continue;
            }
            QAction* action = m_menu->addAction(ToDisplayText(item.text));
            action->setData(static_cast<uint>(item.command));
            action->setEnabled(item.enabled);
            if (item.isDefault)
                m_menu->setDefaultAction(action);
            DWORD command = item.command;
            QObject::connect(action, &QAction::triggered, m_menu.get(), [this, command] {
                QRVRunOutermost(
                    "CServerTrayMenu::Fill()", [&] { m_onCommand(command); },
                    ReportTo("TarvexServer: error"));
            });
        }
    }
    QRV_CATCH("CServerTrayMenu::Fill()")
}

QAction* CServerTrayMenu::FindCommand(DWORD command) const {
    QRV_TRY {
        for (QAction* action : m_menu->actions())
            if (!action->isSeparator() && action->data().toUInt() == command)
                return action;
        return nullptr;
    }
    QRV_CATCH("CServerTrayMenu::FindCommand()")
}

// ---- Desktop ------------------------------------------------------------------------------------

CQtServerDesktop::CQtServerDesktop(std::unique_ptr<QApplication> application)
    : m_application(std::move(application)),
      m_context(std::make_unique<QObject>()),
      m_relay(std::make_unique<CQtKernelCallback>()),
      m_menu([this](DWORD command) {
          if (m_window != nullptr)
              m_window->OnTrayCommand(command);
      }) {
    // The relay only carries error reports over to this thread; the server's own callback
    // (CTarvexServer) receives the kernel's posts.
    m_relay->SetServerReport(true);
    m_relay->SetMainWindow(nullptr);
    // The tray's questions show their captions whole.
    (new CTitleFitFilter(m_context.get()))->Install();
    QObject::connect(m_menu.GetMenu(), &QMenu::aboutToShow, m_context.get(),
                     [this] { OnTrayMenuAboutToShow(); });
}

CQtServerDesktop::~CQtServerDesktop() {
    m_relay->ReleaseWaitingThreads();
    m_tray.reset();
    m_relay.reset();
    m_context.reset();
}

void CQtServerDesktop::Post(std::function<void()> event) {
    QRV_TRY {
        QMetaObject::invokeMethod(
            m_context.get(),
            [event = std::move(event)] {
                // An exception must not cross the event loop; the server's handlers report their
                // own, so this only keeps the loop alive.
                QRVRunOutermost("CQtServerDesktop::Post()", event, ReportTo("TarvexServer: error"));
            },
            Qt::QueuedConnection);
    }
    QRV_CATCH("CQtServerDesktop::Post()")
}

void CQtServerDesktop::RunMessageLoop() {
    QRV_TRY {
        QApplication::exec();
        // Module threads that report an error from now on write the report file only: nothing
        // would show their window, and the main thread is about to wait for them.
        m_relay->ReleaseWaitingThreads();
    }
    QRV_CATCH("CQtServerDesktop::RunMessageLoop()")
}

void CQtServerDesktop::Quit() {
    QRV_TRY {
        QCoreApplication::exit(0);
        m_relay->ReleaseWaitingThreads();
    }
    QRV_CATCH("CQtServerDesktop::Quit()")
}

void CQtServerDesktop::NotifyTrayIcon(CKernelMessageWindow* window) {
    QRV_TRY {
        m_window = window;
        if (window == nullptr) {
            if (m_tray)
                m_tray->hide();
            m_tray.reset();
            return;
        }
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        m_tray = std::make_unique<QSystemTrayIcon>(ServerIcon());
        m_tray->setToolTip(ToDisplayText(window->GetTrayTip()));
        m_tray->setContextMenu(m_menu.GetMenu());
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, m_context.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::DoubleClick)
                                 OnTrayDoubleClick();
                         });
        m_tray->show();
    }
    QRV_CATCH("CQtServerDesktop::NotifyTrayIcon()")
}

void CQtServerDesktop::OnTrayMenuAboutToShow() {
    QRV_TRY {
        if (m_window != nullptr)
            m_menu.Fill(m_window->GetTrayMenu());
    }
    QRV_CATCH("CQtServerDesktop::OnTrayMenuAboutToShow()")
}

void CQtServerDesktop::OnTrayDoubleClick() {
    QRV_TRY {
        // The double click starts the console whatever is connected.
        if (m_window != nullptr)
            m_window->StartProgram(CKernelMessageWindow::kConsoleProgram);
    }
    QRV_CATCH("CQtServerDesktop::OnTrayDoubleClick()")
}

bool CQtServerDesktop::AskCloseServer(const std::string& text, const std::string& caption) {
    QRV_TRY {
        QMessageBox box(QMessageBox::Information, ToDisplayText(caption), ToDisplayText(text),
                        QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        return box.exec() != QMessageBox::No;
    }
    QRV_CATCH("CQtServerDesktop::AskCloseServer()")
}

void CQtServerDesktop::ShowWarning(const std::string& text, const std::string& caption) {
    QRV_TRY {
        QMessageBox box(QMessageBox::Warning, ToDisplayText(caption), ToDisplayText(text), QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    }
    QRV_CATCH("CQtServerDesktop::ShowWarning()")
}

void CQtServerDesktop::ShowTrayMessage(const std::string& title, const std::string& text) {
    QRV_TRY {
        if (m_tray)
            m_tray->showMessage(ToDisplayText(title), ToDisplayText(text), QSystemTrayIcon::Warning);
    }
    QRV_CATCH("CQtServerDesktop::ShowTrayMessage()")
}

void CQtServerDesktop::ShowError(const CQRVException& exception) {
    QRV_TRY {
        m_relay->ShowError(exception);
    }
    QRV_CATCH("CQtServerDesktop::ShowError()")
}

std::unique_ptr<CServerDesktop> OpenServerDesktop(const char* programName) {
    QRV_TRY {
        const bool chosen = IsSet("QT_QPA_PLATFORM");
        if (!chosen && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
            return nullptr;
        // Qt ends a program whose platform cannot open (a display that has gone, a platform that
        // is not installed); the offscreen platform at the end of the list always opens, has no
        // system tray and so leaves the server headless.
        std::string platforms;
        if (chosen) {
            platforms = std::getenv("QT_QPA_PLATFORM");
        } else {
            if (IsSet("WAYLAND_DISPLAY"))
                platforms += "wayland;";
            if (IsSet("DISPLAY"))
                platforms += "xcb;";
        }
        if (platforms.find("offscreen") == std::string::npos) {
            if (!platforms.empty() && platforms.back() != ';')
                platforms += ';';
            platforms += "offscreen";
        }
        // Qt keeps references to the arguments for the application's life.
        static std::vector<std::string> storage;
        static std::vector<char*> arguments;
        static int count = 0;
        storage.assign(
            {std::string(programName != nullptr ? programName : "TarvexServer"), "-platform", platforms});
        arguments.clear();
        for (std::string& argument : storage)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        count = static_cast<int>(storage.size());

        auto application = std::make_unique<QApplication>(count, arguments.data());
        // Qt took every locale category from the user's settings, for the rest of the process even
        // when it ends again here; stored and sent numbers keep their point.
        KeepNumbersInCLocale();
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return nullptr;
        // Boxes and the error report close without ending the server.
        QApplication::setQuitOnLastWindowClosed(false);
        return std::make_unique<CQtServerDesktop>(std::move(application));
    }
    QRV_CATCH("OpenServerDesktop()")
}

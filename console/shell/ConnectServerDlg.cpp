/*
 * Runs the dialog in which the operator picks or types a server and waits for the kernel to
 * connect. One timer keeps adding newly found servers to the box, the other polls the kernel while
 * an attempt runs. The decisions come from ConnectServer and CConnectAttempt, and this code turns
 * them into box texts, button states and notices. Connect leads through Begin and OpenConnection
 * to the polling, until a tick accepts the dialog or gives the button back. Entries of the box
 * hold indexes into m_servers, so the two must change together.
 */
#include "console/shell/ConnectServerDlg.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/KernelInterface.h"
#include "kernel/QRVException.h"

// An empty notice is replaced by the standard one, so Notify can call it unchecked. Neither timer
// starts here: the list timer waits for OnInitDialog, the attempt timer for a request. NoInsert
// keeps typed text from becoming an entry, which would have no server behind it. The activated
// signal is used because it comes from the user's choice alone, so entries that RefreshServers
// inserts do not count as a selection.
CConnectServerDialog::CConnectServerDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice)
    : CQRVDialog(kTemplateId, parent),
      m_kernel(kernel),
      m_notice(notice ? std::move(notice) : ShellNotice(ShowShellNotice)),
      m_resolver(CConnectAttempt::ResolveWithSystem) {
    QRV_TRY {
        setWindowTitle(
            ToQString(CProgramContext::Translate("lgTitle_Remote_Connection", ShellProductName())));
        setFixedSize(dialogform::Units(0, 0, 269, 92).size());
        // The first window of the remote console's start, above whatever else is open.
        setWindowFlag(Qt::WindowStaysOnTopHint);
        m_picture = new CQRVStatic(this);
        m_picture->setObjectName(QString::number(kIdPicture));
        m_picture->SetPNG(kHeaderPicture);
        m_picture->setGeometry(dialogform::Units(0, 0, 270, 43));
        m_label = new QLabel(QStringLiteral("lgLabel_Computer:"), this);
        m_label->setObjectName(QString::number(kIdComputerLabel));
        m_label->setGeometry(dialogform::Units(10, 54, 50, 8));
        m_computer = new QComboBox(this);
        m_computer->setObjectName(QString::number(kIdComputer));
        m_computer->setEditable(true);
        m_computer->setInsertPolicy(QComboBox::NoInsert);
        m_computer->setGeometry(dialogform::Units(60, 52, 200, 14));
        m_connect = new QPushButton(QStringLiteral("lgLabel_Connect"), this);
        m_connect->setObjectName(QString::number(kIdConnect));
        m_connect->setDefault(true);
        m_connect->setGeometry(dialogform::Units(150, 72, 52, 14));
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setGeometry(dialogform::Units(208, 72, 52, 14));
        m_timer = new QTimer(this);
        m_timer->setInterval(ConnectServer::kTickMilliseconds);
        connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
        // The discovery answers come after the scan that the kernel's start sent, often after
        // this dialog opened.
        m_listTimer = new QTimer(this);
        m_listTimer->setInterval(kListRefreshMs);
        connect(m_listTimer, &QTimer::timeout, this, [this] { RefreshServers(); });
        connect(m_connect, &QPushButton::clicked, this, [this] { OnConnectBtn(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_computer, &QComboBox::activated, this,
                [this](int index) { OnSelChangeServerCombo(index); });
    }
    QRV_CATCH("CConnectServerDialog::CConnectServerDialog()")
}

CConnectServerDialog::~CConnectServerDialog() = default;

// The server list and the box are cleared together because the entries refer to the list by index.
// The selection and the text are reset after the first filling, since an insert into an empty box
// may select the new entry.
BOOL CConnectServerDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_servers.clear();
        m_computer->clear();
        RefreshServers();
        m_computer->setCurrentIndex(-1);
        // The field starts empty.
        m_computer->setEditText(QString());
        m_listTimer->start();
        return 1;
    }
    QRV_CATCH("CConnectServerDialog::OnInitDialog()")
}

// Adds servers and removes none, so the indexes held by the entries stay valid while the dialog is
// open. The kernel's list is walked to its end first and the matches are copied, so later steps do
// not depend on its pointers. Without a kernel or a package the box stays as it is.
void CConnectServerDialog::RefreshServers() {
    QRV_TRY {
        const CPackage* package = CPackage::GetProgramPackage();
        if (m_kernel == nullptr || package == nullptr)
            return;
        std::vector<CAvailableServer> found;
        for (CAvailableServer* server = m_kernel->AvailableServerGetHead(); server != nullptr;
             server = m_kernel->AvailableServerGetNext())
            if (ConnectServer::IsListed(*server, *package))
                found.push_back(*server);
        const QString typed = m_computer->currentText();
        bool added = false;
        for (const CAvailableServer& server : found) {
            // Name and address together identify a server: the same name at a second address gets
            // its own entry, and a server already listed keeps the copy made when it was first
            // found.
            const std::string text = ConnectServer::ListText(server);
            if (std::any_of(m_servers.begin(), m_servers.end(), [&](const CAvailableServer& listed) {
                    return ConnectServer::ListText(listed) == text;
                }))
                continue;
            // In the order of their texts, as a sorted box keeps them; each entry names its server.
            int at = 0;
            // With ALPHA and GAMMA in the box, BETA stops at position 1. The comparison goes by
            // character codes, so capitals come before small letters.
            while (at < m_computer->count() && FromQString(m_computer->itemText(at)) <= text)
                ++at;
            // The number stored is the index the server is about to get, so it has to be taken
            // before the push_back. The third server found carries 2 even if its name puts it at
            // the top of the box.
            m_computer->insertItem(at, ToQString(text), static_cast<qulonglong>(m_servers.size()));
            m_servers.push_back(server);
            added = true;
        }
        if (added) {
            // An insert may select an entry; the operator's text stays what it was.
            if (m_computer->currentText() != typed)
                m_computer->setEditText(typed);
        }
    }
    QRV_CATCH("CConnectServerDialog::RefreshServers()")
}

// Cancel and Escape both end here. The timers stop before the notice, because a notice that runs
// its own event loop would let ticks through, and one of them could accept the dialog while it is
// being cancelled.
void CConnectServerDialog::reject() {
    QRV_TRY {
        m_timer->stop();
        m_listTimer->stop();
        Notify(NoticeIcon::Information, "lgTitle_Remote_Not_Connected",
               CProgramContext::Translate("lgMsgGeneral_Remote_Ends_Without_Server"));
        CQRVDialog::reject();
    }
    QRV_CATCH("CConnectServerDialog::reject()")
}

void CConnectServerDialog::OnSelChangeServerCombo(int index) {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (index < 0 || index >= m_computer->count() || package == nullptr)
            return;
        const qulonglong server = m_computer->itemData(index).toULongLong();
        if (server >= m_servers.size())
            return;
        ConnectServer::Choice choice = ConnectServer::ChooseServer(m_servers[server], *package);
        if (!choice.conflict.empty())
            Notify(NoticeIcon::Error, "lgTitle_Version_Conflict", choice.conflict);
        m_chosenText = choice.text;
        QTimer::singleShot(0, this, [this] { OnChangeTextMessage(); });
    }
    QRV_CATCH("CConnectServerDialog::OnSelChangeServerCombo()")
}

// The text waits in m_chosenText until this runs, so after two quick choices the later one stands.
void CConnectServerDialog::OnChangeTextMessage() {
    m_computer->setEditText(ToQString(m_chosenText));
}

// Blanks around the text are dropped, so a text of blanks counts as empty. The kernel is asked
// once, and after that OnTimer just polls. Resolving happens within this call, so the dialog does
// not respond while the resolver waits. Without a kernel the ticks still run and end in the notice
// that no connection came about.
void CConnectServerDialog::OnConnectBtn() {
    QRV_TRY {
        const std::string text = FromQString(m_computer->currentText().trimmed());
        switch (m_attempt.Begin(text, m_resolver)) {
            // The two refusals return before the button is disabled and the timer started, so the
            // operator can correct the text and try again at once.
            case CConnectAttempt::Start::Nothing:
                return;
            case CConnectAttempt::Start::Unresolvable:
                Notify(NoticeIcon::Error, "lgTitle_Unable_to_Connect",
                       CProgramContext::Translate("lgMsgGeneral_Unknown_Computer", text));
                return;
            case CConnectAttempt::Start::Requested:
                break;
        }
        m_connect->setEnabled(false);
        if (m_kernel != nullptr)
            m_kernel->OpenConnection(m_attempt.GetServerAddress());
        m_timer->start();
    }
    QRV_CATCH("CConnectServerDialog::OnConnectBtn()")
}

// A missing kernel counts as not connected, so the attempt runs out instead of failing.
void CConnectServerDialog::OnTimer() {
    QRV_TRY {
        const bool connected = m_kernel != nullptr && m_kernel->IsConnected() != 0;
        switch (m_attempt.OnTick(connected)) {
            // Ends through done() and not reject(), which would announce that there is no
            // connection.
            case CConnectAttempt::Tick::Connected:
                m_timer->stop();
                m_listTimer->stop();
                done(Accepted);
                break;
            // The timer stops before the notice, so no tick arrives while it is open, and Connect
            // comes back once it returns. The list timer keeps running for the next try.
            case CConnectAttempt::Tick::GaveUp:
                m_timer->stop();
                Notify(NoticeIcon::Error, "lgTitle_Unable_to_Connect",
                       CProgramContext::Translate("lgMsgGeneral_Unable_to_Connect_to_Remote_Server"));
                m_connect->setEnabled(true);
                break;
            // A tick without a running attempt has nothing to wait for and switches its own timer
            // off.
            case CConnectAttempt::Tick::Idle:
                m_timer->stop();
                break;
            case CConnectAttempt::Tick::Wait:
                break;
        }
    }
    QRV_CATCH("CConnectServerDialog::OnTimer()")
}

// Fills the whole dialog with white; the child widgets paint themselves over it.
void CConnectServerDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

// The caption comes as a translation key and is translated here, while the text must already be
// translated.
void CConnectServerDialog::Notify(NoticeIcon icon, const char* captionKey, const std::string& text) {
    m_notice(this, icon, CProgramContext::Translate(captionKey), text);
}

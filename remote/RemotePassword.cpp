/*
 * Has the server check the operator's password by challenge and proof, so that the messages sent
 * here carry a computed proof instead of the text. The dialog passes what was typed to the
 * module's Check, which asks the server for a challenge, answers it and hands the result back
 * through a callback to OnAnswer. One check runs at a time, and a set m_callback marks it. The
 * module may start, or learn the server's address, later than the operator presses OK; both delays
 * are bridged by waiting.
 */
#include "remote/RemotePassword.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "common/ProgramContext.h"
#include "console/shell/Tarvex.h"
#include "controls/DialogForm.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/Format.h"
#include "kernel/KernelInterface.h"
#include "kernel/KernelMessageId.h"
#include "kernel/ModuleContainer.h"
#include "kernel/PasswordCheck.h"
#include "kernel/QRVException.h"

namespace {

CBaseModule* CreatePasswordModule() {
    return new CRemotePasswordModule();
}

// Overwrites the bytes before they go back to the heap.
void WipeText(std::string& text) {
    // Writes through a volatile pointer must be carried out; the compiler could drop a plain fill
    // of memory that is not read again. The loop comes before clear(), which sets the size it runs
    // to back to 0.
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
    text.shrink_to_fit();
}

}  // namespace

// ---- CRemotePasswordModule ----------------------------------------------------------------------

ModuleInformation CRemotePasswordModule::GetModuleInformation() {
    // Package number and versions are taken from the console module's own information, so the two
    // cannot drift apart.
    const ModuleInformation console = CTarvex::GetModuleInformation();
    return MakeModuleInformation(console.packageNumber, kModuleType, kName, console.kernelVersion,
                                 console.moduleVersion, 1, &CreatePasswordModule);
}

// Null until the module is registered and its container reports it running, which is why the
// dialog repeats the lookup.
CRemotePasswordModule* CRemotePasswordModule::Find(CKernelInterface& kernel) {
    CModuleContainer* container = kernel.ModuleFind(kModuleType);
    if (container == nullptr || !container->GetRunning())
        return nullptr;
    return dynamic_cast<CRemotePasswordModule*>(container->GetModule());
}

// Registers the module the first time only; a later call just asks for the start again.
void CRemotePasswordModule::Start(CKernelInterface& kernel) {
    QRV_TRY {
        if (kernel.ModuleFind(kModuleType) == nullptr)
            kernel.RegisterModule(GetModuleInformation());
        kernel.StartStopModule(kModuleType, 1);
    }
    QRV_CATCH("CRemotePasswordModule::Start()")
}

CRemotePasswordModule::CRemotePasswordModule() = default;

// Covers a module that is destroyed between Check and the challenge, with the typed text still
// held.
CRemotePasswordModule::~CRemotePasswordModule() {
    Wipe();
}

void CRemotePasswordModule::Wipe() {
    WipeText(m_typed);
}

// A call during a running check is dropped and its callback is not called, so a caller must wait
// for the first answer, as the dialog does with m_waiting.
void CRemotePasswordModule::Check(std::string typed, Callback callback) {
    QRV_TRY {
        if (m_callback) {
            WipeText(typed);
            return;
        }
        m_typed = std::move(typed);
        WipeText(typed);
        m_callback = std::move(callback);
        m_challengeSent = false;
        SendChallenge();
    }
    QRV_CATCH("CRemotePasswordModule::Check()")
}

// Called from both Check and OnModifyModule, and sends when the later of the two conditions is
// met. If OK is pressed before the server's module is announced, Check leaves the request standing
// and the announcement sends it. m_challengeSent keeps it to one request for each check.
void CRemotePasswordModule::SendChallenge() {
    QRV_TRY {
        if (!m_callback || m_challengeSent || !m_serverKnown)
            return;
        m_challengeSent = true;
        Send(KernelMessage::PasswordChallenge, kKernelModuleType, m_serverProcess, m_serverComputer);
    }
    QRV_CATCH("CRemotePasswordModule::SendChallenge()")
}

// Keeps the address from the first announcement of a present server module. Later announcements
// and departures change nothing, so the exchange stays with one server for the life of this
// module.
void CRemotePasswordModule::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress,
                                           int present) {
    QRV_TRY {
        if (moduleType != kServerModuleType || present == 0 || m_serverKnown)
            return;
        m_serverKnown = true;
        m_serverProcess = processId;
        m_serverComputer = computerAddress;
        SendChallenge();
    }
    QRV_CATCH("CRemotePasswordModule::OnModifyModule()")
}

// The result is null on every path: answers go out through Send, not as a returned message.
std::unique_ptr<CMessage> CRemotePasswordModule::ProcessMessage(CMessage& message) {
    QRV_TRY {
        // Only the server's kernel speaks the exchange.
        if (message.GetSourceType() != kKernelModuleType || !m_serverKnown ||
            message.GetSourceComputer() != m_serverComputer)
            return nullptr;
        if (message.GetCode() == KernelMessage::PasswordChallenge)
            OnChallenge(message);
        else if (message.GetCode() == KernelMessage::PasswordResult)
            OnResult(message);
        return nullptr;
    }
    QRV_CATCH("CRemotePasswordModule::ProcessMessage()")
}

// Ignores a challenge that no check has asked for. The fields are read in the order required,
// iterations, salt, nonce, and the last three only when a password is required. The typed text is
// needed for the proof alone and is wiped before the proof is sent.
void CRemotePasswordModule::OnChallenge(CMessage& message) {
    QRV_TRY {
        if (!m_callback || !m_challengeSent)
            return;
        int required = 0;
        message >> required;
        if (required == 0) {
            // Nothing to prove (the server has no password after all, or this console passed).
            Finish({true, CPasswordCheck::kAttempts});
            return;
        }
        DWORD iterations = 0;
        std::vector<BYTE> salt;
        std::vector<BYTE> nonce;
        message >> iterations >> salt >> nonce;
        // A challenge no proof can answer gets an empty one: the server refuses it and counts it.
        const std::vector<BYTE> proof = CPasswordCheck::ComputeProof(m_typed, iterations, salt, nonce);
        Wipe();
        auto check = std::make_unique<CMessage>(KernelMessage::PasswordCheck, kKernelModuleType,
                                                m_serverProcess, m_serverComputer);
        *check << proof;
        Send(std::move(check));
    }
    QRV_CATCH("CRemotePasswordModule::OnChallenge()")
}

// The message carries two numbers, the verdict and the tries the server still grants: 0 and 2
// become a refusal with two tries left.
void CRemotePasswordModule::OnResult(CMessage& message) {
    QRV_TRY {
        if (!m_callback)
            return;
        int accepted = 0;
        int left = 0;
        message >> accepted >> left;
        Finish({accepted != 0, left});
    }
    QRV_CATCH("CRemotePasswordModule::OnResult()")
}

// All state is reset before the callback runs, because the callback may open a message box with
// its own event loop or lead to the next Check, which would be dropped if m_callback were still
// set.
void CRemotePasswordModule::Finish(Answer answer) {
    Wipe();
    m_challengeSent = false;
    Callback callback = std::move(m_callback);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly; the
    // other methods test it.
    m_callback = nullptr;
    if (callback)
        callback(answer);
}

// ---- CPasswordDialog ----------------------------------------------------------------------------

CPasswordDialog::CPasswordDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice)
    : CQRVDialog(kTemplateId, parent),
      m_kernel(kernel),
      m_notice(notice ? std::move(notice) : ShellNotice(ShowShellNotice)) {
    // The child widgets belong to the dialog, and Qt deletes them with it. The line shown during a
    // check takes units 45 to 54, between the picture's end at 43 and the password box at 55, so
    // showing it moves nothing.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Specify_Password"));
        setFixedSize(dialogform::Units(0, 0, 269, 94).size());
        m_picture = new CQRVStatic(this);
        m_picture->SetPNG(kHeaderPicture);
        m_picture->setGeometry(dialogform::Units(0, 0, 270, 43));
        m_label = new QLabel(QStringLiteral("lgLabel_Password:"), this);
        m_label->setGeometry(dialogform::Units(5, 58, 48, 8));
        m_password = new QLineEdit(this);
        m_password->setObjectName(QString::number(kIdPassword));
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setGeometry(dialogform::Units(55, 55, 115, 14));
        m_checking = new QLabel(QStringLiteral("lgLabel_Checking_Password"), this);
        m_checking->setObjectName(QStringLiteral("Checking"));
        m_checking->setGeometry(dialogform::Units(5, 45, 259, 9));
        m_checking->hide();
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setDefault(true);
        m_ok->setGeometry(dialogform::Units(55, 75, 55, 14));
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setGeometry(dialogform::Units(115, 75, 55, 14));
        m_look = new QTimer(this);
        m_look->setInterval(kLookMs);
        connect(m_look, &QTimer::timeout, this, [this] { SendPending(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        // System-modal: nothing of the console is worked with before the server has answered.
        setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    QRV_CATCH("CPasswordDialog::CPasswordDialog()")
}

// Text is still pending here if the dialog ends before a checker was found.
CPasswordDialog::~CPasswordDialog() {
    WipeText(m_pending);
}

BOOL CPasswordDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_password->clear();
        m_password->setFocus();
        return 1;
    }
    QRV_CATCH("CPasswordDialog::OnInitDialog()")
}

// A checker set in m_checker goes first. Otherwise the module is looked up anew on each call, and
// null means "not yet" rather than failure.
CPasswordChecker* CPasswordDialog::FindChecker() const {
    if (m_checker != nullptr)
        return m_checker;
    return m_kernel != nullptr ? CRemotePasswordModule::Find(*m_kernel) : nullptr;
}

// An empty box is sent like any other text, so it can cost a try. Further presses are ignored
// until OnAnswer clears the waiting state.
void CPasswordDialog::OnOK() {
    QRV_TRY {
        if (m_waiting)
            return;
        m_pending = FromQString(m_password->text());
        // The box keeps nothing of it while the answer is awaited.
        m_password->clear();
        SetWaiting(true);
        SendPending();
    }
    QRV_CATCH("CPasswordDialog::OnOK()")
}

// Runs from OnOK and again from each tick of m_look. The text stays in m_pending until a checker
// exists, then moves to it and the timer stops.
void CPasswordDialog::SendPending() {
    QRV_TRY {
        CPasswordChecker* checker = FindChecker();
        if (checker == nullptr) {
            // The check module starts with the dialog; it is looked for again shortly.
            m_look->start();
            return;
        }
        m_look->stop();
        QPointer<CPasswordDialog> self(this);
        std::string typed = std::move(m_pending);
        WipeText(m_pending);
        checker->Check(std::move(typed), [self](CPasswordChecker::Answer answer) {
            // The operator can cancel while the check runs; the guarded pointer is null once the
            // dialog is destroyed, and the late answer is dropped.
            if (self)
                self->OnAnswer(answer);
        });
    }
    QRV_CATCH("CPasswordDialog::SendPending()")
}

// The dialog and the server each count the tries, and whichever runs out first ends the step. With
// 2 left here but 0 reported by the server, the refusal is the last one, and m_attemptsLeft is set
// to 0 so that StartModules reports it and shuts down.
void CPasswordDialog::OnAnswer(CPasswordChecker::Answer answer) {
    QRV_TRY {
        SetWaiting(false);
        if (answer.accepted) {
            done(Accepted);
            return;
        }
        --m_attemptsLeft;
        // The last refusal ends the program: the box says so rather than asking for another try.
        const bool last = m_attemptsLeft <= 0 || answer.attemptsLeft <= 0;
        m_telling = true;
        m_notice(this, NoticeIcon::Error, CProgramContext::Translate("lgTitle_Password_Incorrect"),
                 last ? CProgramContext::Translate("lgMsgGeneral_Password_Refused_Last")
                      : CProgramContext::Translate("lgMsgGeneral_Password_Incorrect"));
        m_telling = false;
        if (last)
            m_attemptsLeft = 0;
        if (last || m_connectionEnded) {
            // Also reached with tries left, when the connection ended while the notice was on
            // screen: there is no server left to ask again.
            done(Rejected);
            return;
        }
        m_password->setFocus();
    }
    QRV_CATCH("CPasswordDialog::OnAnswer()")
}

// Called through the hold that StartModules places on the frame. The flag is set in both cases,
// since StartModules reads it to tell a lost connection from a cancel.
void CPasswordDialog::OnConnectionEnded() {
    QRV_TRY {
        m_connectionEnded = true;
        // A refusal on screen is read first; OnAnswer ends the dialog after it.
        if (!m_telling)
            done(Rejected);
    }
    QRV_CATCH("CPasswordDialog::OnConnectionEnded()")
}

// Cancel stays enabled, so the operator can leave during a long check. Disabling the password box
// takes the keyboard focus from it, which OnAnswer gives back after a refusal.
void CPasswordDialog::SetWaiting(bool waiting) {
    m_waiting = waiting;
    m_ok->setEnabled(!waiting);
    m_password->setEnabled(!waiting);
    // Greyed without a word would look like a hang: the check can take seconds after a refusal.
    m_checking->setVisible(waiting);
    if (waiting)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

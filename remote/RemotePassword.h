// The remote console's password step: a server on another computer routes nothing of this
// console until it has shown that it knows the server password, and the password itself never
// crosses the network. The server's kernel sends a challenge (its stored salt and iterations and a
// fresh nonce); this console answers with CPasswordCheck::ComputeProof of the typed text; the
// server decides and answers accepted or refused (see kernel/PasswordCheck.h for the exchange).
//
// CRemotePasswordModule: the module (type 57, on the user-interface thread) that speaks the
// exchange with the server's kernel. The remote console registers and starts it once the server's
// module configuration has arrived, before the console module, which the server would not serve
// yet. It learns the server's process from the result manager's module notice.
//
// CPasswordDialog: asks for the password. OK sends the typed text to the check and waits for the
// answer with its buttons disabled and a line saying that the password is being checked; accepted ends the
// dialog with OK; refused tells the operator and takes one of its three attempts, the third ending the dialog
// as cancelled (the refusal told first: the server ends the connection right after its third answer, and the
// frame holds that end until the dialog is done). A connection that ends otherwise ends the dialog as
// cancelled, once a refusal on screen has been read. The typed text is cleared from the box and from every
// copy once its proof is made; it is never logged or kept.
//
// Ownership: the kernel owns the module's container; the dialog borrows the kernel, the look and
// a checker. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPointer>

#include <functional>
#include <string>
#include <vector>

#include "console/shell/ShellDialogs.h"
#include "controls/QRVDialog.h"
#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"

class CKernelInterface;
class CQRVStatic;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// What the password dialog asks of the check.
class CPasswordChecker {
public:
    struct Answer {
        bool accepted = false;
        // What the server still allows on this connection.
        int attemptsLeft = 0;
    };
    using Callback = std::function<void(Answer answer)>;

    virtual ~CPasswordChecker() = default;
    // Checks the typed text (taken and wiped); the answer arrives later at `callback`, once. A
    // check that is under way is not interrupted: the new one waits for nothing and is dropped.
    virtual void Check(std::string typed, Callback callback) = 0;
};

class CRemotePasswordModule : public CBaseModule, public CPasswordChecker {
public:
    static constexpr WORD kModuleType = 57;
    static constexpr const char* kName = "TarvexRemotePassword";
    // The server's module whose process is the server's.
    static constexpr WORD kServerModuleType = 5;

    static ModuleInformation GetModuleInformation();
    // The running module of the kernel's own process, or null.
    static CRemotePasswordModule* Find(CKernelInterface& kernel);
    // Registered once, then started (a running module ignores the start).
    static void Start(CKernelInterface& kernel);

    CRemotePasswordModule();
    ~CRemotePasswordModule() override;

    // CPasswordChecker. Sent once the server's process is known.
    void Check(std::string typed, Callback callback) override;
    bool IsChecking() const { return static_cast<bool>(m_callback); }

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int present) override;

private:
    void SendChallenge();
    void OnChallenge(CMessage& message);
    void OnResult(CMessage& message);
    void Finish(Answer answer);
    void Wipe();

    std::string m_typed;
    Callback m_callback;
    bool m_challengeSent = false;
    bool m_serverKnown = false;
    DWORD m_serverProcess = 0;
    DWORD m_serverComputer = 0;
};

class CPasswordDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 165;
    static constexpr int kIdPassword = 236;
    static constexpr DWORD kHeaderPicture = 228;
    static constexpr int kAttempts = 3;
    // How often the dialog looks for the check module that has not started yet.
    static constexpr int kLookMs = 20;

    // Null notice: message boxes.
    CPasswordDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice = nullptr);
    ~CPasswordDialog() override;

    // Tests check without a server (not owned); default: the kernel's check module.
    void SetChecker(CPasswordChecker* checker) { m_checker = checker; }
    // Where the refusals go (tests record them).
    void SetNotice(ShellNotice notice) { m_notice = std::move(notice); }

    BOOL OnInitDialog() override;
    void OnOK();

    // The connection to the server has ended: no answer comes any more.
    void OnConnectionEnded();
    bool HasConnectionEnded() const { return m_connectionEnded; }

    int GetAttemptsLeft() const { return m_attemptsLeft; }
    bool IsWaiting() const { return m_waiting; }
    QLineEdit* GetPasswordBox() const { return m_password; }
    QLabel* GetCheckingLabel() const { return m_checking; }
    QPushButton* GetOKButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

private:
    void SendPending();
    void OnAnswer(CPasswordChecker::Answer answer);
    void SetWaiting(bool waiting);
    CPasswordChecker* FindChecker() const;

    CKernelInterface* m_kernel;
    ShellNotice m_notice;
    CPasswordChecker* m_checker = nullptr;
    int m_attemptsLeft = kAttempts;
    bool m_waiting = false;
    bool m_telling = false;
    bool m_connectionEnded = false;
    std::string m_pending;
    CQRVStatic* m_picture = nullptr;
    QLabel* m_label = nullptr;
    // "Checking the password ...", shown while the answer is awaited.
    QLabel* m_checking = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_look = nullptr;
};

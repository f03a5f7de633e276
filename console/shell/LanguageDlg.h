// CLanguageDialog and CSetPasswordDialog: the Help menu's choice of the user-interface language
// and the Tools menu's server password. Neither stores anything itself: each hands its result to
// the kernel (ModifyLanguage, ModifyPassword), which passes it on to the connected server. What
// they decide lives in LanguagePassword.h.
//
// Language: the package's languages in its order, the current one selected; OK (enabled only
// with a selection) sends the chosen id and tells the operator to restart the program.
//
// Password: a ticked box enables the two masked entries, which must match; an unticked box sends
// the empty password (none required). The boxes always open empty. While the server has a
// password, a third masked entry asks for the current one, checked against what this console
// keeps. After a change this console keeps only the new password's protected form.
//
// Ownership: the kernel and the look are lent and outlive the dialogs. Threads: the
// user-interface thread only.
#pragma once

#include "console/shell/ShellDialogs.h"
#include "controls/QRVDialog.h"

class CKernelInterface;
class CQRVStatic;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLanguageDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 163;
    static constexpr int kIdList = 200;
    static constexpr int kIdLabel = 201;
    static constexpr int kIdPicture = 229;
    static constexpr DWORD kPicture = 231;

    // Null notice: message boxes.
    CLanguageDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice = nullptr);
    ~CLanguageDialog() override;

    BOOL OnInitDialog() override;
    void OnOK();

    QComboBox* GetList() const { return m_list; }
    QPushButton* GetOKButton() const { return m_ok; }

private:
    void OnSelectionChanged();

    CKernelInterface* m_kernel;
    ShellNotice m_notice;
    CQRVStatic* m_picture = nullptr;
    QLabel* m_label = nullptr;
    QComboBox* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

class CSetPasswordDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 164;
    static constexpr int kIdPassword = 236;
    static constexpr int kIdConfirmation = 237;
    static constexpr int kIdCheck = 238;
    static constexpr DWORD kHeaderPicture = 228;

    // Null notice: message boxes.
    CSetPasswordDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice = nullptr);
    ~CSetPasswordDialog() override;

    BOOL OnInitDialog() override;
    void OnEnablePasswordCheck();
    void OnOK();

    QCheckBox* GetCheck() const { return m_check; }
    QLineEdit* GetCurrent() const { return m_current; }
    QLineEdit* GetPassword() const { return m_password; }
    QLineEdit* GetConfirmation() const { return m_confirmation; }
    QPushButton* GetOKButton() const { return m_ok; }

private:
    bool IsPasswordSet() const;

    CKernelInterface* m_kernel;
    ShellNotice m_notice;
    CQRVStatic* m_picture = nullptr;
    QCheckBox* m_check = nullptr;
    QLabel* m_currentLabel = nullptr;
    QLineEdit* m_current = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_confirmationLabel = nullptr;
    QLineEdit* m_confirmation = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

#include "console/shell/LanguageDlg.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/shell/LanguagePassword.h"
#include "controls/DialogForm.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/KernelInterface.h"
#include "kernel/QRVException.h"

namespace {

QLineEdit* MakePasswordBox(QWidget* parent, int id) {
    auto* box = new QLineEdit(parent);
    if (id != 0)
        box->setObjectName(QString::number(id));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

}  // namespace

CLanguageDialog::CLanguageDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice)
    : CQRVDialog(kTemplateId, parent),
      m_kernel(kernel),
      m_notice(notice ? std::move(notice) : ShellNotice(ShowShellNotice)) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Select_Language"));
        setFixedSize(dialogform::Units(0, 0, 191, 68).size());
        m_picture = new CQRVStatic(this);
        m_picture->setObjectName(QString::number(kIdPicture));
        m_picture->SetPNG(kPicture);
        m_picture->setGeometry(dialogform::Units(5, 10, 35, 30));
        m_label = new QLabel(QStringLiteral("lgLabel_Select_Language"), this);
        m_label->setObjectName(QString::number(kIdLabel));
        m_label->setGeometry(dialogform::Units(50, 13, 135, 10));
        m_list = new QComboBox(this);
        m_list->setObjectName(QString::number(kIdList));
        m_list->setGeometry(dialogform::Units(50, 25, 135, 14));
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setDefault(true);
        m_ok->setGeometry(dialogform::Units(80, 50, 50, 14));
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setGeometry(dialogform::Units(135, 50, 50, 14));
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_list, &QComboBox::currentIndexChanged, this, [this] { OnSelectionChanged(); });
    }
    QRV_CATCH("CLanguageDialog::CLanguageDialog()")
}

CLanguageDialog::~CLanguageDialog() = default;

BOOL CLanguageDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_list->clear();
        if (const CPackage* package = CPackage::GetProgramPackage()) {
            const LanguageChoice::List list = LanguageChoice::Build(*package);
            for (const LanguageChoice::Entry& entry : list.entries)
                m_list->addItem(ToQString(entry.name), QVariant::fromValue<quint32>(entry.id));
            m_list->setCurrentIndex(list.selected);
        }
        OnSelectionChanged();
        return 1;
    }
    QRV_CATCH("CLanguageDialog::OnInitDialog()")
}

void CLanguageDialog::OnSelectionChanged() {
    m_ok->setEnabled(LanguageChoice::CanAccept(m_list->currentIndex()));
}

void CLanguageDialog::OnOK() {
    QRV_TRY {
        const int selected = m_list->currentIndex();
        const CPackage* package = CPackage::GetProgramPackage();
        if (!LanguageChoice::CanAccept(selected) || package == nullptr)
            return;
        const DWORD id = m_list->itemData(selected).value<quint32>();
        const std::string name = FromQString(m_list->itemText(selected));
        if (m_kernel != nullptr)
            m_kernel->ModifyLanguage(id);
        m_notice(this, NoticeIcon::Information, CProgramContext::Translate("lgTitle_Restart"),
                 LanguageChoice::RestartNotice(*package, name));
        done(Accepted);
    }
    QRV_CATCH("CLanguageDialog::OnOK()")
}

CSetPasswordDialog::CSetPasswordDialog(QWidget* parent, CKernelInterface* kernel, ShellNotice notice)
    : CQRVDialog(kTemplateId, parent),
      m_kernel(kernel),
      m_notice(notice ? std::move(notice) : ShellNotice(ShowShellNotice)) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgLabel_Specify_Password"));
        m_picture = new CQRVStatic(this);
        m_picture->SetPNG(kHeaderPicture);
        m_picture->setGeometry(dialogform::Units(0, 0, 270, 43));
        m_check = new QCheckBox(QStringLiteral("Password"), this);
        m_check->setObjectName(QString::number(kIdCheck));
        m_currentLabel = new QLabel(QStringLiteral("lgLabel_Current_Password:"), this);
        m_current = MakePasswordBox(this, 0);
        m_passwordLabel = new QLabel(QStringLiteral("lgLabel_Password:"), this);
        m_password = MakePasswordBox(this, kIdPassword);
        m_confirmationLabel = new QLabel(QStringLiteral("lgLabel_Confirm_Password:"), this);
        m_confirmation = MakePasswordBox(this, kIdConfirmation);
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setDefault(true);
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        connect(m_check, &QCheckBox::clicked, this, [this] { OnEnablePasswordCheck(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QRV_CATCH("CSetPasswordDialog::CSetPasswordDialog()")
}

CSetPasswordDialog::~CSetPasswordDialog() = default;

bool CSetPasswordDialog::IsPasswordSet() const {
    const CPackage* package = CPackage::GetProgramPackage();
    return (m_kernel != nullptr && m_kernel->IsServerPasswordSet() != 0) ||
           (package != nullptr && !package->GetServerPassword().empty());
}

BOOL CSetPasswordDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_check->setText(
            ToQString(CProgramContext::Translate("lgLabel_Set_Remote_Password", ShellProductName())));
        const bool set = IsPasswordSet();
        // The current password's row sits under the picture only while there is one to ask for.
        const int shift = set ? 21 : 0;
        m_currentLabel->setVisible(set);
        m_current->setVisible(set);
        // The labels are wider than the template's, so that longer translations fit.
        m_currentLabel->setGeometry(dialogform::Units(10, 53, 82, 8));
        m_current->setGeometry(dialogform::Units(95, 50, 125, 14));
        m_check->setGeometry(dialogform::Units(10, 50 + shift, 250, 10));
        m_passwordLabel->setGeometry(dialogform::Units(10, 68 + shift, 82, 8));
        m_password->setGeometry(dialogform::Units(95, 65 + shift, 125, 14));
        m_confirmationLabel->setGeometry(dialogform::Units(10, 89 + shift, 82, 8));
        m_confirmation->setGeometry(dialogform::Units(95, 86 + shift, 125, 14));
        m_ok->setGeometry(dialogform::Units(110, 105 + shift, 52, 14));
        m_cancel->setGeometry(dialogform::Units(168, 105 + shift, 52, 14));
        setFixedSize(dialogform::Units(0, 0, 269, 126 + shift).size());
        // The password is never shown again: the boxes open empty, ticked while one is set.
        m_current->clear();
        m_password->clear();
        m_confirmation->clear();
        m_check->setChecked(set);
        OnEnablePasswordCheck();
        if (set)
            m_current->setFocus();
        return 1;
    }
    QRV_CATCH("CSetPasswordDialog::OnInitDialog()")
}

void CSetPasswordDialog::OnEnablePasswordCheck() {
    const bool ticked = m_check->isChecked();
    m_password->setEnabled(ticked);
    m_confirmation->setEnabled(ticked);
    m_passwordLabel->setEnabled(ticked);
    m_confirmationLabel->setEnabled(ticked);
}

void CSetPasswordDialog::OnOK() {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        PasswordEntry::Input input;
        input.passwordSet = IsPasswordSet();
        input.connected = m_kernel != nullptr && m_kernel->IsConnected() != 0;
        input.protect = m_check->isChecked();
        input.current = FromQString(m_current->text());
        input.password = FromQString(m_password->text());
        input.confirmation = FromQString(m_confirmation->text());
        const PasswordEntry::Result result =
            PasswordEntry::Decide(input, [package](const std::string& typed) {
                return package != nullptr && package->CheckServerPassword(typed);
            });
        if (result.outcome != PasswordEntry::Outcome::Send) {
            const PasswordEntry::Refusal refusal = PasswordEntry::RefusalOf(result.outcome);
            m_notice(this, NoticeIcon::Warning, CProgramContext::Translate(refusal.caption),
                     CProgramContext::Translate(refusal.text));
            return;
        }
        m_kernel->ModifyPassword(result.password);
        // What the console keeps from now on: the protected form only (empty: none).
        if (package != nullptr)
            package->SetServerPassword(result.password);
        done(Accepted);
    }
    QRV_CATCH("CSetPasswordDialog::OnOK()")
}

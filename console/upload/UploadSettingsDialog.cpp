#include "console/upload/UploadSettingsDialog.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "console/shell/ConsoleMenus.h"
#include "console/shell/ShellDialogs.h"
#include "console/upload/UploadDialogParts.h"
#include "console/upload/UploadDialogs.h"
#include "controls/DialogForm.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

using uploaddialog::MakeLabel;
using uploaddialog::MakeLine;

constexpr COLORREF kLinkColour = 0x800000;  // RGB(0, 0, 128)
constexpr int kHeaderHeight = 40;

}  // namespace

CUploadSettingsDialog::CUploadSettingsDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Vexola_Account_Settings"));
        setFixedSize(dialogform::Units(0, 0, 350, 228).size());
        m_logo = new CQRVStatic(this);
        m_logo->setObjectName(QString::number(kIdLogo));
        m_logo->setAlignment(Qt::AlignRight);
        m_logo->setGeometry(dialogform::Units(250, 0, 100, kHeaderHeight));
        m_title = new CQRVStatic(QStringLiteral("lgLabel_Account_Settings"), this);
        m_title->setObjectName(QString::number(kIdTitle));
        m_title->setGeometry(dialogform::Units(10, 6, 230, 10));
        m_subtitle = new CQRVStatic(QStringLiteral("lgLabel_Account_Settings_Details"), this);
        m_subtitle->setObjectName(QString::number(kIdSubtitle));
        m_subtitle->setGeometry(dialogform::Units(20, 20, 230, 10));
        MakeLine(dialogform::Units(0, kHeaderHeight, 350, 2), this);
        QLabel* info = MakeLabel("lgLabel_Vexola_Info", dialogform::Units(10, 50, 330, 50), this);
        info->setWordWrap(true);
        info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        MakeLabel("lgLabel_UserName:", dialogform::Units(10, 112, 70, 10), this);
        m_user = new QLineEdit(this);
        m_user->setObjectName(QString::number(kIdUser));
        m_user->setGeometry(dialogform::Units(85, 110, 150, 13));
        MakeLabel("lgLabel_Password:", dialogform::Units(10, 132, 70, 10), this);
        m_password = new QLineEdit(this);
        m_password->setObjectName(QString::number(kIdPassword));
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setGeometry(dialogform::Units(85, 130, 150, 13));
        m_newUser = new CQRVStatic(QStringLiteral("lgLabel_New_User"), this);
        m_newUser->setObjectName(QString::number(kIdNewUser));
        m_newUser->setGeometry(dialogform::Units(10, 158, 250, 20));
        m_newUser->setCursor(Qt::PointingHandCursor);
        MakeLine(dialogform::Units(10, 190, 330, 2), this);
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setDefault(true);
        m_ok->setGeometry(dialogform::Units(232, 202, 50, 14));
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setGeometry(dialogform::Units(290, 202, 50, 14));
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_newUser, &CQRVStatic::Clicked, this, [this] { OnNewStatic(); });
    }
    QRV_CATCH("CUploadSettingsDialog::CUploadSettingsDialog()")
}

CUploadSettingsDialog::~CUploadSettingsDialog() = default;

void CUploadSettingsDialog::Initialize(CRMComm* client, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
    }
    QRV_CATCH("CUploadSettingsDialog::Initialize()")
}

BOOL CUploadSettingsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_logo->SetPNG(kIdLogo);
        if (CQRVInterface* look = GetInterface(); look != nullptr) {
            if (look->GetBoldFont().IsCreated())
                m_title->setFont(look->GetBoldFont().GetFont());
            if (look->GetBoldUnderlineFont().IsCreated())
                m_newUser->setFont(look->GetBoldUnderlineFont().GetFont());
        } else {
            QFont bold = m_title->font();
            bold.setBold(true);
            m_title->setFont(bold);
            bold.setUnderline(true);
            m_newUser->setFont(bold);
        }
        m_title->SetBGColor(0xFFFFFF);
        m_subtitle->SetBGColor(0xFFFFFF);
        m_newUser->SetFGColor(kLinkColour);
        ReadSettings();
        return 1;
    }
    QRV_CATCH("CUploadSettingsDialog::OnInitDialog()")
}

void CUploadSettingsDialog::ReadSettings() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        const std::optional<CVexolaAccount> account = CVexolaAccount::Read(*m_client, ProgramAccountKey());
        if (!account)
            return;
        m_user->setText(ToQString(account->user));
        m_password->setText(ToQString(account->password));
    }
    QRV_CATCH("CUploadSettingsDialog::ReadSettings()")
}

void CUploadSettingsDialog::WriteSettings() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        CVexolaAccount account;
        account.user = FromQString(m_user->text());
        account.password = FromQString(m_password->text());
        account.Write(*m_client, ProgramAccountKey());
    }
    QRV_CATCH("CUploadSettingsDialog::WriteSettings()")
}

void CUploadSettingsDialog::OnNewStatic() {
    QRV_TRY {
        const std::string address = ProgramVexolaService().registerAddress;
        // Only a web address goes to the shell: anything else could make it run something.
        if (!OnlineService::IsWebAddress(address))
            return;
        if (m_opener)
            m_opener(address);
        else
            QDesktopServices::openUrl(QUrl(ToQString(address)));
    }
    QRV_CATCH("CUploadSettingsDialog::OnNewStatic()")
}

void CUploadSettingsDialog::OnOK() {
    QRV_TRY {
        WriteSettings();
        done(Accepted);
    }
    QRV_CATCH("CUploadSettingsDialog::OnOK()")
}

void CUploadSettingsDialog::OnCancel() {
    QRV_TRY {
        done(Rejected);
    }
    QRV_CATCH("CUploadSettingsDialog::OnCancel()")
}

void CUploadSettingsDialog::paintEvent(QPaintEvent*) {
    uploaddialog::PaintHeaderBand(*this, kHeaderHeight);
}

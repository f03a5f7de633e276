#include "console/upload/LiveUploadDialog.h"

#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "console/shell/ShellDialogs.h"
#include "console/upload/UploadDialogParts.h"
#include "console/upload/UploadDialogs.h"
#include "console/upload/UploadSettingsDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

using uploaddialog::MakeLabel;
using uploaddialog::MakeLine;

constexpr int kHeaderHeight = 40;

}  // namespace

CLiveUploadDialog::CLiveUploadDialog(CVexolaService service, LiveUploadControlSettings settings,
                                     QWidget* parent)
    : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        m_control = std::make_unique<CLiveUploadControl>(
            *this, std::move(service), std::move(settings), [this]() -> std::optional<CVexolaAccount> {
                if (m_client == nullptr)
                    return std::nullopt;
                return CVexolaAccount::Read(*m_client, ProgramAccountKey());
            });
        setWindowTitle(QStringLiteral("lgTitle_Live_Upload"));
        setModal(false);
        setFixedSize(dialogform::Units(0, 0, 390, 284).size());
        m_logo = new CQRVStatic(this);
        m_logo->setObjectName(QString::number(kIdLogo));
        m_logo->setAlignment(Qt::AlignRight);
        m_logo->setGeometry(dialogform::Units(290, 0, 100, kHeaderHeight));
        m_title = new CQRVStatic(QStringLiteral("lgLabel_Live_Upload"), this);
        m_title->setObjectName(QString::number(kIdTitle));
        m_title->setGeometry(dialogform::Units(10, 6, 270, 10));
        m_subtitle = new CQRVStatic(QStringLiteral("lgLabel_Live_Upload_Info"), this);
        m_subtitle->setObjectName(QString::number(kIdSubtitle));
        m_subtitle->setGeometry(dialogform::Units(20, 20, 270, 10));
        MakeLine(dialogform::Units(0, kHeaderHeight, 390, 2), this);
        m_enable = new QCheckBox(QStringLiteral("lgButton_Enable_Live_Result_Upload"), this);
        m_enable->setObjectName(QString::number(kIdEnable));
        m_enable->setGeometry(dialogform::Units(10, 54, 250, 12));
        m_enable->setEnabled(false);
        m_account = new QPushButton(QStringLiteral("lgMenu_Account_Settings"), this);
        m_account->setObjectName(QString::number(kIdAccount));
        m_account->setGeometry(dialogform::Units(290, 52, 90, 14));
        auto* general = new QGroupBox(QStringLiteral("lgLabel_General"), this);
        general->setGeometry(dialogform::Units(10, 80, 370, 150));
        MakeLabel("lgLabel_Status:", dialogform::Units(10, 14, 60, 10), general);
        m_status = new QLabel(general);
        m_status->setObjectName(QString::number(kIdStatus));
        m_status->setGeometry(dialogform::Units(10, 28, 350, 90));
        m_status->setWordWrap(true);
        m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        MakeLabel("lgHeader_Speed:", dialogform::Units(10, 128, 60, 10), general);
        m_rate = new QLabel(general);
        m_rate->setObjectName(QString::number(kIdRate));
        m_rate->setGeometry(dialogform::Units(75, 128, 150, 10));
        MakeLine(dialogform::Units(10, 240, 370, 2), this);
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setAutoDefault(false);
        m_ok->setGeometry(dialogform::Units(272, 252, 50, 14));
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setAutoDefault(false);
        m_cancel->setGeometry(dialogform::Units(330, 252, 50, 14));
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_enable, &QCheckBox::clicked, this, [this] { OnLiveUploadCheck(); });
        connect(m_account, &QPushButton::clicked, this, [this] { OnAccountSettings(); });
    }
    QRV_CATCH("CLiveUploadDialog::CLiveUploadDialog()")
}

CLiveUploadDialog::~CLiveUploadDialog() {
    // The feed's receive thread and the worker end before the window goes.
    m_control->Close();
}

void CLiveUploadDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        m_client = client;
        CQRVDialog::Initialize(look);
        if (look != nullptr && look->GetBoldFont().IsCreated())
            m_title->setFont(look->GetBoldFont().GetFont());
    }
    QRV_CATCH("CLiveUploadDialog::Initialize()")
}

BOOL CLiveUploadDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_logo->SetPNG(kLogoPicture);
        if (CQRVInterface* look = GetInterface(); look != nullptr && look->GetBoldFont().IsCreated()) {
            m_title->setFont(look->GetBoldFont().GetFont());
        } else {
            QFont bold = m_title->font();
            bold.setBold(true);
            m_title->setFont(bold);
        }
        m_title->SetBGColor(0xFFFFFF);
        m_subtitle->SetBGColor(0xFFFFFF);
        m_opened = true;
        m_control->Open();
        return 1;
    }
    QRV_CATCH("CLiveUploadDialog::OnInitDialog()")
}

void CLiveUploadDialog::showEvent(QShowEvent* event) {
    const bool first = !m_opened;
    CQRVDialog::showEvent(event);
    // The first showing opened the control, which asked already.
    if (!first)
        m_control->OnShown();
}

void CLiveUploadDialog::OnLiveUploadCheck() {
    QRV_TRY {
        m_control->SetUploadChecked(m_enable->isChecked());
    }
    QRV_CATCH("CLiveUploadDialog::OnLiveUploadCheck()")
}

void CLiveUploadDialog::OnAccountSettings() {
    QRV_TRY {
        CUploadSettingsDialog dialog(this);
        dialog.Initialize(m_client, GetInterface());
        dialog.exec();
    }
    QRV_CATCH("CLiveUploadDialog::OnAccountSettings()")
}

void CLiveUploadDialog::EnableUploadCheck(bool enable) {
    m_enable->setEnabled(enable);
}

void CLiveUploadDialog::ShowStatus(const std::string& text) {
    m_status->setText(ToQString(text));
}

void CLiveUploadDialog::ShowRate(const std::string& text) {
    m_rate->setText(ToQString(text));
}

void CLiveUploadDialog::paintEvent(QPaintEvent*) {
    uploaddialog::PaintHeaderBand(*this, kHeaderHeight);
}

/*
 * Shows a decoder's IP address and subnet mask and sends changed values back to it. The launcher
 * opens the wrapper at the end, which finds the decoder by the id in the request and then calls
 * Initialize(), SetDecoder() and exec() in that order, as the dialog fills its controls from what
 * the first two stored. Addresses are kept in network order in the decoder's record and in host
 * order in the controls, so they are converted once on the way in and once on the way out.
 * Parsing, the decision whether editing is allowed, the comparison and the sending are left to
 * DecoderSettings.
 */
#include "console/decoders/DecoderSettingsDlg.h"

#include <QtGui/QValidator>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <memory>

#include "client/DMComm.h"
#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/decoders/model/DecoderSettings.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/WizardDialog.h"
#include "controls/DialogForm.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/DMDecoder.h"
#include "kernel/QRVException.h"

namespace {

// Accepts what an IP address control could hold while it is typed.
class CAddressValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Text that cannot be the start of an address is Invalid, and the line edit then refuses the
    // keystroke. Text that parses but is not finished is Intermediate, so the operator can go on
    // typing.
    State validate(QString& input, int& /*position*/) const override {
        const std::string text = input.toStdString();
        if (!DecoderSettings::ParseAddress(text))
            return Invalid;
        return DecoderSettings::IsCompleteAddress(text) ? Acceptable : Intermediate;
    }
};

using dialogform::Units;

// The parent owns the label, so callers may ignore the returned pointer.
QLabel* MakeLabel(QWidget* parent, const char* text, const QRect& units) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(units);
    return label;
}

}  // namespace

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent) : QLineEdit(parent) {
    // Owned by the control and deleted with it.
    setValidator(new CAddressValidator(this));
    setMaxLength(15);
}

// Expects host order: 0xC0A8000A shows as 192.168.0.10. A value from a decoder's record must go
// through NetworkToHost() first.
void CIPAddressCtrl::SetAddress(DWORD host) {
    setText(QString::fromStdString(DecoderSettings::FormatAddress(host)));
}

DWORD CIPAddressCtrl::GetAddress() const {
    return DecoderSettings::ParseAddress(text().toStdString()).value_or(0);
}

// The prompter is settled here, with the program's message boxes in place of null, so OnOK() can
// use it without a check. The child widgets have the dialog as their parent and are deleted with
// it. Their object names are the control ids as numbers, by which they can be found. OK goes
// through OnOK(), while Cancel goes straight to reject() and touches nothing.
CDecoderSettingsDialog::CDecoderSettingsDialog(QWidget* parent, CLauncherPrompter* prompter)
    : CQRVDialog(kTemplateId, parent),
      m_prompter(prompter != nullptr ? prompter : &CMessageBoxPrompter::GetProgramPrompter()) {
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Decoder_TCPIP_Settings"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setFixedSize(Units(0, 0, 250, 102).size());
        // Made first, so the controls inside it lie above it.
        auto* group = new QGroupBox(QStringLiteral("lgTitle_Decoder_TCPIP_Settings"), this);
        group->setObjectName(QString::number(kIdGroup));
        group->setGeometry(Units(5, 5, 235, 75));
        MakeLabel(this, "lgLabel_IPAddress:", Units(15, 25, 65, 10));
        MakeLabel(this, "lgLabel_Subnet_Mask:", Units(15, 42, 65, 10));
        m_address = new CIPAddressCtrl(this);
        m_address->setObjectName(QString::number(kIdAddress));
        m_address->setGeometry(Units(85, 23, 100, 13));
        m_mask = new CIPAddressCtrl(this);
        m_mask->setObjectName(QString::number(kIdMask));
        m_mask->setGeometry(Units(85, 40, 100, 13));
        m_information = new CQRVStatic(this);
        m_information->setObjectName(QString::number(kIdInformation));
        m_information->setGeometry(Units(15, 62, 220, 12));
        // Text on the group's background, like the labels.
        m_information->setAutoFillBackground(false);
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setGeometry(Units(115, 85, 60, 14));
        m_ok->setDefault(true);
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setGeometry(Units(180, 85, 60, 14));
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QRV_CATCH("CDecoderSettingsDialog::CDecoderSettingsDialog()")
}

CDecoderSettingsDialog::~CDecoderSettingsDialog() = default;

// Has to come before the dialog is shown. Either client may be null: without the timing client no
// run counts as timed, and without the decoder client OK closes the dialog and sends nothing.
void CDecoderSettingsDialog::Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_decoderClient = decoderClient;
    }
    QRV_CATCH("CDecoderSettingsDialog::Initialize()")
}

// Copies the values to show and keeps the id, but not the pointer, because the record may be
// replaced while the dialog is open. With null the address controls stay disabled.
void CDecoderSettingsDialog::SetDecoder(const CDMDecoder* decoder) {
    m_hasDecoder = decoder != nullptr;
    if (decoder != nullptr) {
        m_decoderId = decoder->GetHardwareID();
        m_shownAddress = decoder->GetIPAddress();
        m_shownMask = decoder->GetSubnetMask();
        m_decoderType = decoder->GetDecoderType();
    }
}

// Fills the controls with the values stored by SetDecoder(), disables both and enables them again
// on one path: Decide() allows the change and there is a decoder. The information line follows
// Decide() alone and is empty when it gives no key.
BOOL CDecoderSettingsDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_address->SetAddress(DecoderSettings::NetworkToHost(m_shownAddress));
        m_mask->SetAddress(DecoderSettings::NetworkToHost(m_shownMask));
        m_address->setEnabled(false);
        m_mask->setEnabled(false);
        const bool runTimed = m_client != nullptr && m_client->GetActiveRun() != nullptr;
        const DecoderSettings::Opening opening = DecoderSettings::Decide(runTimed, m_decoderType);
        m_information->setText(opening.infoKey.empty()
                                   ? QString()
                                   : ToQString(CProgramContext::Translate(opening.infoKey.c_str())));
        if (opening.allowed && m_hasDecoder) {
            m_address->setEnabled(true);
            m_mask->setEnabled(true);
        }
        return 1;
    }
    QRV_CATCH("CDecoderSettingsDialog::OnInitDialog()")
}

// Looks the decoder up by id and compares the typed values, turned back to network order, with the
// record as it is now and not with the values shown at opening. The conditions run from cheap to
// visible: a decoder that is gone or unchanged values end the chain before the question, so the
// operator is asked just when there is something to send. A no skips the sending, yet the dialog
// still ends as accepted.
void CDecoderSettingsDialog::OnOK() {
    QRV_TRY {
        // The record as it is now: the decoder manager may have replaced it since the dialog opened.
        const CDMDecoder* decoder =
            m_hasDecoder && m_decoderClient != nullptr ? m_decoderClient->DecoderFind(m_decoderId) : nullptr;
        const DWORD address = DecoderSettings::HostToNetwork(m_address->GetAddress());
        const DWORD mask = DecoderSettings::HostToNetwork(m_mask->GetAddress());
        if (decoder != nullptr &&
            DecoderSettings::Changed(decoder->GetIPAddress(), decoder->GetSubnetMask(), address, mask) &&
            m_prompter->AskYesNo(CProgramContext::Translate("lgTitle_Change_IP"),
                                 CProgramContext::Translate("lgMsgGeneral_Change_Decoder_settings"), false))
            DecoderSettings::Apply(*m_decoderClient, m_decoderId, address, mask);
        done(Accepted);
    }
    QRV_CATCH("CDecoderSettingsDialog::OnOK()")
}

namespace {

// The dialog as the launcher opens it: a child of the launcher's window, asking through the
// launcher's prompter.
class CLaunchedDecoderSettings : public CLaunchedDialog {
public:
    // The request must carry the decoder's id; if the id is missing, the client is null or the
    // decoder is unknown, the result is Cancel and no window appears. The dialog lives on the
    // stack for the length of exec(), so the borrowed services need to last just that long. The
    // reply is left empty, since the change goes directly to the decoder.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        QRV_TRY {
            CDMComm* decoders = request.services.decoderClient;
            const char* key = decoderslaunch::detail::kDecoderID;
            const CDMDecoder* decoder =
                decoders != nullptr && request.values.IsEnabled(key)
                    ? decoders->DecoderFind(static_cast<DWORD>(request.values.GetValue(key)))
                    : nullptr;
            if (decoder == nullptr)
                return kIDCANCEL;
            QWidget* owner =
                request.services.launcher != nullptr ? request.services.launcher->GetOwner() : nullptr;
            CDecoderSettingsDialog dialog(owner, request.services.prompter);
            dialog.Initialize(request.services.client, decoders, request.services.look);
            dialog.SetDecoder(decoder);
            return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        }
        QRV_CATCH("CLaunchedDecoderSettings::DoModal()")
    }
};

}  // namespace

// Must run before the launcher is asked for this dialog. The creator captures nothing and makes a
// new wrapper at each call, so no state passes from one opening to the next.
void RegisterDecoderSettingsDialog(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(decoderslaunch::kDecoderSettings,
                         [] { return std::make_unique<CLaunchedDecoderSettings>(); });
    }
    QRV_CATCH("RegisterDecoderSettingsDialog()")
}

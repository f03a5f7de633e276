/*
 * Checks and commits one transponder translation, and drives the dialog in which it is typed. The
 * dialog hands its two texts to a form made for that single attempt; the form looks for conflicts
 * through the client, queues the change and synchronises, or returns the reason for refusing. The
 * same transponder value of -1 selects add mode in both classes, and it decides the default
 * button, the enabled boxes and what Next and OK do. Initialize must come before the dialog shows,
 * because OnInitDialog already uses the client, the look and the decoder client. Closing and
 * destruction both end in Leave, which does its work once.
 */
#include "console/lists/TranslationDialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cctype>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "controls/Profile.h"
#include "controls/QRVColor.h"
#include "controls/QRVInterface.h"
#include "controls/StorableTexts.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseTxTranslation.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Dark red for the text typed into the short number box.
constexpr COLORREF kShortNumberColour = RGB(169, 14, 10);

std::string Upper(std::string text) {
    // The cast to unsigned char is needed: toupper is undefined for negative values, which a plain
    // char above 127 can have.
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

}  // namespace

// ---- CTranslationForm ---------------------------------------------------------------------------

bool CTranslationForm::Load(std::string& transponderText, std::string& shortNumber) const {
    // The output texts are written only when the entry is found; on false the caller's strings
    // keep what they held.
    QRV_TRY {
        if (IsAddMode())
            return false;
        const CBaseTxTranslation* entry = m_client.TxTranslationFind(static_cast<DWORD>(m_transponder));
        if (entry == nullptr)
            return false;
        transponderText = TransponderToString(entry->GetTransponder());
        shortNumber = entry->GetShortNumber();
        return true;
    }
    QRV_CATCH("CTranslationForm::Load()")
}

// The transponder is checked before the short number, so an entry wrong in both reports the
// transponder. The first steps also set the number that MessageText and GetNumber use, so those
// belong after this call. Nothing is queued until each check has passed.
CTranslationForm::EResult CTranslationForm::Apply(const std::string& transponderText,
                                                  const std::string& shortNumber) {
    // Finding the short number is a conflict only if another transponder holds it. Editing
    // transponder 500 from "12" to "12" finds 500 itself and passes; if 700 holds "12", the edit
    // is refused.
    QRV_TRY {
        // In edit mode the transponder is fixed: the entry's own number, whatever the box shows.
        m_number =
            IsAddMode() ? StringToTransponder(Upper(transponderText)) : static_cast<DWORD>(m_transponder);
        if (IsAddMode() && (m_number == 0 || m_client.TxTranslationFind(m_number) != nullptr))
            return EResult::kTransponderUsed;
        if (shortNumber.empty() || shortNumber == "0")
            return EResult::kNoShortNumber;
        if (const CBaseTxTranslation* holder = m_client.TxTranslationFind(shortNumber);
            holder != nullptr && holder->GetTransponder() != m_number) {
            // From here the number names the holder and no longer the entry being applied: with
            // 700 holding the short number wanted for 500, the message names 700.
            m_number = holder->GetTransponder();
            return EResult::kShortNumberUsed;
        }
        CModifyTxTranslation* entry =
            IsAddMode() ? m_client.TxTranslationGetNew() : m_client.TxTranslationGetModify(m_number);
        if (entry == nullptr)
            return EResult::kCommitted;
        entry->SetShortNumber(shortNumber);
        if (IsAddMode())
            entry->SetTransponder(m_number);
        m_client.Synchronize();
        return EResult::kCommitted;
    }
    QRV_CATCH("CTranslationForm::Apply()")
}

// An empty text is how ApplySettings learns that there is nothing to tell, which is the case for a
// missing short number as well as for a commit.
std::string CTranslationForm::MessageText(EResult result) const {
    const int number = static_cast<int>(m_number);
    switch (result) {
        case EResult::kTransponderUsed:
            return CProgramContext::Translate("lgMsgError_Transponder_Already_Used_In_Translation", number);
        case EResult::kShortNumberUsed:
            return CProgramContext::Translate("lgMsgError_ShortNr_Already_Used_In_Translation", number);
        default:
            return {};
    }
}

// ---- CTranslationDialog -------------------------------------------------------------------------

CTranslationDialog::CTranslationDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    // The captions are language keys and the object names are the control ids as text. The boxes
    // limit typing to 8 characters for the transponder and 3 for the short number; Apply itself
    // does not check lengths.
    QRV_TRY {
        setWindowTitle(QStringLiteral("lgTitle_Translations"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_group = new QGroupBox(QStringLiteral("lgLabel_General"), this);
        m_group->setObjectName(QString::number(kIdGroup));
        auto* transponderLabel = new QLabel(QStringLiteral("lgLabel_Transponder:"), m_group);
        m_transponderEdit = new QLineEdit(m_group);
        m_transponderEdit->setObjectName(QString::number(kIdTransponder));
        m_transponderEdit->setMaxLength(8);
        m_transponderEdit->setFixedWidth(130);
        auto* shortLabel = new QLabel(QStringLiteral("lgLabel_ShortNr:"), m_group);
        m_shortEdit = new QLineEdit(m_group);
        m_shortEdit->setObjectName(QString::number(kIdShortNumber));
        m_shortEdit->setMaxLength(3);
        m_shortEdit->setFixedWidth(64);
        QPalette red = m_shortEdit->palette();
        red.setColor(QPalette::Text, ToQColor(kShortNumberColour));
        m_shortEdit->setPalette(red);
        m_decoderInput = new QCheckBox(QStringLiteral("lgLabel_Use_Decoder_Input"), m_group);
        m_decoderInput->setObjectName(QString::number(kIdDecoderInput));
        auto* grid = new QGridLayout(m_group);
        grid->setContentsMargins(12, 16, 12, 10);
        grid->setHorizontalSpacing(10);
        grid->addWidget(transponderLabel, 0, 0);
        grid->addWidget(m_transponderEdit, 0, 1, Qt::AlignLeft);
        grid->addWidget(shortLabel, 1, 0);
        grid->addWidget(m_shortEdit, 1, 1, Qt::AlignLeft);
        grid->addWidget(m_decoderInput, 2, 0, 1, 2);
        grid->setColumnStretch(1, 1);

        m_next = new QPushButton(QStringLiteral("lgButton_Next"), this);
        m_next->setObjectName(QString::number(kIdNext));
        m_ok = new QPushButton(QStringLiteral("lgButton_OK"), this);
        m_ok->setObjectName(QStringLiteral("1"));
        m_cancel = new QPushButton(QStringLiteral("lgButton_Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("2"));
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_next);
        buttons->addStretch(1);
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        for (QPushButton* button : {m_next, m_ok, m_cancel}) {
            button->setMinimumWidth(84);
            // In a Qt dialog an auto-default button takes over Enter when it gets the focus.
            // Switched off, Enter stays with the button that OnInitDialog makes the default.
            button->setAutoDefault(false);
        }
        auto* all = new QVBoxLayout(this);
        all->setContentsMargins(10, 10, 10, 10);
        all->addWidget(m_group);
        all->addLayout(buttons);
        setMinimumWidth(330);

        connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
        WatchStorableTexts(*this);
    }
    QRV_CATCH("CTranslationDialog::CTranslationDialog()")
}

// Covers a dialog destroyed without passing through done(); after a normal close this call returns
// at once.
CTranslationDialog::~CTranslationDialog() {
    Leave();
}

// The base class must get the look here, since OnInitDialog fetches it back through GetInterface()
// for the bold font. The decoder client may be null; the dialog then registers nowhere.
void CTranslationDialog::Initialize(CRMComm* client, CQRVInterface* look, CDMComm* decoderClient) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_decoderClient = decoderClient;
    }
    QRV_CATCH("CTranslationDialog::Initialize()")
}

// The switch is loaded from the profile in edit mode too, although it is disabled there: Leave()
// writes its state back in either mode and would otherwise store 0 over the operator's choice. The
// callback added here is taken back in Leave().
BOOL CTranslationDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (CQRVInterface* look = GetInterface(); look != nullptr && look->GetBoldFont().IsCreated())
            m_shortEdit->setFont(look->GetBoldFont().GetFont());
        const bool add = m_transponder == -1;
        // Enter presses Next while entries are added, OK while one is edited.
        (add ? m_next : m_ok)->setDefault(true);
        m_decoderInput->setEnabled(add);
        UpdateInformation();
        if (m_decoderClient != nullptr)
            m_decoderClient->AddCallback(this);
        const CProfile* profile = CProfile::GetProgramProfile();
        m_decoderInput->setChecked(profile != nullptr &&
                                   profile->GetProfileInt(kSection, kDecoderInputKey, 0) != 0);
        return true;
    }
    QRV_CATCH("CTranslationDialog::OnInitDialog()")
}

// Runs when the dialog opens and again after each entry that Next commits. In add mode it empties
// the boxes for the next entry; in edit mode it fills them and records in m_entryFound whether the
// entry still exists, which OnOK relies on.
void CTranslationDialog::UpdateInformation() {
    QRV_TRY {
        if (m_transponder == -1) {
            m_transponderEdit->clear();
            m_shortEdit->clear();
            // The focus returns to the transponder box so that a series can be typed without the
            // mouse.
            m_transponderEdit->setFocus();
            return;
        }
        m_next->hide();
        m_transponderEdit->setEnabled(false);
        std::string transponder;
        std::string shortNumber;
        m_entryFound =
            m_client != nullptr && CTranslationForm(*m_client, m_transponder).Load(transponder, shortNumber);
        if (!m_entryFound)
            return;
        m_transponderEdit->setText(ToQString(transponder));
        m_shortEdit->setText(ToQString(shortNumber));
        m_shortEdit->setFocus();
    }
    QRV_CATCH("CTranslationDialog::UpdateInformation()")
}

// A new form for each attempt keeps the number of an earlier refusal out of this one. An empty
// short number gives 0 without a message, so the dialog just stays open. Without a client nothing
// is applied and the result is 0 as well.
int CTranslationDialog::ApplySettings() {
    QRV_TRY {
        if (m_client == nullptr)
            return 0;
        CTranslationForm form(*m_client, m_transponder);
        const CTranslationForm::EResult result =
            form.Apply(FromQString(m_transponderEdit->text()), FromQString(m_shortEdit->text()));
        if (result == CTranslationForm::EResult::kCommitted)
            return 1;
        const std::string text = form.MessageText(result);
        if (!text.empty()) {
            // A prompter set by the owner takes the place of the program's message boxes.
            CLauncherPrompter& prompter =
                m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
            prompter.Tell(CProgramContext::Translate("lgTitle_Translation_Warning"), text);
        }
        return 0;
    }
    QRV_CATCH("CTranslationDialog::ApplySettings()")
}

// The boxes are emptied only after a commit; a refused entry stays in them to be corrected.
void CTranslationDialog::OnNext() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, m_prompter))
            return;
        if (m_transponder == -1 && ApplySettings() == 1)
            UpdateInformation();
    }
    QRV_CATCH("CTranslationDialog::OnNext()")
}

// In add mode OK commits what is typed before it closes. After Next has emptied the boxes there is
// no short number, so OK is refused and Cancel ends the series; the entries committed by Next
// remain.
void CTranslationDialog::OnOK() {
    QRV_TRY {
        if (!ConfirmStorableTexts(*this, m_prompter))
            return;
        if (m_transponder != -1 && !m_entryFound) {
            // The entry was already gone when the dialog opened, so there is nothing to change and
            // the dialog closes as cancelled.
            reject();
            return;
        }
        if (ApplySettings() == 1)
            accept();
    }
    QRV_CATCH("CTranslationDialog::OnOK()")
}

void CTranslationDialog::Leave() {
    if (m_left)
        return;
    // Set before the work, so that a failure or a nested call cannot make it run a second time.
    m_left = true;
    // This also runs from the destructor, where an escaping exception would end the program, hence
    // the wrapper with its reporter.
    QRVRunOutermost(
        "CTranslationDialog::Leave()",
        [this] {
            // A dialog that never came up did not load the switch; writing its unchecked box would
            // overwrite the saved setting with 0.
            if (IsCreated())
                if (CProfile* profile = CProfile::GetProgramProfile())
                    profile->WriteProfileInt(kSection, kDecoderInputKey, m_decoderInput->isChecked() ? 1 : 0);
            // The client outlives the dialog and must not keep a pointer to it.
            if (m_decoderClient != nullptr)
                m_decoderClient->RemoveCallback(this);
        },
        ReportTo("The translation dialog did not close cleanly"));
}

// Qt's accept() and reject() both arrive here, so OK and Cancel alike save the switch and
// unregister, before the base class closes the dialog.
void CTranslationDialog::done(int result) {
    Leave();
    CQRVDialog::done(result);
}

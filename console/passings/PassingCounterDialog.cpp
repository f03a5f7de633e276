/*
 * Shows the number of counted passings in a segment display and beeps for a counted one while the
 * box is ticked. The run follower calls back here when a run is taken up, a lap row arrives or the
 * rows are cleared; each callback changes m_counter first and then rewrites the display from it.
 * Initialize hooks the follower to the client, while OnInitDialog reads the beep box and works out
 * the sound file's path. Beeps go through m_sound, which by default starts an external player
 * process.
 */
#include "console/passings/PassingCounterDialog.h"

#include <QtCore/QStandardPaths>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

#include <filesystem>

#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVSegmentCtrl.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Units;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

// ---- the system's player ----------------------------------------------------------------------

CPlayerSound::~CPlayerSound() {
    // Ends a running player before m_player goes, since destroying a QProcess kills its program
    // and waits for it.
    QRVRunOutermost(
        "CPlayerSound::~CPlayerSound()", [this] { Stop(); }, ReportTo("Tarvex: error"));
}

void CPlayerSound::Stop() {
    // m_player is null until the first Play that finds both file and player, so Stop may come
    // before any sound.
    if (m_player && m_player->state() != QProcess::NotRunning) {
        m_player->kill();
        // Waits up to 100 ms for the kill to take effect: a QProcess does not start while its last
        // program still runs, so the Play that follows a Stop would stay silent.
        m_player->waitForFinished(100);
    }
}

// Gives up quietly when the path is not a regular file or no "aplay" is found; the error_code form
// keeps the file test from throwing. One QProcess is made at the first beep and used again for
// later ones.
void CPlayerSound::Play(const std::string& file) {
    QRV_TRY {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            return;
        const QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
        if (player.isEmpty())
            return;
        if (!m_player)
            m_player = std::make_unique<QProcess>();
        m_player->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The file is an argument of its own, never read by a shell.
        m_player->start(player, {QStringLiteral("-q"), QString::fromStdString(file)});
    }
    QRV_CATCH("CPlayerSound::Play()")
}

// ---- the dialog -------------------------------------------------------------------------------

CPassingCounterDialog::CPassingCounterDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent), m_sound(std::make_unique<CPlayerSound>()), m_follower(*this) {
    // The display starts with " 0", the same text GetText gives for a count of 0. The reset button
    // is no auto-default button, so Enter in the dialog does not press it by that route. Its
    // caption is a language key until Initialize puts in the translation.
    QRV_TRY {
        setObjectName(QStringLiteral("PassingCounter"));
        setWindowTitle(QStringLiteral("lgTitle_Passing_Counter"));
        setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(Units(0, 0, 110, 35).size());
        m_display = new CQRVSegmentCtrl(this);
        m_display->setObjectName(QStringLiteral("10575"));
        m_display->setGeometry(Units(1, 1, 44, 31));
        m_display->SetText(" 0");
        m_reset = new CQRVButton(this);
        m_reset->setObjectName(QStringLiteral("10677"));
        m_reset->setText(QStringLiteral("lgButton_Reset"));
        m_reset->setGeometry(Units(49, 3, 60, 14));
        m_reset->setAutoDefault(false);
        m_beep = new QCheckBox(this);
        m_beep->setObjectName(QStringLiteral("10562"));
        m_beep->setGeometry(Units(50, 23, 13, 10));
        auto* label = new QLabel(QStringLiteral("lgButton_Beep"), this);
        label->setGeometry(Units(63, 23, 43, 8));
        PaintBlack();
        connect(m_reset, &QPushButton::clicked, this, &CPassingCounterDialog::OnResetClicked);
    }
    QRV_CATCH("CPassingCounterDialog::CPassingCounterDialog()")
}

CPassingCounterDialog::~CPassingCounterDialog() {
    QRVRunOutermost(
        "CPassingCounterDialog::~CPassingCounterDialog()",
        [this] {
            // The box takes its saved value in OnInitDialog; a dialog that never got that far
            // still has it unticked and would write 0 over a saved 1.
            if (IsCreated()) {
                if (CProfile* profile = CProfile::GetProgramProfile())
                    profile->WriteProfileInt(kSection, kBeepKey, m_beep->isChecked() ? 1 : 0);
                SaveWindowPlacement(kPlacement);
            }
            // Shut down whether or not the window was created, and in the destructor's body, while
            // the overrides the follower calls still belong to a whole object.
            m_follower.Shutdown();
        },
        ReportTo("Tarvex: error"));
}

// Has to run after each base step that may set the look's palette, so Initialize and OnInitDialog
// call it again. It starts from the present palette, and roles not named here keep their colours.
void CPassingCounterDialog::PaintBlack() {
    // Over the look's colours, which the base dialog gives each time it takes the look.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    black.setColor(QPalette::ButtonText, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);
}

// Takes ownership and never leaves m_sound null. The sound replaced is destroyed, which for
// CPlayerSound also stops its beep.
void CPassingCounterDialog::SetSound(std::unique_ptr<CPassingSound> sound) {
    m_sound = sound ? std::move(sound) : std::make_unique<CPlayerSound>();
}

// The follower is connected last, because from then on it can call OnRunConnected and
// OnLapRowAdded, which write to the display. With a null look the button keeps its font.
void CPassingCounterDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        PaintBlack();
        m_reset->setText(ToQString(CProgramContext::Translate("lgButton_ResetF12")));
        m_reset->SetColor(2, kBlack);
        m_reset->SetColor(0, kBlack);
        m_reset->SetColor(3, kWhite);
        m_reset->SetColor(1, kWhite);
        m_reset->SetFlat(true);
        if (look != nullptr)
            m_reset->setFont(look->GetBoldFont().GetFont());
        m_display->SetColors(kWhite, kBlack);
        m_display->SetOffColor(kBlack);
        UpdatePassingCounter();
        // Connects to no run until the client names the run being timed.
        m_follower.Initialize(client);
    }
    QRV_CATCH("CPassingCounterDialog::Initialize()")
}

// The window is centred on its parent before the saved placement is loaded, so the saved one has
// the last word. With the parent's centre at (800, 500) and a window of 220 by 70 pixels, whose
// centre is (109, 34), it moves to (691, 466).
BOOL CPassingCounterDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        PaintBlack();
        if (const CProfile* profile = CProfile::GetProgramProfile())
            m_beep->setChecked(profile->GetProfileInt(kSection, kBeepKey, 0) != 0);
        m_soundFile = (CProgramContext::GetProgramFolder() / kSoundFile).string();
        if (QWidget* owner = parentWidget())
            move(owner->mapToGlobal(owner->rect().center()) - rect().center());
        LoadWindowPlacement(kPlacement);
        return 1;
    }
    QRV_CATCH("CPassingCounterDialog::OnInitDialog()")
}

void CPassingCounterDialog::Show() {
    QRV_TRY {
        show();
        raise();
    }
    QRV_CATCH("CPassingCounterDialog::Show()")
}

void CPassingCounterDialog::ResetCounter() {
    QRV_TRY {
        m_counter.Reset();
        UpdatePassingCounter();
    }
    QRV_CATCH("CPassingCounterDialog::ResetCounter()")
}

void CPassingCounterDialog::OnResetButton() {
    ResetCounter();
}

void CPassingCounterDialog::OnResetClicked() {
    // Qt does not support exceptions that leave a slot, so the work runs inside the outermost
    // handler.
    QRVRunOutermost(
        "CPassingCounterDialog::OnResetClicked()", [this] { OnResetButton(); }, ReportTo("Tarvex: error"));
}

void CPassingCounterDialog::UpdatePassingCounter() {
    m_display->SetText(m_counter.GetText());
}

// The lap view handed over is not looked at: rows it already holds are not added to the number.
void CPassingCounterDialog::OnRunConnected(CRun* /*run*/, CRMLapView* /*lapView*/) {
    QRV_TRY {
        ResetCounter();
    }
    QRV_CATCH("CPassingCounterDialog::OnRunConnected()")
}

// A null row or one that does not count returns early, leaving both the sound and the display as
// they were.
void CPassingCounterDialog::OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row == nullptr || !m_counter.Add(row->GetFlags()))
            return;
        if (m_beep->isChecked() && m_sound) {
            m_sound->Stop();
            m_sound->Play(m_soundFile);
        }
        UpdatePassingCounter();
    }
    QRV_CATCH("CPassingCounterDialog::OnLapRowAdded()")
}

void CPassingCounterDialog::OnLapRowsCleared() {
    QRV_TRY {
        ResetCounter();
    }
    QRV_CATCH("CPassingCounterDialog::OnLapRowsCleared()")
}

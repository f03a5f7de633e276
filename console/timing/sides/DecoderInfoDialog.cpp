/*
 * Draws the decoder bar and connects the decoder-manager client, the host window and the timer to
 * the window-free m_state. Client callbacks describe a decoder record as plain values, pass them
 * to m_state, and then repaint through ShowState and set the timer again through ArmTimer. When
 * the single-shot timer fires, OnTimer asks m_state what came due and carries it out on the
 * controls or through a prompt. OnInitDialog starts the timed work, while Initialize supplies host
 * and client and registers for callbacks, which OnDestroy has to undo before the object goes.
 */
#include "console/timing/sides/DecoderInfoDialog.h"

#include <algorithm>

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <chrono>

#include "client/DMLists.h"
#include "client/DMRecords.h"
#include "common/ProgramContext.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/timing/SideDialogWidgets.h"
#include "console/timing/TimingHost.h"
#include "controls/QRVButton.h"
#include "controls/QRVHistogramCtrl.h"
#include "controls/QRVInterface.h"
#include "controls/QRVProgressBar.h"
#include "controls/TextCodec.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

using sidedialog::Place;
using sidedialog::Tr;
using sidedialog::TrText;
using sidedialog::Units;

namespace {

// The steady clock does not jump when the system time is set, so a deadline is neither skipped nor
// put off by such a change.
INT64 SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A COLORREF keeps red in its lowest byte, so 0x000000FF is red; the channels are taken apart
// because QColor expects them as separate arguments.
QColor Colour(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

}  // namespace

// m_state gets a function that reads m_clock at each call, not a copy of the clock, so bar and
// state keep measuring with the same one after SetClock. The timer is single-shot: it runs on only
// because ArmTimer is called again after each tick.
CDecoderInfoDialog::CDecoderInfoDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent), m_clock(SteadyMilliseconds), m_state([this] { return m_clock(); }) {
    QRV_TRY {
        setObjectName(QStringLiteral("DecoderBar"));
        setWindowFlags(Qt::Widget);
        resize(Units(0, 0, 336, 41).size());
        m_name = Place(new QLabel(QStringLiteral("ZEV DECODER"), this), 10595, Units(0, 1, 120, 8));
        m_name->setAlignment(Qt::AlignCenter);
        m_name->setAutoFillBackground(true);
        m_histogram = Place(new CQRVHistogramCtrl(this), 10650, Units(0, 9, 31, 22));
        m_noise = Place(new QLabel(QStringLiteral("100"), this), 10651, Units(125, 20, 20, 8));
        m_noise->setAlignment(Qt::AlignCenter);
        m_noise->hide();
        m_progress = Place(new CQRVProgressBar(this), 10771, Units(0, 32, 65, 8));
        m_restore = Place(new CQRVButton(QStringLiteral("lgButton_Restore_Passings"), this), 10772,
                          Units(0, 32, 90, 8));
        m_restore->setAutoDefault(false);
        m_restore->hide();
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
        connect(m_restore, &QPushButton::clicked, this, [this] { OnRestoreButton(); });
    }
    QRV_CATCH("CDecoderInfoDialog::CDecoderInfoDialog()")
}

CDecoderInfoDialog::~CDecoderInfoDialog() {
    QRVRunOutermost(
        "CDecoderInfoDialog::~CDecoderInfoDialog()", [this] { OnDestroy(); }, ReportTo("Tarvex: error"));
}

// Takes effect at the next reading. Deadlines already armed keep their old values, so a clock with
// another zero point has to be set before OnInitDialog starts the state.
void CDecoderInfoDialog::SetClock(CDecoderBarState::Clock clock) {
    m_clock = std::move(clock);
}

// Start comes before ArmTimer because it arms the first deadlines. If a decoder is already shown
// by then, Start leaves the connect question out.
BOOL CDecoderInfoDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_histogram->SetMaxValue(100);
        // The newest value at the right edge.
        m_histogram->SetDirection(1);
        m_histogram->m_backgroundColour = RGB(0, 0, 0);
        m_histogram->m_gridColour = RGB(128, 128, 128);
        m_progress->hide();
        m_state.Start();
        UpdateDecoder();
        ArmTimer();
        return true;
    }
    QRV_CATCH("CDecoderInfoDialog::OnInitDialog()")
}

// The client used here comes from the host's services, not from the first parameter; without a
// host the bar has no client and shows no decoder. OnAllDecoders at the end picks up the decoders
// the client already held before the callback was added.
void CDecoderInfoDialog::Initialize(CRMComm* /*client*/, CQRVInterface* look, CTimingHost* host) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_host = host;
        m_client = host != nullptr ? host->GetServices().decoderClient : nullptr;
        sidedialog::MakeBold(m_name, look);
        sidedialog::MakeBold(m_noise, look);
        m_histogram->m_look = look;
        m_noise->setText(Tr("lgLabel_Noise"));
        // A double click anywhere on the bar opens the decoder connection wizard; the bar says so
        // where the pointer rests (the restore button keeps its own hint).
        setToolTip(Tr("lgTitle_Connect_Decoder_Wizard"));
        if (look != nullptr)
            look->SetButtonStyle(*m_restore, Tr("lgHint_Restore_Passings"), 0, 0);
        // The look's font may be taller than the row the layout gives the button: the row (and
        // the bar under it) grows to show the button's whole text at the foot of the page.
        const int needed = m_restore->fontMetrics().height() + 4;
        if (m_restore->height() < needed) {
            // With a font height of 18 the row needs 22 pixels. UpdatePositions reuses the current
            // heights, so this one survives later resizing.
            m_restore->resize(m_restore->width(), needed);
            // The progress bar shares the button's row and has to grow with it.
            m_progress->resize(m_progress->width(), needed);
        }
        resize(width(), std::max(height(), m_restore->geometry().bottom() + 1));
        if (m_client != nullptr && !m_registered) {
            m_client->AddCallback(this);
            // Keeps a second Initialize from adding the callback twice, and tells OnDestroy that
            // there is one to remove.
            m_registered = true;
        }
        OnAllDecoders();
        ArmTimer();
    }
    QRV_CATCH("CDecoderInfoDialog::Initialize()")
}

// The client was given a pointer to this object, so the callback has to go before the object does.
// Clearing the flag makes a second call harmless, which matters because the destructor calls this
// as well.
void CDecoderInfoDialog::OnDestroy() {
    QRV_TRY {
        if (m_registered && m_client != nullptr)
            m_client->RemoveCallback(this);
        m_registered = false;
        m_timer->stop();
    }
    QRV_CATCH("CDecoderInfoDialog::OnDestroy()")
}

void CDecoderInfoDialog::resizeEvent(QResizeEvent* event) {
    CQRVDialog::resizeEvent(event);
    QRVRunOutermost(
        "CDecoderInfoDialog::resizeEvent()", [this] { UpdatePositions(width(), height()); },
        ReportTo("Tarvex: error"));
}

// Only the width follows the window: each listed control is stretched from the left edge to the
// full width and keeps its own row and height. The noise label is not in the list and stays where
// the constructor placed it.
void CDecoderInfoDialog::UpdatePositions(int width, int height) {
    QRV_TRY {
        (void)height;
        for (QWidget* control : std::initializer_list<QWidget*>{m_name, m_histogram, m_progress, m_restore})
            control->setGeometry(0, control->y(), width, control->height());
        update();
    }
    QRV_CATCH("CDecoderInfoDialog::UpdatePositions()")
}

// The base handler runs after the host's decoder dialog call returns, so the bar has to outlive
// that call.
void CDecoderInfoDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    QRVRunOutermost(
        "CDecoderInfoDialog::mouseDoubleClickEvent()",
        [this] {
            if (m_host != nullptr)
                m_host->ShowDecoderDialog();
            UpdatePositions(width(), height());
        },
        ReportTo("Tarvex: error"));
    CQRVDialog::mouseDoubleClickEvent(event);
}

void CDecoderInfoDialog::OnRestoreButton() {
    QRV_TRY {
        if (m_host != nullptr)
            m_host->ShowRestoreDialog();
    }
    QRV_CATCH("CDecoderInfoDialog::OnRestoreButton()")
}

// ---- which decoder ----------------------------------------------------------------------------------

std::optional<CDecoderBarState::Decoder> CDecoderInfoDialog::Describe(const CDMDecoder* decoder) {
    // The pointer is only compared until the client's list is found to hold it; a record no longer
    // in the list yields nothing and is not read. The search goes over the whole list because the
    // record id is the list's key.
    if (decoder == nullptr || m_client == nullptr)
        return std::nullopt;
    CDecoderBarState::Decoder described;
    bool found = false;
    for (const auto& [id, record] : m_client->GetDecoderList().GetRecords().GetRecords())
        if (record.get() == decoder) {
            described.recordId = id;
            found = true;
            break;
        }
    if (!found)
        return std::nullopt;
    described.portId = decoder->GetPortID();
    // This is a different identifier from the record id above: OnAddStatus matches status records
    // by it, while DecoderFind takes the record id.
    described.statusId = decoder->GetDecoderID();
    described.connected = decoder->GetActive() != 0;
    described.portKnown =
        described.portId != CDecoderBarState::kNoPort && m_client->PortFind(described.portId) != nullptr;
    described.name = decoder->GetName();
    return described;
}

// Looks the shown decoder up afresh by its id instead of keeping a pointer, so a record that has
// been removed comes back as none and the state drops it.
std::optional<CDecoderBarState::Decoder> CDecoderInfoDialog::DescribeShown() {
    if (m_client == nullptr || !m_state.HasDecoder())
        return std::nullopt;
    return Describe(m_client->DecoderFind(m_state.GetShownRecordID()));
}

// The shown decoder is described before the state changes, since the state weighs the report
// against it. When the report is about the shown decoder itself, both descriptions already carry
// the new connection value, so a disconnect is not turned away as coming from another decoder.
void CDecoderInfoDialog::SelectDecoder(CDMDecoder* decoder) {
    QRV_TRY {
        const std::optional<CDecoderBarState::Decoder> reported = Describe(decoder);
        if (!reported)
            return;
        const std::optional<CDecoderBarState::Decoder> shown = DescribeShown();
        if (m_state.SelectDecoder(*reported, shown ? &*shown : nullptr, !IsModalOpen()))
            m_histogram->ClearScreen();
        ShowState();
        ArmTimer();
    }
    QRV_CATCH("CDecoderInfoDialog::SelectDecoder()")
}

void CDecoderInfoDialog::UpdateDecoder() {
    QRV_TRY {
        const std::optional<CDecoderBarState::Decoder> shown = DescribeShown();
        if (m_state.UpdateDecoder(shown ? &*shown : nullptr))
            m_histogram->ClearScreen();
        ShowState();
        ArmTimer();
    }
    QRV_CATCH("CDecoderInfoDialog::UpdateDecoder()")
}

// The disk note is looked at first and overrides both text and colour: while passings wait the
// field is red even with a connected decoder, and once stored it is green even without one.
void CDecoderInfoDialog::ShowState() {
    bool green = m_state.IsConnectedMark();
    switch (m_state.GetDiskNote()) {
        case CDecoderBarState::DiskNote::Waiting:
            m_name->setText(ToQString(
                CProgramContext::Translate(kDiskWaitingKey, std::to_string(m_state.GetWaitingPassings()))));
            m_name->setToolTip(Tr(kDiskWaitingTipKey));
            green = false;
            break;
        case CDecoderBarState::DiskNote::Stored:
            m_name->setText(Tr(kDiskStoredKey));
            m_name->setToolTip(Tr(kDiskStoredKey));
            green = true;
            break;
        case CDecoderBarState::DiskNote::None:
            m_name->setText(m_state.ShowsNoDecoderText() ? Tr("lgLabel_No_Decoder_Connected")
                                                         : ToQString(m_state.GetName()));
            // With an empty tip Qt passes the request on to the parent, so the bar's own hint
            // about the wizard shows here.
            m_name->setToolTip({});
            break;
    }
    QPalette palette = m_name->palette();
    // The background colour is visible only because the constructor turned on autoFillBackground
    // for this label.
    palette.setColor(QPalette::Window, Colour(green ? kGreen : kRed));
    palette.setColor(QPalette::WindowText, Colour(kWhite));
    m_name->setPalette(palette);
    m_noise->setText(ToQString(m_state.GetNoiseText()));
    update();
}

// ---- timed work ---------------------------------------------------------------------------------------

void CDecoderInfoDialog::ArmTimer() {
    const std::optional<INT64> next = m_state.NextDeadline();
    if (!next) {
        m_timer->stop();
        return;
    }
    const INT64 wait = std::max<INT64>(0, *next - m_clock());
    m_timer->start(static_cast<int>(std::min<INT64>(wait, 60000)));
}

// Without a client nothing counts as restorable, so the button goes at the next check. The timer
// is armed again before any prompt, because a message box runs its own event loop and the other
// deadlines have to go on meanwhile.
void CDecoderInfoDialog::OnTimer() {
    QRV_TRY {
        const size_t restorable = m_client != nullptr ? m_client->GetRestoredPassings().size() : 0;
        const CDecoderBarState::Due due = m_state.Tick(restorable);
        if (due.hideProgress)
            m_progress->hide();
        if (due.diskNoteGone)
            ShowState();
        if (due.restoreButton)
            m_restore->setVisible(*due.restoreButton);
        ArmTimer();
        if (due.askConnect && isVisible() && !IsModalOpen()) {
            // Tick has already taken this deadline, so a question held back by a hidden bar or an
            // open modal window is dropped, not asked at a later tick.
            if (Prompter().AskYesNo(TrText("lgLabel_No_Decoder_Connected"),
                                    TrText("lgMsgGeneral_Connect_to_a_decoder"), false) &&
                m_host != nullptr)
                m_host->ShowDecoderDialog();
        }
        // The server notices a lost decoder many seconds after it went: the warning must not take
        // the click the operator was making meanwhile. The bar already shows the decoder red.
        if (due.warnLost)
            Prompter().Notify(TrText("lgTitle_Connection_Lost"), TrText("lgMsgGeneral_Connection_Lost"));
    }
    QRV_CATCH("CDecoderInfoDialog::OnTimer()")
}

// A function set in m_modalOpen replaces the question to Qt. The result decides both whether a
// lost connection arms its warning and whether the connect question may appear.
bool CDecoderInfoDialog::IsModalOpen() const {
    if (m_modalOpen)
        return m_modalOpen();
    return QApplication::activeModalWidget() != nullptr;
}

CLauncherPrompter& CDecoderInfoDialog::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
}

// ---- the decoder-manager client -------------------------------------------------------------------------

void CDecoderInfoDialog::OnDataFolderState() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        const CDMDataFolderState& folder = m_client->GetDataFolderState();
        m_state.SetDataFolder(folder.waiting, folder.passings);
        ShowState();
        ArmTimer();
    }
    QRV_CATCH("CDecoderInfoDialog::OnDataFolderState()")
}

void CDecoderInfoDialog::OnAllPorts() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        for (CDMPort* port = m_client->PortGetHead(); port != nullptr; port = m_client->PortGetNext())
            OnAddPort(port);
    }
    QRV_CATCH("CDecoderInfoDialog::OnAllPorts()")
}

// A decoder may have been reported before its port. Describing it again lets portKnown become
// true, and the field can turn green without a new decoder report.
void CDecoderInfoDialog::OnAddPort(CDMPort* /*port*/) {
    UpdateDecoder();
}

void CDecoderInfoDialog::OnModifyPort(CDMPort* /*port*/) {
    UpdateDecoder();
}

// Whichever port went, the shown decoder is forgotten. UpdateDecoder then finds none to describe
// and only brings the controls up to date.
void CDecoderInfoDialog::OnRemovePort(CDMPort* /*port*/) {
    QRV_TRY {
        m_state.ForgetDecoder();
        UpdateDecoder();
    }
    QRV_CATCH("CDecoderInfoDialog::OnRemovePort()")
}

// Each id is looked up again just before use, so a decoder removed during the loop is skipped.
void CDecoderInfoDialog::OnAllDecoders() {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        // A copy: selecting may show a message box, whose loop may change the list.
        std::vector<DWORD> ids;
        for (const auto& [id, record] : m_client->GetDecoderList().GetRecords().GetRecords())
            ids.push_back(id);
        for (DWORD id : ids)
            if (CDMDecoder* decoder = m_client->DecoderFind(id))
                SelectDecoder(decoder);
    }
    QRV_CATCH("CDecoderInfoDialog::OnAllDecoders()")
}

void CDecoderInfoDialog::OnAddDecoder(CDMDecoder* decoder) {
    SelectDecoder(decoder);
}

// When the shown decoder is lost, another connected one takes its place. With 3 and 7 connected
// and 7 shown, a disconnect of 7 first turns the bar red and may arm the warning; the pass over
// the list then selects 3, and 7 is refused because a connected decoder is shown. The warning
// stays armed.
void CDecoderInfoDialog::OnModifyDecoder(CDMDecoder* decoder) {
    QRV_TRY {
        SelectDecoder(decoder);
        const std::optional<CDecoderBarState::Decoder> reported = Describe(decoder);
        if (reported && m_state.HasDecoder() && reported->recordId == m_state.GetShownRecordID() &&
            !reported->connected)
            OnAllDecoders();
    }
    QRV_CATCH("CDecoderInfoDialog::OnModifyDecoder()")
}

// The state filters first, so the graph receives only the noise of the shown decoder. The label is
// set directly, as nothing else on the bar changes.
void CDecoderInfoDialog::OnAddStatus(CDMStatus* status) {
    QRV_TRY {
        if (status == nullptr || !m_state.OnStatus(status->GetDecoderID(), status->GetNoise()))
            return;
        m_histogram->AddValue(status->GetNoise(), false);
        m_noise->setText(ToQString(m_state.GetNoiseText()));
    }
    QRV_CATCH("CDecoderInfoDialog::OnAddStatus()")
}

// The decoder id is ignored, so a restore from any decoder drives the one progress bar. The state
// is told first because it decides the visibility, and the timer is set again because each status
// moves the hide deadline.
void CDecoderInfoDialog::OnRestoreStatus(DWORD /*decoderId*/, DWORD restored, DWORD toRestore) {
    QRV_TRY {
        m_state.OnRestoreStatus(restored, toRestore);
        m_progress->setVisible(m_state.IsProgressVisible());
        m_progress->SetRange(0, static_cast<int>(toRestore));
        m_progress->SetPos(static_cast<int>(restored));
        ArmTimer();
    }
    QRV_CATCH("CDecoderInfoDialog::OnRestoreStatus()")
}

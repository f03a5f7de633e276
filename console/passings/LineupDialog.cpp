/*
 * Carries a lineup from the flag row to the filled list, with its progress kept as bits in
 * m_state. LoadDefaultSettings() fills m_settings, a flag row or the manual command proposes a
 * lap, and OnMakeLineupButton() resets m_state and picks the path. Going back to a lap waits for
 * m_backTimer and marks rows deleted; racing to the yellow waits for lap rows and then for
 * m_connectTimer; without a flag the list is connected at once. The paths meet in ConnectLineup(),
 * where kStateConnected prevents a second connection. m_flagId names the flag row being handled,
 * and m_undo the rows to restore.
 */
#include "console/passings/LineupDialog.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/passings/LineupListCtrl.h"
#include "console/settings/model/DefaultRunSettings.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Run.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// The width is fixed; the height follows the mode, see SetMode().
constexpr int kWidth = 600;
constexpr int kBlinkMs = 500;
// Pause between Make Lineup and the row deletion in ExecuteBackToLastCompletedLap().
constexpr int kBackToLapMs = 1500;
// Wait after the flag row's passing time was changed, longer than the one below, which follows a
// lap that has simply been passed.
constexpr int kConnectAfterMoveMs = 1000;
constexpr int kConnectAfterLapMs = 100;

std::string Tr(const char* key) {
    return CProgramContext::Translate(key);
}
QString QTr(const char* key) {
    return ToQString(Tr(key));
}

}  // namespace

// Builds the controls at fixed positions, with translation keys as their first texts and numbers
// as object names, then wires the signals and ends hidden in mode 0. The follower takes a
// reference to this dialog as its listener but starts work in Initialize(), when the client is
// known.
CLineupDialog::CLineupDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent), m_follower(*this) {
    QRV_TRY {
        setObjectName(QStringLiteral("Lineup"));
        setWindowTitle(QStringLiteral("lgTitle_Lineup_Dialog"));
        setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        auto label = [this](const char* text, int id, QRect place) {
            auto* made = new QLabel(QString::fromLatin1(text), this);
            made->setObjectName(QString::number(id));
            made->setGeometry(place);
            return made;
        };
        auto button = [this](const char* text, int id, QRect place) {
            auto* made = new CQRVButton(this);
            made->setObjectName(QString::number(id));
            made->setText(QString::fromLatin1(text));
            made->setGeometry(place);
            // In a Qt dialog an auto-default button can be pressed by Enter, so finishing a lap
            // number in the spin box with Enter could otherwise trigger a command.
            made->setAutoDefault(false);
            return made;
        };
        m_title = label("lgLabel_Make_Lineup", 10623, QRect(10, 6, 580, 20));
        label("lgLabel_Make_Lineup_Special", 10789, QRect(10, 26, 580, 18));
        m_box = new QGroupBox(this);
        m_box->setObjectName(QStringLiteral("10755"));
        m_box->setGeometry(8, 48, 584, 130);
        m_captions.push_back(label("lgLabel_Selected_Lineup_Method", 10691, QRect(18, 70, 180, 18)));
        m_method = label("", 10697, QRect(200, 70, 380, 18));
        m_captions.push_back(label("lgLabel_Selected_Lineup_Scheme", 10694, QRect(18, 92, 180, 18)));
        m_scheme = label("", 10698, QRect(200, 92, 380, 18));
        m_sentence = label("", 10674, QRect(18, 116, 566, 18));
        m_lap = new QSpinBox(this);
        m_lap->setObjectName(QStringLiteral("10630"));
        m_lap->setGeometry(18, 142, 80, 24);
        m_make = button("lgButton_MakeLineUp", 10645, QRect(110, 142, 150, 24));
        m_status = label("", 10714, QRect(10, 184, 580, 18));
        m_listFrame = new QGroupBox(this);
        m_listFrame->setObjectName(QStringLiteral("10642"));
        m_listFrame->setGeometry(8, 206, 584, 240);
        m_list = new CLineupListCtrl(this);
        m_list->setGeometry(16, 226, 568, 212);
        m_undoButton = button("lgButton_Undo_Lineup", 10724, QRect(8, 454, 180, 24));
        m_print = button("lgButton_Print", 10666, QRect(210, 454, 180, 24));
        m_save = button("lgButton_Save", 10684, QRect(412, 454, 180, 24));
        m_close = button("lgButton_Close", 10567, QRect(412, 142, 180, 24));
        m_blinkTimer.setInterval(kBlinkMs);
        m_backTimer.setSingleShot(true);
        m_backTimer.setInterval(kBackToLapMs);
        m_connectTimer.setSingleShot(true);
        auto handler = [this](const char* name, auto call) {
            // The slots that do real work are wrapped here, because an exception must not travel
            // through Qt's event loop. The name tells the error report which handler failed.
            return [this, name, call] {
                QRVRunOutermost(
                    name, [this, call] { call(this); }, ReportTo("Tarvex: error"));
            };
        };
        connect(m_make, &QPushButton::clicked, this,
                handler("CLineupDialog::OnMakeLineupButton()", [](auto* d) { d->OnMakeLineupButton(); }));
        connect(m_undoButton, &QPushButton::clicked, this,
                handler("CLineupDialog::OnUndoLineupButton()", [](auto* d) { d->OnUndoLineupButton(); }));
        connect(m_save, &QPushButton::clicked, this,
                handler("CLineupDialog::OnSaveButton()", [](auto* d) { d->OnSaveButton(); }));
        connect(m_print, &QPushButton::clicked, this,
                handler("CLineupDialog::OnPrintButton()", [](auto* d) { d->OnPrintButton(); }));
        connect(m_close, &QPushButton::clicked, this,
                handler("CLineupDialog::OnCancel()", [](auto* d) { d->reject(); }));
        connect(&m_blinkTimer, &QTimer::timeout, this,
                [this] { m_status->setVisible(!m_status->isVisible()); });
        connect(&m_backTimer, &QTimer::timeout, this,
                handler("CLineupDialog::ExecuteBackToLastCompletedLap()",
                        [](auto* d) { d->ExecuteBackToLastCompletedLap(); }));
        connect(&m_connectTimer, &QTimer::timeout, this,
                handler("CLineupDialog::ConnectLineup()", [](auto* d) { d->ConnectLineup(); }));
        SetMode(0);
        hide();
    }
    QRV_CATCH("CLineupDialog::CLineupDialog()")
}

// The column setup is saved and the follower shut down while the list and the other members still
// exist, so a callback during shutdown finds a whole object. QRVRunOutermost keeps exceptions from
// leaving the destructor.
CLineupDialog::~CLineupDialog() {
    QRVRunOutermost(
        "CLineupDialog::~CLineupDialog()",
        [this] {
            if (IsCreated())
                m_list->SaveHeaderSetup(kListSetup);
            m_follower.Shutdown();
        },
        ReportTo("Tarvex: error"));
}

// The order matters. The list gets its client and columns before its header setup is loaded, and
// the follower starts last, because its callbacks use m_client and m_list. A caption's text serves
// as its translation key until it is replaced here by the translation plus a colon, so this is
// meant to run once per dialog. A null look just leaves the title font as it was.
void CLineupDialog::Initialize(CQRVInterface* look, CRMComm* client) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_look = look;
        m_client = client;
        if (look != nullptr) {
            QFont title = look->GetBoldFont().GetFont();
            m_title->setFont(title);
        }
        for (QLabel* caption : m_captions)
            caption->setText(ToQString(Tr(caption->text().toStdString().c_str()) + ":"));
        m_list->SetRMComm([this](const std::string& text, bool blink) { SetStatusText(text, blink); }, look,
                          client);
        m_list->LoadHeaderSetup(kListSetup);
        m_listFrame->setTitle(QString());
        m_follower.Initialize(client);
    }
    QRV_CATCH("CLineupDialog::Initialize()")
}

// ---- the run -------------------------------------------------------------------------------------------

void CLineupDialog::LoadDefaultSettings() {
    // Without a client or a default run both values become QRVTIME_NONE, which goes through the
    // same conversion as real parameter values.
    CRun* defaults = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
    const INT64 method =
        defaults != nullptr ? defaults->GetParameterValue(DefaultRunSettings::kLineupMethod) : QRVTIME_NONE;
    const INT64 scheme =
        defaults != nullptr ? defaults->GetParameterValue(DefaultRunSettings::kLineupScheme) : QRVTIME_NONE;
    // m_settings is read again for each offered run, flag and manual request, so a changed default
    // run takes effect at the next of these and not in the middle of a lineup.
    m_settings = CLineup::Settings(method, scheme);
    if ((m_settings & (CLineup::kMethods | CLineup::kSchemes)) == 0) {
        m_method->setText(QTr("lgLabel_No_Lineup_Method_Selected"));
        m_scheme->setText(QTr("lgLabel_No_Lineup_Scheme_Selected"));
        return;
    }
    if ((m_settings & CLineup::kBackToLastCompletedLap) != 0)
        m_method->setText(QTr("lgLabel_Back_to_Last_Completed_Lap"));
    else if ((m_settings & CLineup::kRaceUpToYellow) != 0)
        m_method->setText(QTr("lgLabel_Race_up_to_Yellow"));
    if ((m_settings & CLineup::kTrackOrder) != 0)
        m_scheme->setText(QTr("lgLabel_Current_Track_Order"));
    else if ((m_settings & CLineup::kRaceResults) != 0)
        m_scheme->setText(QTr("lgLabel_Race_Results"));
}

// Has a side effect besides the answer: the settings and the two labels are refreshed first,
// because the decision depends on them as well as on the run's type and flags.
bool CLineupDialog::AcceptsRun(const CRun& run) {
    LoadDefaultSettings();
    return CLineup::UsesOvalFunctions(run.GetRunType(), run.GetFlags(), m_settings);
}

void CLineupDialog::OnRunConnected(CRun* /*run*/, CRMLapView* /*lapView*/) {}

// The undo ids belong to the rows of the run that is leaving; kept, they would be looked up among
// the rows of the next one. Both timers stop too, since their handlers would work on a lap view
// that is gone.
void CLineupDialog::OnRunDisconnected() {
    QRV_TRY {
        m_undo.clear();
        m_list->Disconnect();
        m_backTimer.stop();
        m_connectTimer.stop();
        if (isVisible())
            hide();
    }
    QRV_CATCH("CLineupDialog::OnRunDisconnected()")
}

// The flag is kept as an id and looked up at each use, because its row can disappear between two
// events. The result is null without a lap view, without a flag (the manual lineup) or when the
// row no longer exists.
const CRMLapViewRow* CLineupDialog::FlagRow() const {
    const CRMLapView* lapView = m_follower.GetLapView();
    return lapView != nullptr && m_flagId != QRV_NO_ID ? lapView->RowFind(m_flagId) : nullptr;
}

// Copies the lap rows into the plain form CLineup works on. Order and count stay those of
// GetRows(), so an index that CLineup returns for this copy can be used on the lap view, as long
// as the view has not changed in between.
std::vector<SLineupRow> CLineupDialog::Rows() const {
    std::vector<SLineupRow> rows;
    if (const CRMLapView* lapView = m_follower.GetLapView())
        for (const CRMLapViewRow* row : lapView->GetRows())
            rows.push_back(
                {row->GetFlags(), row->GetCompetitorID(), row->GetLeaderLap(), row->GetPassingTime()});
    return rows;
}

// ---- a flag ---------------------------------------------------------------------------------------------

void CLineupDialog::OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* row) {
    QRV_TRY {
        if (row == nullptr)
            return;
        if (CLineup::IsYellowOrRedFlag(row->GetFlags())) {
            // Must come before the proposal, which is worked out from m_settings.
            LoadDefaultSettings();
            PrepareOvalFunctions(*row);
        }
        if ((m_state & kStateRaceToYellow) != 0)
            CheckRaceUpToYellow(row);
    }
    QRV_CATCH("CLineupDialog::OnLapRowAdded()")
}

// Deleting rows in ExecuteBackToLastCompletedLap() leads back here through the modified rows, and
// that is the moment the list gets connected. Later modifications also arrive here but end at
// kStateConnected.
void CLineupDialog::OnLapRowsModified(CRMLapView* /*lapView*/, const std::vector<CRMLapViewRow*>& /*rows*/) {
    QRV_TRY {
        if ((m_state & kStateBackToLap) != 0)
            CheckBackToLastCompletedLap();
    }
    QRV_CATCH("CLineupDialog::OnLapRowsModified()")
}

// Starts over for a new flag: an earlier list is dropped, the flag remembered and the lap box set
// from the proposal. Nothing is corrected or connected until Make Lineup is pressed.
void CLineupDialog::PrepareOvalFunctions(const CRMLapViewRow& row) {
    m_list->Disconnect();
    m_flagId = row.GetID();
    m_lap->setEnabled(true);
    const CLineup::Proposal proposal =
        CLineup::Propose(m_settings, CLineup::Colour(row.GetFlags()), row.GetLeaderLap());
    const std::string flagName = Tr(proposal.flagName.c_str());
    if (proposal.hasLap) {
        // The range is set before the value, because a spin box clamps a value to the range it has
        // at that moment. With an old range of 0 to 10, lap 25 would become 10.
        m_lap->setRange(proposal.spinLow, proposal.spinHigh);
        m_lap->setValue(proposal.lap);
        m_lap->setEnabled(proposal.lapEditable);
        m_raceTo = proposal.raceTo;
        m_sentence->setText(
            ToQString(CProgramContext::Translate(proposal.sentence.c_str(), flagName, proposal.sentenceLap)));
    } else {
        // No lap is proposed, so the box is emptied and stays enabled for the operator to type
        // one.
        m_lap->clear();
    }
    m_box->setTitle(ToQString(flagName + ", " + Tr("lgLabel_Lineup_Info")));
    SetMode(0);
    if (!isVisible()) {
        // SetMode() has already fixed the size for this mode, so the dialog's own centre is right
        // when it is placed over the parent's. A dialog that is already visible stays where the
        // operator put it.
        if (QWidget* owner = parentWidget())
            move(owner->mapToGlobal(owner->rect().center()) - rect().center());
        show();
    }
}

// Proposes the leader lap of the newest lap row, or starts from 0 when there are no rows yet.
// Clearing m_flagId is what makes OnMakeLineupButton() skip the row corrections and connect the
// list directly. Nothing happens while no run is connected.
void CLineupDialog::PrepareManualOvalFunctions() {
    QRV_TRY {
        const CRMLapView* lapView = m_follower.GetLapView();
        if (lapView == nullptr)
            return;
        LoadDefaultSettings();
        m_flagId = QRV_NO_ID;
        const bool hasRows = !lapView->GetRows().empty();
        const CLineup::Proposal proposal =
            CLineup::ProposeManual(hasRows ? lapView->GetRows().back()->GetLeaderLap() : 0, hasRows);
        m_lap->setRange(proposal.spinLow, std::max(proposal.spinHigh, 0));
        m_lap->setValue(proposal.lap);
        m_lap->setEnabled(true);
        m_raceTo = false;
        // Shown without values: the placeholders stay empty.
        m_sentence->setText(ToQString(CProgramContext::Translate(proposal.sentence.c_str(), "", "")));
        m_box->setTitle(QTr("lgLabel_Lineup_Info_Lap"));
        SetMode(1);
        if (!isVisible()) {
            if (QWidget* owner = parentWidget())
                move(owner->mapToGlobal(owner->rect().center()) - rect().center());
            show();
        }
    }
    QRV_CATCH("CLineupDialog::PrepareManualOvalFunctions()")
}

// ---- making the lineup ----------------------------------------------------------------------------------

void CLineupDialog::OnMakeLineupButton() {
    // One bit of each group is needed: the method decides how the rows are corrected, the scheme
    // which list is connected.
    if ((m_settings & CLineup::kMethods) == 0 || (m_settings & CLineup::kSchemes) == 0)
        return;
    // Reads the text and not value(), because after clear() the box shows nothing while value()
    // still holds the old number. Empty text gives lap 0.
    m_targetLap = m_lap->text().toInt();
    m_list->Disconnect();
    m_state = 0;
    const bool withFlag = m_flagId != QRV_NO_ID;
    if (withFlag) {
        if ((m_settings & CLineup::kBackToLastCompletedLap) != 0) {
            // The deletion itself waits for m_backTimer, started below.
            m_state |= kStateBackToLap;
        } else if ((m_settings & CLineup::kRaceUpToYellow) != 0) {
            m_state |= kStateRaceToYellow;
            // The connection in CheckRaceUpToYellow() needs a leader lap above the target. With 21
            // in the box and m_raceTo set, the target becomes 20, and the first row with leader
            // lap 21 releases the lineup.
            if (m_raceTo)
                --m_targetLap;
        }
    } else {
        // Without a flag there are no rows to correct, so that step counts as done from the start.
        m_state |= kStateRowsDone;
    }
    m_state |= (m_settings & CLineup::kRaceResults) != 0 ? kStateRaceResults : kStateTrackOrder;
    if ((m_state & kStateBackToLap) != 0) {
        SetStatusText(Tr("lgLabel_Calculating_Lineup"), true);
        m_backTimer.start();
    } else if ((m_state & kStateRaceToYellow) != 0) {
        if (const CRMLapViewRow* flag = FlagRow()) {
            // For these two colours the flag row is first moved to just before the leader's
            // arrival, see CheckRaceUpToYellow(). For other colours, or if the flag row is gone,
            // reaching the lap is enough.
            const int colour = CLineup::Colour(flag->GetFlags());
            if (colour == 3 || colour == 4)
                m_state |= kStateWaitForLeader;
        }
        SetStatusText(Tr("lgLabel_Waiting_For_Leader"), true);
    }
    m_make->setEnabled(false);
    m_list->setEnabled(true);
    m_undoButton->setEnabled(true);
    m_print->setEnabled(true);
    // Cleared before ConnectLineup(), which writes the new title for the lap.
    m_listFrame->setTitle(QString());
    if (!withFlag)
        ConnectLineup();
    SetMode(2);
    // The lap may already have been passed when the button is pressed. Null stands for the newest
    // row, so the lineup need not wait for another passing.
    if ((m_state & kStateRaceToYellow) != 0)
        CheckRaceUpToYellow(nullptr);
}

// Runs once m_backTimer expires and marks deleted the rows CLineup picks for going back to the
// target lap. The list is not connected here when rows were marked: that follows from the
// modification notice.
void CLineupDialog::ExecuteBackToLastCompletedLap() {
    if ((m_state & kStateRowsDone) != 0)
        return;
    const CRMLapViewRow* flag = FlagRow();
    if (flag == nullptr) {
        // The flag row went away (deleted or the rows reloaded): nothing to go back from.
        SetStatusText(Tr("lgLabel_No_Lineup_Method"), false);
        return;
    }
    // With this colour the lap rows are left as they are and the list is connected straight away.
    if (CLineup::Colour(flag->GetFlags()) == 2) {
        ConnectLineup();
        m_state |= kStateRowsDone;
        return;
    }
    const CRMLapView* lapView = m_follower.GetLapView();
    const std::vector<CRMLapViewRow*>& rows = lapView->GetRows();
    // FlagRow() has just found this id, so the search is expected to succeed, and its position is
    // the index from which CLineup works back.
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [&](const CRMLapViewRow* row) { return row->GetID() == m_flagId; });
    bool marked = false;
    for (size_t index : CLineup::RowsBackToLap(Rows(), static_cast<size_t>(at - rows.begin()), m_targetLap)) {
        // A row that can't be opened for changing is skipped and stays out of m_undo, so Undo
        // touches just the rows that were really marked.
        if (CRMModifyLapViewRow* row = m_client->LapViewRowGetModify(m_follower.GetRunID(), *rows[index])) {
            row->SetDeleted(true);
            m_undo.push_back(rows[index]->GetID());
            marked = true;
        }
    }
    // Called once after the loop, because the indexes were computed for the rows as they stood
    // before the changes.
    m_client->Synchronize();
    m_state |= kStateRowsDone;
    // With no row changed there is no modification notice to wait for, so the list is connected
    // from here.
    if (!marked)
        CheckBackToLastCompletedLap();
}

// An empty lap view connects nothing; the next modification tries again.
void CLineupDialog::CheckBackToLastCompletedLap() {
    const CRMLapView* lapView = m_follower.GetLapView();
    if (lapView != nullptr && !lapView->GetRows().empty())
        ConnectLineup();
}

// Called for each added row while racing to the yellow, and once with null from
// OnMakeLineupButton(). It works in two stages: wait for the leader and move the flag row, if that
// was asked for, or wait for the target lap to be passed. Either stage ends by starting
// m_connectTimer.
void CLineupDialog::CheckRaceUpToYellow(const CRMLapViewRow* row) {
    const CRMLapView* lapView = m_follower.GetLapView();
    if ((m_state & kStateRowsDone) != 0 || lapView == nullptr)
        return;
    if (row == nullptr) {
        if (lapView->GetRows().empty())
            return;
        row = lapView->GetRows().back();
    }
    if ((m_state & kStateWaitForLeader) != 0) {
        const CRMLapViewRow* flag = FlagRow();
        if (flag == nullptr)
            return;
        const int arrival = CLineup::LeaderArrival(Rows(), flag->GetLeaderLap());
        // The leader has not come round yet; the next added row asks again.
        if (arrival < 0)
            return;
        const QRVTIME time = lapView->GetRows()[static_cast<size_t>(arrival)]->GetPassingTime();
        if (CRMModifyLapViewRow* moved = m_client->LapViewRowGetModify(m_follower.GetRunID(), *flag)) {
            // Puts the flag kBeforeLeader ahead of the leader's passing, so that in time order the
            // flag comes first and the leader's passing after it.
            moved->SetPassingTime(time - CLineup::kBeforeLeader);
            m_client->Synchronize();
        }
        // Cleared so that the move happens once. The timer then leaves the changed row time to
        // settle before the list is connected.
        m_state &= ~kStateWaitForLeader;
        m_connectTimer.start(kConnectAfterMoveMs);
        return;
    }
    // With target 20, rows of leader lap 20 do nothing and the first one of lap 21 starts the
    // timer. The isActive() test keeps a stream of further rows from restarting it and pushing the
    // lineup back, and also protects the longer wait started above.
    if (row->GetLeaderLap() > m_targetLap && !m_connectTimer.isActive())
        m_connectTimer.start(kConnectAfterLapMs);
}

void CLineupDialog::ConnectLineup() {
    if ((m_state & kStateTrackOrder) != 0)
        ConnectTrackOrderLineup(m_targetLap);
    else if ((m_state & kStateRaceResults) != 0)
        ConnectRaceResultsLineup(m_targetLap);
    // Ends the waiting: from here CheckRaceUpToYellow() and ExecuteBackToLastCompletedLap() return
    // at once.
    m_state |= kStateRowsDone;
}

void CLineupDialog::ConnectTrackOrderLineup(int lap) {
    // Several events can lead here for one lineup, and connecting again would throw away the
    // operator's changes to the list. OnMakeLineupButton() clears the bit for the next lineup.
    if ((m_state & kStateConnected) != 0)
        return;
    // Blinks until the list has been filled and reports back through the status function given to
    // it in Initialize().
    SetStatusText(Tr("lgLabel_Creating_Lineup_on_TrackOrder"), true);
    m_list->ConnectTrackOrder(m_follower.GetRunID(), lap);
    m_state |= kStateConnected;
    m_listFrame->setTitle(ToQString(CProgramContext::Translate("lgLabel_LineUp_Result_Lap", lap) + ":"));
}

void CLineupDialog::ConnectRaceResultsLineup(int lap) {
    if ((m_state & kStateConnected) != 0)
        return;
    SetStatusText(Tr("lgLabel_Creating_Lineup_on_RaceResult"), true);
    // The lap goes two ways: as a parameter of the view, which selects the results, and to the
    // list itself.
    CParameters parameters("UniqueID", m_follower.GetRunID());
    parameters.Add("LeadLap", lap);
    m_list->ConnectRaceResults(m_follower.GetRunID(), "lgView_ResultsOfLap", parameters, lap);
    m_state |= kStateConnected;
    m_listFrame->setTitle(ToQString(CProgramContext::Translate("lgLabel_LineUp_Result_Lap", lap) + ":"));
}

// ---- the other commands ---------------------------------------------------------------------------------

void CLineupDialog::OnUndoLineupButton() {
    CLauncherPrompter& prompter =
        m_prompter != nullptr ? *m_prompter : CMessageBoxPrompter::GetProgramPrompter();
    if (!prompter.AskYesNo(Tr("lgTitle_Undo_Lineup"), Tr("lgMsgGeneral_Undo_Lineup"), false))
        return;
    // m_state is left alone during the restore: with kStateConnected still set, the modification
    // notices it causes do not connect the list again.
    if (const CRMLapView* lapView = m_follower.GetLapView()) {
        for (DWORD id : m_undo)
            if (const CRMLapViewRow* row = lapView->RowFind(id))
                if (CRMModifyLapViewRow* restored =
                        m_client->LapViewRowGetModify(m_follower.GetRunID(), *row))
                    restored->SetDeleted(false);
        m_client->Synchronize();
    }
    m_list->Disconnect();
    // Needed on its own, because PrepareManualOvalFunctions() returns early without a lap view and
    // would then leave the button enabled.
    m_undoButton->setEnabled(false);
    PrepareManualOvalFunctions();
}

void CLineupDialog::OnSaveButton() {
    m_list->ExportToFile(Tr("lgLabel_Save_Lineup"), "");
}

void CLineupDialog::OnPrintButton() {
    if (m_look == nullptr)
        return;
    const CRun* run = m_follower.GetRun();
    const CBaseEvent* event = run != nullptr ? run->GetEvent() : nullptr;
    // For event "Cup", run "Heat 2" and the frame title "Lap 20:" this gives "Cup - Heat 2. Lap
    // 20:". A missing event or run leaves its part empty but keeps the separators.
    const std::string title = (event != nullptr ? event->GetName() : std::string()) + " - " +
                              (run != nullptr ? run->GetName() : std::string()) + ". " +
                              FromQString(m_listFrame->title());
    m_list->Print(title, *m_look);
}

// Close, Escape and the window's close button end here. The base reject() is not called: the
// dialog is just hidden and comes back at the next flag. Without m_flagId, a back timer still
// running finds no flag row and deletes nothing.
void CLineupDialog::reject() {
    QRVRunOutermost(
        "CLineupDialog::OnCancel()",
        [this] {
            m_list->Disconnect();
            m_flagId = QRV_NO_ID;
            SetMode(0);
            hide();
        },
        ReportTo("Tarvex: error"));
}

void CLineupDialog::SetStatusText(const std::string& text, bool blink) {
    m_status->setText(ToQString(text));
    // The blinking may have left the label hidden, so it is shown before the timer is stopped; a
    // steady text would otherwise stay invisible.
    m_status->show();
    if (blink)
        m_blinkTimer.start();
    else
        m_blinkTimer.stop();
}

// Mode 0 is the proposal for a flag, 1 the manual proposal and 2 the lineup with its list. It sets
// visibility, enabling and size, but does not touch m_state.
void CLineupDialog::SetMode(int mode) {
    const bool lineup = mode == 2;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_undoButton, m_print, m_save, m_listFrame, m_list})
        widget->setVisible(lineup);
    m_make->setVisible(!lineup);
    m_make->setEnabled(!lineup);
    m_undoButton->setEnabled(lineup);
    // Mode 0 leaves the lap box alone, because PrepareOvalFunctions() has just set it from the
    // proposal.
    if (lineup)
        m_lap->setEnabled(false);
    else if (mode == 1)
        m_lap->setEnabled(true);
    m_status->setVisible(lineup && !m_status->text().isEmpty());
    // QRect::bottom() is top + height - 1, hence the + 1. In mode 2 the undo button ends at 454 +
    // 24 = 478, Close moves to 496 and the dialog is 496 + 24 + 15 = 535 high. In the other modes
    // Close sits beside Make at 142 and the height is 181, which cuts off the list area.
    const int closeTop = lineup ? m_undoButton->geometry().bottom() + 1 + 18 : m_make->geometry().top();
    m_close->move(m_close->x(), closeTop);
    setFixedSize(kWidth, closeTop + m_close->height() + 15);
}

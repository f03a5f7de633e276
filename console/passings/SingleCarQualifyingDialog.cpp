/*
 * Shows the car on track in a single-car qualifying and acts on its passings. Connect opens a
 * results view and a lap view of the run; their notifications lead to CheckQualifier, which finds
 * the car, fills the labels and may insert the automatic flags, and to OnNotifyAdd, which sets the
 * expected lap and deletes passings of other cars. The dialog itself serves as the row list that
 * CSingleCarQualifying reads. Flags asked for by button go through the run control, while
 * automatic flags are written directly as new lap rows. Disconnect undoes Connect and hides the
 * bar.
 */
#include "console/passings/SingleCarQualifyingDialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

#include <cstdio>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "client/RMViewRow.h"
#include "common/Parameters.h"
#include "common/ProgramContext.h"
#include "console/resultcontrols/LapProgressBar.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingHost.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/QRVMenu.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

constexpr const char* kNoLap = "--:--.---";
constexpr const char* kNoLaps = "--";
// The progress bar ends at 135 + 30 = 165, which leaves a margin of 10 below it.
constexpr int kHeight = 175;
constexpr DWORD kProgressPicture = 10504;

using dialogform::Tr;

}  // namespace

// The bar is a plain child widget and starts hidden; Connect shows it once a suitable run is
// there. Its texts are translation keys until Initialize replaces them.
CSingleCarQualifyingDialog::CSingleCarQualifyingDialog(QWidget* parent) : CQRVDialog(kTemplateId, parent) {
    QRV_TRY {
        setObjectName(QStringLiteral("SingleCarQualifying"));
        setWindowFlags(Qt::Widget);
        resize(605, kHeight);
        auto caption = [this](const char* key, int x, int y) {
            // The key is kept as the label's text, and Initialize reads it back from there to
            // translate it, so a caption must not be changed before then.
            auto* label = new QLabel(QString::fromLatin1(key), this);
            label->setGeometry(x, y, 150, 20);
            m_captions.push_back(label);
        };
        auto value = [this](const char* text, int id, int x, int y) {
            auto* label = new QLabel(QString::fromLatin1(text), this);
            label->setObjectName(QString::number(id));
            label->setGeometry(x, y, 110, 20);
            return label;
        };
        m_line = new QLabel(this);
        m_line->setObjectName(QStringLiteral("10653"));
        caption("lgLabel_Last_Laptime:", 10, 40);
        m_last = value(kNoLap, 10639, 165, 40);
        caption("lgLabel_Best_Laptime:", 10, 66);
        m_best = value(kNoLap, 10565, 165, 66);
        caption("lgLabel_Laps_ToGo:", 10, 92);
        m_toGo = value(kNoLaps, 10636, 165, 92);
        auto flagButton = [this](int id, int x) {
            auto* button = new CQRVButton(this);
            button->setObjectName(QString::number(id));
            button->setGeometry(x, 38, 40, 40);
            // Without this, Enter in the dialog could press a flag button.
            button->setAutoDefault(false);
            return button;
        };
        m_warmup = flagButton(10732, 290);
        m_green = flagButton(10613, 336);
        m_finish = flagButton(10611, 382);
        m_stop = flagButton(10715, 428);
        m_autoFinish = new QCheckBox(QStringLiteral("lgButton_Insert_Finish_Flag_Automatic"), this);
        m_autoFinish->setObjectName(QStringLiteral("10626"));
        m_autoFinish->setGeometry(290, 86, 300, 20);
        m_autoWarmup = new QCheckBox(QStringLiteral("lgButton_Insert_Warmup_Flag_Automatic"), this);
        m_autoWarmup->setObjectName(QStringLiteral("10627"));
        m_autoWarmup->setGeometry(290, 108, 300, 20);
        m_selectOther = new CQRVButton(this);
        m_selectOther->setObjectName(QStringLiteral("10692"));
        m_selectOther->setText(QStringLiteral("lgButton_Select_Other_Qualifier"));
        m_selectOther->setAutoDefault(false);
        m_progress = new CRMLapProgressBar(this);
        m_progress->setObjectName(QStringLiteral("Lap Progress Bar"));
        m_animation = new QTimer(this);
        m_animation->setSingleShot(true);
        m_animation->setInterval(kAnimationMs);
        if (const CProfile* profile = CProfile::GetProgramProfile()) {
            // A setting that was never stored counts as 1, so both automatic flags are on by
            // default, just as they are without a profile.
            m_autoFinish->setChecked(profile->GetProfileInt(kSection, kAutoFinishKey, 1) != 0);
            m_autoWarmup->setChecked(profile->GetProfileInt(kSection, kAutoWarmupKey, 1) != 0);
        } else {
            m_autoFinish->setChecked(true);
            m_autoWarmup->setChecked(true);
        }
        auto handler = [this](const char* name, auto call) {
            // The returned closure holds copies of the name and the call, since it outlives this
            // constructor. Errors end in the report and do not travel into Qt's event loop.
            return [this, name, call] {
                QRVRunOutermost(
                    name, [this, call] { call(this); }, ReportTo("Tarvex: error"));
            };
        };
        connect(m_warmup, &QPushButton::clicked, this,
                handler("CSingleCarQualifyingDialog::OnWarmupButton()",
                        [](auto* bar) { bar->RequestFlag(0, 0); }));
        connect(m_green, &QPushButton::clicked, this,
                handler("CSingleCarQualifyingDialog::OnGreenButton()",
                        [](auto* bar) { bar->RequestFlag(1, 0); }));
        connect(m_finish, &QPushButton::clicked, this,
                handler("CSingleCarQualifyingDialog::OnFinishButton()",
                        [](auto* bar) { bar->RequestFlag(0, 2); }));
        connect(
            m_stop, &QPushButton::clicked, this,
            handler("CSingleCarQualifyingDialog::OnStopButton()", [](auto* bar) { bar->RequestFlag(0, 3); }));
        connect(m_selectOther, &QPushButton::clicked, this,
                handler("CSingleCarQualifyingDialog::OnSelectOtherButton()",
                        [](auto* bar) { bar->OnSelectOtherButton(); }));
        connect(m_animation, &QTimer::timeout, this,
                handler("CSingleCarQualifyingDialog::OnTimer()",
                        [](auto* bar) { bar->UpdateExpectedLapTime(); }));
        LayOut(width());
        hide();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::CSingleCarQualifyingDialog()")
}

CSingleCarQualifyingDialog::~CSingleCarQualifyingDialog() {
    // The check boxes are saved and the observers detached while the dialog's members still exist.
    // An exception leaving a destructor would end the program, hence the outermost wrapper here
    // too.
    QRVRunOutermost(
        "CSingleCarQualifyingDialog::~CSingleCarQualifyingDialog()",
        [this] {
            if (CProfile* profile = CProfile::GetProgramProfile()) {
                profile->WriteProfileInt(kSection, kAutoFinishKey, m_autoFinish->isChecked() ? 1 : 0);
                profile->WriteProfileInt(kSection, kAutoWarmupKey, m_autoWarmup->isChecked() ? 1 : 0);
            }
            Disconnect();
        },
        ReportTo("Tarvex: error"));
}

void CSingleCarQualifyingDialog::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_look = look;
        m_client = client;
        m_host = host;
        if (look != nullptr) {
            // Fonts and button pictures need the look; the texts below are translated without it
            // as well.
            const QFont font = look->GetBoldFont().GetFont();
            for (QLabel* label : m_captions)
                label->setFont(font);
            for (QLabel* label : {m_line, m_last, m_best, m_toGo})
                label->setFont(font);
            look->SetButtonStyle(*m_warmup, Tr("lgLabel_Flag_Warmup"), 10550, 0);
            // The same flag pictures as the timing panel's flag buttons.
            look->SetButtonStyle(*m_green, Tr("lgLabel_Flag_Green"), 10539, 0);
            look->SetButtonStyle(*m_finish, Tr("lgLabel_Flag_Finish"), 10537, 0);
            look->SetButtonStyle(*m_stop, Tr("lgTooltip_Stop_Flag"), 10546, 0);
        }
        for (QLabel* label : m_captions)
            label->setText(Tr(label->text().toStdString().c_str()));
        m_autoFinish->setText(Tr("lgButton_Insert_Finish_Flag_Automatic"));
        m_autoWarmup->setText(Tr("lgButton_Insert_Warmup_Flag_Automatic"));
        m_selectOther->setText(Tr("lgButton_Select_Other_Qualifier"));
        m_progress->Initialize(look, kProgressPicture);
        ShowDefault();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::Initialize()")
}

void CSingleCarQualifyingDialog::resizeEvent(QResizeEvent* event) {
    CQRVDialog::resizeEvent(event);
    LayOut(width());
}

// At the width 605 the button starts at 405 and the line is 385 wide, ending at 395, so 10 remain
// between them. The lower bound of 0 keeps a narrow window from giving negative places or widths.
void CSingleCarQualifyingDialog::LayOut(int width) {
    const int button = 190;
    m_selectOther->setGeometry(std::max(0, width - button - 10), 6, button, 26);
    m_line->setGeometry(10, 8, std::max(0, width - button - 30), 22);
    m_progress->setGeometry(10, 135, std::max(0, width - 20), 30);
}

// ---- the run ----------------------------------------------------------------------------------------

CBaseRun* CSingleCarQualifyingDialog::FindRun() const {
    // The run is kept by id and looked up when needed, so callers must be ready for null.
    return m_client != nullptr && m_runId != QRV_NO_ID ? m_client->RunFind(m_runId) : nullptr;
}

// A null or unsuitable run returns before Disconnect and leaves an existing connection as it is;
// UpdateRun is the one that closes it. A suitable run is connected afresh even if it is the
// current one, which also rereads its finish laps and flags. A run without race laps is stored as
// -1, the value for which CurrentQualifier finds no car. The run id is set before the views are
// created because both are opened with it.
void CSingleCarQualifyingDialog::Connect(CBaseRun* run) {
    QRV_TRY {
        if (run == nullptr || m_client == nullptr ||
            !CSingleCarQualifying::IsSingleCarQualifying(run->GetFlags(), run->GetRunType()))
            return;
        Disconnect();
        m_runId = run->GetID();
        m_finishLaps = run->GetRaceLaps() == kNoRaceLaps ? -1 : run->GetRaceLaps();
        m_firstPassingCounts = (run->GetFlags() & kRunFlagCountFirstPassing) != 0;
        m_selectOther->setEnabled(run->IsRunning());
        m_results = m_client->CreateView("lgView_Results", 0, CParameters("UniqueID", m_runId), 0);
        CRMViewObserver::Attach(m_results);
        m_lapView = m_client->CreateLapView(m_runId, 0);
        CRMLapViewObserver::Attach(m_lapView);
        show();
        UpdateFlags();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::Connect()")
}

// The run id marks the connection, so a second call does nothing. The observers are detached
// before the pointers are cleared, since they are needed for it. The column indexes go back to -1
// because they belong to the old results view, and the timer is stopped so that no animation runs
// on for a run that is gone.
void CSingleCarQualifyingDialog::Disconnect() {
    QRV_TRY {
        if (m_runId == QRV_NO_ID)
            return;
        CRMViewObserver::Detach(m_results, 1);
        CRMLapViewObserver::Detach(m_lapView, 1);
        m_results = nullptr;
        m_lapView = nullptr;
        m_runId = QRV_NO_ID;
        m_qualifier = CSingleCarQualifying::kNone;
        m_colBest = m_colLast = m_colLaps = m_colNumber = m_colName = -1;
        m_expectedLap = m_expectedNext = QRVTIME_NONE;
        hide();
        m_progress->SetLapProgress(0.0);
        m_progress->SetLapProgress(std::string());
        m_animation->stop();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::Disconnect()")
}

void CSingleCarQualifyingDialog::UpdateRun(CBaseRun* run) {
    QRV_TRY {
        const bool single =
            run != nullptr && CSingleCarQualifying::IsSingleCarQualifying(run->GetFlags(), run->GetRunType());
        if (!single) {
            // Connect would ignore such a run and keep the old one on screen, so it has to be
            // closed here.
            Disconnect();
            return;
        }
        Connect(run);
        if (IsConnected())
            m_selectOther->setEnabled(run->IsRunning());
    }
    QRV_CATCH("CSingleCarQualifyingDialog::UpdateRun()")
}

// ---- the rows -----------------------------------------------------------------------------------------

size_t CSingleCarQualifyingDialog::Count() const {
    // Without a lap view there are no rows, so the walks end before they call At.
    return m_lapView != nullptr ? m_lapView->GetRows().size() : 0;
}

// The index is not checked: callers stay below Count(), which also ensures that the lap view
// exists.
SQualifyingRow CSingleCarQualifyingDialog::At(size_t index) const {
    const CRMLapViewRow* row = m_lapView->GetRows()[index];
    SQualifyingRow facts;
    facts.id = row->GetID();
    facts.competitor = row->GetCompetitorID();
    // Passings that fail either test are neither offered in the menu nor changed when another car
    // is chosen.
    facts.ofRun = row->GetCompetitor() != nullptr && !row->IsUnrelated();
    facts.flags = row->GetFlags();
    facts.lap = row->GetLap();
    facts.lapTime = row->GetLapTime();
    facts.passingTime = row->GetPassingTime();
    return facts;
}

void CSingleCarQualifyingDialog::OnNotifyAll(CRMLapView* /*lapView*/) {
    QRV_TRY {
        CheckQualifier();
        UpdateFlags();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::OnNotifyAll()")
}

// A changed row can alter who is on track, for example when its deleted mark is set, so the car is
// determined again from all rows.
void CSingleCarQualifyingDialog::OnNotifyModify(CRMLapView* /*lapView*/,
                                                const std::vector<CRMLapViewRow*>& /*rows*/) {
    QRV_TRY {
        CheckQualifier();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::OnNotifyModify()")
}

// The new row is already part of the list when the car is determined, so the first passing after a
// warm-up flag makes its own car the qualifier. A row without a competitor would equal kNone when
// no car is out, which is why kNone is ruled out separately. A new warm-up flag ends the walk at
// once, and the check at the end then puts the bar back to its empty display.
void CSingleCarQualifyingDialog::OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        if (row == nullptr)
            return;
        const DWORD qualifier = CSingleCarQualifying::CurrentQualifier(*this, m_finishLaps);
        if (row->GetCompetitorID() == qualifier && qualifier != CSingleCarQualifying::kNone) {
            // On the first passing there may be no average yet, so the row's own lap time stands
            // in for it.
            QRVTIME expected = CSingleCarQualifying::AverageLapTime(*this, qualifier);
            if (expected == 0)
                expected = row->GetLapTime();
            m_expectedLap = expected;
            // A passing at 600 s with an expected lap of 61 s puts the next one at 661 s. An
            // unknown lap time must stay unknown here, as adding to it would give a meaningless
            // time.
            m_expectedNext = expected == QRVTIME_NONE ? QRVTIME_NONE : row->GetPassingTime() + expected;
            UpdateExpectedLapTime();
        } else {
            // DeletesOtherCar reads just the competitor and the flags, so the other facts keep
            // their defaults.
            SQualifyingRow facts;
            facts.competitor = row->GetCompetitorID();
            facts.flags = row->GetFlags();
            if (CSingleCarQualifying::DeletesOtherCar(facts, qualifier, m_warmupInserted)) {
                // Without an editable copy the passing stays, and there is nothing to send.
                if (CRMModifyLapViewRow* gone = m_client->LapViewRowGetModify(m_runId, *row)) {
                    gone->SetDeleted(true);
                    m_client->Synchronize();
                }
            }
        }
        UpdateFlags();
        if (lapView == m_lapView && CSingleCarQualifying::IsWarmupFlag(row->GetFlags()))
            CheckQualifier();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::OnNotifyAdd()")
}

// The run is fetched first, because Disconnect clears the id it is found by. Reconnecting then
// replaces both views and resets the expected times.
void CSingleCarQualifyingDialog::OnNotifyClear(CRMLapView* /*lapView*/) {
    QRV_TRY {
        CBaseRun* run = FindRun();
        Disconnect();
        Connect(run);
    }
    QRV_CATCH("CSingleCarQualifyingDialog::OnNotifyClear()")
}

// The view is going away by itself, so the pointer is just dropped; Count() then reports no rows.
void CSingleCarQualifyingDialog::OnSubjectRemoved(CRMLapView* lapView) {
    if (lapView == m_lapView)
        m_lapView = nullptr;
}

// The indexes are looked up again whenever the structure changes. CheckQualifier treats a negative
// index as a missing column and shows an empty value for it.
void CSingleCarQualifyingDialog::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != m_results)
            return;
        m_colBest = view->ColumnFind("lgHeader_BestTm");
        m_colLast = view->ColumnFind("lgHeader_LastTm");
        m_colLaps = view->ColumnFind("lgHeader_Laps");
        m_colNumber = view->ColumnFind("lgHeader_No");
        m_colName = view->ColumnFind("lgHeader_Name");
    }
    QRV_CATCH("CSingleCarQualifyingDialog::OnNotifyStructure()")
}

// Best time, last time and laps come from the results and not from the lap rows, so the labels and
// the finish decision have to follow this view too.
void CSingleCarQualifyingDialog::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view == m_results)
            CheckQualifier();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::OnNotifyData()")
}

// With the pointer cleared, CheckQualifier finds no result row and shows the empty display.
void CSingleCarQualifyingDialog::OnSubjectRemoved(CRMView* view) {
    if (view == m_results)
        m_results = nullptr;
}

// ---- the car on track ---------------------------------------------------------------------------------

void CSingleCarQualifyingDialog::CheckQualifier() {
    QRV_TRY {
        const DWORD qualifier = CSingleCarQualifying::CurrentQualifier(*this, m_finishLaps);
        const CRMViewRow* row = qualifier != CSingleCarQualifying::kNone && m_results != nullptr
                                    ? m_results->RowFind(qualifier)
                                    : nullptr;
        if (row == nullptr) {
            // This covers both no car on track and a car that the results do not list. The
            // remembered qualifier stays, so the same car coming back does not count as a change.
            ShowDefault();
            m_progress->SetLapProgress(0.0);
            return;
        }
        if (qualifier != m_qualifier) {
            // A new car gets its own finish, so the mark of the previous car's warm-up flag is
            // cleared. Disconnect leaves no qualifier behind, so the first car after a new
            // connection passes through here as well.
            m_qualifier = qualifier;
            m_warmupInserted = false;
            m_progress->SetLapProgress(0.0);
        }
        auto cell = [row](int column) { return column >= 0 ? row->GetCell(column) : nullptr; };
        const CRMCell* best = cell(m_colBest);
        const CRMCell* last = cell(m_colLast);
        m_best->setText(
            QString::fromStdString(TimeToString(best != nullptr ? best->GetTime() : QRVTIME_NONE, true, 3)));
        m_last->setText(
            QString::fromStdString(TimeToString(last != nullptr ? last->GetTime() : QRVTIME_NONE, true, 3)));
        const CRMCell* number = cell(m_colNumber);
        const CRMCell* name = cell(m_colName);
        const std::string numberText = number != nullptr ? number->GetText() : std::string();
        m_line->setText(ToQString(" " + CProgramContext::Translate("lgLabel_On_Track") + ": " + numberText +
                                  " " + (name != nullptr ? name->GetText() : "")));
        m_progress->SetLapProgress(numberText);
        const CRMCell* laps = cell(m_colLaps);
        const int toGo =
            CSingleCarQualifying::LapsToGo(m_finishLaps, laps != nullptr ? laps->GetInteger() : 0);
        m_toGo->setText(QString::number(toGo));
        if (CSingleCarQualifying::FinishDue(toGo, m_warmupInserted, m_finishLaps, m_firstPassingCounts))
            InsertFinishFlag();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::CheckQualifier()")
}

// The percentage is left alone, as the empty string clears just the text in the progress bar;
// CheckQualifier sets the position itself.
void CSingleCarQualifyingDialog::ShowDefault() {
    m_line->setText(ToQString(" " + CProgramContext::Translate("lgLabel_On_Track")));
    m_last->setText(QString::fromLatin1(kNoLap));
    m_best->setText(QString::fromLatin1(kNoLap));
    m_toGo->setText(QString::fromLatin1(kNoLaps));
    m_progress->SetLapProgress(std::string());
}

// Relies on CheckQualifier having stored the qualifier, whose newest passing gives the time for
// both flags.
void CSingleCarQualifyingDialog::InsertFinishFlag() {
    if (!CSingleCarQualifying::IsFinishFlagAllowed(*this) || !m_autoFinish->isChecked())
        return;
    const int last = CSingleCarQualifying::LastPassing(*this, m_qualifier);
    if (last < 0)
        return;
    const QRVTIME at = At(static_cast<size_t>(last)).passingTime;
    CRMModifyLapViewRow* finish = m_client->LapViewRowGetNew(m_runId);
    if (finish == nullptr)
        return;
    // The flags enclose the passing: with a last passing at 5000000 the finish flag lies at
    // 4999990 and the warm-up flag at 5000010. The passing therefore comes before the warm-up
    // flag, and the walks for the next car stop short of it.
    finish->SetPassingTime(at - CSingleCarQualifying::kFlagOffset);
    finish->SetFlagPassing();
    finish->SetFlagState(0, 2);
    m_client->Synchronize();
    // The finish flag has been sent by now, so switching off the automatic warm-up flag does not
    // hold it back.
    if (!m_autoWarmup->isChecked())
        return;
    if (CRMModifyLapViewRow* warmup = m_client->LapViewRowGetNew(m_runId)) {
        warmup->SetPassingTime(at + CSingleCarQualifying::kFlagOffset);
        warmup->SetFlagPassing();
        warmup->SetFlagState(0, 0);
        m_client->Synchronize();
        // From here on FinishDue refuses another finish for this car, and DeletesOtherCar lets the
        // passings of the next car stand. It is set only if the warm-up row could be created.
        m_warmupInserted = true;
    }
}

// Each call moves the bar and starts the single-shot timer again, which calls back here. At 100
// percent the chain ends, and the bar stays full until the car's next passing sets new times and
// OnNotifyAdd starts it again. A time source in m_now takes the place of the time of day.
void CSingleCarQualifyingDialog::UpdateExpectedLapTime() {
    QRV_TRY {
        if (!IsConnected() || m_expectedNext == QRVTIME_NONE)
            return;
        const QRVTIME now = m_now ? m_now() : GetQRVTimeOfDay();
        const double progress = CSingleCarQualifying::Progress(now, m_expectedLap, m_expectedNext);
        m_progress->SetLapProgress(progress);
        if (progress < 100.0)
            m_animation->start();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::UpdateExpectedLapTime()")
}

// The warm-up flag can be given before the first passing, so its button does not depend on the
// run. Green and finish need a running run with at least one row.
void CSingleCarQualifyingDialog::UpdateFlags() {
    m_warmup->setEnabled(true);
    const CBaseRun* run = FindRun();
    const bool live = run != nullptr && run->IsRunning() && Count() > 0;
    m_green->setEnabled(live);
    m_finish->setEnabled(live);
}

// Without a host or a run control the request is dropped silently.
void CSingleCarQualifyingDialog::RequestFlag(int colour, int kind) {
    if (m_host != nullptr)
        if (CRunControlDialog* control = m_host->GetRunControl())
            control->RequestFlag(colour, kind);
}

// ---- choosing the car -----------------------------------------------------------------------------------

std::vector<std::pair<DWORD, std::string>> CSingleCarQualifyingDialog::OtherQualifiers() const {
    // The order is that of CarsAfterWarmup, newest passing first. An id that the client cannot
    // resolve is left out, so the list can be shorter than the cars found.
    std::vector<std::pair<DWORD, std::string>> entries;
    for (DWORD id : CSingleCarQualifying::CarsAfterWarmup(*this)) {
        const CBaseCompetitor* competitor = m_client->CompetitorFind(m_runId, id);
        if (competitor != nullptr)
            entries.emplace_back(id, competitor->GetNumber() + " - " + competitor->GetCombinedName());
    }
    return entries;
}

// If car 5 is out and car 7 is chosen, the passings of 5 since the warm-up flag are deleted and
// those of 7 restored, which makes 7 the car that CurrentQualifier can find.
void CSingleCarQualifyingDialog::ChooseQualifier(DWORD competitor) {
    QRV_TRY {
        if (!IsConnected() || m_lapView == nullptr)
            return;
        bool any = false;
        for (const auto& [index, deleted] : CSingleCarQualifying::ChooseQualifier(*this, competitor)) {
            // The indexes refer to the rows as they were when the list was made, so the changes
            // are sent together after the loop and not one by one.
            if (CRMModifyLapViewRow* row =
                    m_client->LapViewRowGetModify(m_runId, *m_lapView->GetRows()[index])) {
                row->SetDeleted(deleted);
                any = true;
            }
        }
        if (any)
            m_client->Synchronize();
    }
    QRV_CATCH("CSingleCarQualifyingDialog::ChooseQualifier()")
}

void CSingleCarQualifyingDialog::OnSelectOtherButton() {
    if (!IsConnected())
        return;
    // The menu and the choice use this one list, so a command keeps its meaning even if new
    // passings change the rows in the meantime.
    const std::vector<std::pair<DWORD, std::string>> cars = OtherQualifiers();
    CQRVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(Tr("lgMenu_Cars_After_Warmup"), MF_STRING | MF_GRAYED, 30000);
    menu.AppendItem(QString(), MF_SEPARATOR, 0);
    // The greyed entry takes the first car's command, which is why the choice below also tests for
    // an empty list.
    if (cars.empty())
        menu.AppendItem(Tr("lgMenu_No_Competitors"), MF_STRING | MF_GRAYED, kFirstCarCommand);
    for (size_t i = 0; i < cars.size(); ++i) {
        // The car on track is marked.
        const DWORD flags = cars[i].first == m_qualifier ? MF_STRING | MF_CHECKED : MF_STRING;
        menu.AppendItem(ToQString(cars[i].second), flags, kFirstCarCommand + static_cast<DWORD>(i));
    }
    const DWORD chosen = menu.TrackPopupMenu(m_selectOther->mapToGlobal(QPoint(0, m_selectOther->height())));
    // The command maps back by its distance from the first: kFirstCarCommand + 2 chooses cars[2].
    // Values outside the range, such as that of the heading, change nothing.
    if (!cars.empty() && chosen >= kFirstCarCommand && chosen < kFirstCarCommand + cars.size())
        ChooseQualifier(cars[chosen - kFirstCarCommand].first);
}

/*
 * Runs the timing page's panel: the run selector, the task list, the flag buttons, the optional
 * chart and the frame beside them, all kept in step with one connected run. That run is held as an
 * id and looked up in the client when needed, while the current event's id decides which runs are
 * listed. The controls are made in the constructor, but the task list, the styles and the
 * observers come with Initialize. A choice by the operator goes to the host, and the host's calls
 * and the data observers bring changes back into the panel. Visibility changes end in LayOut,
 * which places the panel's parts.
 */
#include "console/timing/TimingDialog.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>

#include <vector>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "common/ProgramContext.h"
#include "console/admin/AdminLaunch.h"
#include "console/decoders/DecodersLaunch.h"
#include "console/launch/ConsoleServices.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/EventTreeMenu.h"
#include "console/lists/ListPictures.h"
#include "console/lists/ListsLaunch.h"
#include "console/lists/RunResultListCtrl.h"
#include "console/print/output/PrintLaunch.h"
#include "console/setup/SetupLaunch.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/RunSelector.h"
#include "console/timing/TimingCommands.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingHost.h"
#include "controls/DialogForm.h"
#include "controls/PngImage.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVImageList.h"
#include "controls/QRVIndentDelegate.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/QRVTasksControl.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseDataComm.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Data.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Tr;
using dialogform::Units;

// The cast widens an unsigned value, so starts beyond the signed 32-bit range stay positive. The
// result is in local time: 3600 reads 03:00 where the clock is two hours ahead of UTC.
QDateTime LocalStart(DWORD start) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(start));
}

// The run list's indent (in steps) of each item, shown in the drop-down only: the closed box
// shows the chosen run's text from its first letter, where a run's time and name fill the room.
constexpr int kIndentRole = CQRVIndentDelegate::kIndentRole;
// Width of one indent step: a run with an indent of 2 stands 2 * 8 = 16 further in than a header,
// which has 0.
constexpr int kIndentStep = 8;

}  // namespace

// One row per flag button, with its object name, what it requests from the run control, its
// picture and its tooltip. OnFlagButton indexes this table by the button's value, so the rows must
// stay in the order of CFlagButtonState::Button; a moved row would make a button request another
// flag.
const std::array<CTimingDialog::FlagButton, CFlagButtonState::kButtonCount> CTimingDialog::kFlagButtons = {{
    {CFlagButtonState::kWarmUp, "WarmUpFlag", 0, 0, 10550, "lgLabel_Flag_Warmup"},
    {CFlagButtonState::kGreen, "GreenFlag", 1, 0, 10539, "lgLabel_Flag_Green"},
    {CFlagButtonState::kYellow, "YellowFlag", 2, 0, 10551, "lgLabel_Flag_Yellow"},
    {CFlagButtonState::kYellowNC, "YellowNCFlag", 3, 0, 10552, "lgLabel_Flag_YellowNC"},
    {CFlagButtonState::kRed, "RedFlag", 4, 0, 10543, "lgLabel_Flag_Red"},
    {CFlagButtonState::kFinish, "FinishFlag", 0, 2, 10537, "lgLabel_Flag_Finish"},
    {CFlagButtonState::kStop, "StopFlag", 0, 3, 10546, "lgTooltip_Stop_Flag"},
}};

// Passes run notifications on to the panel. It is a class of its own because the run and the event
// observers both name their callback OnNotify.
class CTimingDialog::RunsWatcher : public CRunsObserver {
public:
    explicit RunsWatcher(CTimingDialog* panel) : m_panel(panel) {}
    void OnNotify(ENotifyKind kind, CBaseRun* run) override { m_panel->OnModifyRun(kind, run); }

private:
    // Not owned. The panel owns this watcher and so outlives it.
    CTimingDialog* m_panel;
};

// The same bridge for events, ending in OnModifyEvent.
class CTimingDialog::EventsWatcher : public CEventsObserver {
public:
    explicit EventsWatcher(CTimingDialog* panel) : m_panel(panel) {}
    void OnNotify(ENotifyKind kind, CBaseEvent* event) override { m_panel->OnModifyEvent(kind, event); }

private:
    CTimingDialog* m_panel;
};

// Creates the controls at fixed places in dialog units; LayOut later moves the buttons, the
// holders and the frame to suit the window. The task list does not exist yet, so m_tasks stays
// null until Initialize. The stored wish for a chart is read here, but the chart itself has to
// wait for the client.
CTimingDialog::CTimingDialog(QWidget* parent)
    : CQRVDialog(kTemplateId, parent),
      m_runsWatcher(std::make_unique<RunsWatcher>(this)),
      m_eventsWatcher(std::make_unique<EventsWatcher>(this)) {
    QRV_TRY {
        setObjectName(QStringLiteral("TimingDialog"));
        // A child of the page, not a window of its own.
        setWindowFlags(Qt::Widget);
        resize(Units(0, 0, 596, 412).size());

        m_caption = new CQRVStatic(QStringLiteral("lgLabel_Select_a_Run:"), this);
        m_caption->setObjectName(QStringLiteral("RunCaption"));
        m_caption->setGeometry(Units(2, 5, 110, 8));

        m_runList = new CRunSelector(this);
        m_runList->setObjectName(QStringLiteral("RunList"));
        m_runList->setGeometry(Units(2, 15, 142, 12));
        m_runList->view()->setMinimumWidth(500);
        m_runList->view()->setItemDelegate(new CQRVIndentDelegate(kIndentStep, m_runList->view()));
        m_runList->setIconSize(QSize(16, 16));
        m_runPictures = std::make_unique<CQRVImageList>(16, 16);
        CPngImage runStrip;
        if (runStrip.LoadResource(kRunPictures))
            m_runPictures->Add(runStrip.GetDrawImage(), RGB(255, 0, 255));
        connect(m_runList, &QComboBox::activated, this, [this](int index) {
            // The activated signal comes from the operator's choice and not from setCurrentIndex,
            // so refilling the list in UpdateRuns does not switch the run.
            QRVRunOutermost(
                "CTimingDialog::OnSelendokRunCombo()", [this, index] { OnSelendokRunCombo(index); },
                ReportTo("Tarvex: error"));
        });

        auto makeButton = [this](const char* name, const QRect& place) {
            // The panel is the Qt parent and deletes the button.
            auto* button = new CQRVButton(this);
            button->setObjectName(QString::fromLatin1(name));
            button->setGeometry(place);
            return button;
        };
        m_currentRunButton = makeButton("CurrentRunButton", Units(2, 175, 70, 34));
        m_printButton = makeButton("PrintButton", Units(84, 175, 70, 34));
        const std::array<QRect, CFlagButtonState::kButtonCount> places = {
            Units(2, 209, 70, 34),  Units(86, 209, 70, 34), Units(2, 246, 70, 34), Units(66, 246, 70, 34),
            Units(86, 246, 70, 34), Units(2, 283, 70, 34),  Units(2, 320, 70, 34)};
        for (const FlagButton& flag : kFlagButtons) {
            // The place is picked by the button's value, so the list of places follows the same
            // order as the table.
            CQRVButton* button = makeButton(flag.name, places[flag.button]);
            m_flagButtons[flag.button] = button;
            // The handler gets the button's value and looks up the colour and kind at the click.
            const CFlagButtonState::Button which = flag.button;
            connect(button, &QPushButton::clicked, this, [this, which] {
                QRVRunOutermost(
                    "CTimingDialog::OnFlagButton()", [this, which] { OnFlagButton(which); },
                    ReportTo("Tarvex: error"));
            });
        }
        connect(m_printButton, &QPushButton::clicked, this, [this] {
            QRVRunOutermost(
                "CTimingDialog::CTimingDialog()", [this] { OnPrint(); }, ReportTo("Tarvex: error"));
        });
        connect(m_currentRunButton, &QPushButton::clicked, this, [this] {
            QRVRunOutermost(
                "CTimingDialog::OnCurrentRunButton()", [this] { OnCurrentRunButton(); },
                ReportTo("Tarvex: error"));
        });

        m_decoderHolder = new QWidget(this);
        m_decoderHolder->setObjectName(QStringLiteral("DecoderHolder"));
        m_decoderHolder->setGeometry(Units(2, 367, 142, 40));
        m_frameHolder = new QWidget(this);
        m_frameHolder->setObjectName(QStringLiteral("FrameHolder"));
        m_frameHolder->setGeometry(Units(150, 2, 420, 375));
        m_frame = new CTimingFrameWnd(m_frameHolder);

        if (const CProfile* profile = CProfile::GetProgramProfile())
            m_chartWanted = profile->GetProfileInt(kTimingSection, kChartKey, 0) != 0;
    }
    QRV_CATCH("CTimingDialog::CTimingDialog()")
}

// Saves the two settings, then takes down whatever could still call into the panel: the chart, the
// watchers and the lap view's observer.
CTimingDialog::~CTimingDialog() {
    // A destructor must not let an exception out, as that would end the program, so the whole body
    // runs inside the outermost handler.
    QRVRunOutermost(
        "CTimingDialog::~CTimingDialog()",
        [this] {
            if (CProfile* profile = CProfile::GetProgramProfile()) {
                // The order is read back in OnInitDialog and the chart wish in the constructor,
                // under the same sections and keys.
                profile->WriteProfileInt(kOperatorSection, kScheduleKey, m_scheduleOrder ? 1 : 0);
                profile->WriteProfileInt(kTimingSection, kChartKey, m_chartWanted ? 1 : 0);
            }
            // Deleted by hand while the panel is still whole. Left to Qt, the chart would go in
            // the base class destructor, after the members of the panel it was initialised with.
            delete m_chart;
            m_chart = nullptr;
            if (m_client != nullptr) {
                if (CData* data = m_client->GetBaseDataComm()) {
                    // The watchers are destroyed with the panel's members, so the data must drop
                    // them first or it would notify objects that are gone.
                    m_runsWatcher->Detach(data);
                    m_eventsWatcher->Detach(data);
                }
            }
            CRMLapViewObserver::Detach(m_lapView, 1);
        },
        ReportTo("Tarvex: error"));
}

// Restores the stored list order, with the current value as the default. Initialize captions the
// order toggle from m_scheduleOrder, so this has to run first for the caption to match the stored
// order.
BOOL CTimingDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        m_frame->setGeometry(0, 0, m_frameHolder->width(), m_frameHolder->height());
        m_frame->show();
        if (const CProfile* profile = CProfile::GetProgramProfile())
            m_scheduleOrder =
                profile->GetProfileInt(kOperatorSection, kScheduleKey, m_scheduleOrder ? 1 : 0) != 0;
        return 1;
    }
    QRV_CATCH("CTimingDialog::OnInitDialog()")
}

// Hands the look, client and host on, then builds the task list. The timing group must be added
// before the run group, because other methods address them as 0 and 1. The item indices returned
// by AddItem are kept for enabling and renaming. m_initialized is set near the end; until then
// UpdateFlags does nothing.
void CTimingDialog::Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) {
    QRV_TRY {
        CQRVDialog::Initialize(look);
        m_client = client;
        m_host = host;
        m_frame->Initialize(look, client, host);

        m_tasks = new CQRVTasksControl(this);
        m_tasks->setObjectName(QStringLiteral("Tasks"));
        m_tasks->setGeometry(QRect(QPoint(3, 50), QPoint(m_frameHolder->x() - 1, 99)));
        m_tasks->SetQRVInterface(look);
        m_tasks->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_tasks->SetBackgroundStyle(2);
        m_tasks->show();
        connect(m_tasks, &CQRVTasksControl::Command, this, [this](DWORD command) {
            QRVRunOutermost(
                "CTimingDialog::Initialize()", [this, command] { OnCommand(command); },
                ReportTo("Tarvex: error"));
        });

        if (look != nullptr)
            m_caption->setFont(look->GetBoldFont().GetFont());
        m_caption->SetFGColor(RGB(169, 14, 10));

        const int timing = m_tasks->AddGroup(Tr("lgLabel_Timing_Tasks"));
        m_showGroupsItem =
            m_tasks->AddItem(timing, Tr(m_scheduleOrder ? "lgLabel_Show_Groups" : "lgLabel_Show_Schedule"),
                             kShowGroupsCommand, 10, 0, 1);
        m_passingCounterItem =
            m_tasks->AddItem(timing, Tr("lgLabel_Show_Passing_Counter"), kPassingCounterCommand, 6, 0, 0);
        m_chartItem = m_tasks->AddItem(timing, Tr("lgLabel_Competitor_Chart"), kChartCommand, 11, 0, 1);
        m_announcementsItem =
            m_tasks->AddItem(timing, Tr("lgButton_Announcements"), kAnnouncementsCommand, 9, 0, 1);
        m_hourlyPrintItem =
            m_tasks->AddItem(timing, Tr("lgLabel_Hourly_Print_Outs"), kHourlyPrintCommand, 0, 0, 0);
        const int run = m_tasks->AddGroup(Tr("lgLabel_Run_Tasks"));
        m_newRunItem = m_tasks->AddItem(run, Tr("lgButton_New_Run"), kNewRunCommand, 3, 0, 0);
        m_editRunItem = m_tasks->AddItem(run, Tr("lgLabel_Edit_Run_Details"), kEditRunCommand, 5, 0, 0);
        m_clearResultsItem =
            m_tasks->AddItem(run, Tr("lgLabel_Clear_Results"), kClearResultsCommand, 3, 0, 0);

        if (look != nullptr) {
            // Pictures and translated tooltips come from the look, so without one the buttons stay
            // plain but still work.
            for (const FlagButton& flag : kFlagButtons)
                look->SetButtonStyle(*m_flagButtons[flag.button], Tr(flag.tooltip), flag.picture, 0);
            look->SetButtonStyle(*m_currentRunButton, Tr("lgHint_Switch_to_the_Current_Run"), 10547, 0);
            look->SetButtonStyle(*m_printButton, Tr("lgHint_Print_the_Run_Results"), 10746, 0);
        }
        CreateChart();
        if (m_client != nullptr) {
            if (CData* data = m_client->GetBaseDataComm()) {
                // Attached after the task items exist, since a notification leads to UpdateRun,
                // which enables them by index.
                m_runsWatcher->Attach(data);
                m_eventsWatcher->Attach(data);
            }
        }
        m_initialized = true;
        UpdateFlags();
        LayOut(width(), height());
    }
    QRV_CATCH("CTimingDialog::Initialize()")
}

// Looks the run up by id on each call instead of keeping a pointer, so a run that has left the
// client gives null and not a dangling pointer. Callers have to test the result even after a
// successful Connect.
CBaseRun* CTimingDialog::GetConnectedRun() const {
    if (m_client == nullptr || m_connectedRunId == QRV_NO_ID)
        return nullptr;
    return m_client->RunFind(m_connectedRunId);
}

// Without a host the oval counts as off, which hides the extra yellow button and the lineup task.
bool CTimingDialog::IsOvalOn() const {
    return m_host != nullptr && m_host->GetOvalEnabled() != 0;
}

// Answers false for a missing list, an unknown group and an index out of range, so the -1 of an
// absent lineup item reads as disabled.
bool CTimingDialog::IsTaskEnabled(int group, int item) const {
    const CQRVTaskGroup* owner = m_tasks != nullptr ? m_tasks->GetGroup(group) : nullptr;
    if (owner == nullptr || item < 0 || item >= static_cast<int>(owner->items.size()))
        return false;
    return owner->items[static_cast<size_t>(item)]->enabled != 0;
}

// An index below 0 stands for an item that is not in the list and is ignored, as is a call before
// Initialize.
void CTimingDialog::EnableTask(int group, int item, bool enabled) {
    if (m_tasks != nullptr && item >= 0)
        m_tasks->EnableItem(group, item, enabled ? 1 : 0);
}

// Connect with null picks no run; it refreshes the run list, the tasks and the buttons from what
// the client holds now.
void CTimingDialog::OnConnectResultManager() {
    QRV_TRY {
        Connect(nullptr);
        m_frame->OnConnectResultManager();
    }
    QRV_CATCH("CTimingDialog::OnConnectResultManager()")
}

// The watchers are detached first, so that no notification reaches the panel while the frame and
// the run are being let go. Both ids end as QRV_NO_ID and the flag buttons are hidden.
void CTimingDialog::OnDisconnectResultManager() {
    QRV_TRY {
        if (m_client != nullptr) {
            if (CData* data = m_client->GetBaseDataComm()) {
                m_runsWatcher->Detach(data);
                m_eventsWatcher->Detach(data);
            }
        }
        m_frame->OnDisconnectResultManager();
        Disconnect();
        m_currentEventId = QRV_NO_ID;
        m_connectedRunId = QRV_NO_ID;
        ShowFlags(false);
    }
    QRV_CATCH("CTimingDialog::OnDisconnectResultManager()")
}

// The event comes first, because it decides which runs the list shows. OvalChanged is last and
// lays the panel out again, so it needs no layout of its own for the task item.
void CTimingDialog::OnAllData() {
    QRV_TRY {
        CurrentTrackChanged(m_host != nullptr ? m_host->GetEvent() : nullptr);
        m_frame->OnAllData();
        ShowFlags(true);
        OvalChanged(false);
    }
    QRV_CATCH("CTimingDialog::OnAllData()")
}

// The same event again returns early and spares a rebuild of the list. A null event does not take
// that way out: it sets the id to QRV_NO_ID, for which the builder returns an empty list.
void CTimingDialog::CurrentTrackChanged(CBaseEvent* event) {
    QRV_TRY {
        const DWORD id = event != nullptr ? event->GetID() : QRV_NO_ID;
        if (event != nullptr && id == m_currentEventId)
            return;
        m_currentEventId = id;
        EnableTask(1, m_newRunItem, event != nullptr);
        UpdateRuns();
        UpdateCurrentRunButton();
    }
    QRV_CATCH("CTimingDialog::CurrentTrackChanged()")
}

// Connects the panel to a run, or with null only refreshes it around the run already connected.
// The event is brought up to date first so that the list is built for the right one. The later
// steps look the run up again by id, so they cover both cases.
void CTimingDialog::Connect(CBaseRun* run) {
    QRV_TRY {
        CurrentTrackChanged(m_host != nullptr ? m_host->GetEvent() : nullptr);
        if (run != nullptr && m_client != nullptr) {
            // Set before UpdateRuns, which hands this id to the builder to find the item to
            // select.
            m_connectedRunId = run->GetID();
            // The view must be in place before UpdateFlags, which reads the newest flag from its
            // rows.
            m_lapView = m_client->CreateLapView(run->GetID(), 0);
            CRMLapViewObserver::Attach(m_lapView);
            // The flag buttons are hidden for a run with single car qualifying.
            ShowFlags((run->GetFlags() & kRunFlagSingleCarQualifying) == 0);
            m_frame->Connect(run);
            const bool timed = (run->GetFlags() & kRunFlagHasData) != 0;
            const bool active = (run->GetFlags() & kRunFlagRunning) != 0;
            // Results can be cleared once there is data and timing has stopped: data with the
            // running flag still set leaves the task disabled, matching the refusal in
            // ClearResults.
            EnableTask(1, m_clearResultsItem, timed && !active);
            if (m_chart != nullptr)
                m_chart->Connect(run->GetID());
        }
        UpdateRuns();
        const CBaseRun* connected = GetConnectedRun();
        EnableTask(0, m_passingCounterItem, connected != nullptr);
        const bool race = connected != nullptr && connected->GetRunType() == 2;
        if (IsOvalOn())
            EnableTask(0, m_lineupItem, race && (connected->GetFlags() & kRunFlagRunning) != 0);
        EnableTask(1, m_newRunItem, connected != nullptr);
        EnableTask(1, m_editRunItem, connected != nullptr);
        EnableTask(0, m_hourlyPrintItem, race);
        UpdateFlags();
        UpdateCurrentRunButton();
    }
    QRV_CATCH("CTimingDialog::Connect()")
}

// Brings the tasks and flags up to date after the connected run has changed. Unlike Connect it
// neither creates a lap view nor rebuilds the list, so it suits frequent notifications. It does
// nothing when the run is no longer found.
void CTimingDialog::UpdateRun() {
    QRV_TRY {
        const CBaseRun* run = GetConnectedRun();
        if (run == nullptr)
            return;
        ShowFlags((run->GetFlags() & kRunFlagSingleCarQualifying) == 0);
        m_frame->UpdateRun();
        const bool timed = (run->GetFlags() & kRunFlagHasData) != 0;
        const bool active = (run->GetFlags() & kRunFlagRunning) != 0;
        EnableTask(1, m_clearResultsItem, timed && !active);
        const bool race = run->GetRunType() == 2;
        if (IsOvalOn())
            EnableTask(0, m_lineupItem, race);
        EnableTask(0, m_hourlyPrintItem, race);
        UpdateFlags();
    }
    QRV_CATCH("CTimingDialog::UpdateRun()")
}

// The lap view is detached while its pointer is still known, and the run id is cleared before
// UpdateFlags, so the buttons are decided as for no run. The run list and the current event stay
// as they are.
void CTimingDialog::Disconnect() {
    QRV_TRY {
        CRMLapViewObserver::Detach(m_lapView, 1);
        m_lapView = nullptr;
        m_connectedRunId = QRV_NO_ID;
        m_frame->Disconnect();
        UpdateFlags();
        if (m_chart != nullptr)
            m_chart->Disconnect();
        EnableTask(0, m_passingCounterItem, false);
        if (IsOvalOn())
            EnableTask(0, m_lineupItem, false);
        EnableTask(1, m_newRunItem, false);
        EnableTask(1, m_editRunItem, false);
        EnableTask(0, m_hourlyPrintItem, false);
    }
    QRV_CATCH("CTimingDialog::Disconnect()")
}

// The view is going away, so its pointer is dropped before UpdateFlags could read rows from it.
// Another view's removal changes nothing.
void CTimingDialog::OnSubjectRemoved(CRMLapView* lapView) {
    if (lapView == m_lapView)
        m_lapView = nullptr;
}

// Adds or removes the lineup task to match the oval setting. m_lineupItem is -1 while the task is
// absent, so repeated calls with the same setting neither add it twice nor remove it twice.
void CTimingDialog::OvalChanged(bool postSize) {
    QRV_TRY {
        const bool oval = IsOvalOn();
        m_flagButtons[CFlagButtonState::kYellowNC]->setVisible(oval && m_flagsShown);
        if (oval && m_lineupItem < 0 && m_tasks != nullptr) {
            m_lineupItem = m_tasks->AddItem(0, Tr("lgLabel_Create_a_Lineup"), kLineupCommand, 7, 0, 0);
            if (postSize)
                LayOut(width(), height());
            // Run after the index is stored, because UpdateRun sets the new item's enabled state
            // through it.
            UpdateRun();
        } else if (!oval && m_lineupItem >= 0 && m_tasks != nullptr) {
            m_tasks->RemoveItem(0, m_lineupItem);
            // Back to -1, so that EnableTask ignores the item and the next switch to oval adds it
            // again.
            m_lineupItem = -1;
            if (postSize)
                LayOut(width(), height());
        }
        // The oval rows of the flag buttons differ from the others.
        LayOut(width(), height());
        m_frame->OvalChanged();
    }
    QRV_CATCH("CTimingDialog::OvalChanged()")
}

void CTimingDialog::ProcessKeyboardMessage(DWORD key) {
    m_frame->ProcessKeyboardMessage(key);
}

// Rebuilds the selector from nothing: the client's runs are copied into plain entries,
// CRunListBuilder filters and orders them, and the items are added with their data roles. The box
// ends on the connected run, or on no item (-1) when that run is not in the list.
void CTimingDialog::UpdateRuns() {
    QRV_TRY {
        m_runList->clear();
        if (m_client == nullptr)
            return;
        std::vector<CRunListBuilder::Run> runs;
        for (CRun* run = m_client->RunGetHead(); run != nullptr; run = m_client->RunGetNext()) {
            CRunListBuilder::Run entry;
            entry.id = run->GetID();
            entry.name = run->GetName();
            entry.flags = run->GetFlags();
            entry.runType = run->GetRunType();
            entry.start = run->GetDate();
            entry.groupId = run->GetEventID();
            // A run whose group is not found keeps hasGroup false, and the builder leaves it out.
            if (const CBaseEvent* group = run->GetEvent()) {
                entry.hasGroup = true;
                entry.groupName = group->GetName();
                entry.groupParent = group->GetParentEventID();
            }
            runs.push_back(std::move(entry));
        }
        const CRunListBuilder::List list = CRunListBuilder::Build(
            std::move(runs), m_currentEventId, m_scheduleOrder, m_connectedRunId,
            [](DWORD start) {
                return FromQString(QLocale().toString(LocalStart(start).date(), QLocale::LongFormat));
            },
            // The 24-hour clock of every list and view of the console (the run list of the
            // registration page, the passings): one run's start reads the same everywhere.
            [](DWORD start) { return FromQString(LocalStart(start).toString(QStringLiteral("HH:mm"))); });
        for (const CRunListBuilder::Item& item : list.items) {
            const QImage picture = m_runPictures->GetImage(item.picture);
            // The run id is stored as the item's user data. A header carries QRV_NO_ID, by which
            // OnSelendokRunCombo tells it from a run. The value is stored as uint, the type
            // findData is later called with.
            m_runList->addItem(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)),
                               ToQString(item.text), QVariant::fromValue<uint>(item.runId));
            // The item just added is the last one, so count() - 1 addresses it.
            m_runList->setItemData(m_runList->count() - 1, item.indent, kIndentRole);
            m_runList->setItemData(m_runList->count() - 1, ToQString(item.shortText),
                                   CRunSelector::kShortTextRole);
            // The tooltip holds the whole text, which the closed box may have had to shorten.
            m_runList->setItemData(m_runList->count() - 1, ToQString(item.text), Qt::ToolTipRole);
            if (item.header) {
                QFont bold = m_runList->font();
                bold.setBold(true);
                m_runList->setItemData(m_runList->count() - 1, QVariant::fromValue(bold), Qt::FontRole);
                // A header only groups the runs: a click on it leaves the list open on the runs.
                if (auto* model = qobject_cast<QStandardItemModel*>(m_runList->model()))
                    if (QStandardItem* row = model->item(m_runList->count() - 1))
                        row->setFlags(row->flags() & ~Qt::ItemIsSelectable);
            }
        }
        m_runList->setCurrentIndex(list.selected);
    }
    QRV_CATCH("CTimingDialog::UpdateRuns()")
}

// Collects four facts for CFlagButtonState::Decide: whether a run is connected, whether it is
// running, whether a different run is active, and the newest flag in the lap view. With run 7
// connected and run 9 active, another run counts as active; with no run connected it does not. A
// missing lap view counts as no flag.
void CTimingDialog::UpdateFlags() {
    QRV_TRY {
        if (!m_initialized)
            return;
        const CBaseRun* run = GetConnectedRun();
        const CRun* active = m_client != nullptr ? m_client->GetActiveRun() : nullptr;
        const bool otherActive = active != nullptr && run != nullptr && active->GetID() != run->GetID();
        const CFlagButtonState::Flag flag =
            m_lapView != nullptr
                ? CFlagButtonState::NewestFlag(m_lapView->GetRows(),
                                               [](const CRMLapViewRow* row) { return row->GetFlags(); })
                : CFlagButtonState::kNoFlag;
        const CFlagButtonState::Enabled enabled = CFlagButtonState::Decide(
            run != nullptr, run != nullptr && (run->GetFlags() & kRunFlagRunning) != 0, otherActive, flag);
        for (int button = 0; button < CFlagButtonState::kButtonCount; ++button)
            m_flagButtons[static_cast<size_t>(button)]->setEnabled(enabled[static_cast<size_t>(button)]);
    }
    QRV_CATCH("CTimingDialog::UpdateFlags()")
}

// Returns early when nothing changes, which spares a layout on each UpdateRun. The state is kept
// in m_flagsShown, because OvalChanged needs it to decide about the extra yellow button.
void CTimingDialog::ShowFlags(bool show) {
    QRV_TRY {
        if (show == m_flagsShown)
            return;
        for (const FlagButton& flag : kFlagButtons) {
            // This button belongs to the oval, so showing the flags is not enough to show it.
            if (flag.button == CFlagButtonState::kYellowNC)
                m_flagButtons[flag.button]->setVisible(show && IsOvalOn());
            else
                m_flagButtons[flag.button]->setVisible(show);
        }
        m_flagsShown = show;
        LayOut(width(), height());
    }
    QRV_CATCH("CTimingDialog::ShowFlags()")
}

// The button is of use when some run is active and it is not the connected one. With nothing
// connected the id is QRV_NO_ID, so any active run enables it.
void CTimingDialog::UpdateCurrentRunButton() {
    QRV_TRY {
        const CRun* active = m_client != nullptr ? m_client->GetActiveRun() : nullptr;
        m_currentRunButton->setEnabled(active != nullptr && active->GetID() != m_connectedRunId);
    }
    QRV_CATCH("CTimingDialog::UpdateCurrentRunButton()")
}

// Brings the chart into line with m_chartWanted and does nothing to it when they already agree, so
// it can be called at start and after each toggle. The layout follows in both cases, since the
// frame gives up or takes back the chart's width.
void CTimingDialog::CreateChart() {
    QRV_TRY {
        if (m_chartWanted && m_chart == nullptr) {
            m_chart = new CRMCompetitorChart(this);
            m_chart->setObjectName(QStringLiteral("CompetitorChart"));
            m_chart->Initialize(GetInterface(), m_client);
            m_chart->InitializeCompetitorChart(this);
            m_chart->show();
            // A chart opened while a run is connected has missed that Connect, so it catches up
            // here.
            if (m_connectedRunId != QRV_NO_ID)
                m_chart->Connect(m_connectedRunId);
        } else if (!m_chartWanted && m_chart != nullptr) {
            delete m_chart;
            // Cleared at once, because the other methods take a non-null pointer for a living
            // chart.
            m_chart = nullptr;
        }
        LayOut(width(), height());
    }
    QRV_CATCH("CTimingDialog::CreateChart()")
}

// Turns the chosen item into a run and leaves the switch to the host instead of connecting here.
// The run is looked up by id, as it may have gone since the list was filled. Focus then moves to
// the frame, so that further keys do not change the run in the box.
void CTimingDialog::OnSelendokRunCombo(int index) {
    QRV_TRY {
        if (index < 0 || m_host == nullptr || m_client == nullptr)
            return;
        const DWORD runId = m_runList->itemData(index).toUInt();
        if (runId == QRV_NO_ID) {
            // The keys reach a header as well: the box goes back to the run the page shows.
            m_runList->setCurrentIndex(
                m_connectedRunId == QRV_NO_ID
                    ? -1
                    : m_runList->findData(QVariant::fromValue<uint>(m_connectedRunId)));
            // A header is not a choice, so the host hears nothing of it.
            return;
        }
        CRun* run = m_client->RunFind(runId);
        if (run == nullptr)
            return;
        m_host->OnTreeRunChanged(run);
        m_frame->setFocus();
    }
    QRV_CATCH("CTimingDialog::OnSelendokRunCombo()")
}

void CTimingDialog::OnCurrentRunButton() {
    if (m_host != nullptr)
        m_host->SelectRunningRun();
}

// Passes the request to the run control and leaves the buttons alone; they follow in UpdateFlags.
// Stop is also refused when the connected run can no longer be found.
void CTimingDialog::OnFlagButton(CFlagButtonState::Button button) {
    QRV_TRY {
        if (m_host == nullptr || m_host->GetRunControl() == nullptr)
            return;
        if (button == CFlagButtonState::kStop && GetConnectedRun() == nullptr)
            return;
        const FlagButton& flag = kFlagButtons[button];
        m_host->GetRunControl()->RequestFlag(flag.colour, flag.kind);
    }
    QRV_CATCH("CTimingDialog::OnFlagButton()")
}

// Handles a change of a single run; a notification for all data is ignored. The list is rebuilt
// only when the run's group belongs to the current event, while the button for the current run is
// checked each time, because any run may have become active.
void CTimingDialog::OnModifyRun(ENotifyKind kind, CBaseRun* run) {
    QRV_TRY {
        if (kind == ENotifyKind::All || run == nullptr || m_client == nullptr)
            return;
        const Cevent* group = m_client->EventFind(run->GetEventID());
        if (group != nullptr && group->GetParentEventID() == m_currentEventId)
            UpdateRuns();
        if (m_awaitingNewRun && kind == ENotifyKind::Add && m_host != nullptr) {
            // Cleared before connecting, so that a further added run reported during Connect is
            // not taken for the awaited one.
            m_awaitingNewRun = false;
            m_host->Connect(run);
        }
        if (run->GetID() == m_connectedRunId)
            UpdateRun();
        UpdateCurrentRunButton();
    }
    QRV_CATCH("CTimingDialog::OnModifyRun()")
}

// A group's name appears in headers and item texts, so a change to a group of the current event
// rebuilds the list.
void CTimingDialog::OnModifyEvent(ENotifyKind kind, CBaseEvent* event) {
    QRV_TRY {
        if (kind == ENotifyKind::All || event == nullptr)
            return;
        if (event->GetParentEventID() == m_currentEventId)
            UpdateRuns();
        UpdateCurrentRunButton();
    }
    QRV_CATCH("CTimingDialog::OnModifyEvent()")
}

void CTimingDialog::resizeEvent(QResizeEvent* event) {
    CQRVDialog::resizeEvent(event);
    QRVRunOutermost(
        "CTimingDialog::OnSize()", [this] { LayOut(width(), height()); }, ReportTo("Tarvex: error"));
}

// Places everything from the bottom up: b is the top edge of the last row placed and shrinks with
// each row. With buttons 60 high, a gap of 4 and b starting at 500, the three rows of a normal
// track land at 436, 372 and 308 and the run and print buttons at 236. The oval's fourth row at
// 244 pushes those two up to 172.
void CTimingDialog::LayOut(int cx, int cy) {
    const int g = kGap;
    const int chartWidth = m_chartWanted ? kChartWidth : 0;
    const int w = m_decoderHolder->width();
    const int h = m_decoderHolder->height();
    m_decoderHolder->move(3, cy - h - kFootRoom);
    // The rows start one gap above the decoder holder, which sits at the foot of the panel.
    int b = cy - h - kFootRoom - g;
    const int t = m_tasks != nullptr ? m_tasks->y() : 50;

    if (m_chartWanted && m_chart != nullptr) {
        // The chart starts level with the caption and runs to the bottom; a window lower than that
        // gives height 0 and not a negative one.
        const int top = m_caption->y();
        m_chart->setGeometry(w + 6, top, kChartWidth, std::max(0, cy - top));
    }
    // The frame begins right of the button column and of the chart, if one is wanted: with a
    // column 250 wide and no chart it starts at 260, and a chart of 300 would move it to 560.
    const int xf = w + chartWidth + 10;
    const int yf = m_frameHolder->y();
    m_frameHolder->setGeometry(xf, yf, std::max(0, cx - xf), std::max(0, cy - yf));
    // The frame is a child of the holder, so its position is relative to it and starts at 0, 0.
    m_frame->setGeometry(0, 0, m_frameHolder->width(), m_frameHolder->height());

    const int x1 = 3;
    // The first column starts at 3, so adding 6 to the button's width leaves 3 pixels between the
    // columns. The green button's size stands for all of them.
    const int x2 = m_flagButtons[CFlagButtonState::kGreen]->width() + 6;
    const int bh = m_flagButtons[CFlagButtonState::kGreen]->height();
    auto row = [&](std::initializer_list<std::pair<CFlagButtonState::Button, int>> buttons, int step) {
        // Moved up before placing, so b must hold the top of the row below when this is called.
        b -= step;
        for (const auto& [button, x] : buttons)
            m_flagButtons[button]->move(x, b);
    };
    // The oval has one more button, so Stop gets a row to itself and the yellow pair shares one.
    if (IsOvalOn()) {
        row({{CFlagButtonState::kStop, x1}}, bh + g);
        row({{CFlagButtonState::kFinish, x2}, {CFlagButtonState::kRed, x1}}, bh + g);
        row({{CFlagButtonState::kYellowNC, x2}, {CFlagButtonState::kYellow, x1}}, bh + g);
    } else {
        row({{CFlagButtonState::kStop, x2}, {CFlagButtonState::kFinish, x1}}, bh + g);
        row({{CFlagButtonState::kYellow, x1}, {CFlagButtonState::kRed, x2}}, bh + g);
    }
    row({{CFlagButtonState::kWarmUp, x1}, {CFlagButtonState::kGreen, x2}}, bh + g);
    // Two gaps more than between the flag rows set the run and print buttons apart from the flags.
    b -= bh + 3 * g;
    m_currentRunButton->move(x1, b);
    m_printButton->move(x2, b);
    m_currentRunButton->update();

    if (m_tasks != nullptr) {
        // The task list takes the height left between its own top and the buttons. With a top of
        // 50, b at 236 and a gap of 4 that is 182; a low window gives 0.
        m_tasks->setGeometry(m_tasks->x(), t, w, std::max(0, b - t - g));
        m_tasks->update();
    }
}

// ---- the panel's commands -----------------------------------------------------------------------

CLauncherPrompter& CTimingDialog::Prompter() const {
    // The program's own prompter stands in when there is no host, so messages can still be shown.
    return m_host != nullptr ? m_host->GetPrompter() : CMessageBoxPrompter::GetProgramPrompter();
}

// For commands that need a run: when there is none it tells the operator to select one, puts the
// focus on the selector and returns null. The caller must then stop, and needs no message of its
// own.
CBaseRun* CTimingDialog::NeedRun() {
    CBaseRun* run = GetConnectedRun();
    if (run == nullptr) {
        Prompter().Tell(CProgramContext::Translate("lgTitle_Select_a_Run"),
                        CProgramContext::Translate("lgMsgGeneral_Please_Select_Run"));
        m_runList->setFocus();
    }
    return run;
}

// Runs a command from the task list or from another caller. True means the command is known, not
// that it did anything: it is also returned when no run is connected or the launcher is missing.
bool CTimingDialog::OnCommand(DWORD command) {
    QRV_TRY {
        CLauncher* launcher = m_host != nullptr ? m_host->GetServices().launcher : nullptr;
        switch (command) {
            case kShowGroupsCommand:
                OnToggleShowSchedule();
                return true;
            case kPassingCounterCommand:
                if (NeedRun() != nullptr)
                    m_frame->ShowPassingCounter();
                return true;
            case kChartCommand:
                OnCompetitorChart();
                return true;
            case kClearResultsCommand:
                OnClearResults();
                return true;
            case kPrintCommand:
                OnPrint();
                return true;
            case kHourlyPrintCommand:
                if (NeedRun() != nullptr && m_host != nullptr)
                    m_host->ShowHourlyPrintOut();
                return true;
            case kChangeColumnsCommand:
                if (NeedRun() != nullptr)
                    m_frame->ChangeResultColumns();
                return true;
            case kLineupCommand:
                if (NeedRun() != nullptr)
                    m_frame->ShowLineupWindow();
                return true;
            case kNewRunCommand:
                OnNewRun();
                return true;
            case kEditRunCommand:
                // NeedRun comes first in the condition, so the operator is asked to select a run
                // even when there is no launcher.
                if (CBaseRun* run = NeedRun(); run != nullptr && launcher != nullptr)
                    setuplaunch::EditRun(*launcher, run->GetID());
                return true;
            case kAnnouncementsCommand:
                if (CBaseRun* run = NeedRun(); run != nullptr && launcher != nullptr)
                    listslaunch::ShowAnnouncements(*launcher, run->GetID());
                return true;
            case kPenaltiesCommand:
                if (CBaseRun* run = NeedRun(); run != nullptr && launcher != nullptr)
                    adminlaunch::ShowPenalties(*launcher, run->GetID());
                return true;
            case kDecoderSettingsCommand:
                // The decoder does not depend on a run, so NeedRun is not asked here.
                if (m_host != nullptr && m_host->GetServices().launcher != nullptr)
                    decoderslaunch::ConnectDecoder(*m_host->GetServices().launcher);
                return true;
            default:
                // Tells the caller that the command is not one of the panel's.
                return false;
        }
    }
    QRV_CATCH("CTimingDialog::OnCommand()")
}

// The list is rebuilt before it is opened, so it drops down in the new order. The task's caption
// names the order the next click gives: "Show Groups" while the schedule is shown.
void CTimingDialog::OnToggleShowSchedule() {
    QRV_TRY {
        m_scheduleOrder = !m_scheduleOrder;
        UpdateRuns();
        if (m_tasks != nullptr && m_showGroupsItem >= 0)
            m_tasks->SetItem(0, m_showGroupsItem,
                             Tr(m_scheduleOrder ? "lgLabel_Show_Groups" : "lgLabel_Show_Schedule"), 10, 0);
        if (isVisible())
            m_runList->showPopup();
    }
    QRV_CATCH("CTimingDialog::OnToggleShowSchedule()")
}

// Flips the wish, which the destructor saves, and lets CreateChart make or delete the chart to
// match.
void CTimingDialog::OnCompetitorChart() {
    QRV_TRY {
        m_chartWanted = !m_chartWanted;
        CreateChart();
    }
    QRV_CATCH("CTimingDialog::OnCompetitorChart()")
}

// Narrows the passings to the one competitor clicked. When the pane holds no passing view the cast
// gives null and the click has no effect.
void CTimingDialog::OnCompetitorClicked(DWORD competitorId) {
    QRV_TRY {
        if (auto* passings = dynamic_cast<CPassingView*>(m_frame->GetView(CTimingFrameWnd::kPassingPane)))
            passings->SetCompetitorFilter({competitorId});
    }
    QRV_CATCH("CTimingDialog::OnCompetitorClicked()")
}

// The name and id are copied before any prompt, as the run may change or go while a question is
// open. ClearResults finds the run again by id and repeats the running test, because timing can
// start between the question and the answer.
void CTimingDialog::OnClearResults() {
    QRV_TRY {
        CBaseRun* run = GetConnectedRun();
        if (run == nullptr || m_client == nullptr)
            return;
        const std::string name = run->GetName();
        const DWORD runId = run->GetID();
        // Checked before asking, and again by the clearing itself: a run being timed keeps its
        // results.
        if ((run->GetFlags() & kRunFlagRunning) != 0) {
            // Tells the operator the reason and does not ask, since a yes would be refused anyway.
            Prompter().Tell(CProgramContext::Translate("lgTitle_Confirm_Clear_Results"),
                            CProgramContext::Translate("lgMsgGeneral_Clear_While_Timing", name));
            return;
        }
        if (!Prompter().AskYesNo(CProgramContext::Translate("lgTitle_Confirm_Clear_Results"),
                                 CProgramContext::Translate("lgMsgGeneral_Clear_results_of_Run", name), true))
            return;
        if (TimingCommands::ClearResults(*m_client, runId) == TimingCommands::EClear::kRunActive)
            Prompter().Tell(CProgramContext::Translate("lgTitle_Confirm_Clear_Results"),
                            CProgramContext::Translate("lgMsgGeneral_Clear_While_Timing", name));
    }
    QRV_CATCH("CTimingDialog::OnClearResults()")
}

// Prints the connected run with the competitors selected in the result view as a filter. Without a
// run or a launcher it returns silently, unlike the commands that go through NeedRun. With no
// result view the selection stays empty.
void CTimingDialog::OnPrint() {
    QRV_TRY {
        const CBaseRun* run = GetConnectedRun();
        CLauncher* launcher = m_host != nullptr ? m_host->GetServices().launcher : nullptr;
        if (run == nullptr || launcher == nullptr)
            return;
        std::vector<DWORD> selected;
        if (auto* results = dynamic_cast<CResultFormView*>(m_frame->GetView(CTimingFrameWnd::kResultPane)))
            results->GetSelectedResults(selected);
        printlaunch::Print(*launcher, TimingCommands::PrintParameters(run->GetID(), selected), std::string());
    }
    QRV_CATCH("CTimingDialog::OnPrint()")
}

// Builds the menu as a title, an empty entry and one entry per group. It is apart from OnNewRun,
// so the entries can be had without opening a menu. Without a client or a current event it is
// empty.
std::vector<CResultMenuEntry> CTimingDialog::GetNewRunMenu() const {
    QRV_TRY {
        std::vector<CResultMenuEntry> menu;
        if (m_client == nullptr || m_currentEventId == QRV_NO_ID)
            return menu;
        CResultMenuEntry title;
        title.text = CProgramContext::Translate("lgLabel_Select_Group");
        title.command = TimingCommands::kGroupMenuTitle;
        title.isDefault = true;
        menu.push_back(title);
        menu.push_back(CResultMenuEntry{});
        const std::vector<TimingCommands::SGroup> groups =
            TimingCommands::GroupsOf(*m_client, m_currentEventId);
        for (size_t index = 0; index < groups.size(); ++index) {
            CResultMenuEntry entry;
            // A name is a caption, not a menu's access key.
            entry.text = MenuName(groups[index].name);
            // The command carries the group's position: the third group has index 2 and gets 32000
            // + 2 = 32002.
            entry.command = TimingCommands::kGroupMenuFirst + static_cast<DWORD>(index);
            entry.picture = ListPicture::kMenuGroup;
            menu.push_back(entry);
        }
        return menu;
    }
    QRV_CATCH("CTimingDialog::GetNewRunMenu()")
}

// Opens the menu at the mouse pointer and passes the chosen command on, so the choice can also be
// handled without a menu.
void CTimingDialog::OnNewRun() {
    QRV_TRY {
        if (m_client == nullptr || m_currentEventId == QRV_NO_ID)
            return;
        const std::vector<CResultMenuEntry> menu = GetNewRunMenu();
        CQRVImageList pictures;
        ListPicture::MakeMenuPictures(pictures);
        OnNewRunChoice(TrackResultMenu(menu, pictures, QCursor::pos()));
    }
    QRV_CATCH("CTimingDialog::OnNewRun()")
}

// Turns the command back into a group: 32002 gives index 2. The title's 31999 lies below the first
// group and is ignored. The groups are listed again in the same fixed order, and the index is
// checked because there may be fewer by now. m_awaitingNewRun is set before the launch, so
// OnModifyRun catches the new run even if it is reported during the call.
void CTimingDialog::OnNewRunChoice(DWORD command) {
    QRV_TRY {
        if (command < TimingCommands::kGroupMenuFirst || m_client == nullptr || m_host == nullptr)
            return;
        const std::vector<TimingCommands::SGroup> groups =
            TimingCommands::GroupsOf(*m_client, m_currentEventId);
        const size_t index = command - TimingCommands::kGroupMenuFirst;
        if (index >= groups.size() || m_host->GetServices().launcher == nullptr)
            return;
        m_awaitingNewRun = true;
        setuplaunch::AddRun(*m_host->GetServices().launcher, groups[index].id);
    }
    QRV_CATCH("CTimingDialog::OnNewRunChoice()")
}

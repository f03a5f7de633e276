// CTimingDialog: the timing control panel, the operator's working surface on the timing page. Its
// left column holds the run selector of the page's current event (schedule or group order), a
// task panel of timing and run tasks, the current-run and print buttons, the seven flag buttons
// and at the bottom the holder of the decoder status bar; the competitor chart may stand beside
// the column; the timing frame fills the rest. It follows the page's current run (the connected
// run), keeps the flag buttons in step with the run's flag state (CFlagButtonState) and sends
// every flag button through the page's run control.
//
// Profile: "Operator"/"ShowRunSchedule" (run list order, default schedule) and
// "Timing"/"CompetitorChart" (chart shown, default no), written when the panel goes.
//
// Ownership: the controls, the frame and the chart are Qt children; the client, the look and the
// page are lent. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPointer>

#include <array>
#include <memory>
#include <vector>

#include "client/RMLapView.h"
#include "console/lists/ResultListRules.h"
#include "console/resultcontrols/CompetitorChart.h"
#include "console/timing/FlagButtonState.h"
#include "console/timing/RunListBuilder.h"
#include "controls/QRVDialog.h"

class CBaseEvent;
class CBaseRun;
class CLauncherPrompter;
class CTimingHost;
class CQRVButton;
class CQRVStatic;
class CQRVTasksControl;
class CRMComm;
class CTimingFrameWnd;
class CQRVImageList;
class QComboBox;

class CTimingDialog : public CQRVDialog, public CRMLapViewObserver, public CCompetitorChartCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10531;
    // The run list's pictures: the tree's runs, group and merges, and a calendar (17) for dates.
    static constexpr DWORD kRunPictures = 10510;
    static constexpr int kTasksId = 1000;
    static constexpr int kChartWidth = 90;
    static constexpr int kGap = 2;
    // Under the decoder bar, as beside it: the page ends on the screen's last row when the frame
    // is maximised, and the bar's restore button would have its lower border there.
    static constexpr int kFootRoom = 3;
    static constexpr const char* kOperatorSection = "Operator";
    static constexpr const char* kScheduleKey = "ShowRunSchedule";
    static constexpr const char* kTimingSection = "Timing";
    static constexpr const char* kChartKey = "CompetitorChart";

    // Task commands.
    static constexpr DWORD kShowGroupsCommand = 34001;
    static constexpr DWORD kPassingCounterCommand = 34002;
    static constexpr DWORD kChartCommand = 34003;
    static constexpr DWORD kClearResultsCommand = 34004;
    static constexpr DWORD kHourlyPrintCommand = 34007;
    static constexpr DWORD kLineupCommand = 34009;
    static constexpr DWORD kNewRunCommand = 34011;
    static constexpr DWORD kEditRunCommand = 34012;
    static constexpr DWORD kAnnouncementsCommand = 34013;
    // Commands that reach the panel from elsewhere (no control of its own issues them).
    static constexpr DWORD kDecoderSettingsCommand = 34000;
    static constexpr DWORD kPrintCommand = 34006;
    static constexpr DWORD kChangeColumnsCommand = 34008;
    static constexpr DWORD kPenaltiesCommand = 34014;

    // The flag buttons, each with the colour and kind it requests.
    struct FlagButton {
        CFlagButtonState::Button button;
        const char* name;
        int colour;
        int kind;
        DWORD picture;
        const char* tooltip;
    };
    static const std::array<FlagButton, CFlagButtonState::kButtonCount> kFlagButtons;

    explicit CTimingDialog(QWidget* parent = nullptr);
    ~CTimingDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host);
    BOOL OnInitDialog() override;

    void OnConnectResultManager();
    void OnDisconnectResultManager();
    void OnAllData();
    void CurrentTrackChanged(CBaseEvent* event);
    void Connect(CBaseRun* run);
    void Disconnect();
    void UpdateRun();
    void OvalChanged(bool postSize);
    void ProcessKeyboardMessage(DWORD key);

    void UpdateRuns();
    void UpdateFlags();
    void ShowFlags(bool show);
    void UpdateCurrentRunButton();
    // The chart as the setting says: made (and connected) when wanted, gone otherwise.
    void CreateChart();

    void OnSelendokRunCombo(int index);
    void OnCurrentRunButton();
    void OnFlagButton(CFlagButtonState::Button button);

    // ---- the panel's commands ----
    // A task item's or another window's command; false for one the panel does not handle.
    bool OnCommand(DWORD command);
    void OnToggleShowSchedule();
    void OnCompetitorChart();
    void OnClearResults();
    void OnPrint();
    void OnNewRun();
    // The new-run menu: its title, a separator and the current event's groups by name.
    std::vector<CResultMenuEntry> GetNewRunMenu() const;
    // What the chosen entry of the new-run menu does (0, the title or a click outside: nothing).
    void OnNewRunChoice(DWORD command);
    // CCompetitorChartCallback: the passing list shows the clicked competitor's passings.
    void OnCompetitorClicked(DWORD competitorId) override;

    // CRMLapViewObserver: any change of the rows may change the flag out.
    void OnNotifyAll(CRMLapView*) override { UpdateFlags(); }
    void OnNotifyAdd(CRMLapView*, CRMLapViewRow*) override { UpdateFlags(); }
    void OnNotifyModify(CRMLapView*, const std::vector<CRMLapViewRow*>&) override { UpdateFlags(); }
    void OnNotifyRemove(CRMLapView*, CRMLapViewRow*) override { UpdateFlags(); }
    void OnNotifyClear(CRMLapView*) override { UpdateFlags(); }
    void OnSubjectRemoved(CRMLapView* lapView) override;

    // ---- for the page and tests ----
    CTimingFrameWnd* GetFrame() const { return m_frame; }
    QComboBox* GetRunList() const { return m_runList; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    CQRVButton* GetFlagButton(CFlagButtonState::Button button) const { return m_flagButtons[button]; }
    CQRVButton* GetCurrentRunButton() const { return m_currentRunButton; }
    QWidget* GetDecoderHolder() const { return m_decoderHolder; }
    QWidget* GetFrameHolder() const { return m_frameHolder; }
    CRMCompetitorChart* GetChart() const { return m_chart; }
    CBaseRun* GetConnectedRun() const;
    DWORD GetCurrentEventID() const { return m_currentEventId; }
    bool IsScheduleOrder() const { return m_scheduleOrder; }
    bool IsChartWanted() const { return m_chartWanted; }
    void SetChartWanted(bool wanted) { m_chartWanted = wanted; }
    bool AreFlagsShown() const { return m_flagsShown; }
    int GetLineupItem() const { return m_lineupItem; }
    // Whether a task item (group, handle) is enabled.
    bool IsTaskEnabled(int group, int item) const;
    int GetPassingCounterItem() const { return m_passingCounterItem; }
    int GetNewRunItem() const { return m_newRunItem; }
    int GetEditRunItem() const { return m_editRunItem; }
    int GetClearResultsItem() const { return m_clearResultsItem; }
    int GetHourlyPrintItem() const { return m_hourlyPrintItem; }
    void AwaitNewRun() { m_awaitingNewRun = true; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    class RunsWatcher;
    class EventsWatcher;

    void OnModifyRun(ENotifyKind kind, CBaseRun* run);
    void OnModifyEvent(ENotifyKind kind, CBaseEvent* event);
    void LayOut(int cx, int cy);
    bool IsOvalOn() const;
    // The connected run, or a notice and the focus on the run list.
    CBaseRun* NeedRun();
    CLauncherPrompter& Prompter() const;
    void EnableTask(int group, int item, bool enabled);
    void SetRaceItems(bool race, bool active);

    CRMComm* m_client = nullptr;
    CTimingHost* m_host = nullptr;
    DWORD m_connectedRunId = QRV_NO_ID;
    CRMLapView* m_lapView = nullptr;
    DWORD m_currentEventId = QRV_NO_ID;
    bool m_flagsShown = true;
    bool m_scheduleOrder = true;
    bool m_chartWanted = false;
    bool m_awaitingNewRun = false;
    bool m_initialized = false;
    std::vector<DWORD> m_newRunGroups;

    CQRVStatic* m_caption = nullptr;
    QComboBox* m_runList = nullptr;
    // The run list's pictures (CRunListBuilder's indices): bitmap 10510.
    std::unique_ptr<CQRVImageList> m_runPictures;
    CQRVTasksControl* m_tasks = nullptr;
    CQRVButton* m_currentRunButton = nullptr;
    CQRVButton* m_printButton = nullptr;
    std::array<CQRVButton*, CFlagButtonState::kButtonCount> m_flagButtons{};
    QWidget* m_decoderHolder = nullptr;
    QWidget* m_frameHolder = nullptr;
    CTimingFrameWnd* m_frame = nullptr;
    CRMCompetitorChart* m_chart = nullptr;

    int m_showGroupsItem = -1;
    int m_passingCounterItem = -1;
    int m_chartItem = -1;
    int m_announcementsItem = -1;
    int m_hourlyPrintItem = -1;
    int m_lineupItem = -1;
    int m_newRunItem = -1;
    int m_editRunItem = -1;
    int m_clearResultsItem = -1;

    std::unique_ptr<RunsWatcher> m_runsWatcher;
    std::unique_ptr<EventsWatcher> m_eventsWatcher;
};

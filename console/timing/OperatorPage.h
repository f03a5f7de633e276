// COperatorPage: the timing page of the page selector (page 1), the spine of the live timing
// window. It holds the timing control panel (run selector, flag buttons, the timing frame), the
// run control that turns flags and function keys into lap rows, and slots for the side dialogs
// (scoreboard feed, transponders without a competitor, automatic print-outs, restore passings)
// that the areas building them fill. Which run the window shows is COperatorPageController's
// decision; the page serves it from the client and hands the chosen run down.
//
// Keys: every hooked key goes to the run control (F5-F8, F10) and then to the timing panel, which
// hands it to the frame (F12). The console's Decoder Settings entry opens the decoder connection
// wizard while the page is enabled; Scoreboard Settings shows the scoreboard slot.
//
// The windows the page makes (the timing panel and its views, the side dialogs) reach the page only
// as their CTimingHost, and the console's services through it.
//
// Ownership: the panel and the run control are Qt children; the page owns the side dialogs. The
// services of CTarvexPage are lent. Threads: the user-interface thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "client/DMComm.h"
#include "console/shell/TarvexPage.h"
#include "console/timing/OperatorPageController.h"
#include "console/timing/OperatorSideDialog.h"
#include "console/timing/TimingHost.h"
#include "console/timing/TimingPageCommands.h"
#include "datamodel/Subjects.h"

class CBaseCompetitor;
class CBaseRun;
class CLauncherPrompter;
class CRunControlDialog;
class CTimingDialog;

class COperatorPage : public CTarvexPage,
                      public CTimingHost,
                      public CTimingPageCommands,
                      public CRunsObserver,
                      public CDMCallback,
                      private COperatorPageHost {
    Q_OBJECT

public:
    enum SideDialog { kScoreboard, kUnrelated, kPrintOuts, kRestore, kSideDialogCount };

    explicit COperatorPage(QWidget* parent = nullptr);
    ~COperatorPage() override;

    void SetSideDialog(SideDialog which, std::unique_ptr<COperatorSideDialog> dialog);
    // Called with the timing panel once it is made, before it is initialised: the areas put
    // their windows into its views (the passing list, the passing tools).
    using PanelSetUp = std::function<void(CTimingDialog& panel)>;
    void SetPanelSetUp(PanelSetUp setUp) { m_panelSetUp = std::move(setUp); }
    // Another set-up, run after those given before.
    void AddPanelSetUp(PanelSetUp setUp) {
        m_panelSetUp = [first = std::move(m_panelSetUp), then = std::move(setUp)](CTimingDialog& panel) {
            if (first)
                first(panel);
            then(panel);
        };
    }
    COperatorSideDialog* GetSideDialog(SideDialog which) const { return m_sideDialogs[which].get(); }
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter);
    CLauncherPrompter& GetPrompter() const override;
    // Hands a placeholder competitor to the transponders-without-a-competitor window.
    void AddUnrelated(CBaseCompetitor* competitor) override;
    // ---- CTimingHost: the page's own ----
    const SConsoleServices& GetServices() const override { return CTarvexPage::GetServices(); }
    CBaseEvent* GetEvent() const override { return CTarvexPage::GetEvent(); }

    // ---- CTarvexPage ----
    void OnInitialize() override;
    void OnAllData() override;
    void OnEventChanged(CBaseEvent* event) override;
    void OnRunChanged(CBaseRun* run) override;
    void OnConnectResultManager() override;
    void OnDisconnectResultManager() override;
    void ProcessKeyboardMessage(DWORD key, QRVTIME time) override;
    // A run that starts being timed takes the page.
    void OnActiveRunStarted() override;
    void SelectRunningRun() override;
    // ---- CTimingPageCommands (ShowDecoderDialog also the host's) ----
    void ShowDecoderDialog() override;
    void ShowScoreboardDialog() override;

    // The timing panel's run choice.
    void OnTreeRunChanged(CBaseRun* run) override;
    void Connect(CBaseRun* run) override;
    void Disconnect();
    void UpdateRun() override;
    void ShowHourlyPrintOut() override;
    // The restore dialog, or a notice that there is nothing to restore.
    void ShowRestoreDialog() override;

    // CRunsObserver: removed and changed runs.
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    // CDMCallback.
    void OnDMDisconnect() override;
    void OnAllRestoredPassings() override;

    CTimingDialog* GetTimingDialog() const { return m_timing; }
    CRunControlDialog* GetRunControl() const override { return m_runControl; }
    // None while no run is current (or the client no longer holds it).
    CBaseRun* GetCurrentRun() const;
    DWORD GetCurrentRunID() const { return m_controller.GetCurrentRunID(); }
    int GetOvalEnabled() const override { return m_controller.GetOvalEnabled(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // COperatorPageHost.
    DWORD GetActiveRunID() override;
    bool HoldsRun(DWORD runId) override;
    bool IsRunActive(DWORD runId) override;
    DWORD GetRunEventID(DWORD runId) override;
    bool FindEventParent(DWORD eventId, DWORD& parentId) override;
    DWORD GetSelectedEventID() override;
    bool IsDefaultRun(DWORD runId) override;
    bool ReadDefaultOval(INT64& value) override;
    void ConnectDialogs(DWORD runId) override;
    void DisconnectDialogs() override;
    void SelectEvent(DWORD eventId) override;
    void SelectRun(DWORD runId) override;
    void OvalChanged() override;

    COperatorPageController m_controller;
    CTimingDialog* m_timing = nullptr;
    CRunControlDialog* m_runControl = nullptr;
    std::array<std::unique_ptr<COperatorSideDialog>, kSideDialogCount> m_sideDialogs;
    CLauncherPrompter* m_prompter = nullptr;
    PanelSetUp m_panelSetUp;
    bool m_decoderCallback = false;
};

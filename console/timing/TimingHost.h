// CTimingHost: what the windows of the live timing page (the timing panel and its views, the
// passing lists, the side dialogs) ask of the page that made them: the console's services bundle
// (clients, look, launchers), the operator's prompter, the current event and oval setting, the
// run control and the page's own commands (choose, connect and select the running run, the
// hourly print-out, the decoder and restore dialogs, a placeholder competitor for the
// transponders-without-a-competitor window). The operator page implements it; a window holds a
// host, never the page, so the windows need not know the page's header.
//
// Ownership: the page implements it and outlives every window it hands itself to. Threads: the
// user-interface thread only.
#pragma once

class CBaseCompetitor;
class CBaseEvent;
class CBaseRun;
class CLauncherPrompter;
class CRunControlDialog;
struct SConsoleServices;

class CTimingHost {
public:
    virtual const SConsoleServices& GetServices() const = 0;
    // The page's prompter, else the program's message boxes.
    virtual CLauncherPrompter& GetPrompter() const = 0;
    // The page selector's event; none when nothing is selected.
    virtual CBaseEvent* GetEvent() const = 0;
    virtual int GetOvalEnabled() const = 0;
    // Null until the page made it.
    virtual CRunControlDialog* GetRunControl() const = 0;

    virtual void AddUnrelated(CBaseCompetitor* competitor) = 0;
    // The timing panel's run choice.
    virtual void OnTreeRunChanged(CBaseRun* run) = 0;
    virtual void Connect(CBaseRun* run) = 0;
    virtual void SelectRunningRun() = 0;
    virtual void ShowHourlyPrintOut() = 0;
    virtual void ShowDecoderDialog() = 0;
    // The restore dialog, or a notice that there is nothing to restore.
    virtual void ShowRestoreDialog() = 0;

protected:
    ~CTimingHost() = default;
};

// CRunControlDialog: the operator page's run control, a window that is never shown. It connects
// the flag and manual-passing rules (CRunControl) to the result-manager client (the run's lap view
// and edits), the decoder-manager client (the reference decoder's synchronised clock), the
// operator (questions through the launcher's prompter) and a window timer for the stop.
//
// Ownership: the clients and the prompter are lent and outlive the dialog. Threads: the
// user-interface thread only.
#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>

#include "client/RMLapView.h"
#include "console/timing/RunControl.h"

class CBaseRun;
class CDMComm;
class CDMDecoder;
class CLauncherPrompter;
class CRMComm;

class CRunControlDialog : public QWidget, public CRMLapViewObserver, private CRunControlHost {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10735;

    explicit CRunControlDialog(QWidget* parent = nullptr);
    ~CRunControlDialog() override;

    void Initialize(CRMComm* client, CDMComm* decoderClient);
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    // Tests: the time a flag without a time gets (default: the console's clock).
    void SetClock(std::function<QRVTIME()> clock) { m_clock = std::move(clock); }

    void Connect(CBaseRun* run);
    void Disconnect();
    void ProcessKeyboardMessage(DWORD key) { m_control.ProcessKeyboardMessage(key); }
    void RequestFlag(int colour, int kind) { m_control.RequestFlag(colour, kind); }
    void RequestManualPassing() { m_control.RequestManualPassing(); }
    void AddFlag(int colour, int kind, QRVTIME time) { m_control.AddFlag(colour, kind, time); }
    void AddManualPassing(QRVTIME time) { m_control.AddManualPassing(time); }

    // The reference decoder: the first connected one in the client's list; none without one.
    CDMDecoder* GetSFDecoder() const;
    const CRunControl& GetControl() const { return m_control; }
    bool IsStopTimerActive() const { return m_stopTimer.isActive(); }

    // CRMLapViewObserver.
    void OnNotifyAll(CRMLapView* lapView) override;
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView*, const std::vector<CRMLapViewRow*>&) override {}
    void OnNotifyRemove(CRMLapView*, CRMLapViewRow*) override {}
    void OnNotifyClear(CRMLapView*) override {}
    void OnSubjectRemoved(CRMLapView* lapView) override;

private:
    // CRunControlHost.
    DWORD GetActiveRunID() override;
    bool FindRun(DWORD runId, WORD& flags, std::string& name) override;
    bool IsReferenceDecoderSynchronised() override;
    void QueueRunFlags(DWORD runId, WORD flags) override;
    bool QueueFlagRow(DWORD runId, int colour, int kind, QRVTIME time) override;
    bool QueueManualPassing(DWORD runId, QRVTIME time) override;
    void Synchronize() override;
    bool Confirm(const std::string& title, const std::string& text, bool yesDefault) override;
    void StartStopTimer(int milliseconds) override;
    void KillStopTimer() override { m_stopTimer.stop(); }
    QRVTIME Now() override;

    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CRMLapView* m_lapView = nullptr;
    CRunControl m_control;
    QTimer m_stopTimer;
    std::function<QRVTIME()> m_clock;
};

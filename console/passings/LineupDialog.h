// CLineupDialog: the lineup after a caution in an oval race. It follows the run being timed while
// that is a race and the default run names a lineup method and scheme ("Lineup Method", "Lineup
// Scheme"; CLineup decides). A yellow, not-counting yellow or red flag row brings it up with the
// lap whose order counts; Make Lineup corrects the lap rows by the method (with Undo) and then
// connects the lineup list (CLineupListCtrl) once, by the scheme. The timing window's make-lineup
// command brings it up without a flag for a lineup of any lap.
//
// Ownership: the passing view owns it (a CPassingTool) while oval racing is on; the client and
// the look are lent. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QTimer>

#include <string>
#include <vector>

#include "console/passings/ActiveRunFollower.h"
#include "console/passings/Lineup.h"
#include "console/timing/PassingView.h"
#include "controls/QRVDialog.h"

class CLauncherPrompter;
class CLineupListCtrl;
class CQRVButton;
class QGroupBox;
class QLabel;
class QSpinBox;

class CLineupDialog : public CQRVDialog, public CPassingTool, private CActiveRunListener {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10524;
    static constexpr const char* kListSetup = "LineupList";
    // The progress of the lineup being made.
    static constexpr DWORD kStateBackToLap = 0x01;
    static constexpr DWORD kStateRaceToYellow = 0x02;
    static constexpr DWORD kStateRowsDone = 0x04;
    static constexpr DWORD kStateTrackOrder = 0x08;
    static constexpr DWORD kStateRaceResults = 0x10;
    static constexpr DWORD kStateConnected = 0x20;
    static constexpr DWORD kStateWaitForLeader = 0x40;

    explicit CLineupDialog(QWidget* parent = nullptr);
    ~CLineupDialog() override;

    // ---- CPassingTool ----
    void Initialize(CQRVInterface* look, CRMComm* client) override;
    void PrepareManualOvalFunctions() override;

    void SetStatusText(const std::string& text, bool blink);
    void OnMakeLineupButton();
    void OnUndoLineupButton();
    void OnSaveButton();
    void OnPrintButton();
    void reject() override;
    // For tests: the yes-or-no questions.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    DWORD GetState() const { return m_state; }
    DWORD GetSettings() const { return m_settings; }
    int GetTargetLap() const { return m_targetLap; }
    const CActiveRunFollower& GetFollower() const { return m_follower; }
    CLineupListCtrl* GetList() const { return m_list; }
    QSpinBox* GetLapEdit() const { return m_lap; }
    QLabel* GetSentence() const { return m_sentence; }
    QLabel* GetStatus() const { return m_status; }
    QGroupBox* GetListFrame() const { return m_listFrame; }
    QTimer* GetBackToLapTimer() { return &m_backTimer; }
    QTimer* GetConnectTimer() { return &m_connectTimer; }
    const std::vector<DWORD>& GetUndoRows() const { return m_undo; }

private:
    // ---- CActiveRunListener ----
    bool AcceptsRun(const CRun& run) override;
    void OnRunConnected(CRun* run, CRMLapView* lapView) override;
    void OnRunDisconnected() override;
    void OnLapRowAdded(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnLapRowsModified(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;

    void LoadDefaultSettings();
    void PrepareOvalFunctions(const CRMLapViewRow& row);
    void ExecuteBackToLastCompletedLap();
    void CheckBackToLastCompletedLap();
    void CheckRaceUpToYellow(const CRMLapViewRow* row);
    void ConnectLineup();
    void ConnectTrackOrderLineup(int lap);
    void ConnectRaceResultsLineup(int lap);
    void SetMode(int mode);
    const CRMLapViewRow* FlagRow() const;
    std::vector<SLineupRow> Rows() const;

    QLabel* m_title = nullptr;
    QGroupBox* m_box = nullptr;
    QLabel* m_method = nullptr;
    QLabel* m_scheme = nullptr;
    std::vector<QLabel*> m_captions;
    QLabel* m_sentence = nullptr;
    QSpinBox* m_lap = nullptr;
    CQRVButton* m_make = nullptr;
    QGroupBox* m_listFrame = nullptr;
    CLineupListCtrl* m_list = nullptr;
    CQRVButton* m_undoButton = nullptr;
    CQRVButton* m_print = nullptr;
    CQRVButton* m_save = nullptr;
    QLabel* m_status = nullptr;
    CQRVButton* m_close = nullptr;
    QTimer m_blinkTimer;
    QTimer m_backTimer;
    QTimer m_connectTimer;

    CQRVInterface* m_look = nullptr;
    CRMComm* m_client = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    DWORD m_state = 0;
    DWORD m_settings = 0;
    DWORD m_flagId = QRV_NO_ID;
    int m_targetLap = -1;
    bool m_raceTo = false;
    std::vector<DWORD> m_undo;
    CActiveRunFollower m_follower;
};

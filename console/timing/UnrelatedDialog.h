// CUnrelatedDialog: the transponders-without-a-competitor window of the timing page. When a
// transponder nobody holds passes, the server adds a placeholder competitor to the run (hidden, no
// car registration); the window queues the placeholders of the connected run (each one looked at
// once) and those the operator asks to edit from the result or passing list, shows the first with
// its transponder, and lets the operator give it a number, open the competitor editor for it, skip
// it, or assign it to a competitor of the run, of the run's group or of the database, chosen in
// one of two lists (UnrelatedRules.h decides the queue and the assignments). It shows itself, without
// taking the focus from the window the operator works in, when a placeholder is queued, and hides
// when the queue runs empty; cleared lap rows forget everything.
//
// Ownership: owned by the operator page; the client, the look, the page and the prompter are lent.
// Threads: the user-interface thread only.
#pragma once

#include <functional>

#include "client/RMLapView.h"
#include "console/timing/OperatorSideDialog.h"
#include "console/timing/UnrelatedRules.h"
#include "controls/QRVDialog.h"
#include "datamodel/Subjects.h"

class CQRVComboBox;
class CQRVStatic;
class CRMListCtrl;
class CLauncherPrompter;
class CTimingHost;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CUnrelatedDialog : public CQRVDialog,
                         public COperatorSideDialog,
                         public CCompetitorsObserver,
                         public CRMLapViewObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10533;
    static constexpr DWORD kPicture = 10549;
    enum EOption { kRunOption = 0, kGroupOption = 1, kDatabaseOption = 2 };

    explicit CUnrelatedDialog(QWidget* parent = nullptr);
    ~CUnrelatedDialog() override;

    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host);
    // Null: the page's prompter.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    // The tick count typed numbers' registrations are made from (the system's by default).
    void SetClock(std::function<DWORD()> clock) { m_clock = std::move(clock); }

    // ---- COperatorSideDialog ----
    void Connect(CBaseRun* run) override;
    void Disconnect() override;
    void Show() override { UpdateInformation(); }
    bool IsShown() const override { return isVisible(); }
    void Cancel() override { OnCancel(); }
    void AddUnrelated(CBaseCompetitor* competitor) override;

    // CCompetitorsObserver: a competitor added to the run may be a placeholder.
    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override;
    // CRMLapViewObserver: only cleared lap rows matter.
    void OnNotifyAll(CRMLapView*) override {}
    void OnNotifyAdd(CRMLapView*, CRMLapViewRow*) override {}
    void OnNotifyModify(CRMLapView*, const std::vector<CRMLapViewRow*>&) override {}
    void OnNotifyRemove(CRMLapView*, CRMLapViewRow*) override {}
    void OnNotifyClear(CRMLapView* lapView) override;
    using CCompetitorsObserver::OnSubjectRemoved;
    void OnSubjectRemoved(CRMLapView* lapView) override;

    // ---- the operator's commands ----
    virtual bool AssignButton();
    void OnSkipButton();
    void OnCreateButton();
    void OnNewButton();
    void OnOK();
    void OnCancel();
    void OnSelChangeOptionsCombo();
    bool AssignToCompetitorInRun(int row, DWORD placeholderId, bool fromSecondList);
    bool AssignToCompetitorInEvent(int row, DWORD placeholderId, DWORD groupId);
    bool AssignToCompetitorInDatabase(int row, DWORD placeholderId, bool fromFirstList);

    // ---- for the page and the tests ----
    const CUnrelatedQueue& GetQueue() const { return m_queue; }
    CRMListCtrl* GetFirstList() const { return m_firstList; }
    CRMListCtrl* GetSecondList() const { return m_secondList; }
    CQRVComboBox* GetOptions() const { return m_options; }
    QLineEdit* GetNumberEdit() const { return m_number; }
    QPushButton* GetSkipButton() const { return m_skip; }
    QPushButton* GetAssignButton() const { return m_assign; }
    QPushButton* GetCreateButton() const { return m_create; }
    QCheckBox* GetUpdateGroup() const { return m_updateGroup; }
    QCheckBox* GetCreateToGroup() const { return m_createToGroup; }
    QGroupBox* GetTransponderBox() const { return m_transponderBox; }
    QLabel* GetBufferLabel() const { return m_buffer; }
    QLabel* GetFirstLabel() const { return m_firstLabel; }
    QLabel* GetSecondLabel() const { return m_secondLabel; }
    const std::string& GetFilterText() const { return m_filterText; }
    DWORD GetRunID() const { return m_runId; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

private:
    void CheckUnrelated(CBaseCompetitor* competitor, bool automatic);
    void UpdateInformation();
    void ConnectCompetitors();
    void DisconnectLists();
    void UpdateAssignButton();
    void FilterDatabaseList();
    int SelectedRow(CRMListCtrl* list) const;
    CBaseRun* GetRun() const;
    DWORD GroupID() const;
    CLauncherPrompter& Prompter() const;
    bool Report(UnrelatedAssign::EResult result);

    CRMComm* m_client = nullptr;
    CTimingHost* m_host = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    std::function<DWORD()> m_clock;
    CRMLapView* m_lapView = nullptr;
    CBaseRun* m_run = nullptr;
    DWORD m_runId = QRV_NO_ID;
    CUnrelatedQueue m_queue;
    std::string m_filterText;

    CQRVStatic* m_picture = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_details = nullptr;
    QGroupBox* m_transponderBox = nullptr;
    QPushButton* m_newCompetitor = nullptr;
    QLabel* m_numberLabel = nullptr;
    QLineEdit* m_number = nullptr;
    QPushButton* m_create = nullptr;
    QGroupBox* m_selectBox = nullptr;
    CQRVComboBox* m_options = nullptr;
    QLabel* m_firstLabel = nullptr;
    CRMListCtrl* m_firstList = nullptr;
    QLabel* m_secondLabel = nullptr;
    CRMListCtrl* m_secondList = nullptr;
    QCheckBox* m_updateGroup = nullptr;
    QCheckBox* m_createToGroup = nullptr;
    QLabel* m_buffer = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_close = nullptr;
};

// CCopyCompetitorsDialog: copies chosen competitors of a run's, group's or merge's result into a
// group or run of the same event, or updates them where they are already entered (car
// registration). The opener (the result dialog) hands it the source and the competitors it had
// highlighted, which arrive ticked.
//
// The dialog shows the source's result as a check list (CCopyCompetitorList, the ticks by
// competitor id), five tasks (all, none, qualified, even rows, odd rows, each over the rows as
// shown; the task applied last is marked until the operator ticks by hand), the event's groups
// that hold runs with their runs as targets (a group heading is a target too), and "reset
// transponders" (copy without transponders). A click or double click on a row turns its tick
// over; the right button ticks or unticks the highlighted rows.
//
// OK copies every ticked competitor in display order through one CCompetitorCopyLoop pass and one
// synchronisation, then closes; Cancel in the question sends what was handled before it and
// closes too. OK without a target does nothing and the dialog stays open.
//
// Ownership: the look, the client, the launchers and the questions are lent; the dialog owns its
// picture lists. The list is disconnected from its view when the dialog goes.
// Threads: the user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/lists/CompetitorCopyLoop.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"

class CCopyCompetitorList;
class CLauncher;
class CQRVGroupCtrl;
class CQRVStatic;
class CQRVTasksControl;
class CRMComm;
class QCheckBox;
class QComboBox;
class QPushButton;

class CCopyCompetitorsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 11233;
    static constexpr int kIdTargets = 11292;
    static constexpr int kIdTasks = 11291;
    static constexpr int kIdList = 11032;
    static constexpr int kIdResetTransponders = 11253;
    static constexpr int kIdTitle = 11051;
    static constexpr int kIdSubtitle = 11375;
    static constexpr int kIdListGroup = 11248;
    static constexpr int kIdTargetGroup = 11240;
    static constexpr DWORD kTaskSelectAll = 30000;
    static constexpr DWORD kTaskDeselectAll = 30001;
    static constexpr DWORD kTaskSelectQualified = 30002;
    static constexpr DWORD kTaskSelectEven = 30003;
    static constexpr DWORD kTaskSelectOdd = 30004;
    static constexpr DWORD kMenuSelect = 10000;
    static constexpr DWORD kMenuDeselect = 10001;
    // The item datum of no target.
    static constexpr DWORD kNoTarget = QRV_NO_ID;

    explicit CCopyCompetitorsDialog(QWidget* parent = nullptr);
    ~CCopyCompetitorsDialog() override;

    // The launchers are kept for the owner's sake; the dialog opens nothing through them.
    void Initialize(CQRVInterface* look, CRMComm* client, CLauncher* launcher);
    // Stores the four values; the list connects when the dialog opens.
    void SetSource(DWORD eventId, DWORD sourceId, const std::string& viewName, const std::string& sortColumn);
    void SetSelectedCompetitors(const std::vector<DWORD>& ids);
    // Tests and owners with their own: null for the question dialog and message boxes.
    void SetQuestions(CCopyQuestions* questions) { m_questions = questions; }

    BOOL OnInitDialog() override;
    void UpdateRuns();
    void ConnectCompetitors();
    void DisconnectCompetitors();
    // TRUE when the dialog may close.
    BOOL CopyCompetitors();
    // Marks task `index` (0-4) as the one applied last; -1 marks none.
    void SetChecked(int index);
    void OnTask(DWORD command);
    void OnOK();
    // The row at `item` turns its tick over.
    void ToggleRow(int item);
    // The context menu's choice for the highlighted rows.
    void TickHighlighted(bool tick);

    CCopyCompetitorList* GetList() const { return m_list; }
    QComboBox* GetTargets() const { return m_targets; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    QCheckBox* GetResetTransponders() const { return m_reset; }
    // Selects the target item with that datum; false when there is none.
    bool SelectTarget(DWORD id);
    // The task marked last; -1 for none.
    int GetChecked() const { return m_checked; }

public slots:
    // The list gives its view back whichever way the dialog ends.
    void done(int result) override;

private:
    CCopyQuestions& Questions();

    CRMComm* m_client = nullptr;
    CLauncher* m_launcher = nullptr;
    DWORD m_eventId = QRV_NO_ID;
    DWORD m_sourceId = QRV_NO_ID;
    std::string m_viewName;
    std::string m_sortColumn;
    CCopyQuestions* m_questions = nullptr;
    std::unique_ptr<CCopyQuestions> m_ownQuestions;
    int m_checked = -1;
    CQRVImageList m_listImages;
    CQRVImageList m_targetImages;

    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
    CQRVGroupCtrl* m_listGroup = nullptr;
    CQRVGroupCtrl* m_targetGroup = nullptr;
    CCopyCompetitorList* m_list = nullptr;
    QComboBox* m_targets = nullptr;
    QCheckBox* m_reset = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

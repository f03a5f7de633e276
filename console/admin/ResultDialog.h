// CResultDialog: the whole of the administrator page. On the left a task panel, in the middle the
// tree of the current event (groups, runs, merges), on the right the results of the run or merge
// chosen in the tree under a heading, with a short information text below them (the best lap of a
// run, the sources of a merge). ResultSelection decides the enabling, the texts and the menus;
// this class gathers the records and runs the commands through the launchers of the services
// bundle its page hands it.
//
// It follows the client's runs and merges: a run whose type changes between race and not race is
// connected again (the list takes the other setup), a removed selection is let go, and the first
// merge added after a new-merge wizard (or after start) is selected.
//
// Ownership: the services bundle and the task pictures are lent by the page. Threads: the user-interface
// thread only.
#pragma once

#include <functional>

#include "client/RMView.h"
#include "console/admin/ResultSelection.h"
#include "controls/QRVDialog.h"
#include "controls/QRVImageList.h"
#include "datamodel/Subjects.h"

class CBaseEvent;
class CEventTreeCtrl;
class CLauncherPrompter;
class CMergeResultListCtrl;
class CQRVGroupCtrl;
class CQRVStatic;
class CQRVTasksControl;
class CRMComm;
class CRunResultListCtrl;
struct SConsoleServices;

class CResultDialog : public CQRVDialog,
                      public CRunsObserver,
                      public CMergesObserver,
                      public CRMViewObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 11117;

    explicit CResultDialog(QWidget* parent = nullptr);
    ~CResultDialog() override;

    // The page's services (client, look, launchers) and its task pictures, both lent; they must
    // outlive the dialog.
    void Initialize(const SConsoleServices& services, const CQRVImageList* taskPictures);
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter);
    void OnConnect();
    void OnDisconnect();
    void OnAllData() {}
    void OnTrackEventGroupChanged(CBaseEvent* event);

    void ConnectRun(DWORD id);
    void DisconnectRun();
    void UpdateInfoStatic();
    void UpdateTaskItems();
    void UpdateMergeDetails();

    // The task items' commands.
    void OnCommand(DWORD command);
    void OnStartingGrid();
    void OnCopyCompetitors();
    void NewMerge(int easy);
    void OnCalculateMerge();
    void OnClearMerge();

    // How a menu is run; a test may answer instead of the operator (0 for a dismissed menu).
    std::function<DWORD(const ResultSelection::GridMenu&)> chooseGrid;
    std::function<DWORD(const std::vector<ResultSelection::Group>&)> chooseGroup;

    // ---- observers ----
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    void OnNotify(ENotifyKind kind, CBaseMerge* merge) override;
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;
    using CMergesObserver::OnSubjectRemoved;
    using CRunsObserver::OnSubjectRemoved;

    DWORD GetSelection() const { return m_selection; }
    CBaseEvent* GetCurrentEvent() const { return m_event; }
    QString GetHeading() const;
    QString GetInformation() const;
    bool IsTaskEnabled(DWORD command) const;
    CEventTreeCtrl* GetTree() const { return m_tree; }
    CRunResultListCtrl* GetRunList() const { return m_runList; }
    CMergeResultListCtrl* GetMergeList() const { return m_mergeList; }
    CQRVTasksControl* GetTasks() const { return m_tasks; }

public slots:
    // Enter and Escape never close the embedded dialog.
    void accept() override {}
    void reject() override {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSelchangedEventTree();
    ResultSelection::SelectionState State() const;
    std::vector<ResultSelection::GridSibling> GridSiblings() const;
    bool SelectFirst(bool merge);
    CLauncherPrompter& Prompter() const;
    void SetInformation(const std::string& text);

    CRMComm* m_client = nullptr;
    const SConsoleServices* m_services = nullptr;
    const CQRVImageList* m_taskPictures = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CBaseEvent* m_event = nullptr;
    DWORD m_selection = ResultSelection::kNoSelection;
    int m_selectNewMerge = 1;
    bool m_shownRace = false;
    CRMView* m_infoView = nullptr;
    CRMView* m_resultsView = nullptr;
    int m_bestLapColumn = -1;
    int m_bestLapByColumn = -1;
    // Task item numbers by command.
    std::vector<std::pair<DWORD, std::pair<int, int>>> m_items;

    CQRVTasksControl* m_tasks = nullptr;
    CQRVGroupCtrl* m_treeBox = nullptr;
    CEventTreeCtrl* m_tree = nullptr;
    CQRVGroupCtrl* m_resultsBox = nullptr;
    CRunResultListCtrl* m_runList = nullptr;
    CMergeResultListCtrl* m_mergeList = nullptr;
    CQRVStatic* m_information = nullptr;
};

// CGroupRunDialog: the whole of the registration page. On the left a task panel, beside it the
// tree of the current event's groups and runs, on the right the competitors of the group or run
// chosen in the tree under a title that counts them, and below them the classes of those
// competitors with their counts: the class under the mouse selects its competitors in the list
// above, a double click opens the class dialog.
//
// The page selector's event selects its first group (the same event again clears the
// selection); the tree then drives the selection, which also highlights the group's members in
// the database window, points the database list's "add to" at it and, for a run, makes it the
// console's selected run. Changes of the selected group or run renew the titles, its removal
// clears the selection. GroupRunSelection decides the selection, enabling, titles and counts; this
// class gathers the records and runs the commands through the launchers of the page's services.
//
// Keys: Insert, Delete, Enter and Ctrl+A act on the competitor list only while it has the focus;
// the focus is back on it after adding, editing or deleting. Enter and Escape never close the
// dialog.
//
// Ownership: the services bundle and the host (the page) are lent. Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "console/registration/GroupRunSelection.h"
#include "controls/QRVDialog.h"
#include "datamodel/Subjects.h"

class CEventRunCompetitorListCtrl;
class CEventTreeCtrl;
class CLauncherPrompter;
class CQRVGroupCtrl;
class CQRVTasksControl;
class CRMComm;
struct SConsoleServices;
class CScheduleHost;
class QListView;

class CGroupRunDialog : public CQRVDialog,
                        public CTracksObserver,
                        public CEventsObserver,
                        public CRunsObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 11102;
    static constexpr DWORD kTreePictures = 11014;
    static constexpr DWORD kTaskBottomPicture = 11252;
    static constexpr int kClassColumnWidth = 160;

    explicit CGroupRunDialog(QWidget* parent = nullptr);
    ~CGroupRunDialog() override;

    // The page's services bundle and the page itself as the host, both lent; they must outlive
    // the window.
    void Initialize(const SConsoleServices& services, CScheduleHost* host);
    // Null: the program's message boxes.
    void SetPrompter(CLauncherPrompter* prompter);
    void OnConnect();
    void OnDisconnect();
    // The page selector's event; none disables the tree and the list.
    void SelectEvent(CBaseEvent* event);
    void SelectItem(DWORD id);
    // Both titles and the class list (the competitor list calls it after its data changes).
    void UpdateGroupRunStatic();
    void UpdateClassList();
    // Saves the competitor list's columns.
    void OnDestroy();

    // The task items' and keys' commands.
    void OnCommand(DWORD command);

    // How the menus and the run schedule are run; a test may answer instead of the operator
    // (0 for a dismissed menu).
    std::function<DWORD(const std::vector<GroupRunSelection::MenuGroup>&)> chooseGroup;
    std::function<DWORD(bool iconView)> chooseView;
    std::function<void(DWORD eventId)> showSchedule;

    // ---- observers ----
    void OnNotify(ENotifyKind kind, CBaseTrack* track) override;
    void OnNotify(ENotifyKind kind, CBaseEvent* event) override;
    void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    using CEventsObserver::OnSubjectRemoved;
    using CRunsObserver::OnSubjectRemoved;
    using CTracksObserver::OnSubjectRemoved;

    DWORD GetSelectedItem() const { return m_selection.GetSelected(); }
    DWORD GetCurrentEventID() const { return m_selection.GetEvent(); }
    const GroupRunSelection::CGroupRunSelection& GetSelection() const { return m_selection; }
    const std::vector<GroupRunSelection::ClassEntry>& GetClassEntries() const { return m_classes; }
    QString GetCompetitorTitle() const;
    QString GetClassTitle() const;
    bool IsTaskEnabled(DWORD command) const;
    CQRVTasksControl* GetTasks() const { return m_tasks; }
    CEventTreeCtrl* GetTree() const { return m_tree; }
    CEventRunCompetitorListCtrl* GetCompetitorList() const { return m_competitors; }
    QListView* GetClassList() const { return m_classList; }

public slots:
    // Enter and Escape never close the embedded dialog.
    void accept() override {}
    void reject() override {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CClassModel;

    void OnSelchangedEventTree();
    void OnItemchangedClassList(int item);
    void OnDoubleClickClassList(int item);
    void UpdateTaskItems();
    void ClearClassVector();
    bool RequireEvent();
    CLauncherPrompter& Prompter() const;
    void OnNewEvent();
    void OnNewRun();
    void OnChangeSchedule();
    void OnSwitchView();
    // What the selection makes of a change to an event or run record.
    void OnRecordNotify(ENotifyKind kind, DWORD id);

    CRMComm* m_client = nullptr;
    const SConsoleServices* m_services = nullptr;
    CScheduleHost* m_host = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    GroupRunSelection::CGroupRunSelection m_selection;
    std::vector<GroupRunSelection::ClassEntry> m_classes;
    // Task item numbers (group, item) by command.
    std::vector<std::pair<DWORD, std::pair<int, int>>> m_items;

    CQRVGroupCtrl* m_classBox = nullptr;
    CQRVGroupCtrl* m_competitorBox = nullptr;
    QListView* m_classList = nullptr;
    CClassModel* m_classModel = nullptr;
    CEventTreeCtrl* m_tree = nullptr;
    CQRVGroupCtrl* m_treeBox = nullptr;
    CEventRunCompetitorListCtrl* m_competitors = nullptr;
    CQRVTasksControl* m_tasks = nullptr;
};

// CAssignPassingDialog: the assignment of manual and photocell passings of the run the passing
// view shows. Such passings come without a competitor; the dialog queues each (and the rows the
// passing list hands over, which may have one), pops up by itself while the queue is not empty
// and shows the first: its kind, its time (a manual one may be corrected) and its in-pit mark,
// with a tree of the run's competitors and their drivers, those with manual passings first.
// Assign gives the row the picked competitor's first transponder (a competitor without one first
// gets a dummy transponder) or the picked driver's; Delete deletes it; Add Competitor From Group
// copies a competitor of the run's group into the run. Enter assigns, Escape empties the queue.
// AssignRules.h decides; the tree follows the run's results view while the dialog shows.
//
// Ownership: the passing view owns the dialog; the client and the look are lent.
// Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "client/RMLapView.h"
#include "client/RMView.h"
#include "console/lists/ResultListRules.h"
#include "console/passings/AssignRules.h"
#include "console/passings/PromptQueue.h"
#include "console/timing/PassingView.h"
#include "controls/QRVDialog.h"

class CBaseCompetitor;
class CLauncherPrompter;
class CQRVStatic;
class CQRVTimeCtrl;
class CQRVTreeCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;

class CAssignPassingDialog : public CQRVDialog,
                             public CPassingTool,
                             private CRMLapViewObserver,
                             private CRMViewObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10517;
    static constexpr DWORD kManualPicture = 10541;
    static constexpr DWORD kPhotocellPicture = 10542;
    // The tree item's value: a competitor id, a driver's transponder, -1 for a root.
    static constexpr int kValueRole = Qt::UserRole + 1;
    // The group menu's commands: this plus the competitor's place in number order.
    static constexpr DWORD kGroupMenuFirst = 10000;
    // Which menu entry the operator picks (the menu shown at the point by default).
    using MenuChooser = std::function<DWORD(const std::vector<CResultMenuEntry>& menu, QPoint at)>;

    explicit CAssignPassingDialog(QWidget* parent = nullptr);
    ~CAssignPassingDialog() override;

    // ---- CPassingTool ----
    void Initialize(CQRVInterface* look, CRMComm* client) override;
    void Connect(CBaseRun* run) override;
    void Disconnect() override;

    // The passing list's row: queued unless it waits already.
    void AddPassingRow(const CRMLapViewRow* row);

    void OnAssignButton();
    void OnDeleteButton();
    void OnCloseButton();
    void OnAddFromGroup();
    void SetMenuChooser(MenuChooser chooser) { m_chooser = std::move(chooser); }
    // Null: message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    // ---- for the passing list and the tests ----
    const CPromptQueue& GetQueue() const { return m_queue; }
    CRMView* GetResultsView() const { return m_results; }
    CQRVTreeCtrl* GetTree() const { return m_tree; }
    QStandardItemModel* GetTreeModel() const { return m_model; }
    // The competitor's tree item, null when the tree has none.
    QStandardItem* FindCompetitorItem(DWORD competitorId) const;
    QStandardItem* GetWithManualRoot() const { return m_withManual; }
    QStandardItem* GetInRunRoot() const { return m_inRun; }
    void SelectItem(QStandardItem* item);
    CQRVTimeCtrl* GetTimeCtrl() const { return m_time; }
    QCheckBox* GetInPit() const { return m_inPit; }
    CQRVStatic* GetHeader() const { return m_header; }
    CQRVStatic* GetTimeLabel() const { return m_timeLabel; }
    CQRVStatic* GetBufferLabel() const { return m_buffer; }
    CQRVStatic* GetPicture() const { return m_picture; }
    QPushButton* GetAssignButton() const { return m_assign; }
    QPushButton* GetGroupButton() const { return m_fromGroup; }
    DWORD GetShownPicture() const { return m_shownPicture; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { OnCloseButton(); }
    void accept() override { OnAssignButton(); }

private:
    // ---- CRMLapViewObserver ----
    void OnNotifyAll(CRMLapView*) override {}
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView*, const std::vector<CRMLapViewRow*>&) override {}
    void OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyClear(CRMLapView* lapView) override;
    void OnSubjectRemoved(CRMLapView* lapView) override;
    // ---- CRMViewObserver (the run's results) ----
    void OnNotifyStructure(CRMView* view) override;
    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;

    const CRMLapViewRow* Current() const;
    void UpdateInformation();
    void ConnectResults();
    void DisconnectResults();
    void ClearTree();
    QStandardItem* AddRoot(const char* key);
    void UpdateCompetitor(const CBaseCompetitor& competitor, bool hasManuals);
    PassingAssign::STarget SelectedTarget() const;
    CLauncherPrompter& Prompter() const;

    CRMComm* m_client = nullptr;
    CBaseRun* m_run = nullptr;
    CRMLapView* m_lapView = nullptr;
    CRMView* m_results = nullptr;
    int m_manualsColumn = -1;
    CPromptQueue m_queue;
    std::map<DWORD, QStandardItem*> m_items;
    QStandardItem* m_withManual = nullptr;
    QStandardItem* m_inRun = nullptr;
    MenuChooser m_chooser;
    CLauncherPrompter* m_prompter = nullptr;
    DWORD m_shownPicture = 0;

    CQRVStatic* m_picture = nullptr;
    CQRVStatic* m_header = nullptr;
    CQRVStatic* m_subtitle = nullptr;
    // A plain label: it lies inside the group box, whose shade shows through.
    QLabel* m_selectLabel = nullptr;
    CQRVTreeCtrl* m_tree = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPushButton* m_fromGroup = nullptr;
    CQRVStatic* m_timeLabel = nullptr;
    CQRVTimeCtrl* m_time = nullptr;
    QCheckBox* m_inPit = nullptr;
    QPushButton* m_delete = nullptr;
    CQRVStatic* m_buffer = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_close = nullptr;
};

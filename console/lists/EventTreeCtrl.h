// CEventTreeCtrl: the tree of one event's groups, runs and merges beside a competitor or result
// list (the group and run dialog, the result dialog), with the editing around the base tree
// (CRMTreeCtrl fills it from the mirror and keeps it current):
// - a context menu by selection (EventTreeMenu.h) and the keys Delete (and Ctrl+Delete) to delete
//   and Enter (and Shift+Insert) to edit the selected run, merge or group; Insert, Ctrl+Insert
//   and Ctrl+A are taken and do nothing; no key is taken while a label is being renamed;
// - double click edits a run or merge;
// - runs and merges dragged onto a group (a run item dropped on stands for its group): a merge
//   can only move, a run can move or be copied as "Copy of <name>" with its settings;
// - competitors dragged out of the owner's list (the competitor source) and dropped on a group or
//   run are copied or moved there through CCompetitorCopyLoop; a move takes each competitor out
//   of the source only when it was added or updated, and is offered only while the source is not
//   a run with results. A drop onto the object the list shows does nothing: moving competitors
//   onto themselves would only delete them.
// The dialogs open through the areas' launch functions (SetupLaunch.h, MergesLaunch.h, ...). Every
// change is one synchronisation; the tree changes when the server's broadcast comes back. The run
// being timed is never deleted from here.
//
// A drag keeps only ids: the dragged run or merge, the target's id and the competitor ids of the
// list's selected rows are taken when the drop begins, and every record is looked up again after
// each menu or question, since the mirror may change while they are open.
//
// The mode flag of InitializeTree is kept and has no effect.
//
// Ownership: the launchers, the look, the competitor source, the prompter and the questions are
// lent; the competitor source may go first (the tree then ignores its drags).
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPointer>

#include <memory>
#include <vector>

#include "console/lists/EventTreeMenu.h"
#include "console/resultcontrols/RMTreeCtrl.h"

class CCopyQuestions;
class CLauncher;
class CLauncherPrompter;
class CQRVInterface;
class CRMListCtrl;

class CEventTreeCtrl : public CRMTreeCtrl {
    Q_OBJECT

public:
    explicit CEventTreeCtrl(QWidget* parent = nullptr);
    ~CEventTreeCtrl() override;

    // Once, after SetRMComm and SetTreeImages: tracks not listed, labels editable.
    void InitializeTree(CQRVInterface* look, CLauncher* launcher, CRMListCtrl* competitorSource, int mode);
    // Tests and owners with their own: null for the program's message boxes and question dialog.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    void SetQuestions(CCopyQuestions* questions) { m_questions = questions; }

    int GetMode() const { return m_mode; }
    DWORD GetDraggedID() const { return m_draggedId; }
    CTreeMenuSelection GetMenuSelection() const;
    std::vector<CTreeMenuEntry> GetContextMenu() const;

    // The tree's commands (33001-33410) and the base's (32001-32004); false for others.
    bool OnTreeCommand(DWORD command);
    void OnDelete();
    void OnEdit();
    void OnAddGroup();
    void OnEditGroup();
    void OnDeleteGroup();
    void OnAddRun();
    void OnEditRun();
    void OnAddQuickMerge();
    void OnAddMerge();
    void OnEditMerge();
    void OnDeleteRun();
    void OnDeleteMerge();

    // Drag and drop.
    BOOL OnStartDrag(const QModelIndex& item) override;
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    BOOL OnDragOverRun(QPoint screenPoint);
    BOOL OnDragOverCompetitors(QWidget* source, QPoint screenPoint);
    void OnDropItem(DWORD targetId);
    void OnDropCompetitors(CRMListCtrl* list, DWORD targetId);
    // Shows `entries` at `screenPoint`: the chosen command, 0 for none.
    DWORD TrackMenu(const std::vector<CTreeMenuEntry>& entries, QPoint screenPoint);
    CRMComm* Client() const { return GetModel()->GetRMComm(); }
    CLauncherPrompter& Prompter();
    CCopyQuestions& Questions();

    CQRVInterface* m_look = nullptr;
    CLauncher* m_launcher = nullptr;
    QPointer<CRMListCtrl> m_competitorSource;
    int m_mode = 0;
    DWORD m_draggedId = QRV_NO_ID;
    bool m_accelerators = false;
    CLauncherPrompter* m_prompter = nullptr;
    CCopyQuestions* m_questions = nullptr;
    std::unique_ptr<CCopyQuestions> m_ownQuestions;
    CQRVImageList m_menuPictures;
};

// CMergeResultListCtrl: the results of one merge on the results page, from a view of its own
// ("lgView_MergeResults" of the merge, private, sorted on the position), connected only once the
// server has calculated the merge; until then it stays empty and says when results come. It
// follows its merge record: every change of it connects the list again, so it fills itself when
// the calculation arrives.
//
// Each merge kind has its own column setup ("MergePracticeQualify", "MergeRace", "MergePoints"),
// loaded on connecting and saved on disconnecting and after choosing columns; the run-name columns
// are always shown and never part of a saved setup. In a points merge equal totals of neighbouring
// rows are marked white on red. The operator edits the competitors of the selected rows, removes
// rows (the rest are numbered 1..n again) and drags a row onto another to give it that row's
// position after a question (CMergePositionModel decides the positions).
//
// The owner calls SetRMComm, Initialize, then ConnectMerge and DisconnectMerge as the operator
// chooses merges; the launchers come from the services bundle or SetLaunchers, as in
// CRunResultListCtrl.
//
// Ownership: as CRunResultListCtrl. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPoint>

#include <string>
#include <vector>

#include "console/lists/ResultListBase.h"
#include "console/lists/ResultListRules.h"
#include "controls/QRVImageList.h"
#include "datamodel/Subjects.h"

class CBaseMerge;
class CBaseMergeRow;
class CLauncher;
class CLauncherPrompter;
class CQRVInterface;
struct SConsoleServices;

class CMergeResultListCtrl : public CResultListBase, public CMergesObserver {
    Q_OBJECT

public:
    static constexpr const char* kViewName = "lgView_MergeResults";

    explicit CMergeResultListCtrl(QWidget* parent = nullptr);
    ~CMergeResultListCtrl() override;

    // Also starts following the merges of the client given to SetRMComm.
    // `services`: the owner's bundle, lent, read for the launchers when they are used (null: none).
    void Initialize(CQRVInterface* look, const SConsoleServices* services);
    void SetLaunchers(CLauncher* launcher);

    // Nothing changes for a merge the mirror does not hold.
    void ConnectMerge(DWORD mergeId);
    void DisconnectMerge();
    // The shown merge; null while none is, or when the mirror no longer holds it.
    CBaseMerge* GetMerge() const;
    DWORD GetMergeID() const { return m_mergeId; }

    // Asks, then gives the row that position, shifting the rows in between; one synchronisation.
    void SetNewPosition(DWORD rowId, WORD newPosition);

    // ---- the operator's commands ----
    // Print and export, also for the owner's own print and export commands.
    void OnPrint();
    void OnExport();
    std::vector<CResultMenuEntry> GetContextMenu() const override;
    bool OnCommand(DWORD command) override;
    // The row ids of the selected rows, top to bottom.
    std::vector<DWORD> GetSelectedIDs() const;

    // ---- dragging a row to a new position ----
    BOOL OnStartDrag(int item) override;
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;
    DWORD GetDraggedID() const { return m_draggedRow; }
    // The drop of the dragged row on list row `target`: the target's position.
    void DropOnRow(int target);
    const QString& GetDragText() const { return m_dragText; }

    // ---- the hooks of the result list ----
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;
    int GetImageData(int rowIndex, int column, const CRMViewRow* row) override;

    // CMergesObserver
    void OnNotify(ENotifyKind kind, CBaseMerge* merge) override;

protected:
    void OnListStructure(const std::string& pendingLayout) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CLauncher* Launcher() const;
    const CBaseMergeRow* MergeRowAt(int item) const;
    void SaveSetup();

    void OnEditCompetitors();
    void OnRemoveRows();
    void OnChooseColumns();

    CQRVInterface* m_look = nullptr;
    const SConsoleServices* m_services = nullptr;
    CLauncher* m_launcher = nullptr;
    DWORD m_mergeId = QRV_NO_ID;
    int m_penaltiesColumn = -1;
    int m_markerColumn = -1;
    int m_nameColumn = -1;
    int m_totalPointsColumn = -1;
    DWORD m_draggedRow = QRV_NO_ID;
};

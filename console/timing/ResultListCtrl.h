// CResultListCtrl: the live results of the run on the timing page, inside the result view. On top
// of the result list over a client view (CRMListCtrl) it shows what the operator watches while a
// run is timed (CResultColouring decides it): lap-group bands and separator lines in a race
// (CResultBands), grey rows outside the qualification, red rows of transponders the run does not
// know, the class podium, personal bests, best times under the minimum lap time and tied best
// times in single-car qualifying, the marker and correction pictures; it sorts only by position,
// position in class and class; and in single-car qualifying the operator drags a row onto another
// to set the start order, which goes to the server as start positions 1..n in one
// synchronisation (the list changes nothing itself: the server's results come back).
//
// The operator corrects results from its context menu, keys and double click (CResultMenuModel
// decides the menu and the changes): show or hide results, edit competitors (placeholders go to
// the transponders-without-a-competitor window), add and remove them, set their race status,
// split a competitor from its passings, open the corrections, add or take a lap, clear individual
// starts and choose the columns.
//
// The result view owns the list, hands it the run and the not-a-race flag when it connects, and
// reads the selected competitors for the passing filter.
//
// Ownership: the client, the look and the result view are lent. Threads: the user-interface
// thread only.
#pragma once

#include <QtCore/QPoint>

#include <vector>

#include "console/lists/ResultListBase.h"
#include "console/lists/ResultListRules.h"
#include "console/timing/ResultColouring.h"
#include "controls/QRVImageList.h"

class CBaseRun;
class CLauncher;
class CLauncherPrompter;
class CTimingHost;
class CQRVInterface;
class CResultFormView;

class CResultListCtrl : public CResultListBase {
    Q_OBJECT

public:
    explicit CResultListCtrl(QWidget* parent = nullptr);
    ~CResultListCtrl() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CTimingHost* host, CResultFormView* view);
    // The run whose results are shown (null: none) and whether it is not a race.
    void SetRun(CBaseRun* run, bool notRace);
    CBaseRun* GetRun() const { return m_run; }
    void Disconnect() override;

    // The competitor ids of the selected rows, top to bottom.
    std::vector<DWORD> GetSelectedCompetitors() const;

    // ---- the hooks of the result list ----
    std::string GetCellData(int rowIndex, int column, const CRMViewRow* row) override;
    void GetCellColor(int rowIndex, int column, const CRMViewRow* row, COLORREF& background,
                      COLORREF& text) override;
    int GetImageData(int rowIndex, int column, const CRMViewRow* row) override;
    void OnColumnClick(int column) override;
    // Whether the cell at that list position shows the correction picture.
    bool HasCorrectionPicture(int rowIndex, int column) const;

    // ---- the operator's commands ----
    // The context menu of the present selection; empty for none.
    std::vector<CResultMenuEntry> GetContextMenu() const override;
    // A menu, key or list command; false for one this list does not handle.
    bool OnCommand(DWORD command) override;
    void OnChangeColumns();
    // SetPrompter(nullptr): the questions go through the page's prompter.
    // The launcher when the list has no page.
    void SetLauncher(CLauncher* launcher) { m_launcher = launcher; }

    // ---- dragging the start order ----
    BOOL OnStartDrag(int item) override;
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;
    DWORD GetDraggedID() const { return m_draggedId; }
    // What a drop of the dragged row on row `target` sends; false when nothing changes.
    bool DropOnRow(int target);

    // ---- for the tests ----
    // The bands as the next paint shows them.
    const std::vector<COLORREF>& GetRowColours() const;
    const SResultColumns& GetColumns() const { return m_columns; }
    const CQRVImageList& GetImages() const { return m_images; }

signals:
    // The operator asks to see the passings of the selected competitors.
    void showPassingsRequested();

protected:
    void OnListStructure(const std::string& pendingLayout) override;
    void OnListCount(int before, int after) override;
    bool DrawsLapSeparators() const override { return true; }
    const CBaseRun* SeparatorRun() const override { return m_run; }
    int SeparatorLapsColumn() const override { return m_columns.laps; }
    void keyPressEvent(QKeyEvent* event) override;
    CLauncherPrompter& Prompter() const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnResultEditCompetitor();
    void OnResultDeleteCompetitor();
    void OnResultMakeUnrelated();
    void OnResultPenalties();
    void OnDoubleClick();
    DWORD RunID() const;
    CLauncher* Launcher() const;
    void UpdateResultColors() const;
    SCompetitorFacts CompetitorOf(const CRMViewRow* row) const;
    int ViewColumnOf(int listColumn) const;
    QRVTIME BestTimeAt(int rowIndex) const;

    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    CTimingHost* m_host = nullptr;
    CResultFormView* m_view = nullptr;
    CBaseRun* m_run = nullptr;
    bool m_notRace = false;
    // Made again by the first paint after the rows changed, not by every change: a race changes
    // them with each passing, and the bands read every row.
    mutable std::vector<COLORREF> m_rowColours;
    mutable bool m_coloursStale = false;
    SResultColumns m_columns;
    DWORD m_draggedId = QRV_NO_ID;
    CLauncher* m_launcher = nullptr;
};

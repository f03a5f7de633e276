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
// The result view owns the list, hands it the run and the not-a-race flag when it connects, and
// reads the selected competitors for the passing filter.
//
// Ownership: the client, the look and the result view are lent. Threads: the user-interface
// thread only.
#pragma once

#include <vector>

#include "console/resultcontrols/RMListCtrl.h"
#include "console/timing/ResultColouring.h"
#include "controls/QRVImageList.h"

class CBaseRun;
class COperatorPage;
class CQRVInterface;
class CResultFormView;

class CResultListCtrl : public CRMListCtrl {
    Q_OBJECT

public:
    explicit CResultListCtrl(QWidget* parent = nullptr);
    ~CResultListCtrl() override;

    void Initialize(CRMComm* client, CQRVInterface* look, COperatorPage* page, CResultFormView* view);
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

    // ---- dragging the start order ----
    BOOL OnStartDrag(int item) override;
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;
    DWORD GetDraggedID() const { return m_draggedId; }
    // What a drop of the dragged row on row `target` sends; false when nothing changes.
    bool DropOnRow(int target);

    // ---- for the tests ----
    const std::vector<COLORREF>& GetRowColours() const { return m_rowColours; }
    const SResultColumns& GetColumns() const { return m_columns; }
    // The screen rows (0 = top visible) that got a separator line at the last paint.
    const std::vector<int>& GetPaintedSeparators() const { return m_paintedSeparators; }
    const CQRVImageList& GetImages() const { return m_images; }

signals:
    // The operator asks to see the passings of the selected competitors.
    void showPassingsRequested();

protected:
    void OnListStructure(const std::string& pendingLayout) override;
    void OnListCount(int before, int after) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateResultColors();
    // The lines between the lap groups on the visible rows, over what the list painted.
    void PaintSeparators();
    SCompetitorFacts CompetitorOf(const CRMViewRow* row) const;
    int ViewColumnOf(int listColumn) const;
    QRVTIME BestTimeAt(int rowIndex) const;

    CRMComm* m_client = nullptr;
    CQRVInterface* m_look = nullptr;
    COperatorPage* m_page = nullptr;
    CResultFormView* m_view = nullptr;
    CBaseRun* m_run = nullptr;
    bool m_notRace = false;
    std::vector<COLORREF> m_rowColours;
    SResultColumns m_columns;
    DWORD m_draggedId = QRV_NO_ID;
    CQRVImageList m_images;
    std::vector<int> m_paintedSeparators;
};

// CPassingListCtrl: the passing list of the timing window's passing view: every lap row of the
// run shown (transponder, photocell and manual passings, flag rows) in time order, one list row
// each, coloured by kind and flag (CPassingTableModel over the run's lap view decides rows,
// texts and colours; the list holds no rows). Optionally only the passings of chosen competitors
// (flag rows always show).
//
// The list is the flat form of the base list (CQRVFlatListCtrl): rows of one height, so that new
// rows and following them cost only the new rows however many the list holds.
//
// What the window adds: it follows new passings only while the end of the list was in sight
// (CPassingFollow), and keeps following while the window changes its size (a load at start-up is
// laid out before the window has its final size); new passings enter the list together, at most
// once a frame and not more often than the list can lay its rows out in 2% of the time (yet at
// least four times a second), so that a passing costs the same however many rows the list holds; in a race a
// black line separates the leader's laps; the column layout is kept under "OperatorPassingListCtrl";
// SelectPassing selects and shows a passing (the lap chart's click); export and print under the title "event
// - group - run - Passings"; a flag row or a manual passing dragged onto another row takes that row's time
// plus or minus 1 ms (CPassingDrag), the list scrolling while the pointer is held above or below the rows;
// editing a selected flag row opens the flag time dialog (CFlagDialog).
//
// Its context menu and keys (CPassingMenuModel decides): delete, undelete, invalidate, validate,
// assign (to the assignment dialog), unassign, modify (the competitor editor, or the assignment
// or unrelated-transponder dialog for a row without a real competitor), make unrelated, switch
// the transponder with another competitor, show all passings (the show-competitor id and the
// passing view's filter), insert a manual passing 1 ms later, print and export; Enter and a
// double click edit the selected row (a flag row's time in the flag time dialog). Questions go
// through the page's prompter.
//
// Ownership: the passing view owns the list (a Qt child); the list owns its model; the look, the
// client and the page are lent. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <chrono>

#include <string>
#include <vector>

#include "console/lists/ResultListRules.h"
#include "console/passings/PassingTableModel.h"
#include "console/timing/PassingView.h"
#include "controls/QRVFlatListCtrl.h"
#include "controls/QRVImageList.h"

class CAssignPassingDialog;
class CLauncherPrompter;

class CPassingListCtrl : public CQRVFlatListCtrl, public CPassingListSlot, private CPassingModelHost {
    Q_OBJECT

public:
    static constexpr const char* kLayoutName = "OperatorPassingListCtrl";
    // New passings wait at least this long for the rows before them to be laid out...
    static constexpr std::chrono::milliseconds kFrame{16};
    // ...and this many times as long as that layout took...
    static constexpr int kLayoutShare = 50;
    // ...but never longer than this: one layout that took long (the first after the page was
    // shown, or one the machine held up) would otherwise hold every new passing back for seconds.
    static constexpr std::chrono::milliseconds kLongestWait{250};
    // How long new passings wait, the last layout having taken `layout` and been `since` ago.
    static std::chrono::milliseconds FlushWait(std::chrono::nanoseconds layout,
                                               std::chrono::nanoseconds since);

    explicit CPassingListCtrl(QWidget* parent = nullptr);
    // Keeps the column layout.
    ~CPassingListCtrl() override;

    // ---- CPassingListSlot ----
    void Initialize(CQRVInterface* look, CRMComm* client, CTimingHost* host) override;
    void Connect(CBaseRun* run) override;
    void Disconnect() override;
    void SetCompetitorFilter(const std::vector<DWORD>& ids) override;
    void ResetFilter() override;
    void SelectPassing(DWORD rowId) override;
    DWORD GetShowCompetitorID() const override { return m_showCompetitorId; }
    void SetShowCompetitorID(DWORD id) { m_showCompetitorId = id; }
    void ShowMenu(QPoint screenPoint) override;
    // The assignment dialog the rows without a competitor go to (none: they go nowhere).
    void SetAssignDialog(CAssignPassingDialog* dialog) { m_assign = dialog; }
    // Null: the page's prompter.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    bool ShowAllPassings() const { return m_model->ShowAllPassings(); }
    CRMLapViewRow* PassingGetAt(int index) const { return m_model->PassingGetAt(index); }
    int PassingGetCount() const { return m_model->PassingGetCount(); }
    void SelectAllRows(bool select);
    CPassingTableModel* GetModel() const { return m_model; }

    // ---- export, print, edit ----
    std::string GetTitle() const;
    void OnExport();
    void OnPrint();
    // Enter and a double click: a flag row's time, else the row's competitor or passing.
    void OnEditSelection();

    // ---- the commands ----
    std::vector<CResultMenuEntry> GetContextMenu() const;
    // A command of the menu or a key; `data` the switch entry's competitor.
    void OnCommand(DWORD command, DWORD data = 0);
    // The selected rows in list order.
    std::vector<const CRMLapViewRow*> GetSelectedRows() const;

    // ---- dragging ----
    BOOL OnStartDrag(int item) override;
    void OnCreateDragImage() override;
    BOOL OnDragOver(QWidget* source, QPoint screenPoint) override;
    void OnDrop(QWidget* source) override;
    // What a drop of the dragged row on list row `target` sends; false when nothing is sent.
    bool DropOnRow(int target);
    DWORD GetDraggedID() const { return m_dragId; }
    bool IsDragScrolling() const { return m_dragTimer.isActive(); }
    // One tick of the drag-scroll timer with the pointer at `viewportY`.
    void OnDragScroll(int viewportY);
    const QPixmap& GetDragImage() const { return m_dragImage; }

    // Whether new rows wait to be laid out, or the list is to show its end once they are.
    bool IsFollowPending() const {
        return m_followPending || m_flushTimer.isActive() || m_model->HasWaitingAppends();
    }
    // Whether the list keeps its end in sight: new passings and a change of size show the end.
    bool IsFollowingEnd() const { return m_followEnd; }
    // Lays out the passings that wait, now.
    void FlushRows();
    // The viewport rows (0 = top visible) that got a separator line at the last paint.
    const std::vector<int>& GetPaintedSeparators() const { return m_paintedSeparators; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void OnRowRangeChanged() override;

private:
    // ---- CPassingModelHost ----
    void OnPassingsAppended(int before, int after) override;
    void OnPassingsReloaded() override;
    void OnPassingsWaiting() override;
    std::pair<int, int> ShownRows() const override;

    void FitColumns();
    // Every column at least as wide as its caption in the language of now: Connect calls it, as
    // the language may have changed since the columns were laid out (a console takes its
    // server's when it connects) and a saved layout may be from another language.
    void WidenToCaptions();
    int GetCaptionWidth(int column) const;
    // Whether `column` is one of those the list opens with in its pane, the name aside.
    static bool IsOpeningColumn(int column);
    // Narrows the name column by `gained` pixels, never below its caption.
    void GiveFromName(int gained);
    // The time-of-day column as wide as a time on another day shows on screen, with its date:
    // paintEvent calls it, as such a row may arrive, move or scroll into sight at any time.
    void WidenToShownTimes();
    void ShowLastRow();
    void FollowLater();
    void PaintSeparators();
    // Whether list row `row` begins another lap of the leader (a line above it in a race).
    bool StartsLeaderLap(int row) const;
    // The lines of the rows after the page moved by `moved` pixels (down > 0).
    void UpdateSeparatorsMoved(int moved);
    void OnDragTimer();
    void OnFlushTimer();
    CLauncherPrompter& Prompter() const;
    bool Ask(const char* textKey, const char* titleKey);
    const CBaseCompetitor* CompetitorOf(const CRMLapViewRow& row) const;
    DWORD RunID() const;
    void OpenEditor(DWORD competitorId);
    // The flag time dialog on a flag row, modal.
    void OpenFlagDialog(const CRMLapViewRow& row);

    CPassingTableModel* m_model;
    CQRVInterface* m_look = nullptr;
    CRMComm* m_client = nullptr;
    CTimingHost* m_host = nullptr;
    CAssignPassingDialog* m_assign = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CQRVImageList m_menuPictures;
    DWORD m_showCompetitorId = QRV_NO_ID;
    DWORD m_dragId = QRV_NO_ID;
    QTimer m_dragTimer;
    bool m_layoutLoaded = false;
    bool m_followPending = false;
    bool m_followEnd = true;
    QTimer m_flushTimer;
    // Since the last layout of new rows, and how long it took.
    QElapsedTimer m_sinceFlush;
    qint64 m_layoutNs = 0;
    std::vector<int> m_paintedSeparators;
};

// CResultListBase: what the three result lists share (the run's and the merge's result lists and
// the timing page's live results): the result list over a client view (CRMListCtrl) with the
// markers' pictures, the context menu from the list's own entries with the command pictures, the
// selected rows' ids, the operator's questions, and in a race the separator lines above each lap
// group on screen.
//
// A list gives its menu (GetContextMenu) and carries out commands (OnCommand); a list that draws
// lap separators says so and names its race and laps column.
//
// Ownership: the prompter is lent. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPoint>

#include <vector>

#include "console/lists/ResultListRules.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "controls/QRVImageList.h"

class CBaseRun;
class CLauncherPrompter;

// Shows `menu` at a screen point with pictures from `pictures`; the chosen command, 0 for none,
// and into `data` (when given) what the chosen entry carries.
DWORD TrackResultMenu(const std::vector<CResultMenuEntry>& menu, const CQRVImageList& pictures, QPoint at,
                      DWORD* data = nullptr);

class CResultListBase : public CRMListCtrl {
    Q_OBJECT

public:
    explicit CResultListBase(QWidget* parent = nullptr);
    ~CResultListBase() override;

    // Null: message boxes (or what the list's owner asks with).
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    // The context menu of the present selection.
    virtual std::vector<CResultMenuEntry> GetContextMenu() const = 0;
    // A menu or keyboard command; false for one this list does not handle.
    virtual bool OnCommand(DWORD command) = 0;
    // The menu at a screen point ((-1, -1): at the current row), its command carried out.
    void ShowContextMenu(QPoint screenPoint);

    // The screen rows (0 = top visible) that got a separator line at the last paint.
    const std::vector<int>& GetPaintedSeparators() const { return m_paintedSeparators; }

protected:
    // The ids of the selected rows, top to bottom; `knownOnly` leaves out rows without one.
    std::vector<DWORD> SelectedRowIDs(bool knownOnly) const;
    virtual CLauncherPrompter& Prompter() const;

    // Lists that draw lap separators: whether they do, their run (drawn only in a race) and the
    // laps column (-1: none).
    virtual bool DrawsLapSeparators() const { return false; }
    virtual const CBaseRun* SeparatorRun() const { return nullptr; }
    virtual int SeparatorLapsColumn() const { return -1; }

    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The markers and correction pictures of the rows.
    CQRVImageList m_images;
    CQRVImageList m_menuPictures;
    CLauncherPrompter* m_prompter = nullptr;

private:
    void PaintSeparators();

    std::vector<int> m_paintedSeparators;
};

// CQRVTasksControl: the task panel at the side of the console's larger dialogs. A vertical list
// of titled groups, each holding link items (a text, an optional 16 × 16 picture from the group's
// picture list, a command id). Pointing at an item highlights it like a link and shows the link
// cursor; clicking it posts the item's command to the owner (the Command signal, delivered after
// the click has been handled), which handles it like a menu command. The panel scrolls by pixel
// when its groups are taller than it, and can show a picture at the bottom of its background.
//
// Background styles (SetBackgroundStyle; every console window uses 2):
//   2      the background bitmap (white, framed, with the bottom picture); flat groups: a dark-red
//          title over a thin line; not collapsible;
//   3      the background bitmap; blue gradient caption bars with a collapse button over a body
//          in the window colour;
//   other  (1 at creation) the background colour; rounded highlight-coloured caption bars with
//          a round collapse button over a lightly highlighted body.
// Clicking a caption of style 3 or other collapses or expands its group.
//
// Geometry (in content coordinates, scrolled by the vertical scroll bar): groups from left 10 to
// width − 10, the first at the top, each 10 below the one before; a group is 25 high plus one row
// per item while expanded, 25 while collapsed; a row is the menu-bar height × 9 / 8, rounded. The
// scroll bar shows exactly when the panel is lower than the last group's bottom + 10; line
// steps move one pixel, page steps one row, a wheel notch one row. The background stays put while
// the groups scroll.
//
// Setting up (the owner, in this order): construct, SetQRVInterface, SetLinkCursor,
// SetBackgroundStyle(2), SetBkColor, SetGroupImageList, SetPng, then AddGroup and AddItem; later
// EnableItem and SetItem/SetItemState as its state changes.
//
// Ownership: the panel owns its groups, items, background bitmap and bottom picture; the shared
// look and the group picture lists are not owned and must outlive the panel. Until the look is set
// only the background is painted. Threads: the user-interface thread only.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractScrollArea>

#include <memory>
#include <optional>
#include <vector>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class CPngImage;
class CQRVImageList;
class CQRVInterface;

// One link of a group.
struct CQRVTaskItem {
    // Bit 0 set while the mouse is over the item.
    int hover = 0;
    QString text;
    // Index into the group's picture list; -1 = none.
    int picture = -1;
    DWORD command = 0;
    // The rectangle the text occupies (content coordinates), set by the layout.
    QRect hit;
    // Nonzero: drawn with the bold font in style 2.
    int emphasis = 0;
    // Nonzero: the item reacts to the mouse.
    int enabled = 1;
};

// One titled group of the panel.
struct CQRVTaskGroup {
    const CQRVImageList* pictures = nullptr;
    QString title;
    int height = 25;
    // Bit 0 set while the mouse is over the caption's button area.
    int headerHover = 0;
    std::vector<std::unique_ptr<CQRVTaskItem>> items;
    // The caption's hit area (content coordinates), set by the layout; empty in style 2.
    QRect header;
    bool collapsed = false;
};

class CQRVTasksControl : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kTitleHeight = 25;
    static constexpr int kMargin = 10;
    static constexpr COLORREF kDarkRed = RGB(169, 14, 10);
    static constexpr COLORREF kLineColour = RGB(189, 190, 206);
    static constexpr COLORREF kCaptionFrom = RGB(41, 80, 178);
    static constexpr COLORREF kCaptionTo = RGB(204, 213, 231);
    static constexpr COLORREF kDisabledGrey = RGB(128, 128, 128);

    explicit CQRVTasksControl(QWidget* parent = nullptr);
    ~CQRVTasksControl() override;

    // Stores the look and rebuilds the background at the current size.
    void SetQRVInterface(CQRVInterface* look);
    // The cursor over hovered items and captions (none: the normal cursor).
    void SetLinkCursor(const QCursor& cursor);
    // Stores the style, recomputes the groups' heights and redraws. True.
    BOOL SetBackgroundStyle(int style);
    int GetBackgroundStyle() const { return m_style; }
    // The fill of styles without a background bitmap (no redraw).
    void SetBkColor(COLORREF colour);
    // The picture list of groups added afterwards; redraws. True.
    BOOL SetGroupImageList(const CQRVImageList* pictures);
    // Loads the bottom picture from the PNG resources; it shows from the next size change (or
    // SetQRVInterface) on. Nonzero when it loaded.
    BOOL SetPng(DWORD resourceId);

    // Appends a group; returns its index.
    int AddGroup(const QString& title);
    // Appends an item to `group`; returns its index, -1 when the group does not exist.
    int AddItem(int group, const QString& text, DWORD command, int picture, int emphasis, int enabled);
    // Each returns false (and changes nothing) when the group or item does not exist.
    BOOL SetItem(int group, int item, const QString& text, int picture, int emphasis);
    BOOL SetItemState(int group, int item, int picture, int emphasis);
    BOOL EnableItem(int group, int item, int enabled);
    BOOL RemoveItem(int group, int item);
    // Repaints the whole panel.
    void Redraw();
    // Rebuilds the background bitmap at width × height.
    void UpdateSize(int width, int height);

    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    // Null when out of range. The rectangles are those of the last layout.
    const CQRVTaskGroup* GetGroup(int group) const;
    // The height of a row (the menu-bar height × 9 / 8, rounded).
    static int GetRowHeight();
    // The height of a caption bar of styles 3 and other.
    static int GetCaptionHeight();
    // The width of the whole control at which every group title and item text shows whole
    // (room kept for a scroll bar): a window that lays the panel out gives it at least this,
    // so a language with longer words is not cut to "…".
    int GetWholeWidth() const;
    // In a dialog of fixed layout: widens the panel to GetWholeWidth (the texts of the language
    // may be longer than the layout's column); what stands right of it moves over, what spans it
    // grows, and so does the dialog.
    void WidenDialogToTexts(QWidget& dialog);
    // The last group's bottom + 10 (content coordinates): the height that needs no scroll bar.
    int GetContentHeight() const;
    // The scroll position (0 without a scroll bar).
    int GetScrollPosition() const;
    const QImage& GetBackgroundBitmap() const { return m_background; }

    // What lies at `point` (viewport coordinates): a caption (styles other than 2) or an enabled
    // item of an expanded group; groups in order, the caption before the items.
    struct Hit {
        int group = -1;
        int item = -1;
        bool header = false;
    };
    Hit HitTest(QPoint point);

signals:
    // The command of a clicked item, posted: it arrives once the click has been handled.
    void Command(DWORD command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    CQRVTaskGroup* Group(int group);
    CQRVTaskItem* Item(int group, int item);
    void UpdateGroupHeight(CQRVTaskGroup& group) const;
    // Places captions and item hit rectangles for the current width.
    void Layout();
    // Shows or hides the scroll bar by the content height and sets its range.
    void UpdateScrollBar();
    void UpdateCursor();
    // Repaints an item's row (the hit rectangle widened to x = 0).
    void UpdateRow(const CQRVTaskItem& item);
    void PaintGroup(QPainter& painter, CQRVTaskGroup& group, const QRect& rect);
    void PaintItem(QPainter& painter, const CQRVTaskGroup& group, CQRVTaskItem& item, const QRect& row);
    void PaintChevrons(QPainter& painter, const QRect& button, bool collapsed, COLORREF colour);
    QFont StockFont(bool bold) const;

    int m_style = 1;
    const CQRVImageList* m_groupPictures = nullptr;
    std::optional<QCursor> m_linkCursor;
    CQRVTaskItem* m_hoverItem = nullptr;
    CQRVTaskGroup* m_hoverGroup = nullptr;
    COLORREF m_backgroundColour = RGB(255, 255, 255);
    std::vector<std::unique_ptr<CQRVTaskGroup>> m_groups;
    QImage m_background;
    std::unique_ptr<CPngImage> m_bottomPicture;
    CQRVInterface* m_look = nullptr;
};

// CQRVSplitterWnd: a splitter of two panes whose 8-pixel bar carries a grip (two small arrows
// around a dotted field). A click on the grip collapses one pane and the next click brings back
// the size pane 0 had; dragging the bar anywhere ends the collapse with the dragged size. The
// position and the collapsed state are kept in the program's profile between runs.
//
// CQRVSplitterState holds what the splitter decides (collapse, restore, load and save) on plain
// sizes; CQRVSplitterWnd::GetGripLayout, GetTriangle and GetPoints say where the grip's pieces
// go. The widget only applies them to a QSplitter and paints.
//
// Collapse side: nonzero (the default) shrinks pane 0 to nothing; zero gives pane 0 the space of
// both panes so that pane 1 disappears. A collapsed state loaded from the profile follows the
// collapse side the same way, so a splitter comes back as it was left.
//
// Profile (section and key chosen by the owner): the key holds pane 0's size (the size before the
// collapse while collapsed), the key followed by "Collapsed" holds 1 while collapsed, else 0.
// Without a program profile nothing is read or written.
//
// Ownership: the owner makes the panes the splitter's children (addWidget); the splitter owns
// them as any QSplitter does. Threads: the user-interface thread only.
#pragma once

#include <QtGui/QCursor>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QSplitterHandle>

#include <optional>
#include <string>
#include <vector>

#include "controls/QRVColor.h"

// The collapse rules of a two-pane splitter, on pane sizes in pixels.
class CQRVSplitterState {
public:
    // Pane 0 at or below this counts as already collapsed: the grip then opens it.
    static constexpr int kCollapsedLimit = 10;

    struct Sizes {
        int pane0;
        int pane1;
        bool operator==(const Sizes&) const = default;
    };
    struct Saved {
        int collapsed;
        int position;
        bool operator==(const Saved&) const = default;
    };

    bool IsCollapsed() const { return m_restorePosition != -1; }
    int GetRestorePosition() const { return m_restorePosition; }
    int GetExpandedSize() const { return m_expandedSize; }
    void SetExpandedSize(int size) { m_expandedSize = size; }
    int GetCollapseSide() const { return m_collapseSide; }
    void SetCollapseSide(int side) { m_collapseSide = side; }

    // A grip click: the sizes the panes get.
    Sizes ToggleCollapse(const Sizes& current);
    // A release of the bar outside the grip: the dragged size stands, uncollapsed.
    void EndCollapse() { m_restorePosition = -1; }
    // A state read from the profile: the sizes of the panes, `total` pixels in all (0 while the
    // splitter has no size yet; the panes keep their proportions then).
    Sizes Load(int collapsed, int position, int total);
    Saved Save(int pane0) const;

private:
    int m_restorePosition = -1;
    int m_expandedSize = 200;
    int m_collapseSide = 1;
};

class CQRVSplitterWnd;

// The bar between the panes: paints the grip and turns clicks into collapses.
class CQRVSplitterHandle : public QSplitterHandle {
    Q_OBJECT

public:
    CQRVSplitterHandle(Qt::Orientation orientation, CQRVSplitterWnd* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CQRVSplitterWnd* m_splitter;
};

class CQRVSplitterWnd : public QSplitter {
    Q_OBJECT

public:
    static constexpr int kBarWidth = 8;

    enum Direction { Left = 0, Right = 1, Up = 2, Down = 3 };

    // Pieces of the grip on a bar; rectangles in the bar's coordinates.
    struct GripLayout {
        QRect grip;  // clicks and the cursor are tested against it
        QRect dots;
        QPoint triangles[2];  // top-left corners of the two arrows
        Direction direction;
    };
    struct Triangle {
        QPoint corners[3];
        QPoint lightFrom, lightTo;  // the light edge; `lightTo` itself is not painted
    };
    struct Dot {
        QPoint at;
        COLORREF colour;
    };

    // `orientation` Qt::Horizontal puts the panes side by side with an upright bar.
    explicit CQRVSplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CQRVSplitterWnd() override;

    void LoadSettings(const std::string& section, const std::string& key, int defaultPosition,
                      int minimumSize);
    void SaveSettings(const std::string& section, const std::string& key);
    void ToggleCollapse();

    // Set by the owner right after making the splitter.
    void SetExpandedSize(int size) { m_state.SetExpandedSize(size); }
    void SetCollapseSide(int side);
    void SetGripCursor(const QCursor& cursor) { m_gripCursor = cursor; }
    void SetBarColor(COLORREF colour);
    void SetActive(bool active);

    const CQRVSplitterState& GetState() const { return m_state; }
    bool IsActive() const { return m_active; }
    COLORREF GetBarColor() const { return m_barColour; }
    const std::optional<QCursor>& GetGripCursor() const { return m_gripCursor; }
    // The bar between the panes (null with fewer than two panes).
    CQRVSplitterHandle* GetBar() const;

    // `bar` is the whole bar in the coordinates it is painted in.
    static GripLayout GetGripLayout(const QRect& bar, int collapseSide);
    static Triangle GetTriangle(Direction direction, int x, int y);
    // The dotted field's pixels in (left, top, right, bottom), right and bottom exclusive.
    static std::vector<Dot> GetPoints(int left, int top, int right, int bottom);

    // Paints the bar `bar` (the handle's rectangle).
    void OnDrawSplitter(QPainter& dc, const QRect& bar) const;
    static void DrawTriangle(QPainter& dc, Direction direction, int x, int y);
    static void DrawPoints(QPainter& dc, int left, int top, int right, int bottom);

protected:
    QSplitterHandle* createHandle() override;

private:
    friend class CQRVSplitterHandle;
    void OnBarReleased(const QPoint& atBar);

    CQRVSplitterState m_state;
    std::optional<QCursor> m_gripCursor;
    COLORREF m_barColour;
    bool m_active = true;
};

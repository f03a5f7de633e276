// CRMLapchartLap and CRMLapPassing: the lap chart's columns and boxes. A column holds the boxes
// of one lap in ascending time of day, places them in lines inside its rectangle (growing by a
// line when one is full), computes its screen rectangle for a scroll position, finds the box
// under the mouse and draws itself. A box takes its look from one lap row: number, a colour tile
// for the row's state, a frame in the colour of the flag state, small marks, the manual or
// photocell icon, and a red cross when the row is deleted.
//
// Normal layout: columns side by side (the scroll axis is horizontal), header on top, boxes top
// to bottom in lines, a full line continued to the right: a column of n lines is 48 + 44(n - 1)
// wide. Vertical layout (single-car qualifying): columns stacked, header at the left, boxes left
// to right, a full line continued below: n lines are 30 + 26(n - 1) high.
//
// Layout and hit tests are plain arithmetic on the chart's model (CRMLapchartModel); only
// DrawLap and DrawPassing paint.
//
// Ownership: the model owns its columns; a column owns the boxes it holds (a box taken out is
// handed back to the caller). A box borrows its lap row, which the lap view keeps until the
// model is cleared. Boxes live in blocks of their thread (operator new and delete below): a run
// of a long race holds hundreds of thousands, all freed when the run is left and made again
// when it is taken, which the heap did one by one.
// Threads: the user-interface thread; a box is freed on the thread that made it.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "console/resultcontrols/ChartGeometry.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CRMLapViewRow;
class CRMLapchartLap;
class CRMLapchartModel;
class CRMLapchartStyle;
class QPainter;

class CRMLapPassing {
public:
    enum : DWORD {
        kOnLeadLap = 1u << 0,
        kNewLine = 1u << 1,
        kDeleted = 1u << 5,
        kInvalid = 1u << 6,
        kHighlighted = 1u << 7,
        kPressed = 1u << 8,
        kCounted = 1u << 9,
        kWarmUpStart = 1u << 10,
        kPhotocellTime = 1u << 11,
    };
    static constexpr QRVTIME kNoTime = 0x7FFFFFFFFFFFFFFFLL;

    explicit CRMLapPassing(CRMLapchartModel* chart);

    // From the thread's blocks of boxes: a freed box is taken again by the next one, and the
    // blocks go back to the heap together once no box of the thread is left.
    static void* operator new(std::size_t size);
    static void operator delete(void* box, std::size_t size) noexcept;

    // Takes the row and derives the state again; true when the lap number or the sort key changed.
    bool UpdatePassing(CRMLapViewRow* row);
    void Initialize();
    void InitializeColors();
    // Sets the highlighted and pressed marks and asks the chart to repaint the box.
    void SelectPassing(bool highlighted, bool pressed);
    // Screen rectangle = place moved by minus (dx, dy).
    void UpdateScreenRect(int dx, int dy) { m_screen = m_place.Moved(-dx, -dy); }
    void DrawPassing(QPainter& dc) const;
    void DrawDeleted(QPainter& dc) const;

    // The tile of a tile colour: silver 0, blue 1, yellow 2, purple 3, orange 4, red 5, green 6,
    // gold 7, black 8, grey 9; any other colour 0.
    static int GetTileIndex(COLORREF colour);

    bool Has(DWORD mark) const { return (m_marks & mark) != 0; }
    void SetMark(DWORD mark, bool on) { m_marks = on ? m_marks | mark : m_marks & ~mark; }
    DWORD GetMarks() const { return m_marks; }
    CRMLapViewRow* GetRow() const { return m_row; }
    DWORD GetRowID() const { return m_rowId; }
    QRVTIME GetSortKey() const { return m_sortKey; }
    WORD GetLapNumber() const { return m_lapNumber; }
    int GetIcon() const { return m_icon; }
    CRMLapchartLap* GetColumn() const { return m_column; }
    void SetColumn(CRMLapchartLap* column) { m_column = column; }
    const SChartRect& GetPlace() const { return m_place; }
    void SetPlace(const SChartRect& place) { m_place = place; }
    const SChartRect& GetScreenRect() const { return m_screen; }
    COLORREF GetFrameColour() const { return m_frameColour; }
    COLORREF GetTileColour() const { return m_tileColour; }
    COLORREF GetTextColour() const { return m_textColour; }

private:
    // Words first, then the smaller fields: a box for every passing of a long race, and the order
    // of declaration without gaps keeps it within a smaller block of the heap.
    CRMLapViewRow* m_row = nullptr;
    CRMLapchartModel* m_chart;
    const CRMLapchartStyle* m_style = nullptr;
    CRMLapchartLap* m_column = nullptr;
    QRVTIME m_sortKey = kNoTime;
    SChartRect m_place;
    SChartRect m_screen;
    DWORD m_rowId = 0xFFFFFFFF;
    DWORD m_marks = 0;
    int m_icon = -1;
    COLORREF m_frameColour = 0;
    COLORREF m_tileColour = 0;
    COLORREF m_textColour = 0;
    WORD m_lapNumber = 0xFFFF;
};

class CRMLapchartLap {
public:
    CRMLapchartLap() = default;
    ~CRMLapchartLap();
    CRMLapchartLap(const CRMLapchartLap&) = delete;
    CRMLapchartLap& operator=(const CRMLapchartLap&) = delete;

    // Owner, lap number, the one-line rectangle for the client size; marks the extent changed.
    void Initialize(CRMLapchartModel* chart, int index, int clientWidth, int clientHeight);
    // Inserts in time order (equal keys keep their arrival order) and takes the box over.
    void AddPassing(std::unique_ptr<CRMLapPassing> box);
    // Takes the box out and hands it back; null when the column does not hold it.
    std::unique_ptr<CRMLapPassing> RemovePassing(CRMLapPassing* box);
    void ClearPassings();
    // Back to the one-line rectangle at the start of the axis.
    void UpdateSize(int clientWidth, int clientHeight);
    // Places the boxes (all, or from the first changed one); returns the extent-changed mark.
    bool UpdatePositions(bool onlyChanged);
    void ClearUpdated();
    // Screen rectangles at the scroll positions; true when the column lies in the view.
    bool UpdateScreenRect(int horizontal, int vertical);
    void GetNextPosition(int& x, int& y);
    void GetNewVerticalPosition(int& x, int& y);
    void GetNewHorizontalPosition(int& x, int& y);
    CRMLapPassing* GetFocusedPassing(int x, int y) const;
    void DrawLap(QPainter& dc, const SChartRect& clip) const;
    // The boxes [first, end) whose places can meet `area` (screen coordinates); only their screen
    // rectangles are kept up to date while the column shows.
    std::pair<int, int> BoxesIn(const SChartRect& area) const;

    // A box's counted mark changed while the column holds it.
    void AdjustCounted(int delta) { m_counted += delta; }
    // Moves the column along the scroll axis so that its near edge is at `start`, keeping its size.
    void MoveTo(int start);
    // The far edge along the scroll axis (right in the normal layout, bottom in the vertical one).
    int GetFarEdge() const { return m_vertical ? m_rect.bottom : m_rect.right; }

    int GetCount() const { return static_cast<int>(m_boxes.size()); }
    CRMLapPassing* GetAt(int index) const { return m_boxes[static_cast<size_t>(index)].get(); }
    int GetCounted() const { return m_counted; }
    WORD GetLapNumber() const { return m_lapNumber; }
    const SChartRect& GetRect() const { return m_rect; }
    const SChartRect& GetScreenRect() const { return m_screen; }
    bool IsDirty() const { return m_dirty; }
    bool IsExtentChanged() const { return m_extentChanged; }
    int GetFirstChanged() const { return m_firstChanged; }

private:
    // The extent along the scroll axis back to one line at the start of the axis.
    void ResetExtent();

    CRMLapchartModel* m_chart = nullptr;
    const CRMLapchartStyle* m_style = nullptr;
    std::vector<std::unique_ptr<CRMLapPassing>> m_boxes;
    // Index of the first box whose place is out of date; the count when none.
    int m_firstChanged = 0;
    WORD m_lapNumber = 0;
    int m_counted = 0;
    SChartRect m_rect;
    SChartRect m_screen;
    bool m_vertical = false;
    bool m_extentChanged = false;
    bool m_dirty = false;
};

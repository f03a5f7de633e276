// CLapchart: the layout object of type code 6, the lap chart of one run: a competitor column
// listing the competitors in their starting order with their position numbers, then one narrow
// column per completed lap whose cells hold, top-down, who was first, second, ... at the end of
// that lap. The data is the server's "lgView_Lapchart" view of the run, asked for privately.
//
// The view: columns competitor (""), lap ("lgHeader_Lap"), then one per position. Row 0 names the
// competitors of the grid from its third cell on (cell k: starting position k - 2); every further
// row is a lap: its lap cell holds the lap number, cell k the competitor in position k - 2.
//
// Geometry (layout units), with D the competitor column width (130), L a lap column width (20)
// and R the row height (13): headings in row 0, lap numbers (bold) in row 1, position 1 in row 2
// both in the competitor column and the lap columns; the first lap column starts at x + D + L + 4.
// A cell flagged 11 is filled light blue, one flagged 13 is written grey; a line above every
// non-empty competitor cell separates the positions.
//
// Pages: laps per page = (w + 8 - D + L) / L - 3 (0 when the dividend is 0), so 1 for a width of
// 200 and 21 for 600. A chart too narrow for a lap counts one lap a page from the first lap rather
// than dividing by zero. The box also holds (h + 1) / R - 2 positions below the headings and the
// lap numbers; a field with more competitors goes on over further pages, so that every
// competitor is printed: the pages of the first positions for all laps, then those of the next
// positions, and so on. Within a block of positions, its k-th page starts with lap row
// (k - 1) × laps per page.
//
// Record, after the common object record: reserved A, reserved B, run id (ints). Reading keeps
// the values and does not connect: a chart read from a template waits for the print request or
// the properties dialog.
//
// Ownership and threads as CDrawObject; the chart's view belongs to the client.
#pragma once

#include <string>

#include "console/print/layout/DrawObject.h"

class CRMViewRow;

class CLapchart : public CDrawObject {
public:
    static constexpr int kDefaultWidth = 200;
    static constexpr int kDefaultHeight = 100;
    static constexpr int kDriverColumnWidth = 130;
    static constexpr int kLapColumnWidth = 20;
    static constexpr int kRowHeight = 13;
    static constexpr int kFontHeight = -9;
    static constexpr COLORREF kYellow = RGB(255, 255, 0);
    static constexpr COLORREF kFilledCell = RGB(200, 200, 255);
    static constexpr COLORREF kGreyText = RGB(128, 128, 128);
    static constexpr BYTE kFilledFlag = 11;
    static constexpr BYTE kGreyFlag = 13;

    // The page split of a chart `width` wide (the object's w).
    static int LapsPerPage(int width);
    // Pages for `lapRows` lap rows; a split of fewer than one lap a page counts one.
    static int PagesFor(int lapRows, int lapsPerPage);
    // Lap rows passed over before page `page` (1 for the first).
    static int OffsetFor(int page, int lapsPerPage);
    // The positions a chart `height` high shows on a page (0 when none fit).
    static int PositionsPerPage(int height);
    // Where a page of the chart stands: the page among those of its laps (1 for the first) and
    // the first position it shows (0-based), for `lapPages` pages of laps.
    struct SPagePlace {
        int lapPage = 1;
        int firstPosition = 0;
    };
    static SPagePlace PlaceOf(int page, int lapPages, int positionsPerPage);
    // Pages for `lapRows` lap rows of `positions` competitors: the lap pages once for every block
    // of positions the box holds (once for a box without room for one); a chart without laps still
    // prints its competitors.
    static int PagesFor(int lapRows, int lapsPerPage, int positions, int positionsPerPage);

    CLapchart(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CLapchart() override;

    void OnNotifyData(ENotifyKind kind, CRMView* view) override;
    void OnSubjectRemoved(CRMView* view) override;
    BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save) override;
    void Draw(QPainter* dc, BOOL leftButton, int pageNumber) override;
    void OnControlAction(int id) override;
    void MakeControls() override;
    void DeleteThis() override;
    std::unique_ptr<CDrawObject> Copy() override;
    // Takes the face and character set of the document font for all three fonts.
    void SetFont(const SLogFont& font) override;
    int NeedsNoOfPages() override;
    // Binds to the run that "UniqueID" names (the view name is not used); without one unbound.
    void Connect(const std::string& viewName, const CParameters* parameters) override;
    // Binds to the run the operator chose in the properties; the template keeps that run.
    void ChooseRun(DWORD run);
    void OnDisconnect() override;
    QPoint CalcControlPos(int id) override;

    // A chart made with the editor's tool: the given run (-1 keeps its own) and, with one, its view.
    void Initialize(int ignored, int runId);
    int GetLapsPerPage() const { return LapsPerPage(m_width); }
    int GetOffSet(int pageNumber) const { return OffsetFor(pageNumber, GetLapsPerPage()); }
    // Position, size, type, reserved values, run id and border of `other`.
    void Assign(const CLapchart& other);

    int GetRunId() const { return m_runId; }
    int GetReservedA() const { return m_reservedA; }
    int GetReservedB() const { return m_reservedB; }
    void SetReserved(int a, int b) {
        m_reservedA = a;
        m_reservedB = b;
    }
    const SLogFont& GetNormalFont() const { return m_normalFont; }
    const SLogFont& GetHeaderFont() const { return m_headerFont; }
    const SLogFont& GetLapFont() const { return m_lapFont; }

private:
    void DrawEmptyLapchart(QPainter& dc, const std::string& text);
    void DrawLapchart(QPainter& dc, int pageNumber);
    // Both draw the positions from `first` (0-based) on, as many as the box holds.
    void DrawDrivers(QPainter& dc, const CRMViewRow& row, QRect r, int first);
    void DrawLapRow(QPainter& dc, const CRMViewRow& row, QRect r, int first);
    // Competitors of the grid row: its cells from the third on.
    int Positions() const;
    void WriteText(QPainter& dc, const QRect& rect, const std::string& text, const SLogFont& font,
                   int horizontal, COLORREF colour);
    void Fill(QPainter& dc, const QRect& rect, COLORREF colour) const;

    int m_driverWidth = kDriverColumnWidth;
    SLogFont m_normalFont;
    SLogFont m_headerFont;
    SLogFont m_lapFont;
    int m_lapWidth = kLapColumnWidth;
    int m_rowHeight = kRowHeight;
    // The run shown; the template keeps the run it was read or made with (binding to a print
    // request's run is no edit of the template).
    int m_runId = -1;
    int m_storedRunId = -1;
    int m_reservedA = -1;
    int m_reservedB = -1;
};

// The fonts the lap chart and the starting grid make: Arial of the height and weight with the
// system's default character set, TrueType output, character clipping, proof quality, fixed
// pitch.
SLogFont ChartFont(int height, int weight);

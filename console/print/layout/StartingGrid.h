// CStartingGrid: the layout object of type code 9, the starting grid of one run: a checkered band
// with the run's grid header ("StartingGridHeader") under it, rows of competitor boxes staggered
// like cars on a grid, the pole on the left or the right, the first row at the top or the bottom,
// grey row numbers and the run's grid footer ("StartingGridFooter") after the last row. The box of
// grid position p shows the run's competitor whose start position is p (a gap shows its position
// alone); its third line is chosen by the run's "StartingGridData" (1000 the class, another value
// that additional field, with the grid comment, field 8, in brackets before it).
//
// It reads no view: the competitors come from the client's mirror of the run. The row layout
// (pole side, direction, cars in odd and even rows, letters A-F) is the console-wide setting kept
// in the default run's "PoleLeft", "Ascending", "OddRows", "EvenRows" and "AlphaNumeric", taken
// again whenever a template is read.
//
// Competitors per page P = (odd + even) × (((h - 20) / row distance) / 2); page n shows the grid
// positions (n - 1)·P + 1 to n·P. Row counts and the row distance count as at least 1, so no
// stored or typed value divides by zero. Both pole sides keep the boxes inside the object: a row
// runs from x + 50 rightwards with the pole left and from x + w - 50 leftwards with the pole right.
//
// Record, after the common object record: 0, spare text, information text, pole left, 0, 0,
// reserved A, reserved B, 0, 0, top pole, stagger, row distance, competitors per page, row
// numbers, number only (ints; texts one length byte), run id (DWORD), pair count 0 (read from
// version 16 on, followed by that many skipped int pairs). Row counts and letters are not stored.
//
// Ownership and threads as CDrawObject.
#pragma once

#include <string>
#include <vector>

#include "console/print/layout/DrawObject.h"

class CBaseCompetitor;

class CStartingGrid : public CDrawObject {
public:
    static constexpr DWORD kLayoutFromDefaultRunFrom = 16;
    static constexpr int kGridComment = 8;
    static constexpr int kDataClass = 1000;
    static constexpr COLORREF kSilver = RGB(192, 192, 192);

    // The row layout and box of a grid; what Layout needs to place the boxes of one page.
    struct SGeometry {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        int oddRows = 2;
        int evenRows = 2;
        int stagger = 0;
        int rowDistance = 30;
        int perPage = 0;
        bool poleLeft = true;
        bool topPole = true;
    };
    // One box of a page: its grid position, its place in its row (1 for the pole side) and its
    // rectangle (layout units, edges).
    struct SPlace {
        int position = 0;
        int place = 0;
        QRect box;
    };
    // A row's number and where it is written.
    struct SRowNumber {
        int number = 0;
        QRect rect;
    };
    struct SPage {
        std::vector<SPlace> places;
        std::vector<SRowNumber> rows;
        // The running y after the last box: the footer is placed from it.
        int endY = 0;
    };
    // Competitors per page for a height, the row counts and the row distance.
    static int PerPage(int height, int oddRows, int evenRows, int rowDistance);
    // Pages for the highest grid position at P a page.
    static int PagesFor(int highestPosition, int perPage);
    // The boxes of page `page` (1 for the first) for grid positions up to `highest`.
    static SPage Layout(const SGeometry& geometry, int page, int highest);
    // The label of a box: A-F for the first six places of a row with letters, else the position.
    static std::string Label(int position, int place, bool alphaNumeric);

    CStartingGrid(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CStartingGrid() override;

    BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save) override;
    void Draw(QPainter* dc, BOOL leftButton, int pageNumber) override;
    void Resize(const QPoint& point, QPainter* dc, DWORD handle) override;
    void OnControlAction(int id) override;
    // Takes the run being timed, then adds the delete button.
    void MakeControls() override;
    void DeleteThis() override;
    void NewCurrentRun() override {}
    std::unique_ptr<CDrawObject> Copy() override;
    void SetFont(const SLogFont& font) override;
    int NeedsNoOfPages() override;
    // Takes the run that "UniqueID" names; the view name is not used and no view is made.
    void Connect(const std::string& viewName, const CParameters* parameters) override;
    // Takes the run the operator chose in the properties; the template keeps that run.
    void ChooseRun(DWORD run);
    void OnDisconnect() override;
    QPoint CalcControlPos(int id) override;

    // The run's competitor on grid position p; none for a gap.
    CBaseCompetitor* GetCompetitorAt(int position) const;
    // The highest grid position among the run's competitors; 0 without any.
    int GetMaxCompetitorCount() const;
    // Reads the row layout from the default run (absent values take 1, 1, 2, 2, 0; row counts
    // at least 1) and computes the competitors per page again.
    void ReadLayoutDefaults();
    void UpdatePerPage();
    SGeometry Geometry() const;
    void Assign(const CStartingGrid& other);

    // Public like the fields of a plain record: the properties dialog and the tests set them.
    int m_runId = -1;
    // The run the template holds: binding to a print request's run or the active run changes only
    // m_runId.
    int m_storedRunId = -1;
    std::string m_spareText;
    std::string m_infoText;
    SLogFont m_titleFont;
    SLogFont m_textFont;
    SLogFont m_smallBoldFont;
    SLogFont m_positionFont;
    SLogFont m_largeBoldFont;
    int m_poleLeft = 1;
    int m_ascending = 1;
    int m_evenRows = 2;
    int m_oddRows = 2;
    int m_alphaNumeric = 0;
    int m_reservedA = 2;
    int m_reservedB = 40;
    int m_perPage = 0;
    int m_stagger = 0;
    int m_rowDistance = 30;
    int m_rowNumbers = 1;
    int m_numberOnly = 0;

private:
    void DrawFinishLine(QPainter& dc, int pageNumber, const SGeometry& geometry);
    void DrawCompetitor(QPainter& dc, QRect box, const CBaseCompetitor* competitor, int position, int place);
    // `singleLine`: one line, ending in an ellipsis at a whole letter where it is too wide.
    void WriteText(QPainter& dc, const QRect& rect, const std::string& text, const SLogFont& font,
                   COLORREF colour, int horizontal = 1, bool singleLine = false);
    void Fill(QPainter& dc, const QRect& rect, COLORREF colour) const;
};

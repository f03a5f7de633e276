// CRMCompetitorInfo: one box of the competitor chart: one competitor of the run with its row of
// the run's result view ("lgView_Results"). From the row it computes when the competitor is due
// at the line next (the last passing plus the last lap, 20 % more in the pit), decides whether
// the competitor is still on track (until half an expected lap after it was due, and not with
// the result marker 2 or 3), and draws the box: number, passing-kind and marker pictures and the
// lap progress bar.
//
// Everything the box decides (GetLook, GetProgress, IsOnTrack) takes the time "now" as an
// argument, so that it is computed without a display and without reading the clock; Draw and
// DrawProgress only paint what those decide.
//
// Ownership: the chart owns its boxes; the competitor record, the row and the column indexes are
// borrowed (the row belongs to the view, the competitor to the client's mirror; the chart drops
// the row when the view takes it out).
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "console/resultcontrols/ChartGeometry.h"
#include "controls/QRVColor.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CChartTexts;
class CQRVImageList;
class CRMViewRow;
class QFont;
class QPainter;

// The indexes of the result view's columns that the boxes read; -1 until the view's structure
// is known.
struct SCompetitorChartColumns {
    int marker = -1;
    int position = -1;
    int timeOfDay = -1;
    int lastLapTime = -1;
    int flags = -1;
};

// What a box paints with: the chart's two picture lists and the look's bold font (any may be
// null: nothing is drawn from it), and the chart's numbers laid out (null: each is laid out as
// it is drawn).
struct SCompetitorChartPaint {
    const CQRVImageList* markers = nullptr;
    const CQRVImageList* passingKinds = nullptr;
    const QFont* boldFont = nullptr;
    CChartTexts* texts = nullptr;
};

class CRMCompetitorInfo {
public:
    static constexpr QRVTIME kNoTime = 0x7FFFFFFFFFFFFFFFLL;
    // The fraction of the expected lap from which the bar turns red.
    static constexpr double kLateFraction = 1.1;

    // Everything the box shows, as Draw paints it.
    struct SLook {
        std::string number;
        COLORREF background = 0;
        COLORREF textColour = 0;
        int passingPicture = -1;  // -1 none
        int markerPicture = -1;   // -1 none
        int textX = 0;            // from the box's left edge
    };
    struct SProgress {
        bool shown = false;
        double fraction = 0.0;
        COLORREF colour = 0;
    };

    CRMCompetitorInfo() = default;

    void Initialize(const SCompetitorChartColumns* columns, CBaseCompetitor* competitor);
    // Stores the row (null: none) and recomputes the times from it.
    void SetViewRow(CRMViewRow* row);
    // In pit, expected passing time and last passing time from the row; nothing without one.
    void CalculateExpectedTime();
    bool IsOnTrack(QRVTIME now) const;
    // The row's position; -1 without a row (or without the position cell).
    int GetPosition() const;

    // Sets the layout rectangle and the shown rectangle.
    void SetPosition(int left, int top, int right, int bottom);
    // The shown rectangle becomes the layout rectangle moved down by `offset`.
    void SetPosition(int offset);

    SLook GetLook(QRVTIME now) const;
    SProgress GetProgress(QRVTIME now) const;
    // The bar's rectangle within the shown rectangle (5 pixels high).
    SChartRect GetProgressRect() const;

    void Draw(QPainter& dc, QRVTIME now, const SCompetitorChartPaint& paint) const;
    void DrawProgress(QPainter& dc, QRVTIME now) const;

    CBaseCompetitor* GetCompetitor() const { return m_competitor; }
    DWORD GetCompetitorID() const;
    CRMViewRow* GetViewRow() const { return m_row; }
    const SChartRect& GetLayoutRect() const { return m_layout; }
    const SChartRect& GetShownRect() const { return m_shown; }
    int IsInPit() const { return m_inPit; }
    QRVTIME GetExpectedTime() const { return m_expected; }
    QRVTIME GetLastPassingTime() const { return m_lastPassing; }

private:
    // The cell's values; false when the column or the cell is missing.
    bool ReadTime(int column, INT64& value) const;
    bool ReadInteger(int column, int& value) const;
    bool ReadDWord(int column, DWORD& value) const;

    const SCompetitorChartColumns* m_columns = nullptr;
    CBaseCompetitor* m_competitor = nullptr;
    CRMViewRow* m_row = nullptr;
    SChartRect m_layout;
    SChartRect m_shown;
    int m_inPit = 0;
    QRVTIME m_expected = kNoTime;
    QRVTIME m_lastPassing = kNoTime;
};

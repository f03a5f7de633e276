// CQRVProgressBar: the progress bar of the backup, restore, upload, import and export windows. It
// paints itself: bands of a blue gradient whose scale is the bar's whole width, up to the band
// that holds the position, white to the right of it, and the percentage ("42%") centred over it,
// white with a black copy one pixel up and left below 50 %, black over white from 50 %.
//
// A position at or below the minimum, or above the maximum, shows only the button face colour;
// so does a range whose maximum is not above 0 (the position is taken as a share of the maximum).
//
// Ownership: the look (which supplies the text font) is not owned and must outlive the bar.
// Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QProgressBar>

#include <vector>

#include "controls/QRVColor.h"

class CQRVInterface;

class CQRVProgressBar : public QProgressBar {
    Q_OBJECT

public:
    // One band of the gradient: columns left … right − 1.
    struct Band {
        int left;
        int right;
        COLORREF colour;
    };

    explicit CQRVProgressBar(QWidget* parent = nullptr);
    ~CQRVProgressBar() override;

    // Stores the range and moves the position to the minimum.
    void SetRange(int minimum, int maximum);
    void SetPos(int position);
    void SetQRVInterface(CQRVInterface* look);

    int GetPos() const { return m_position; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }

    // True when the bar shows only the face colour.
    static bool IsEmpty(int minimum, int maximum, int position);
    // The right end of the bar in a client area `width` wide.
    static int GetBarEnd(int maximum, int position, int width);
    // The bands painted for a bar ending at `barEnd` in an area `width` wide; the remainder
    // colour fills from the last band's right edge to the area's right edge.
    static std::vector<Band> GetBands(int width, int barEnd, COLORREF start, COLORREF end);
    // The percentage text, and whether its top copy is black (50 % and up: white).
    static QString GetText(int maximum, int position);
    static bool IsDarkText(int maximum, int position);

    // Paints the whole bar into `client` (top-left at 0, 0).
    void Paint(QPainter& dc, const QRect& client);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    COLORREF m_startColour = RGB(43, 68, 102);
    COLORREF m_endColour = RGB(90, 140, 210);
    COLORREF m_remainderColour = RGB(255, 255, 255);
    bool m_showPercentage = true;
    CQRVInterface* m_look = nullptr;
};

// CQRVHistogramCtrl: a small scrolling graph of a stream of numbers (a decoder's noise level).
// Every new value becomes a 2-pixel column at one edge; older values move away from that edge one
// pixel per value. Each column shows a red-yellow-green scale from the bottom up to the value's
// height and is dark above it; grid lines cut the graph in thirds, and the last value is printed
// in the bottom-right corner.
//
// CQRVHistogramRing keeps the values and decides the columns; the widget paints them.
//
// Values: a value of the full scale fills the height, larger values fill no more. A value added
// as negative is drawn by its size in the column background colour plus 128 (dark red over the
// default black). Ring capacity: the primary screen's width in pixels; the oldest values are
// overwritten, and a control wider than the ring shows its oldest values again.
//
// Ownership: the look (for the number's font) is not owned; the owner sets it directly and it
// must outlive the control; without it no number is drawn. Threads: the user-interface thread.
#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <vector>

#include "controls/QRVColor.h"

class CQRVInterface;

class CQRVHistogramRing {
public:
    // One column as painted: dark from the top down to `darkBottom` (exclusive), the scale below.
    struct Column {
        int left;  // 2 pixels wide
        int darkBottom;
        COLORREF colour;
    };

    explicit CQRVHistogramRing(int capacity);

    // The write position moves on first: the first value after construction lands at index 1.
    void AddValue(double value, bool negative);
    // Zeroes every value; the write position and the last value stay.
    void Clear();

    int GetCapacity() const { return static_cast<int>(m_values.size()); }
    int GetWritePosition() const { return m_writePosition; }
    double GetValue(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    double GetLastValue() const { return m_lastValue; }

    // The columns of a client area (left, top, right, bottom; right and bottom exclusive), newest
    // first. None for a full scale of 0.
    std::vector<Column> GetColumns(int left, int top, int right, int bottom, int direction, double fullScale,
                                   COLORREF background) const;
    // The rows of the two grid lines.
    static std::pair<int, int> GetGridRows(int top, int bottom);
    // The corner number: "%0.0f" of the last value, or empty for 0.
    static QString GetNumberText(double value);

private:
    std::vector<double> m_values;
    int m_writePosition = 0;
    double m_lastValue = 0.0;
};

class CQRVHistogramCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CQRVHistogramCtrl(QWidget* parent = nullptr);
    // A ring of `capacity` values instead of the screen's width.
    CQRVHistogramCtrl(int capacity, QWidget* parent);
    ~CQRVHistogramCtrl() override;

    // Each of these repaints at once. AddValue returns nonzero.
    BOOL AddValue(double value, BOOL negative);
    void SetMaxValue(double fullScale);
    void SetDirection(int direction);
    void ClearScreen();

    // Set directly by the owner; take effect at the next paint.
    CQRVInterface* m_look = nullptr;
    COLORREF m_backgroundColour = RGB(0, 0, 0);
    COLORREF m_gridColour = RGB(128, 128, 128);

    const CQRVHistogramRing& GetRing() const { return m_ring; }
    double GetMaxValue() const { return m_fullScale; }
    int GetDirection() const { return m_direction; }
    // The 2 × 100 scale picture: red at the top, through yellow to green at the bottom.
    const QImage& GetScale() const { return m_scale; }

    void Paint(QPainter& dc, const QRect& client) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Redraw();

    CQRVHistogramRing m_ring;
    double m_fullScale = 150.0;
    int m_direction = 0;
    QImage m_scale;
};

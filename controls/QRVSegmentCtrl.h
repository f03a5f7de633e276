// CQRVSegmentCtrl: a digital read-out that draws numbers and times as seven-segment digits with
// lines (the run information bar's time or laps to go, the passing counter, the automatic
// finish). Every character position first shows all seven segments unlit (a third of the segment
// colour unless SetOffColor chose another), then its lit segments; ":" and "." are narrow
// characters of their own. Characters without a pattern (spaces, letters) show only the unlit
// segments.
//
// CQRVSegmentLayout holds the geometry, the patterns and the character positions; the widget
// paints them. The geometry comes from the height at the first paint and stays: a later resize
// keeps the proportions of that first paint.
//
// Numbers are formatted with one of two fixed formats chosen by name (three digits with leading
// zeros, or two places with a leading blank), never with a format text from elsewhere.
//
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QLine>
#include <QtWidgets/QWidget>

#include <optional>
#include <string>
#include <vector>

#include "controls/QRVColor.h"

class CQRVSegmentLayout {
public:
    struct Geometry {
        int t;  // thickness
        int L;  // segment length
        int W;  // pen width
        bool operator==(const Geometry&) const = default;
    };
    // Segment bits of the patterns: a (top) 0x80 … g (middle) 0x02.
    enum Segment { A = 0x80, B = 0x40, C = 0x20, D = 0x10, E = 0x08, F = 0x04, G = 0x02 };
    static constexpr int kAllSegments = 0xFE;
    static constexpr int kMaximumPadding = 40;

    static Geometry GetGeometry(int height, bool thin);
    // The pattern of a digit or "-"; 0 for every other character.
    static int GetCode(char character);
    // The line of one segment bit for a character at `x`.
    static QLine GetSegmentLine(int segment, int x, const Geometry& geometry);
    // The strokes of ":" (two) and "." (one); none for other characters.
    static std::vector<QLine> GetMarkLines(char character, int x, const Geometry& geometry);
    // The left edge of each character.
    static std::vector<int> GetPositions(const std::string& text, const Geometry& geometry);
    // Spaces in front up to `minimumCount` characters (at most 40 of them).
    static std::string PadText(const std::string& text, int minimumCount);
};

class CQRVSegmentCtrl : public QWidget {
    Q_OBJECT

public:
    enum class Format {
        ThreeDigits,  // "%.3d": 005
        TwoPlaces,    // "%2d": " 5"
    };

    explicit CQRVSegmentCtrl(QWidget* parent = nullptr);
    ~CQRVSegmentCtrl() override;

    // Each of these repaints.
    void SetText(const std::string& text);
    // With `replaceFormat` the format becomes `format` for this and later calls.
    void SetValue(int value, BOOL replaceFormat, Format format = Format::ThreeDigits);
    void SetOffColor(COLORREF colour);
    void SetColors(COLORREF segment, COLORREF background);

    // Set directly by the owner before the first paint.
    void SetMinimumCount(int count) { m_minimumCount = count; }
    void SetThin(bool thin) { m_thin = thin; }
    void SetDrawUnlit(bool draw) { m_drawUnlit = draw; }

    const std::string& GetText() const { return m_text; }
    Format GetFormat() const { return m_format; }
    COLORREF GetOffColor() const;
    // Null until the first paint.
    const std::optional<CQRVSegmentLayout::Geometry>& GetGeometry() const { return m_geometry; }

    static std::string FormatValue(int value, Format format);

    void Paint(QPainter& dc, const QRect& client);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_text = "0";
    Format m_format = Format::ThreeDigits;
    int m_minimumCount = 0;
    bool m_drawUnlit = true;
    bool m_thin = false;
    COLORREF m_segmentColour = RGB(200, 0, 0);
    COLORREF m_backgroundColour = RGB(0, 0, 0);
    std::optional<COLORREF> m_offColour;
    std::optional<CQRVSegmentLayout::Geometry> m_geometry;
};

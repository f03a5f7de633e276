// CTLFontInfo: the metrics of one typeface in a form free of point size and output device: the
// cell height, the em square, every character's advance and the kerning pairs. Values are in
// design units divided by 72: the face is measured with its em drawn em-units tall on a reference
// surface of resolution R0, and every measured pixel value is divided by R0.
//
// Ownership: the text layout services' font cache owns every instance. Threads: the
// user-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

// The parts of a face's outline metrics the layout reads.
struct STLOutlineMetrics {
    int emSquare = 0;   // design units per em
    int height = 0;     // cell height (ascent plus descent) in reference pixels
    int firstChar = 0;  // first and last character codes measured
    int lastChar = 0;
};

struct STLKerningPair {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    int amount = 0;  // reference pixels
};

class CTLFontInfo {
public:
    // What a character without an advance counts.
    static constexpr double kUnknownAdvance = 2.0;

    CTLFontInfo() = default;
    virtual ~CTLFontInfo() = default;

    void FillInTextMetrics(const STLOutlineMetrics& metrics, int referenceResolution);
    void FillInCharactersWidths(const int* widths, int count, int firstCode, int referenceResolution);
    void FillInKerningPairs(const STLKerningPair* pairs, int count, int referenceResolution);

    // The advance of `code`; a missing or zero one becomes kUnknownAdvance and is remembered.
    double Advance(int code);
    // The adjustment for `first` followed by `second`; a pair not kerned counts 0 and is
    // remembered.
    double Kerning(std::uint16_t first, std::uint16_t second);

    // Direct entry for faces whose advances are known up front (a fixed-advance stand-in).
    void SetAdvance(int code, double value) { m_advances[code] = value; }

    const STLOutlineMetrics& OutlineMetrics() const { return m_metrics; }
    int EmSquare() const { return m_metrics.emSquare; }
    double CellHeight() const { return m_cellHeight; }
    std::size_t AdvanceCount() const { return m_advances.size(); }
    std::size_t KerningCount() const { return m_kerning.size(); }

private:
    std::map<int, double> m_advances;
    std::map<std::pair<std::uint16_t, std::uint16_t>, double> m_kerning;
    STLOutlineMetrics m_metrics;
    double m_cellHeight = 0.0;
};

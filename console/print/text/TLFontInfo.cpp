/*
 * Turns pixel measurements taken at a reference resolution into size-free values and looks them up
 * by character code or pair. The three fill methods divide by that resolution; the lookups write
 * defaults into the same maps, so reading can make them grow.
 */
#include "console/print/text/TLFontInfo.h"

void CTLFontInfo::FillInTextMetrics(const STLOutlineMetrics& metrics, int referenceResolution) {
    m_metrics = metrics;
    m_cellHeight = referenceResolution > 0 ? static_cast<double>(metrics.height) / referenceResolution : 0.0;
}

void CTLFontInfo::FillInCharactersWidths(const int* widths, int count, int firstCode,
                                         int referenceResolution) {
    if (widths == nullptr || referenceResolution <= 0)
        return;
    for (int i = 0; i < count; ++i)
        m_advances[firstCode + i] = static_cast<double>(widths[i]) / referenceResolution;
}

void CTLFontInfo::FillInKerningPairs(const STLKerningPair* pairs, int count, int referenceResolution) {
    if (pairs == nullptr || referenceResolution <= 0)
        return;
    for (int i = 0; i < count; ++i)
        m_kerning[{pairs[i].first, pairs[i].second}] =
            static_cast<double>(pairs[i].amount) / referenceResolution;
}

double CTLFontInfo::Advance(int code) {
    // operator[] creates a missing code as 0.0, so codes without a measurement and codes measured
    // as 0 reach the default through one test.
    double& value = m_advances[code];
    if (value == 0.0)
        value = kUnknownAdvance;
    return value;
}

double CTLFontInfo::Kerning(std::uint16_t first, std::uint16_t second) {
    return m_kerning[{first, second}];
}

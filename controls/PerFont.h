// CPerFont: what a painter keeps for each font it draws in (laid-out texts, measured widths), for
// the few fonts a control uses. A font past the bound lets every font's go: a control that
// changes fonts that often keeps nothing worth keeping.
//
// Threads: the user-interface thread.
#pragma once

#include <QtGui/QFont>

#include <cstddef>
#include <utility>
#include <vector>

template <typename Kept>
class CPerFont {
public:
    explicit CPerFont(std::size_t mostFonts) : m_mostFonts(mostFonts) {}

    // What is kept for `font`, empty the first time.
    Kept& For(const QFont& font) {
        for (auto& [kept, what] : m_fonts)
            if (kept == font)
                return what;
        if (m_fonts.size() >= m_mostFonts)
            m_fonts.clear();
        m_fonts.emplace_back(font, Kept());
        return m_fonts.back().second;
    }

    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto& [font, what] : m_fonts)
            visit(what);
    }

private:
    std::size_t m_mostFonts;
    std::vector<std::pair<QFont, Kept>> m_fonts;
};

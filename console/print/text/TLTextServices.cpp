/*
 * Breaks a text into lines for a rectangle and draws them on a surface in one of four quarter-turn
 * orientations. Formatting takes size-free face metrics from a cache shared by all instances,
 * scales them to the surface's resolution and stores each line with whole-pixel advances. Text and
 * font must be set first; setting either, or the style, drops the current layout. FormatText uses
 * the current layout if it still fits, next a kept copy made for the same key, and only then
 * formats anew; alignment is applied while drawing.
 */
#include "console/print/text/TLTextServices.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "console/print/text/TLFontInfo.h"
#include "console/print/text/TLStringParser.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

bool IsWhiteSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Faces are told apart by weight, italic flag and name in any case; the size is not part of it,
// since the cached metrics are size-free.
struct SFontKey {
    int weight = 0;
    BYTE italic = 0;
    std::string face;

    bool operator<(const SFontKey& other) const {
        if (weight != other.weight)
            return weight < other.weight;
        if (italic != other.italic)
            return italic < other.italic;
        // tolower is defined only for unsigned char values and EOF, hence the casts for characters
        // above 127. "ARIAL" and "arial" compare as equal and share one entry.
        return std::lexicographical_compare(face.begin(), face.end(), other.face.begin(), other.face.end(),
                                            [](char a, char b) {
                                                return std::tolower(static_cast<unsigned char>(a)) <
                                                       std::tolower(static_cast<unsigned char>(b));
                                            });
    }
};

SFontKey KeyOf(const SLogFont& font) {
    // Names are cut to 31 characters, so two faces that differ only after that share one cache
    // entry.
    return {font.weight, font.italic, font.faceName.substr(0, SLogFont::kFaceNameMax)};
}

std::map<SFontKey, std::unique_ptr<CTLFontInfo>>& FontCache() {
    // One cache serves all instances and lives until the program ends. The map holds pointers, so
    // a CTLFontInfo keeps its address while other faces are added.
    static std::map<SFontKey, std::unique_ptr<CTLFontInfo>> cache;
    return cache;
}

// The face drawn with neither hinting nor a device's rounding, so its advances are the outline's.
QFont OutlineFont(const SLogFont& font, int pixelSize) {
    SLogFont sized = font;
    // A negative height makes ToQFont take the number as the em size. The minimum of 1 matters
    // because a height of 0 would leave the font's size unset there.
    sized.height = -std::max(1, pixelSize);
    QFont result = ToQFont(sized);
    result.setHintingPreference(QFont::PreferNoHinting);
    // TLGetTextWidth adds kerning from the cached pairs, so the font must not add its own on top.
    result.setKerning(false);
    return result;
}

// Reads a big-endian 16-bit value: bytes 0x01 0x2C give 300. The casts stop a byte above 127 from
// being sign-extended into the result. The caller checks that both bytes lie inside the table.
int ReadU16(const QByteArray& table, int at) {
    return (static_cast<unsigned char>(table[at]) << 8) | static_cast<unsigned char>(table[at + 1]);
}

// The horizontal pairs of the first format-0 subtable of a 'kern' table, in design units, for the
// code page characters that `glyphCodes` maps each glyph to. A table cut short gives what it
// holds up to the cut.
std::vector<STLKerningPair> ReadKerningPairs(const QByteArray& table,
                                             const std::multimap<quint32, int>& glyphCodes) {
    std::vector<STLKerningPair> pairs;
    if (table.size() < 4 || ReadU16(table, 0) != 0)
        return pairs;
    int count = ReadU16(table, 2);
    int at = 4;
    for (int t = 0; t < count && at + 6 <= table.size(); ++t) {
        int length = ReadU16(table, at + 2);
        int coverage = ReadU16(table, at + 4);
        // The high byte of the coverage is the subtable format and bit 0 marks horizontal kerning.
        // The pairs start 14 bytes in, after the 6-byte subtable header and four 16-bit fields,
        // the first of which is the pair count.
        if ((coverage >> 8) == 0 && (coverage & 1) != 0 && at + 14 <= table.size()) {
            int n = ReadU16(table, at + 6);
            int p = at + 14;
            for (int i = 0; i < n && p + 6 <= table.size(); ++i, p += 6) {
                auto left = glyphCodes.equal_range(static_cast<quint32>(ReadU16(table, p)));
                auto right = glyphCodes.equal_range(static_cast<quint32>(ReadU16(table, p + 2)));
                // Kerning amounts are signed: 0xFFB0 must become -80, not 65456.
                auto amount = static_cast<std::int16_t>(ReadU16(table, p + 4));
                // Several character codes can share one glyph, so a glyph pair yields each
                // combination of codes. Two codes on the left and one on the right make two pairs;
                // a glyph without a code makes none.
                for (auto l = left.first; l != left.second; ++l)
                    for (auto r = right.first; r != right.second; ++r)
                        pairs.push_back({static_cast<std::uint16_t>(l->second),
                                         static_cast<std::uint16_t>(r->second), amount});
            }
            break;
        }
        // A length smaller than the subtable's own header cannot lead to a next subtable, so the
        // walk stops instead of reading the same place again.
        if (length < 6)
            break;
        at += length;
    }
    return pairs;
}

}  // namespace

// ---- surface of a painter ----

int CTLPainterSurface::ResolutionY() const {
    QPaintDevice* device = m_painter.device();
    return device != nullptr ? device->logicalDpiY() : 96;
}

void CTLPainterSurface::SelectFont(const SLogFont& font) {
    // Either sign of the height is taken as an em size here; SelectDeviceFont passes a negative
    // one.
    m_font = OutlineFont(font, std::abs(font.height));
}

void CTLPainterSurface::DrawLine(QPoint reference, int orientation, const std::string& text,
                                 const std::vector<int>& advances, const QRect& clip) {
    QRawFont raw = QRawFont::fromFont(m_font);
    if (!raw.isValid() || text.empty())
        return;
    QVector<quint32> glyphs = raw.glyphIndexesForString(ToQString(text));
    QVector<QPointF> positions;
    double x = 0;
    for (int i = 0; i < glyphs.size(); ++i) {
        // Glyphs sit on the baseline, one ascent below the origin, so `reference` is the top left
        // corner of the unrotated line. The stored advances place them rather than the font's own,
        // which keeps the drawn width equal to the width used for alignment.
        positions.push_back(QPointF(x, raw.ascent()));
        x += i < static_cast<int>(advances.size()) ? advances[static_cast<std::size_t>(i)] : 0;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    m_painter.save();
    // Intersecting keeps a clip the caller has already set in force; `clip` can only narrow it.
    m_painter.setClipRect(clip, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // Translating before rotating turns the line about its reference point. Orientation counts
    // tenths of a degree counterclockwise and the painter turns clockwise, hence the minus sign:
    // 900 becomes -90 and the text runs upward.
    m_painter.translate(reference);
    m_painter.rotate(-orientation / 10.0);
    m_painter.drawGlyphRun(QPointF(0, 0), run);
    m_painter.restore();
}

// ---- a formatted line ----

CTLTextLine::CTLTextLine(const std::string& text, const std::vector<double>& advances) : m_text(text) {
    if (m_text.empty())
        return;
    // Blanks at the end are dropped before the widths are summed, so they do not shift centred or
    // right-aligned lines. Their advances are then left over and not read.
    TrimRight(m_text);
    // Rounds each advance to whole pixels and carries the rounding error on, so a long line does
    // not drift from its true width. Three advances of 7.4 become 7, 7 and 8: the error grows to
    // 0.4, 0.8 and 1.2, and the third step pays back one pixel.
    double error = 0;
    for (std::size_t i = 0; i < m_text.size() && i < advances.size(); ++i) {
        int n = static_cast<int>(advances[i]);
        double fraction = advances[i] - n;
        if (fraction >= 0.5) {
            ++n;
            error -= 1 - fraction;
        } else {
            error += fraction;
        }
        if (error >= 1) {
            ++n;
            error -= 1;
        } else if (error <= -1) {
            --n;
            error += 1;
        }
        // The last entry of `advances` also settles a leftover of half a pixel or more: 7.3 and
        // 7.3 leave 0.6 and become 7 and 8.
        if (i + 1 == advances.size()) {
            if (error <= -0.5)
                --n;
            else if (error >= 0.5)
                ++n;
        }
        m_advances.push_back(n);
        m_totalWidth += n;
    }
}

void CTLTextLine::TrimRight(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1]))
        --end;
    text.resize(end);
}

// ---- the services: state ----

CTLTextServices::CTLTextServices() {
    Clear();
}

CTLTextServices::~CTLTextServices() = default;

// The parser and its scan position are shared by all instances, so one layout must have taken its
// last word before another begins. Each layout calls Initialize first, which drops the pointer to
// the previous text.
CTLStringParser& CTLTextServices::WordParser() {
    static CTLStringParser parser;
    return parser;
}

CTLStringParser& CTLTextServices::LineParser() {
    static CTLStringParser parser;
    return parser;
}

// Resets text, font, style and alignment but leaves the kept layouts alone: their key carries the
// text and font they were made for, so they can still be matched later.
void CTLTextServices::Clear() {
    QRV_TRY {
        m_deviceFont = SLogFont::Arial(-14, SLogFont::kWeightBold, true);
        m_text.clear();
        m_logFont = SLogFont();
        m_pointSize = 0.0;
        m_style = kNoHeightLimit;
        m_alignment = kAlignTop;
        PurgeCache();
        constexpr int kBreak = CTLStringParser::kLineBreak | CTLStringParser::kMark;
        if (!WordParser().HasSeparators()) {
            // The shared parsers outlive each instance, so the separators are entered only while
            // there are none.
            CTLStringParser& words = WordParser();
            // The mark lets word wrapping recognise a forced break with one bit test. It is
            // ignored when kinds are compared, so \r\n still forms one run.
            words.AddSeparator('\n', kBreak);
            words.AddSeparator('\r', kBreak);
            // A space belongs to the word before it, which puts it at the end of a line, where it
            // can be trimmed, and not at the start of the next.
            words.AddSeparator(' ', CTLStringParser::kClosing);
            for (char c : std::string("([{"))
                words.AddSeparator(c, CTLStringParser::kOpening);
            // These characters stay with the word they end, so "and/or" may break after the slash
            // but not before it.
            for (char c : std::string(")]},.?!;:-+*/\\="))
                words.AddSeparator(c, CTLStringParser::kClosing);
        }
        if (!LineParser().HasSeparators()) {
            LineParser().AddSeparator('\n', kBreak);
            LineParser().AddSeparator('\r', kBreak);
        }
    }
    QRV_CATCH("CTLTextServices::Clear()")
}

// Releases what the instance holds, kept layouts included. The font cache stays, since other
// instances use it too.
void CTLTextServices::Terminate() {
    QRV_TRY {
        m_deviceFont = SLogFont();
        DestroyTextLines();
        m_kept.clear();
    }
    QRV_CATCH("CTLTextServices::Terminate()")
}

// The old layout goes before the pointer is looked at, so it cannot outlive its text even when the
// result is false. An empty text also returns false.
bool CTLTextServices::SetText(const char* text) {
    QRV_TRY {
        m_text.clear();
        PurgeCache();
        if (text == nullptr)
            return false;
        m_text = text;
        return !m_text.empty();
    }
    QRV_CATCH("CTLTextServices::SetText()")
}

// Font and size are cleared first, so a refused font leaves a point size of 0, which formatting
// and drawing both reject. In the stored quality bit 0 is cleared and bit 1 set: kDraftQuality (1)
// becomes kProofQuality (2).
bool CTLTextServices::SetLogFont(const SLogFont& font, double size) {
    QRV_TRY {
        m_logFont = SLogFont();
        m_pointSize = 0.0;
        PurgeCache();
        if (!CheckLogFont(font) || size <= 0)
            return false;
        m_logFont = font;
        m_pointSize = size / kSizePerPoint;
        m_logFont.quality = static_cast<BYTE>((m_logFont.quality & ~1) | 2);
        return true;
    }
    QRV_CATCH("CTLTextServices::SetLogFont()")
}

// Only the four quarter turns that the two drawing methods handle pass, and DrawLine turns a line
// as a whole, so escapement must equal orientation. Values are compared as they stand: 3600 or
// -900 is refused.
bool CTLTextServices::CheckLogFont(const SLogFont& font) {
    return !font.faceName.empty() && font.escapement == font.orientation &&
           (font.orientation == 0 || font.orientation == 900 || font.orientation == 1800 ||
            font.orientation == 2700);
}

// The low four bits hold the horizontal mode and the next four the vertical one. Neither setter
// drops the layout, because alignment is read only when lines are drawn.
void CTLTextServices::SetHorizontalAlignMode(int mode) {
    m_alignment = (m_alignment & 0xF0) | (mode & 0x0F);
}

void CTLTextServices::SetVerticalAlignMode(int mode) {
    m_alignment = (m_alignment & 0x0F) | (mode & 0xF0);
}

void CTLTextServices::SetStyle(int style) {
    PurgeCache();
    // Only the three low bits come from `style`; bits 3 to 7 keep their state.
    m_style = (m_style & 0xF8) | (style & 7);
}

// Drops the current layout only; kept layouts and font metrics stay. Without kFormatted, the next
// FormatText looks for a kept layout or formats anew.
bool CTLTextServices::PurgeCache() {
    DestroyTextLines();
    m_lineHeight = 0;
    m_layoutScale = 0.0;
    m_layoutRect = QRect();
    m_style &= ~kFormatted;
    return true;
}

void CTLTextServices::DestroyTextLines() {
    m_lines.clear();
}

// ---- the font cache ----

CTLFontInfo* CTLTextServices::CacheFontData(const SLogFont& font, std::unique_ptr<CTLFontInfo> data) {
    // An entry already stored under the key is destroyed here, so pointers to it obtained earlier
    // must no longer be used. The cache keeps ownership of the new one.
    auto& slot = FontCache()[KeyOf(font)];
    slot = std::move(data);
    return slot.get();
}

CTLFontInfo* CTLTextServices::FindCachedFont(const SLogFont& font) {
    // find is used rather than operator[], which would leave a null entry behind for each miss and
    // make FontCacheSize count it.
    auto found = FontCache().find(KeyOf(font));
    return found != FontCache().end() ? found->second.get() : nullptr;
}

std::size_t CTLTextServices::FontCacheSize() {
    return FontCache().size();
}

// The metrics enter the cache only as the last step, so each early return of false leaves the
// cache as it was and `data` null.
bool CTLTextServices::CreateFontChacheData(const SLogFont& font, CTLFontInfo*& data) {
    QRV_TRY {
        data = nullptr;
        // The face resolves through the font database (a missing face falls back to a near one);
        // only an outline face, with its 'head' table, gives design-size metrics.
        QRawFont probe = QRawFont::fromFont(OutlineFont(font, 100));
        if (!probe.isValid() || probe.fontTable("head").isEmpty())
            return false;
        int em = static_cast<int>(std::lround(probe.unitsPerEm()));
        if (em <= 0)
            return false;
        // At the reference resolution of 72 an em drawn em pixels tall makes a pixel one design
        // unit.
        QRawFont raw = QRawFont::fromFont(OutlineFont(font, em));
        if (!raw.isValid())
            return false;
        auto info = std::make_unique<CTLFontInfo>();
        STLOutlineMetrics metrics;
        metrics.emSquare = em;
        metrics.height = static_cast<int>(std::lround(raw.ascent() + raw.descent()));
        metrics.firstChar = 32;
        metrics.lastChar = 255;
        info->FillInTextMetrics(metrics, kReferenceResolution);
        std::vector<int> widths;
        std::multimap<quint32, int> glyphCodes;
        for (int code = metrics.firstChar; code <= metrics.lastChar; ++code) {
            QVector<quint32> glyph =
                raw.glyphIndexesForString(ToQString(std::string(1, static_cast<char>(code))));
            int width = 0;
            // Glyph 0 is the face's sign for a missing character. Such a code gets width 0, which
            // Advance later replaces by its default, and takes no part in kerning.
            if (glyph.size() == 1 && glyph[0] != 0) {
                QVector<QPointF> advance = raw.advancesForGlyphIndexes(glyph, QRawFont::KernedAdvances);
                width = advance.isEmpty() ? 0 : static_cast<int>(std::lround(advance[0].x()));
                glyphCodes.emplace(glyph[0], code);
            }
            // Missing characters are pushed as well, because position i in `widths` stands for
            // code firstChar + i.
            widths.push_back(width);
        }
        info->FillInCharactersWidths(widths.data(), static_cast<int>(widths.size()), metrics.firstChar,
                                     kReferenceResolution);
        std::vector<STLKerningPair> pairs = ReadKerningPairs(raw.fontTable("kern"), glyphCodes);
        info->FillInKerningPairs(pairs.data(), static_cast<int>(pairs.size()), kReferenceResolution);
        data = CacheFontData(font, std::move(info));
        return true;
    }
    QRV_CATCH("CTLTextServices::CreateFontChacheData()")
}

bool CTLTextServices::GetCachedFontData(CTLTextSurface& surface, CTLFontInfo*& data, double scale) {
    data = FindCachedFont(m_logFont);
    // The first use of a face measures it; later ones find it in the cache, whatever their size.
    if (data == nullptr && !CreateFontChacheData(m_logFont, data))
        return false;
    if (data->EmSquare() <= 0)
        return false;
    // The cell height is design units divided by 72, which also turns points into inches. For an
    // em of 1000 and a cell of 1200 units, 12 points at 96 dots per inch and scale 1 give 96 *
    // 16.67 * 12 / 1000 = 19.2, rounded to 19 pixels.
    m_lineHeight = static_cast<int>(
        surface.ResolutionY() * data->CellHeight() * m_pointSize * scale / data->EmSquare() + 0.5);
    return true;
}

double CTLTextServices::TLGetTextWidth(CTLTextSurface& surface, CTLFontInfo* data, bool kerning,
                                       const std::string& text, std::vector<double>& advances,
                                       double scale) const {
    if (text.empty() || data == nullptr || data->EmSquare() <= 0)
        return 0;
    // Turns a cached value into surface pixels. An advance of 500 units in an em of 1000 is cached
    // as 6.944; 12 points at 96 dots per inch make the factor 1.152, and the product 8 pixels.
    double factor = surface.ResolutionY() * (m_pointSize / data->EmSquare()) * scale;
    double sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cache is keyed by codes up to 255, so a negative char must become its unsigned value
        // first.
        auto code = static_cast<unsigned char>(text[i]);
        double kern = 0;
        // Only neighbours within `text` are kerned; a pair split between two calls gets no
        // adjustment.
        if (kerning && i + 1 < text.size())
            kern = data->Kerning(code, static_cast<unsigned char>(text[i + 1]));
        double advance = factor * (kern + data->Advance(code));
        // Advances are appended, not replaced. PerformSimpleFormating relies on that to build one
        // line from several pieces; callers that measure afresh must clear the vector first.
        advances.push_back(advance);
        sum += advance;
    }
    return sum;
}

bool CTLTextServices::AddTextLine(std::string& line, std::vector<double>& advances, int& remaining) {
    if ((m_style & kNoHeightLimit) == 0) {
        // The room is tested before the line's height is taken off, so the last line may reach
        // past the edge. With 50 pixels and lines of 20 the rest goes 30, 10, -10: three lines are
        // accepted and the fourth is refused.
        if (remaining <= 0)
            return false;
        remaining -= m_lineHeight;
    }
    m_lines.push_back(std::make_unique<CTLTextLine>(line, advances));
    // Emptied so that the caller can start its next line with the same variables; a refused line
    // keeps its content.
    line.clear();
    advances.clear();
    return true;
}

// ---- formatting ----

void CTLTextServices::SelectDeviceFont(CTLTextSurface& surface, double scale) {
    // 12 points at 96 dots per inch and scale 1 give -16, the minus sign marking an em size.
    // Overwriting the height in m_logFont does no harm to lookups, as neither the font cache key
    // nor the layout key contains it.
    m_logFont.height = -static_cast<int>(surface.ResolutionY() * m_pointSize * scale / 72 + 0.5);
    m_logFont.width = 0;
    m_deviceFont = m_logFont;
    surface.SelectFont(m_deviceFont);
}

bool CTLTextServices::PerformFormating(CTLTextSurface& surface, const QRect& rect, double scale) {
    QRV_TRY {
        if (!PurgeCache())
            return false;
        if (scale <= 0 || m_pointSize == 0 || m_text.empty())
            return false;
        SelectDeviceFont(surface, scale);
        int mode = m_style & (kMultiLine | kWordWrap);
        bool done = false;
        try {
            // Wrapping needs both bits; kWordWrap without kMultiLine ends up in the single-line
            // layout.
            if (mode == (kMultiLine | kWordWrap))
                done = PerformWordWrapMultiLineFormating(surface, rect, scale);
            else if (mode == kMultiLine)
                done = PerformMultiLineFormating(surface, rect, scale);
            else
                done = PerformSimpleFormating(surface, rect, scale);
        } catch (Leave&) {
            done = false;
        }
        if (!done) {
            // Lines made before the failure are thrown away, so a half-made layout is not drawn.
            PurgeCache();
            return false;
        }
        m_layoutRect = rect;
        m_layoutScale = scale;
        m_style |= kFormatted;
        ++m_formatCount;
        return true;
    }
    QRV_CATCH("CTLTextServices::PerformFormating()")
}

bool CTLTextServices::PerformWordWrapMultiLineFormating(CTLTextSurface& surface, const QRect& rect,
                                                        double scale) {
    if (rect.width() == 0 || rect.height() == 0)
        return false;
    CTLFontInfo* data = nullptr;
    if (!GetCachedFontData(surface, data, scale))
        return false;
    // Turned text runs along the rectangle's height and stacks its lines across the width, so the
    // two measures swap roles.
    const double lineLength = IsHorizontal() ? rect.width() : rect.height();
    int budget = IsHorizontal() ? rect.height() : rect.width();
    CTLStringParser& parser = WordParser();
    if (!parser.Initialize(m_text.c_str()))
        return false;

    std::string line;
    std::vector<double> lineAdvances;
    // `rem` equal to lineLength stands for a line that has used no room yet. emitLine assigns the
    // very same value, which is why comparing the doubles for equality works.
    double rem = lineLength;
    std::string word;
    std::vector<double> wordAdvances;
    double full = 0;
    double trimmed = 0;
    auto measure = [&] {
        wordAdvances.clear();
        full = trimmed = 0;
        if (word.empty())
            return;
        full = TLGetTextWidth(surface, data, true, word, wordAdvances, scale);
        trimmed = full;
        // Trailing blanks may hang over the edge. "foo " with advances 8, 8, 8 and 4 has full 28
        // and trimmed 24, so it still fits where 24 pixels are left.
        for (std::size_t i = word.size(); i > 1 && IsWhiteSpace(word[i - 1]); --i)
            trimmed -= wordAdvances[i - 1];
        if (trimmed == 0)
            trimmed = full;
    };
    // A line the height budget refuses ends the layout; the lines made so far stand.
    auto emitLine = [&] {
        if (!AddTextLine(line, lineAdvances, budget))
            throw Leave();
        rem = lineLength;
    };
    auto append = [&] {
        line += word;
        lineAdvances.insert(lineAdvances.end(), wordAdvances.begin(), wordAdvances.end());
    };
    try {
        for (;;) {
            // A word can come back empty with nonzero flags, for example before an opening bracket
            // at the start of the text. It measures 0 and appends nothing.
            int flags = parser.GetNextWord(word);
            if (flags == 0)
                break;
            bool lineBreak = (flags & CTLStringParser::kMark) != 0;
            bool done = false;
            measure();
            // The current line ends here if the word does not fit or a break follows it. With 30
            // pixels left, a word of 24 before a break joins the line; with 20 left, the line goes
            // out first and the word begins the next one, which the break then closes below.
            if (rem != lineLength && (rem - trimmed < 0 || lineBreak)) {
                if (lineBreak && rem - trimmed >= 0) {
                    append();
                    done = true;
                }
                emitLine();
            }
            // A word longer than a line is cut into the longest pieces that fit, at least one
            // character each.
            while (!done && rem == lineLength && lineLength - trimmed < 0) {
                if (lineLength < 0)
                    throw Leave();
                std::size_t k = 0;
                // Both ways find the same cut, the choice only saves steps. With a length of 100
                // and advances of 30, seven characters (210) are counted from the front: 30, 60,
                // 90. Five (150) start at -50 and give back 30 twice, which also leaves 3.
                if (trimmed >= 2 * lineLength) {
                    double sum = 0;
                    while (k < wordAdvances.size() && sum + wordAdvances[k] <= lineLength)
                        sum += wordAdvances[k++];
                } else {
                    double value = lineLength - full;
                    k = wordAdvances.size();
                    while (k > 0 && value < 0)
                        value += wordAdvances[--k];
                }
                // Without the minimum, a line narrower than one character would cut nothing off
                // and the loop would never end.
                k = std::max<std::size_t>(k, 1);
                line = word.substr(0, k);
                lineAdvances.assign(wordAdvances.begin(),
                                    wordAdvances.begin() + static_cast<std::ptrdiff_t>(k));
                emitLine();
                word.erase(0, k);
                // The pieces used up the whole word, so a break after it must not add an empty
                // line. Otherwise the rest is measured again, since `wordAdvances` must start at
                // its first character.
                if (word.empty())
                    done = true;
                else
                    measure();
            }
            if (!done) {
                // The room shrinks by the full width, blanks included, because the next word on
                // this line stands after them.
                append();
                if (lineBreak)
                    emitLine();
                else
                    rem -= full;
            }
        }
        // Text that does not end with a break leaves its last line here. Refusal for lack of
        // height needs no handling, as nothing follows.
        if (!line.empty())
            AddTextLine(line, lineAdvances, budget);
    } catch (Leave&) {
    }
    return true;
}

bool CTLTextServices::PerformMultiLineFormating(CTLTextSurface& surface, const QRect& rect, double scale) {
    if (rect.width() == 0 || rect.height() == 0)
        return false;
    CTLFontInfo* data = nullptr;
    if (!GetCachedFontData(surface, data, scale))
        return false;
    int budget = IsHorizontal() ? rect.height() : rect.width();
    CTLStringParser& parser = LineParser();
    if (!parser.Initialize(m_text.c_str()))
        return false;
    std::string piece;
    std::vector<double> advances;
    // Each piece between breaks becomes one line, however wide it is; what reaches past the
    // rectangle is clipped when drawn.
    while (parser.GetNextWord(piece) != 0) {
        advances.clear();
        TLGetTextWidth(surface, data, true, piece, advances, scale);
        if (!AddTextLine(piece, advances, budget))
            break;
    }
    return true;
}

bool CTLTextServices::PerformSimpleFormating(CTLTextSurface& surface, const QRect& rect, double scale) {
    if (rect.width() == 0 || rect.height() == 0)
        return false;
    CTLFontInfo* data = nullptr;
    if (!GetCachedFontData(surface, data, scale))
        return false;
    int budget = IsHorizontal() ? rect.height() : rect.width();
    CTLStringParser& parser = LineParser();
    if (!parser.Initialize(m_text.c_str()))
        return false;
    std::string piece;
    std::string line;
    std::vector<double> advances;
    while (parser.GetNextWord(piece) != 0) {
        // Breaks turn into spaces, so "a\nb" becomes "a b ". The space after the last piece is
        // trimmed when the line is built. Measuring it along with the piece keeps one advance per
        // character.
        piece += ' ';
        line += piece;
        TLGetTextWidth(surface, data, true, piece, advances, scale);
    }
    ElideLine(surface, data, IsHorizontal() ? rect.width() : rect.height(), line, advances, scale);
    AddTextLine(line, advances, budget);
    return true;
}

void CTLTextServices::ElideLine(CTLTextSurface& surface, CTLFontInfo* data, double room, std::string& line,
                                std::vector<double>& advances, double scale) const {
    // A line longer than its box would be cut by the box's edge through a letter: it ends at a
    // whole letter with an ellipsis instead, as the lists on screen show it.
    constexpr char kEllipsis = '\x85';
    // Blanks at the end do not count toward the width, so they alone cannot cause an ellipsis.
    std::size_t shown = std::min(line.size(), advances.size());
    while (shown > 0 && IsWhiteSpace(line[shown - 1]))
        --shown;
    double width = 0;
    for (std::size_t i = 0; i < shown; ++i)
        width += advances[i];
    if (width <= room)
        return;
    std::vector<double> ellipsis;
    const double mark = TLGetTextWidth(surface, data, false, std::string(1, kEllipsis), ellipsis, scale);
    // Letters go from the end until the mark fits too, and blanks directly before the mark go with
    // them. Seven letters of 8 pixels in a room of 50 with a mark of 12: 68, 60 and 52 are too
    // wide, 44 fits, so four letters stay.
    while (shown > 0 && (width + mark > room || IsWhiteSpace(line[shown - 1]))) {
        --shown;
        width -= advances[shown];
    }
    // Not even one letter fits beside the mark: the line stays whole and the clip cuts it.
    if (shown == 0)
        return;
    line = line.substr(0, shown) + kEllipsis;
    // Text and advances must stay the same length, as the line pairs them by index.
    advances.resize(shown);
    advances.push_back(mark);
}

// ---- drawing ----

CTLTextServices::LayoutKey CTLTextServices::LayoutKeyOf(const CTLTextSurface& surface, const QRect& rect,
                                                        double scale) const {
    // The rectangle's position is not part of the key, because lines store no coordinates. The
    // font height is left out as well: it follows from point size, scale and resolution, which are
    // in it.
    const SLogFont& f = m_logFont;
    return LayoutKey(m_text, f.faceName, f.weight, f.italic, f.orientation, f.escapement, f.underline,
                     f.strikeOut, f.charSet, f.pitchAndFamily, m_pointSize, m_style & 7, rect.width(),
                     (m_style & kNoHeightLimit) != 0 ? 0 : rect.height(), scale, surface.ResolutionY());
}

// The device font is selected on each call before drawing, because a reused layout has not touched
// this surface yet.
bool CTLTextServices::FormatText(CTLTextSurface& surface, const QRect& rect, double scale) {
    QRV_TRY {
        if (scale <= 0 || m_pointSize == 0 || m_text.empty())
            return false;
        bool fits = IsFormatted() && rect.width() == m_layoutRect.width() &&
                    ((m_style & kNoHeightLimit) != 0 || rect.height() == m_layoutRect.height()) &&
                    scale == m_layoutScale;
        if (!fits) {
            // Every object sets its text again before each repaint; a layout made before for the
            // same text in a box of the same size is taken again rather than made anew.
            const LayoutKey key = LayoutKeyOf(surface, rect, scale);
            auto kept = m_kept.find(key);
            if (kept != m_kept.end()) {
                DestroyTextLines();
                // Lines are copied so that the kept layout stays complete for later calls. The
                // fields set below are those a fresh layout would set, except the format count,
                // which counts real formatting only.
                for (const CTLTextLine& line : kept->second.lines)
                    m_lines.push_back(std::make_unique<CTLTextLine>(line));
                m_lineHeight = kept->second.lineHeight;
                m_layoutRect = rect;
                m_layoutScale = scale;
                m_style |= kFormatted;
            } else {
                if (!PerformFormating(surface, rect, scale))
                    return false;
                // A full store is emptied as a whole, which bounds its memory without tracking
                // which layouts are in use; dropped ones are simply made again.
                if (m_kept.size() >= kKeptLayouts)
                    m_kept.clear();
                SKeptLayout layout;
                layout.lineHeight = m_lineHeight;
                for (const auto& line : m_lines)
                    layout.lines.push_back(*line);
                m_kept.emplace(key, std::move(layout));
            }
        }
        SelectDeviceFont(surface, scale);
        bool drawn = FontCacheSize() != 0 && (IsHorizontal() ? DrawHorizontalText(surface, rect, scale)
                                                             : DrawVerticalText(surface, rect, scale));
        if (!drawn) {
            PurgeCache();
            return false;
        }
        return true;
    }
    QRV_CATCH("CTLTextServices::FormatText()")
}

namespace {

// Half of a signed difference, taken toward minus infinity, so a line wider than its rectangle
// overhangs both sides alike.
int FloorHalf(int value) {
    // Integer division rounds toward zero, so negative values need their own form: -5 gives -((5 +
    // 1) / 2) = -3, where -5 / 2 would give -2.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

}  // namespace

bool CTLTextServices::DrawHorizontalText(CTLTextSurface& surface, const QRect& rect, double /*scale*/) {
    int orientation = m_logFont.orientation;
    if (orientation != 0 && orientation != 1800)
        return false;
    int n = static_cast<int>(m_lines.size());
    int h = m_lineHeight;
    int left = rect.left();
    // Computed from the width because QRect::right() returns left + width - 1; the same holds for
    // the bottom.
    int right = rect.left() + rect.width();
    int top = rect.top();
    int bottom = rect.top() + rect.height();
    int y0 = top;
    if (eVerticalTextAlignMode() == kAlignMiddle)
        y0 = top + static_cast<int>((rect.height() - h * n) / 2.0 + 0.5);
    else if (eVerticalTextAlignMode() == kAlignBottom)
        y0 = bottom - h * n;
    bool upright = orientation == 0;
    for (int i = 0; i < n; ++i) {
        const CTLTextLine& line = *m_lines[static_cast<std::size_t>(i)];
        int w = line.TotalWidth();
        int x = 0;
        switch (eHorizontalTextAlignMode()) {
            case kAlignCentre:
                // A line turned by 1800 runs leftward from its reference, so it starts from the
                // right. With a width of 100 and a line of 60, upright text starts at left + 20
                // and turned text at right - 20, and both cover the same span.
                x = upright ? left + FloorHalf(rect.width() - w) : right - FloorHalf(rect.width() - w);
                break;
            case kAlignRight:
                x = upright ? right - w : right;
                break;
            default:
                x = upright ? left : left + w;
                break;
        }
        // A turned line extends upward from its reference, so it needs the lower edge of its slot.
        // With three lines of 20 the references are y0 + 60, y0 + 40 and y0 + 20, which puts the
        // first line at the bottom.
        int y = upright ? y0 + i * h : y0 + (n - i) * h;
        surface.DrawLine(QPoint(x, y), orientation, line.Text(), line.Advances(), rect);
    }
    return true;
}

bool CTLTextServices::DrawVerticalText(CTLTextSurface& surface, const QRect& rect, double /*scale*/) {
    int orientation = m_logFont.orientation;
    if (orientation != 900 && orientation != 2700)
        return false;
    int n = static_cast<int>(m_lines.size());
    int h = m_lineHeight;
    int left = rect.left();
    int right = rect.left() + rect.width();
    int top = rect.top();
    int bottom = rect.top() + rect.height();
    // Lines stack along x here, so the horizontal mode places the whole block and the vertical
    // mode places each line.
    int x0 = left;
    if (eHorizontalTextAlignMode() == kAlignCentre)
        x0 = left + static_cast<int>((rect.width() - h * n) / 2.0 + 0.5);
    else if (eHorizontalTextAlignMode() == kAlignRight)
        x0 = right - h * n;
    bool upward = orientation == 900;
    for (int i = 0; i < n; ++i) {
        const CTLTextLine& line = *m_lines[static_cast<std::size_t>(i)];
        int w = line.TotalWidth();
        // Upward text extends to the right of its reference, downward text to the left. Three
        // lines of 20 start at x0, x0 + 20, x0 + 40 going up, but at x0 + 60, x0 + 40, x0 + 20
        // going down, where the first line is the rightmost.
        int x = upward ? x0 + i * h : x0 + (n - i) * h;
        int y = 0;
        switch (eVerticalTextAlignMode()) {
            case kAlignMiddle:
                // Upward text starts at its lower end. With a height of 100 and a line of 60 it
                // runs from bottom - 20 up to top + 20; downward text covers the same span from
                // the other end.
                y = upward ? bottom - FloorHalf(rect.height() - w) : top + FloorHalf(rect.height() - w);
                break;
            case kAlignBottom:
                y = upward ? bottom : bottom - w;
                break;
            default:
                // Upward text needs its start one line width below the top so that it ends exactly
                // there.
                y = upward ? top + w : top;
                break;
        }
        surface.DrawLine(QPoint(x, y), orientation, line.Text(), line.Advances(), rect);
    }
    return true;
}

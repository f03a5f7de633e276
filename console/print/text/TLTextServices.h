// CTLTextServices: lays a text out in a rectangle and writes it, so that it breaks into the same
// lines on the screen, in a picture and on paper. Every face is measured once from its outline
// at design size (CTLFontInfo, kept in a process-wide cache keyed by weight, italic flag and face
// name in any case) and scaled to the device by its vertical resolution, the point size and a
// scale. Each formatted line keeps one integer advance per character and is written with exactly
// these advances, whatever the device's own font rendering would do.
//
// A layout window owns one service shared by all its objects: each object sets the style, the
// alignment, the font and the text before every FormatText, since what it does not set stays
// from the previous text.
//
// Text is 8-bit (code page 1252) throughout; it becomes a QString only when a line is written.
//
// Threads: the user-interface thread only; the parsers and the font cache are process-wide and
// unguarded, and one formatting finishes before the next starts.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QFont>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/print/text/LogFont.h"

class CTLFontInfo;
class CTLStringParser;
class QPainter;

// Where the services write: the device's resolution, its font and the line output. The painter
// form serves screen, picture, printer and PDF alike; tests record the lines instead.
class CTLTextSurface {
public:
    virtual ~CTLTextSurface() = default;
    // Logical pixels per inch along the height, used for widths too.
    virtual int ResolutionY() const = 0;
    // Makes the device font (its height in device units) for the lines that follow.
    virtual void SelectFont(const SLogFont& font) = 0;
    // Writes `text` with its reference point (the top-left of the first character's cell, in the
    // line's own direction) at `reference`, turned by `orientation` tenths of a degree counter-
    // clockwise, each character `advances[i]` after the one before, clipped to `clip`.
    virtual void DrawLine(QPoint reference, int orientation, const std::string& text,
                          const std::vector<int>& advances, const QRect& clip) = 0;
};

// The surface of a QPainter. The painter's text colour (its pen) is the caller's.
class CTLPainterSurface : public CTLTextSurface {
public:
    explicit CTLPainterSurface(QPainter& painter) : m_painter(painter) {}
    int ResolutionY() const override;
    void SelectFont(const SLogFont& font) override;
    void DrawLine(QPoint reference, int orientation, const std::string& text,
                  const std::vector<int>& advances, const QRect& clip) override;

private:
    QPainter& m_painter;
    QFont m_font;
};

// One formatted line: its characters without trailing white space and an integer advance per
// character whose running sum stays within one unit of the measured one.
class CTLTextLine {
public:
    CTLTextLine(const std::string& text, const std::vector<double>& advances);
    virtual ~CTLTextLine() = default;

    static void TrimRight(std::string& text);

    const std::string& Text() const { return m_text; }
    const std::vector<int>& Advances() const { return m_advances; }
    int TotalWidth() const { return m_totalWidth; }

private:
    std::string m_text;
    std::vector<int> m_advances;
    int m_totalWidth = 0;
};

class CTLTextServices {
public:
    // Style bits.
    static constexpr int kSingleLine = 0;
    static constexpr int kMultiLine = 1;
    static constexpr int kWordWrap = 2;
    static constexpr int kNoHeightLimit = 4;
    static constexpr int kFormatted = 8;
    // Alignment modes.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignCentre = 1;
    static constexpr int kAlignRight = 2;
    static constexpr int kAlignTop = 0x10;
    static constexpr int kAlignMiddle = 0x20;
    static constexpr int kAlignBottom = 0x30;
    // Layout units per point: the objects hand their font height as the size.
    static constexpr double kSizePerPoint = 1.3;
    // The resolution the faces are measured at; with it a reference pixel is one design unit.
    static constexpr int kReferenceResolution = 72;

    CTLTextServices();
    ~CTLTextServices();
    CTLTextServices(const CTLTextServices&) = delete;
    CTLTextServices& operator=(const CTLTextServices&) = delete;

    void Clear();
    void Terminate();

    bool SetText(const char* text);
    bool SetLogFont(const SLogFont& font, double size);
    void SetHorizontalAlignMode(int mode);
    void SetVerticalAlignMode(int mode);
    int eHorizontalTextAlignMode() const { return m_alignment & 0x0F; }
    int eVerticalTextAlignMode() const { return m_alignment & 0xF0; }
    void SetStyle(int style);
    int GetStyle() const { return m_style & 7; }
    bool PurgeCache();
    static bool CheckLogFont(const SLogFont& font);
    void DestroyTextLines();

    // Formats when the held layout no longer fits (no layout, another width, another height
    // unless the height does not limit, another scale) and writes the text into `rect`.
    bool FormatText(CTLTextSurface& surface, const QRect& rect, double scale);
    bool PerformFormating(CTLTextSurface& surface, const QRect& rect, double scale);
    bool DrawHorizontalText(CTLTextSurface& surface, const QRect& rect, double scale);
    bool DrawVerticalText(CTLTextSurface& surface, const QRect& rect, double scale);

    // Measures the face of `font` from its outline and enters it in the font cache; false when
    // the face has no outline to measure. `data` points to the cached entry on success.
    static bool CreateFontChacheData(const SLogFont& font, CTLFontInfo*& data);
    // Enters `data` in the font cache under `font`'s key, replacing an entry for the same key.
    static CTLFontInfo* CacheFontData(const SLogFont& font, std::unique_ptr<CTLFontInfo> data);
    static CTLFontInfo* FindCachedFont(const SLogFont& font);
    static std::size_t FontCacheSize();

    // The two process-wide parsers, filled by the first Clear.
    static CTLStringParser& WordParser();
    static CTLStringParser& LineParser();

    const std::string& GetText() const { return m_text; }
    const SLogFont& GetLogFont() const { return m_logFont; }
    double GetPointSize() const { return m_pointSize; }
    int GetAlignment() const { return m_alignment; }
    bool IsFormatted() const { return (m_style & kFormatted) != 0; }
    int GetLineHeight() const { return m_lineHeight; }
    const std::vector<std::unique_ptr<CTLTextLine>>& GetLines() const { return m_lines; }
    // How many layouts were made since construction; repaints should not add to it.
    int FormatCount() const { return m_formatCount; }
    // The layouts kept for reuse; at most kKeptLayouts, all dropped when one more would not fit.
    static constexpr std::size_t kKeptLayouts = 4096;
    std::size_t KeptLayouts() const { return m_kept.size(); }

private:
    struct Leave {};

    std::string m_text;
    SLogFont m_logFont;
    double m_pointSize = 0.0;
    int m_style = kNoHeightLimit;
    int m_alignment = kAlignTop;
    QRect m_layoutRect;
    int m_lineHeight = 0;
    double m_layoutScale = 0.0;
    std::vector<std::unique_ptr<CTLTextLine>> m_lines;
    SLogFont m_deviceFont;
    int m_formatCount = 0;

    // What a layout depends on: the text, the face and its size, the style, the box's size, the
    // scale and the device's resolution. The font height is not part of it: it is made from the
    // size and the resolution when the device font is chosen.
    using LayoutKey = std::tuple<std::string, std::string, int, int, int, int, int, BYTE, BYTE, BYTE, double,
                                 int, int, int, double, int>;
    struct SKeptLayout {
        std::vector<CTLTextLine> lines;
        int lineHeight = 0;
    };
    std::map<LayoutKey, SKeptLayout> m_kept;
    LayoutKey LayoutKeyOf(const CTLTextSurface& surface, const QRect& rect, double scale) const;

    void SelectDeviceFont(CTLTextSurface& surface, double scale);
    bool PerformWordWrapMultiLineFormating(CTLTextSurface& surface, const QRect& rect, double scale);
    bool PerformMultiLineFormating(CTLTextSurface& surface, const QRect& rect, double scale);
    bool PerformSimpleFormating(CTLTextSurface& surface, const QRect& rect, double scale);
    bool GetCachedFontData(CTLTextSurface& surface, CTLFontInfo*& data, double scale);
    // Shortens a single line wider than `room` to whole letters and an ellipsis that fit.
    void ElideLine(CTLTextSurface& surface, CTLFontInfo* data, double room, std::string& line,
                   std::vector<double>& advances, double scale) const;
    double TLGetTextWidth(CTLTextSurface& surface, CTLFontInfo* data, bool kerning, const std::string& text,
                          std::vector<double>& advances, double scale) const;
    bool AddTextLine(std::string& line, std::vector<double>& advances, int& remaining);
    bool IsHorizontal() const { return m_logFont.orientation == 0 || m_logFont.orientation == 1800; }
};

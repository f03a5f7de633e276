// CText: the layout object of type code 0, a text in a box on a page, optionally followed by an
// additional text computed at every drawing (today's date in two forms, the time of day, the
// name of the run being timed). It is written word-wrapped through the window's text layout
// services on a transparent, plain or two-colour gradient background, with an optional border
// inside the box's edges.
//
// Record, after the common object record: text (string), natural width, text height (ints),
// text, background and gradient end colours (DWORDs), fit-font and outline-while-dragging flags
// (ints), text border colour (DWORD) and size (int), box border colour (DWORD) and size,
// transparent flag, additional-data kind (ints), horizontal and vertical alignment (UINTs),
// keep-proportions flag, character width (ints), width-to-height ratio (float), gradient and
// horizontal flags (ints), then the font's fields in the alphabetical order of their names:
// character set, clip precision (BYTEs), escapement (int), face name (string), height (int),
// italic (BYTE), orientation (int), output precision, pitch and family, quality, strike-out,
// underline (BYTEs), weight, width (ints). The same in every template version.
//
// The font's height is in layout units. The text layout services take its magnitude as the
// size, so a fitted font with a positive (cell) height is written as well as a negative one.
//
// Ownership and threads as CDrawObject. The clock is injected so that the additional texts can
// be checked at a fixed time.
#pragma once

#include <QtCore/QDateTime>

#include <functional>
#include <string>

#include "console/print/layout/DrawObject.h"

class CText : public CDrawObject {
public:
    // Additional-data kinds.
    static constexpr int kAddNone = -1;
    static constexpr int kAddShortDate = 0;
    static constexpr int kAddTime = 1;
    static constexpr int kAddLongDate = 2;
    static constexpr int kAddRunName = 5;
    static constexpr int kAddZeroTime = 6;
    // Controls and their pictures.
    static constexpr int kColourCombo = 10006;
    static constexpr int kFontControl = 10016;
    static constexpr DWORD kColourPicture = 1084;
    static constexpr DWORD kColourPushedPicture = 1085;
    // Colour combo entries.
    enum EColourEntry { kEntryText, kEntryTextBorder, kEntryBoxBorder, kEntryBackground, kEntryGradient };

    using Clock = std::function<QDateTime()>;
    // Asks the operator for a colour starting at the given one; false when cancelled.
    using ColourChooser = std::function<bool(COLORREF&)>;
    // Asks the operator for a font (outline faces, no effects) starting at the given one.
    using FontChooser = std::function<bool(SLogFont&)>;
    // Tells the operator a translated message, with an OK button.
    using Teller = std::function<void(const std::string&)>;

    CText(CRMComm* context, CDrawObjectServices* window, int type, int section);
    ~CText() override;

    BOOL Serialize(CPrintDatablock& block, DWORD version, BOOL save) override;
    void Draw(QPainter* dc, BOOL leftButton, int pageNumber) override;
    // The delete button removes the object; the font control asks for a new font and keeps it
    // unless the text would then grow taller than the page's header band ("Font Too Big", and
    // the box becomes 44 high).
    void OnControlAction(int id) override;
    // The colour combo's background entry clears transparency, its gradient entry turns the
    // gradient on, both before any colour is chosen.
    void OnComboAction(int id, int index) override;
    void MakeControls() override;
    void DeleteThis() override;
    std::unique_ptr<CDrawObject> Copy() override;
    // Takes the face name and character set of the document font; height, width, weight and
    // style stay.
    void SetFont(const SLogFont& font) override;
    // With the fit-font flag the font follows the box height (height / 1.1) and, keeping
    // proportions, the box width follows the text; free stretching scales the character width by
    // each step's width over the width before it, so a whole drag counts from its start. Without
    // it the box stays at least as wide as the longest word and as high as the text, and a box
    // that would then reach past its page band keeps its former size.
    void Resize(const QPoint& point, QPainter* dc, DWORD handle) override;
    QPoint CalcControlPos(int id) override;
    QRect CalcComboPos(int id) override;

    // Takes over everything stored of `other` but the previous text, run name, additional text
    // and plain-drawing flag.
    void Assign(const CText& other);

    // The additional text of kinds 0, 1 and 2; GetAddText for the others.
    std::string GetAdditionalData();
    // The run name (kind 5) or "00:00:00" (kind 6); empty for the others.
    std::string GetAddText();
    void DrawGradientBack(QPainter* dc);
    // The width of the longest word of the text and additional text (words cut at space, line
    // feed and carriage return; the first of the most characters) plus 10.
    int GetLongestWordWidth(QPainter* dc);

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }
    void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }
    void SetTeller(Teller teller) { m_teller = std::move(teller); }

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    const SLogFont& GetLogFont() const { return m_font; }
    void SetLogFont(const SLogFont& font) { m_font = font; }
    int GetAddDataKind() const { return m_addDataKind; }
    void SetAddDataKind(int kind) { m_addDataKind = kind; }

    // Public like the fields of a plain record: the property page and the tests set them.
    std::string m_text;
    SLogFont m_font;
    std::string m_previousText;
    std::string m_runName;
    int m_naturalWidth = 10;
    // The text's height as the record holds it: a font change or a resize sets it. What the
    // text needs as drawn is kept apart, so that showing a template changes nothing a save writes.
    int m_textHeight = 10;
    int m_drawnTextHeight = 0;
    int m_textBorderSize = 0;
    int m_boxBorderSize = 0;
    int m_charWidth = 40;
    DWORD m_horizontalAlign = 0;
    DWORD m_verticalAlign = 4;
    int m_fitFont = 0;
    int m_keepProportions = 0;
    int m_plainDrawing = 0;
    int m_outlineWhileDragging = 0;
    int m_transparent = 0;
    int m_gradient = 0;
    int m_horizontal = 1;
    COLORREF m_textColour = RGB(0, 0, 0);
    COLORREF m_backColour = RGB(255, 255, 255);
    COLORREF m_gradientEndColour = RGB(128, 128, 128);
    COLORREF m_textBorderColour = RGB(0, 0, 0);
    COLORREF m_boxBorderColour = RGB(0, 0, 0);
    float m_widthToHeight = 0.0F;
    int m_addDataKind = kAddNone;
    std::string m_addText;

private:
    Clock m_clock;
    ColourChooser m_colourChooser;
    FontChooser m_fontChooser;
    Teller m_teller;

    void ChangeFont();

    QRect ToDevice(QPainter& dc, const QRect& layout) const;
    void UpdateColourCombo();
};

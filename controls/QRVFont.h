// CQRVFont: one font of the shared look (CQRVInterface), described the way the look derives its
// fonts: a logical height, a weight and an underline flag over a base font's family and style.
//
// A font object may hold no font (IsCreated() false): the look leaves some fonts uncreated in
// some schemes. Selecting such a font changes nothing, so whoever draws with it keeps the
// painter's or the widget's current font.
//
// Logical heights: a negative height is a character height in pixels (the em size), a positive
// height a cell height (character plus internal leading: the font's ascent plus descent), as the
// look's table gives them.
//
// Ownership: the look owns its fonts; controls keep plain pointers to them and never delete them.
// Threads: the user-interface thread only (Create measures with the font database).
#pragma once

#include <QtGui/QFont>

class QPainter;
class QWidget;

// `font` as everything printed or written to PDF draws with: each character its own glyph, no
// ligatures, so that a PDF's text is the words on the page ("Sofia", never "So\uFB01a") and can be
// searched and copied. Qt 6.4 has no switch for the ligature feature alone; text of scripts that
// need shaping is still shaped.
QFont PrintFont(QFont font);

class CQRVFont {
public:
    static constexpr int kWeightNormal = 400;
    static constexpr int kWeightBold = 700;

    CQRVFont() = default;

    // Makes this a font of `base`'s family and style with the given logical height, weight and
    // underline. A height of 0 keeps the base's size.
    void Create(const QFont& base, int height, int weight, bool underline);
    // Back to no font.
    void Delete();

    bool IsCreated() const { return m_created; }
    // 0 while not created.
    int GetHeight() const { return m_height; }
    int GetWeight() const { return m_weight; }
    bool IsUnderline() const { return m_underline; }
    // The Qt font; Qt's default font while not created.
    const QFont& GetFont() const { return m_font; }

    // Sets the painter's (or the widget's) font when this holds one; otherwise leaves it.
    void Select(QPainter& painter) const;
    void Select(QWidget& widget) const;

    // The logical height of a Qt font: minus its pixel size (a point size is converted at the
    // primary screen's logical resolution, 96 dots per inch without a screen).
    static int GetLogicalHeight(const QFont& font);
    // `height` × `factor`, truncated toward zero (the look's derived font heights).
    static int ScaleHeight(int height, double factor);

private:
    QFont m_font;
    int m_height = 0;
    int m_weight = 0;
    bool m_underline = false;
    bool m_created = false;
};

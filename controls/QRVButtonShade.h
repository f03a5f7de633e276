// CQRVButtonShade: the generated background of a shaded picture button. From five settings
// (kind, granularity, highlight and colouring percentages, colouring colour) it makes two 8-bit
// palette pictures of the button's size: the normal shade and a highlighted copy for the hover and
// pressed states. The button makes them once per size and only copies them when it draws.
//
// Kinds (g = granularity; every value gets noise rand / d − g, d = 32767 / (2g, or 1 for g 0)):
//   1 a diagonal ramp, 2 a vertical ramp (dark at the bottom), 3 a horizontal ramp, 4 and 5
//   vertical and horizontal metal-like bands, 6 both bands together, 7 a band with rounded
//   ends, 8 random diagonal strokes over a diagonal ramp (the console's kind); any other kind is
//   noise around the face colour. -1 means no shade.
// The palette runs from the shadow colour over the face colour (entry 128) to the light colour
// and is then blended toward the colouring colour.
//
// The random source gives integers 0 … 32767; it is injected so that tests can fix it.
//
// A button too small or too large for kind 7 or 8 (narrower than 6 or lower than 2 pixels, or
// wider or higher than 32767 pixels, where the kinds' divisors become 0) gets a plain fill in the
// face colour instead.
//
// Ownership: the button owns its shade. Threads: the user-interface thread.
#pragma once

#include <functional>

#include "controls/QRVColor.h"
#include "controls/QRVDib.h"

class CQRVButtonShade {
public:
    // A source of integers 0 … 32767.
    using Random = std::function<int()>;
    // The C library's generator.
    static int CRandom();

    // The colours the pictures are made from: the ramp's shadow, face and light colours, and the
    // colour the highlighted copy is blended toward.
    struct Colours {
        COLORREF shadow;
        COLORREF face;
        COLORREF light;
        COLORREF highlight;
        // From the application's palette (Dark, Button, Light, Highlight).
        static Colours System();
    };

    int GetKind() const { return m_kind; }
    BYTE GetGranularity() const { return m_granularity; }
    BYTE GetHighlight() const { return m_highlight; }
    BYTE GetColouring() const { return m_colouring; }
    COLORREF GetColour() const { return m_colour; }

    void SetSettings(int kind, BYTE granularity, BYTE highlight, BYTE colouring, COLORREF colour);
    // Makes both pictures at `width` × `height` (each at least 1) from the stored settings.
    // Nothing for kind -1.
    void Make(int width, int height, const Colours& colours, const Random& random = CRandom);

    const CQRVDib& GetNormal() const { return m_normal; }
    const CQRVDib& GetHighlighted() const { return m_highlighted; }

    // The palette ramp of the shadow, face and light colours (256 entries, no blending).
    static void MakePalette(CQRVDib& dib, COLORREF shadow, COLORREF face, COLORREF light);
    // Fills the pixels of an 8-bit picture by kind.
    static void Fill(CQRVDib& dib, int kind, int granularity, const Random& random);

private:
    int m_kind = -1;
    BYTE m_granularity = 8;
    BYTE m_highlight = 10;
    BYTE m_colouring = 0;
    COLORREF m_colour = 0;
    CQRVDib m_normal;
    CQRVDib m_highlighted;
};

// CPngImage: a PNG picture of the program's resources (button, group, panel and header pictures),
// decoded once and drawn onto any painter with its transparency, in its own size or scaled.
//
// Resources: the pictures live in Qt resources under ":/PNG/<id>.png" (the resource type "PNG",
// the file named by its resource id). A library or program adds its pictures to a resource file
// with that prefix.
//
// What a picture holds after decoding:
//  - a palette picture (1, 4 or 8 bits per pixel: palette PNGs, and grey PNGs through a grey
//    ramp) or a 24-bit colour picture;
//  - for PNGs with an alpha channel (8-bit RGBA, and 16-bit grey with alpha) an alpha plane, one
//    value per pixel; other PNGs with alpha (8-bit grey with alpha, 16-bit RGBA) and colour PNGs
//    with a transparent colour (tRNS) are blended over their background colour (the file's bKGD
//    colour, else grey RGB(192, 192, 192)) while decoding;
//  - for palette PNGs with a tRNS chunk the entries' alpha values: a single value 0 makes entry
//    0 the transparent index (every pixel of that entry's colour is left out), anything else
//    gives the palette per-entry alpha;
//  - for grey PNGs with a tRNS chunk the grey value it names as the transparent index.
//
// Drawing: a picture without alpha plane, alpha palette or transparent index is copied opaque. Any
// other is blended: each pixel's weight is its alpha (255 without a plane) × 255 / 256, times the
// entry's alpha / 256 for an alpha palette, and 0 for the transparent index; the painter blends
// with that weight (source over).
//
// Decoding works from memory (no temporary file). A damaged or unsupported PNG leaves the picture
// empty: it is 0 × 0 and draws nothing; nothing is shown or logged.
//
// Ownership: a control owns its pictures; a picture is loaded once (load into a new object to
// change it). Threads: one thread per object; Draw on the thread that owns the painter.
#pragma once

#include <QtGui/QImage>
#include <QtGui/QRgb>

#include <cstddef>
#include <vector>

#include "platform/Types.h"

class QPainter;

class CPngImage {
public:
    CPngImage();
    virtual ~CPngImage();

    // Loads the resource ":/PNG/<resourceId>.png". Nonzero on success, 0 on any failure.
    BOOL LoadResource(DWORD resourceId);
    // Decodes a PNG held in memory. Nonzero on success, 0 on failure (the picture is then empty).
    BOOL Decode(const BYTE* data, std::size_t size);

    // Draws at (x, y), `width` × `height` (a negative value: the picture's own). Returns 1 when
    // it drew, 0 without a picture, without a painter or with a zero size.
    //
    // Scaling takes for device pixel (X, Y) the picture's column floor((X − x) × picture width /
    // width) and row ceil((Y − y + 1) × picture height / height) − 1 from the top, with the two
    // ratios in single precision.
    BOOL Draw(QPainter* dc, int x, int y, int width = -1, int height = -1) const;

    // The alpha plane's value of pixel (x, y), with y counted from the BOTTOM row; 0 outside the
    // picture or without an alpha plane. SetAlpha changes it (nothing outside or without a plane).
    BYTE GetAlpha(int x, int y) const;
    void SetAlpha(int x, int y, BYTE value);

    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // 1, 4 or 8 for palette pictures, 24 for colour pictures; 0 when empty.
    int GetBitsPerPixel() const { return m_bits; }
    bool HasAlphaPlane() const { return !m_alpha.empty(); }
    bool HasAlphaPalette() const { return m_alphaPalette; }
    // -1 when none.
    int GetTransparentIndex() const { return m_transparentIndex; }
    // Palette entries as (red, green, blue, alpha); empty for colour pictures. The alpha is 0
    // for entries the tRNS chunk does not name, unless the palette carries alpha.
    const std::vector<QRgb>& GetPalette() const { return m_palette; }

    // The colour of pixel (x, y) from the top-left (opaque), and the weight it is blended with
    // (255 for a picture that is copied opaque). 0 outside the picture.
    QRgb GetPixel(int x, int y) const;
    int GetDrawWeight(int x, int y) const;

    // The picture as Draw puts it on a device at `width` × `height` (negative: own size), in
    // premultiplied ARGB (weight as alpha) or, for opaque pictures, RGB32. Null when empty.
    QImage GetDrawImage(int width = -1, int height = -1) const;

private:
    void Clear();
    bool IsBlended() const { return !m_alpha.empty() || m_alphaPalette || m_transparentIndex >= 0; }
    std::size_t Offset(int x, int yFromTop) const {
        return static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
    // Palette pictures: one palette index per pixel, rows top-down.
    std::vector<BYTE> m_indices;
    // Colour pictures: one opaque colour per pixel, rows top-down.
    std::vector<QRgb> m_colours;
    std::vector<QRgb> m_palette;
    // One alpha value per pixel, rows top-down; empty without an alpha channel.
    std::vector<BYTE> m_alpha;
    int m_transparentIndex = -1;
    bool m_alphaPalette = false;

    // The picture at its own size as Draw blends it; made on first use, dropped by SetAlpha.
    mutable QImage m_drawImage;
};

// CQRVDib: a small device-independent picture with a palette, kept as one block laid out the way
// such pictures are stored: a 40-byte header (size 40, width, height, 1 plane, bits per pixel,
// no compression, image size, the rest 0; little-endian), then the palette (4 bytes per entry:
// blue, green, red, 0), then the pixel rows bottom-up, each padded to a multiple of 4 bytes.
// The picture button builds its shade pictures on it (see ButtonShade.h).
//
// Bits per pixel: 1, 4 or 8 (with 2, 16 or 256 palette entries) or 24 (no palette).
//
// Ownership: the picture owns its block. Threads: any one thread per object; Draw on the thread
// that owns the painter.
#pragma once

#include <QtGui/QImage>

#include <vector>

#include "platform/Types.h"

class QPainter;

class CQRVDib {
public:
    static constexpr int kHeaderSize = 40;

    CQRVDib() = default;
    virtual ~CQRVDib() = default;

    // Makes a new block (any old one is dropped): bits at most 1 become 1, at most 4 become 4,
    // above 8 become 24, anything else 8. Palette and pixels are zero. Returns the block's start,
    // or null for a width or height below 1 (the picture then holds no block).
    BYTE* Create(int width, int height, int bits);
    bool IsCreated() const { return !m_block.empty(); }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBitsPerPixel() const { return m_bits; }
    int GetLineWidth() const { return m_lineWidth; }
    int GetPaletteCount() const { return m_paletteCount; }
    // The whole block (header, palette, pixels); empty before Create.
    const std::vector<BYTE>& GetBlock() const { return m_block; }

    // The first pixel row, which is the bottom row of the picture; null without a block. The
    // writable form counts as a change.
    BYTE* GetBits();
    const BYTE* GetBits() const;

    // `index` is taken modulo 256; ignored without a block or beyond the palette.
    void SetPaletteIndex(int index, BYTE red, BYTE green, BYTE blue);
    // Entry `index` as 0x00RRGGBB; 0 beyond the palette.
    QRgb GetPaletteColor(int index) const;
    // `y` counts from the top. Ignored outside the picture, without a block or without a palette.
    void SetPixelIndex(int x, int y, BYTE index);
    // The palette index of pixel (x, y), y from the top; 0 outside or without a palette.
    BYTE GetPixelIndex(int x, int y) const;
    // Moves every palette entry `percentage` (capped at 100) of the way to `colour` (0x00BBGGRR).
    void BlendPalette(DWORD colour, int percentage);
    // Makes this a copy of `source` (nothing when the source holds no block).
    void Copy(const CQRVDib& source);
    // Sets every byte of the pixel rows to `index`.
    void Clear(BYTE index);

    // Draws the picture at (x, y) in its own size. 0 without a block or a painter, else 1.
    int Draw(QPainter* dc, int x, int y) const;
    // The picture as a 32-bit image (null without a block).
    QImage ToImage() const;

private:
    BYTE* Palette() { return m_block.data() + kHeaderSize; }
    const BYTE* Palette() const { return m_block.data() + kHeaderSize; }
    std::size_t PixelOffset() const { return kHeaderSize + static_cast<std::size_t>(m_paletteCount) * 4; }

    std::vector<BYTE> m_block;
    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
    int m_lineWidth = 0;
    int m_paletteCount = 0;
    // The picture as Draw copies it; made on first draw, dropped by every change.
    mutable QImage m_image;
};

#include "controls/QRVDib.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cstring>

namespace {

void PutLe32(BYTE* at, DWORD value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

void PutLe16(BYTE* at, WORD value) {
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
}

}  // namespace

BYTE* CQRVDib::Create(int width, int height, int bits) {
    m_block.clear();
    m_image = QImage();
    m_width = m_height = m_bits = m_lineWidth = m_paletteCount = 0;
    if (width < 1 || height < 1)
        return nullptr;
    if (bits <= 1)
        bits = 1;
    else if (bits <= 4)
        bits = 4;
    else if (bits > 8)
        bits = 24;
    else
        bits = 8;
    m_width = width;
    m_height = height;
    m_bits = bits;
    m_lineWidth = static_cast<int>((static_cast<long long>(width) * bits + 31) / 32 * 4);
    m_paletteCount = bits == 24 ? 0 : 1 << bits;
    const std::size_t imageSize = static_cast<std::size_t>(height) * static_cast<std::size_t>(m_lineWidth);
    m_block.assign(PixelOffset() + imageSize, 0);

    BYTE* header = m_block.data();
    PutLe32(header + 0, kHeaderSize);
    PutLe32(header + 4, static_cast<DWORD>(width));
    PutLe32(header + 8, static_cast<DWORD>(height));  // positive: rows bottom-up
    PutLe16(header + 12, 1);
    PutLe16(header + 14, static_cast<WORD>(bits));
    PutLe32(header + 16, 0);  // no compression
    PutLe32(header + 20, static_cast<DWORD>(imageSize));
    return m_block.data();
}

BYTE* CQRVDib::GetBits() {
    m_image = QImage();
    return m_block.empty() ? nullptr : m_block.data() + PixelOffset();
}

const BYTE* CQRVDib::GetBits() const {
    return m_block.empty() ? nullptr : m_block.data() + PixelOffset();
}

void CQRVDib::SetPaletteIndex(int index, BYTE red, BYTE green, BYTE blue) {
    index &= 0xFF;
    if (m_block.empty() || index >= m_paletteCount)
        return;
    m_image = QImage();
    BYTE* entry = Palette() + index * 4;
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    entry[3] = 0;
}

QRgb CQRVDib::GetPaletteColor(int index) const {
    if (m_block.empty() || index < 0 || index >= m_paletteCount)
        return 0;
    const BYTE* entry = Palette() + index * 4;
    return qRgb(entry[2], entry[1], entry[0]);
}

void CQRVDib::SetPixelIndex(int x, int y, BYTE index) {
    if (m_block.empty() || m_paletteCount == 0 || x < 0 || x >= m_width || y < 0 || y >= m_height)
        return;
    BYTE* row =
        GetBits() + static_cast<std::size_t>(m_height - 1 - y) * static_cast<std::size_t>(m_lineWidth);
    if (m_bits == 8) {
        row[x] = index;
        return;
    }
    // Pixels narrower than a byte share it: writing byte x would land beyond the row.
    const int perByte = 8 / m_bits;
    const int shift = (perByte - 1 - x % perByte) * m_bits;
    const BYTE mask = static_cast<BYTE>(((1 << m_bits) - 1) << shift);
    BYTE& cell = row[x / perByte];
    cell = static_cast<BYTE>((cell & ~mask) | ((index << shift) & mask));
}

BYTE CQRVDib::GetPixelIndex(int x, int y) const {
    if (m_block.empty() || m_paletteCount == 0 || x < 0 || x >= m_width || y < 0 || y >= m_height)
        return 0;
    const BYTE* row =
        GetBits() + static_cast<std::size_t>(m_height - 1 - y) * static_cast<std::size_t>(m_lineWidth);
    if (m_bits == 8)
        return row[x];
    const int perByte = 8 / m_bits;
    const int shift = (perByte - 1 - x % perByte) * m_bits;
    return static_cast<BYTE>((row[x / perByte] >> shift) & ((1 << m_bits) - 1));
}

void CQRVDib::BlendPalette(DWORD colour, int percentage) {
    if (m_block.empty())
        return;
    m_image = QImage();
    const int p = std::clamp(percentage, 0, 100);
    const int red = static_cast<int>(colour & 0xFF);
    const int green = static_cast<int>((colour >> 8) & 0xFF);
    const int blue = static_cast<int>((colour >> 16) & 0xFF);
    for (int i = 0; i < m_paletteCount; ++i) {
        BYTE* entry = Palette() + i * 4;
        entry[0] = static_cast<BYTE>((entry[0] * (100 - p) + blue * p) / 100);
        entry[1] = static_cast<BYTE>((entry[1] * (100 - p) + green * p) / 100);
        entry[2] = static_cast<BYTE>((entry[2] * (100 - p) + red * p) / 100);
    }
}

void CQRVDib::Copy(const CQRVDib& source) {
    if (&source == this || !source.IsCreated())
        return;
    if (Create(source.m_width, source.m_height, source.m_bits)) {
        m_block = source.m_block;
        m_image = source.m_image;
    }
}

void CQRVDib::Clear(BYTE index) {
    if (m_block.empty())
        return;
    std::memset(GetBits(), index, static_cast<std::size_t>(m_height) * static_cast<std::size_t>(m_lineWidth));
}

QImage CQRVDib::ToImage() const {
    if (m_block.empty())
        return QImage();
    QImage image(m_width, m_height, QImage::Format_RGB32);
    const BYTE* bits = GetBits();
    for (int y = 0; y < m_height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const BYTE* row =
            bits + static_cast<std::size_t>(m_height - 1 - y) * static_cast<std::size_t>(m_lineWidth);
        for (int x = 0; x < m_width; ++x) {
            if (m_bits == 24)
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            else
                out[x] = GetPaletteColor(GetPixelIndex(x, y));
        }
    }
    return image;
}

int CQRVDib::Draw(QPainter* dc, int x, int y) const {
    if (m_block.empty() || !dc)
        return 0;
    if (m_image.isNull())
        m_image = ToImage();
    dc->drawImage(x, y, m_image);
    return 1;
}

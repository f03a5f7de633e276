#include "controls/PngImage.h"

#include <png.h>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

// libpng reports its errors by longjmp. No C++ frame may be jumped over, and none may hold an
// object with a destructor while libpng can jump: every call that can raise a libpng error runs
// in one of the two Read... functions below, each with its own setjmp and only plain locals; all
// state they fill lives in a DecodeState that their caller owns, and the libpng structures are freed
// by the caller whatever the outcome.

namespace {

// Pictures larger than this on either side are refused before anything is allocated for them.
constexpr png_uint_32 kMaxSide = 16384;

// Background for blending pictures whose file names none.
constexpr int kDefaultBackground = 192;

struct MemorySource {
    const BYTE* data;
    std::size_t size;
    std::size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (source->size - source->offset < length)
        png_error(png, "Error reading PNG file");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Errors end the decoding quietly; warnings (a damaged ancillary chunk that libpng skips) are
// dropped.
void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemorySource source{};

    // From the header, before transformations.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int pixelDepth = 0;
    // The rows as libpng hands them over after the transformations.
    bool alphaPlane = false;
    int outChannels = 0;
    int outBitDepth = 0;
    std::size_t rowBytes = 0;

    std::vector<BYTE> image;
    std::vector<png_bytep> rows;

    ~DecodeState() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Reads the header and sets the transformations up.
bool ReadHeader(DecodeState* d) {
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    png_set_user_limits(d->png, kMaxSide, kMaxSide);
    png_set_read_fn(d->png, &d->source, ReadFromMemory);
    png_read_info(d->png, d->info);

    d->width = png_get_image_width(d->png, d->info);
    d->height = png_get_image_height(d->png, d->info);
    d->bitDepth = png_get_bit_depth(d->png, d->info);
    d->colourType = png_get_color_type(d->png, d->info);
    d->pixelDepth = d->bitDepth * png_get_channels(d->png, d->info);
    const bool transparency = png_get_valid(d->png, d->info, PNG_INFO_tRNS) != 0;

    // Pictures that keep no alpha of their own are blended over their background now. Palette
    // pictures and grey pictures with a transparent grey keep their transparency as a palette
    // matter instead (see Decode).
    const bool keepsTransparency =
        d->colourType == PNG_COLOR_TYPE_PALETTE || (d->colourType == PNG_COLOR_TYPE_GRAY && transparency);
    if (d->pixelDepth != 32 && !keepsTransparency) {
        png_color_16p fileBackground = nullptr;
        if (png_get_bKGD(d->png, d->info, &fileBackground) && fileBackground) {
            png_set_background(d->png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        } else {
            // A background that needs no expansion is in the output's 8-bit samples.
            const png_uint_16 grey = kDefaultBackground;
            png_color_16 background{};
            background.red = background.green = background.blue = background.gray = grey;
            png_set_background(d->png, &background, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
    }
    if (d->bitDepth == 16)
        png_set_strip_16(d->png);

    // 8-bit RGBA and 16-bit grey with alpha; 16-bit RGBA was blended above.
    d->alphaPlane = d->pixelDepth == 32 &&
                    (d->colourType == PNG_COLOR_TYPE_RGB_ALPHA || d->colourType == PNG_COLOR_TYPE_GRAY_ALPHA);
    if (d->alphaPlane) {
        if (d->colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(d->png);
            png_set_expand(d->png);
        }
        png_set_filler(d->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(d->png);
    png_read_update_info(d->png, d->info);
    d->outChannels = png_get_channels(d->png, d->info);
    d->outBitDepth = png_get_bit_depth(d->png, d->info);
    d->rowBytes = png_get_rowbytes(d->png, d->info);
    return true;
}

// Reads every row (all passes of an interlaced file) into d->rows, then the file's end.
bool ReadRows(DecodeState* d) {
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    png_read_image(d->png, d->rows.data());
    png_read_end(d->png, nullptr);
    return true;
}

}  // namespace

CPngImage::CPngImage() = default;

CPngImage::~CPngImage() = default;

void CPngImage::Clear() {
    m_width = m_height = m_bits = 0;
    m_indices.clear();
    m_colours.clear();
    m_palette.clear();
    m_alpha.clear();
    m_transparentIndex = -1;
    m_alphaPalette = false;
    m_drawImage = QImage();
}

BOOL CPngImage::LoadResource(DWORD resourceId) {
    QFile file(QStringLiteral(":/PNG/%1.png").arg(resourceId));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    return Decode(reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

BOOL CPngImage::Decode(const BYTE* data, std::size_t size) {
    Clear();
    if (!data)
        return 0;
    try {
        DecodeState d;
        d.source = MemorySource{data, size, 0};
        d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        if (!d.png)
            return 0;
        d.info = png_create_info_struct(d.png);
        if (!d.info || !ReadHeader(&d))
            return 0;

        // What the header leaves: 8-bit RGBA with an alpha plane, 8-bit RGB, or one sample of
        // 1, 2, 4 or 8 bits (palette or grey). Anything else is not a picture we can hold.
        const int expectedChannels = d.alphaPlane ? 4 : (d.pixelDepth > 16 ? 3 : 1);
        if (d.outChannels != expectedChannels || (expectedChannels > 1 && d.outBitDepth != 8))
            return 0;

        d.image.assign(d.rowBytes * d.height, 0);
        d.rows.resize(d.height);
        for (png_uint_32 k = 0; k < d.height; ++k)
            d.rows[k] = d.image.data() + k * d.rowBytes;
        if (!ReadRows(&d))
            return 0;

        const int width = static_cast<int>(d.width);
        const int height = static_cast<int>(d.height);
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (d.pixelDepth > 16)
            m_bits = 24;
        else if (d.pixelDepth == 16)
            m_bits = 8;
        else
            m_bits = d.pixelDepth == 2 ? 4 : d.pixelDepth;

        if (expectedChannels > 1) {
            m_colours.resize(pixels);
            if (d.alphaPlane)
                m_alpha.resize(pixels);
            for (int y = 0; y < height; ++y) {
                const BYTE* row = d.rows[y];
                for (int x = 0; x < width; ++x, row += expectedChannels) {
                    const std::size_t at = static_cast<std::size_t>(y) * width + x;
                    m_colours[at] = qRgb(row[0], row[1], row[2]);
                    if (d.alphaPlane)
                        m_alpha[at] = row[3];
                }
            }
        } else {
            const int sampleBits = d.outBitDepth;
            const int mask = (1 << sampleBits) - 1;
            m_indices.resize(pixels);
            for (int y = 0; y < height; ++y) {
                const BYTE* row = d.rows[y];
                for (int x = 0; x < width; ++x) {
                    const int bit = x * sampleBits;
                    const int shift = 8 - sampleBits - bit % 8;
                    m_indices[static_cast<std::size_t>(y) * width + x] =
                        static_cast<BYTE>((row[bit / 8] >> shift) & mask);
                }
            }

            png_bytep transAlpha = nullptr;
            int transCount = 0;
            png_color_16p transColour = nullptr;
            const bool transparency =
                png_get_tRNS(d.png, d.info, &transAlpha, &transCount, &transColour) != 0 && transCount > 0;
            if (d.colourType == PNG_COLOR_TYPE_PALETTE) {
                png_colorp entries = nullptr;
                int count = 0;
                if (!png_get_PLTE(d.png, d.info, &entries, &count) || !entries)
                    return 0;
                for (int i = 0; i < count; ++i)
                    m_palette.push_back(qRgba(entries[i].red, entries[i].green, entries[i].blue, 0));
                if (transparency && transAlpha) {
                    const int named = std::min(transCount, count);
                    for (int i = 0; i < named; ++i)
                        m_palette[i] = qRgba(qRed(m_palette[i]), qGreen(m_palette[i]), qBlue(m_palette[i]),
                                             transAlpha[i]);
                    if (transCount > 1 || transAlpha[0] != 0) {
                        m_alphaPalette = true;
                        for (int i = named; i < count; ++i)
                            m_palette[i] |= 0xFF000000u;
                    } else {
                        m_transparentIndex = 0;
                    }
                }
            } else {
                // A grey ramp over the sample values.
                const int count = 1 << sampleBits;
                const int step = 255 / (count - 1);
                for (int i = 0; i < count; ++i)
                    m_palette.push_back(qRgba(i * step, i * step, i * step, 0));
                if (transparency && transColour) {
                    const int grey = d.bitDepth == 16 ? transColour->gray >> 8 : transColour->gray;
                    if (grey < count)
                        m_transparentIndex = grey;
                }
            }
        }
        m_width = width;
        m_height = height;
        return 1;
    } catch (...) {
        // Out of memory for a picture: it stays empty like any other that cannot be read.
        Clear();
        return 0;
    }
}

QRgb CPngImage::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const std::size_t at = Offset(x, y);
    if (!m_colours.empty())
        return m_colours[at] | 0xFF000000u;
    const BYTE index = m_indices[at];
    return index < m_palette.size() ? (m_palette[index] | 0xFF000000u) : qRgb(0, 0, 0);
}

int CPngImage::GetDrawWeight(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    if (!IsBlended())
        return 255;
    const std::size_t at = Offset(x, y);
    int weight = (m_alpha.empty() ? 255 : m_alpha[at]) * 255 / 256;
    if (!m_indices.empty()) {
        const BYTE index = m_indices[at];
        const QRgb entry = index < m_palette.size() ? m_palette[index] : 0;
        if (m_alphaPalette)
            weight = weight * qAlpha(entry) / 256;
        if (m_transparentIndex >= 0 && static_cast<std::size_t>(m_transparentIndex) < m_palette.size() &&
            entry == m_palette[m_transparentIndex])
            weight = 0;
    }
    return weight;
}

QImage CPngImage::GetDrawImage(int width, int height) const {
    if (IsEmpty())
        return QImage();
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    if (width == 0 || height == 0)
        return QImage();

    if (m_drawImage.isNull()) {
        const bool blended = IsBlended();
        QImage image(m_width, m_height, blended ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < m_width; ++x) {
                const QRgb colour = GetPixel(x, y);
                line[x] = blended ? qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour),
                                                       GetDrawWeight(x, y)))
                                  : colour;
            }
        }
        m_drawImage = image;
    }
    if (width == m_width && height == m_height)
        return m_drawImage;

    const float ratioX = static_cast<float>(m_width) / static_cast<float>(width);
    const float ratioY = static_cast<float>(m_height) / static_cast<float>(height);
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[x] = std::clamp(static_cast<int>(std::floor(static_cast<float>(x) * ratioX)), 0, m_width - 1);
    QImage scaled(width, height, m_drawImage.format());
    for (int y = 0; y < height; ++y) {
        const int row =
            std::clamp(static_cast<int>(std::ceil(static_cast<float>(y + 1) * ratioY)) - 1, 0, m_height - 1);
        const auto* source = reinterpret_cast<const QRgb*>(m_drawImage.constScanLine(row));
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = source[columns[x]];
    }
    return scaled;
}

BOOL CPngImage::Draw(QPainter* dc, int x, int y, int width, int height) const {
    if (!dc || IsEmpty() || width == 0 || height == 0)
        return 0;
    const QImage image = GetDrawImage(width, height);
    if (image.isNull())
        return 0;
    dc->drawImage(QPoint(x, y), image);
    return 1;
}

BYTE CPngImage::GetAlpha(int x, int y) const {
    if (m_alpha.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_alpha[Offset(x, m_height - 1 - y)];
}

void CPngImage::SetAlpha(int x, int y, BYTE value) {
    if (m_alpha.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_alpha[Offset(x, m_height - 1 - y)] = value;
    m_drawImage = QImage();
}

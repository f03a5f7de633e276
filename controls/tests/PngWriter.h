// Writes PNG files byte by byte for the decoder tests, so that every case states its exact
// samples and chunks next to the pixels it expects, and can then break the bytes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

// The values are the PNG standard's colour type codes. WritePng puts them into the header as they
// are, so they cannot be renumbered.
enum ColourType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

// Samples per pixel as AppendRows indexes them. A palette pixel counts one, since its sample is an
// index into plte rather than a colour.
inline int Channels(ColourType type) {
    switch (type) {
        case Grey:
        case Palette:
            return 1;
        case GreyAlpha:
            return 2;
        case Rgb:
            return 3;
        case Rgba:
            return 4;
    }
    // Reached only by a value outside the enum, which a cast can produce.
    return 1;
}

struct PngLayout {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    ColourType colourType = Rgb;
    bool interlaced = false;
    // width × height × channels samples, rows top-down, each of bitDepth bits.
    std::vector<unsigned> samples;
    // Raw chunk bodies; empty means the chunk is left out.
    std::vector<std::uint8_t> plte;
    std::vector<std::uint8_t> trns;
    std::vector<std::uint8_t> bkgd;
};

inline void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the body alone, while the CRC covers the four type letters and the body but
// not the length. An empty body, as IEND has, still gets a length of 0 and a CRC over its letters.
// `kind` must hold at least four characters.
inline void PutChunk(std::vector<std::uint8_t>& out, const char* kind,
                     const std::vector<std::uint8_t>& body) {
    PutBig32(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(kind, kind + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBig32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// The filtered (filter 0) rows of the pixels at (x0 + dx·i, y0 + dy·j).
inline void AppendRows(const PngLayout& fields, int x0, int y0, int dx, int dy,
                       std::vector<std::uint8_t>& raw) {
    const int channels = Channels(fields.colourType);
    for (int y = y0; y < fields.height; y += dy) {
        // An Adam7 pass that starts right of the image has no rows at all, not even filter bytes:
        // at width 4 the pass with x0 = 4 adds nothing.
        if (x0 >= fields.width)
            return;
        raw.push_back(0);
        // Started anew for each row, because PNG rows begin on a byte boundary.
        unsigned bits = 0;
        int count = 0;
        for (int x = x0; x < fields.width; x += dx) {
            for (int c = 0; c < channels; ++c) {
                const unsigned sample =
                    fields.samples[(static_cast<std::size_t>(y) * fields.width + x) * channels + c];
                if (fields.bitDepth == 16) {
                    raw.push_back(static_cast<std::uint8_t>(sample >> 8));
                    raw.push_back(static_cast<std::uint8_t>(sample));
                } else if (fields.bitDepth == 8) {
                    raw.push_back(static_cast<std::uint8_t>(sample));
                } else {
                    // The leftmost sample ends up in the highest bits: at depth 2 the samples 1,
                    // 2, 3, 0 give 01101100, or 0x6C. A sample must fit in bitDepth bits, or it
                    // runs into its neighbours.
                    bits = (bits << fields.bitDepth) | sample;
                    count += fields.bitDepth;
                    // Depths 1, 2 and 4 divide 8, so the count meets 8 exactly.
                    if (count == 8) {
                        raw.push_back(static_cast<std::uint8_t>(bits));
                        bits = 0;
                        count = 0;
                    }
                }
            }
        }
        // Moves a partly filled last byte up to the high bits: 1, 0, 1 at depth 1 is 5 with count
        // 3, written as 0xA0.
        if (count > 0)
            raw.push_back(static_cast<std::uint8_t>(bits << (8 - count)));
    }
}

inline std::vector<std::uint8_t> WritePng(const PngLayout& fields) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(fields.width));
    PutBig32(header, static_cast<std::uint32_t>(fields.height));
    header.push_back(static_cast<std::uint8_t>(fields.bitDepth));
    header.push_back(fields.colourType);
    header.push_back(0);
    header.push_back(0);
    header.push_back(fields.interlaced ? 1 : 0);
    PutChunk(out, "IHDR", header);
    // PNG wants the palette ahead of the transparency and background chunks, and all three ahead
    // of IDAT.
    if (!fields.plte.empty())
        PutChunk(out, "PLTE", fields.plte);
    if (!fields.trns.empty())
        PutChunk(out, "tRNS", fields.trns);
    if (!fields.bkgd.empty())
        PutChunk(out, "bKGD", fields.bkgd);

    std::vector<std::uint8_t> raw;
    if (fields.interlaced) {
        // Adam7: start column and row, column and row step of each pass.
        static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        // The passes follow one another in `raw` and are compressed as a single stream.
        for (const auto& pass : kPasses)
            AppendRows(fields, pass[0], pass[1], pass[2], pass[3], raw);
    } else {
        AppendRows(fields, 0, 0, 1, 1, raw);
    }
    // Holds the upper bound going in; compress replaces it with the length really used, to which
    // `packed` is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace pngtest

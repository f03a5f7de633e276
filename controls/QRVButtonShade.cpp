/*
 * Draws a button's shade as palette indexes and lets two palettes turn that one pattern into the
 * normal and the highlighted picture. SetSettings only stores values; Make then creates the
 * picture, builds and blends its palette, has Fill write the pixels and derives the highlighted
 * copy. Outside the plain fallback fill, a pixel is a base value chosen by the kind plus noise.
 * Fill scales that noise on the understanding that the random source stays within 0 … 32767.
 */
#include "controls/QRVButtonShade.h"

#include <algorithm>
#include <cstdlib>

namespace {

// t³ / 16384, taken in two steps as the shades always were.
int Cube(int t) {
    // Flat around 0 and steep toward the ends: −127 gives −125, 64 gives 16 and 0 gives 0. Integer
    // division truncates toward zero, so both signs come out alike.
    return t * t * t / 128 / 128;
}

// The face colour's entry: what a button shows where no shade can be made.
constexpr BYTE kFaceIndex = 128;

}  // namespace

int CQRVButtonShade::CRandom() {
    // Keeps the low 15 bits: RAND_MAX is larger than 32767 on some platforms, and a larger number
    // would overshoot the ranges Fill divides out of it.
    return std::rand() & 0x7FFF;
}

CQRVButtonShade::Colours CQRVButtonShade::Colours::System() {
    return {GetSysColor(QPalette::Dark), GetSysColor(QPalette::Button), GetSysColor(QPalette::Light),
            GetSysColor(QPalette::Highlight)};
}

void CQRVButtonShade::SetSettings(int kind, BYTE granularity, BYTE highlight, BYTE colouring,
                                  COLORREF colour) {
    // Pictures already made keep their old look until Make runs again.
    m_kind = kind;
    m_granularity = granularity;
    m_highlight = highlight;
    m_colouring = colouring;
    m_colour = colour;
}

void CQRVButtonShade::MakePalette(CQRVDib& dib, COLORREF shadow, COLORREF face, COLORREF light) {
    // Channel 0 is the low byte, red. `i` counts 128ths of the way: from 100 to 200 at i = 64
    // gives 150, and 0 and 128 give the two ends exactly.
    auto mix = [](COLORREF from, COLORREF to, int i, int channel) {
        const int a = static_cast<int>((from >> (8 * channel)) & 0xFF);
        const int b = static_cast<int>((to >> (8 * channel)) & 0xFF);
        return static_cast<BYTE>((a * (128 - i) + b * i) / 128);
    };
    for (int i = 0; i <= 128; ++i)
        dib.SetPaletteIndex(i, mix(shadow, face, i, 0), mix(shadow, face, i, 1), mix(shadow, face, i, 2));
    // Writes entries 128 … 255, so it starts over the first ramp's last entry and reaches the full
    // light colour at 255.
    for (int i = 1; i <= 128; ++i)
        dib.SetPaletteIndex(127 + i, mix(face, light, i, 0), mix(face, light, i, 1), mix(face, light, i, 2));
}

void CQRVButtonShade::Fill(CQRVDib& dib, int kind, int granularity, const Random& random) {
    const int w = dib.GetWidth();
    const int h = dib.GetHeight();
    if (w < 1 || h < 1 || dib.GetBitsPerPixel() != 8)
        return;
    const int g = granularity;
    // The ramps keep g away from both ends so that the noise has room in the byte: with g = 8 they
    // stay within 8 … 247 and the noise adds −8 … 8.
    const int lower = g;
    const int upper = 255 - g;
    const int d = 32767 / (g == 0 ? 1 : 2 * g);
    auto noise = [&] { return random() / d - g; };
    // Rows are counted from the bottom edge, as the pixels lie in memory.
    auto set = [&](int x, int r, int value) { dib.SetPixelIndex(x, h - 1 - r, static_cast<BYTE>(value)); };
    auto get = [&](int x, int r) { return static_cast<int>(dib.GetPixelIndex(x, h - 1 - r)); };

    if ((kind == 7 && (w / 6 == 0 || h * h / 4 == 0)) || (kind == 8 && (w > 32767 || h > 32767))) {
        dib.Clear(kFaceIndex);
        return;
    }

    if (kind == 8) {
        // The strokes go down first on a zero ground, because the ramp below reads each pixel back
        // and adds to it.
        dib.Clear(0);
        const int shorter = std::min(w, h);
        for (int stroke = 0; stroke < 200; ++stroke) {
            const int x0 = random() / (32767 / w);
            const int y0 = random() / (32767 / h);
            const int length = random() / (32767 / shorter) / 2;
            const int index = random() / (32767 / 40);
            for (int s = 0; s < length; ++s) {
                if (x0 - s > 0 && y0 + s < h)
                    dib.SetPixelIndex(x0 - s, y0 + s, static_cast<BYTE>(index));
                if (x0 + s < w && y0 - s > 0)
                    dib.SetPixelIndex(w - x0 + s, y0 - s, static_cast<BYTE>(index));
            }
        }
        // Strokes use indexes 0 … 40, so the ramp gives up 40 steps. With g = 8, k is 99 and the
        // sum reaches at most 40 + 98 + 99 + 16 = 253. The noise is not shifted by −g here, as
        // this ramp starts at 0 and not at `lower`.
        const int k = (upper - lower - 40) / 2;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                set(x, r, get(x, r) + k * r / h + k * (w - x) / w + random() / d);
        return;
    }

    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            int value;
            switch (kind) {
                case 1: {
                    const int k = (upper - lower) / 2;
                    value = lower + k * r / h + k * (w - x) / w;
                    break;
                }
                case 2:
                    value = lower + (upper - lower) * r / h;
                    break;
                case 3:
                    value = lower + (upper - lower) * (w - x) / w;
                    break;
                case 4:
                case 7: {
                    const int t = r * 255 / h - 127;
                    // Kind 7 gets noise twice, here and in its last pass, so its band is damped by
                    // 2g: with g = 8 and 255 rows or more it spans 19 … 237 before noise, where
                    // kind 4 spans 11 … 245.
                    value = Cube(t) * (128 - (kind == 7 ? 2 * g : g)) / 128 + 128;
                    break;
                }
                case 5: {
                    const int t = (w - x) * 255 / w - 127;
                    value = (128 - g) * Cube(t) / 128 + 128;
                    break;
                }
                case 6: {
                    const int a = r * 255 / h - 127;
                    const int b = (w - x) * 255 / w - 127;
                    const int t = Cube(a) + Cube(b);
                    // Two cubes can add up past the byte: −125 twice with g = 8 gives −234 + 128 =
                    // −106, which becomes 8.
                    value = std::clamp(t * (128 - g) / 128 + 128, lower, upper);
                    break;
                }
                default:
                    value = 128;
                    break;
            }
            set(x, r, value + noise());
        }
    }

    if (kind == 7) {
        const int a = std::min(w / 6, 16);
        const int k = h * h / 4;
        for (int r = 0; r < h; ++r) {
            for (int x = 0; x < w; ++x) {
                const int dy = r - h / 2;
                const int dx = x - w / 2;
                // The rim is widest in the middle row and shrinks to nothing at the bottom. For
                // 120 × 40, a is 16 and k is 400: the middle row has e = 44 and shades x above 104
                // and below 16, while row 0 has e = 60, which no dx passes.
                const int e = w / 2 - a + dy * dy * a / k;
                if (dx > e)
                    set(x, r, lower + ((w - x) * 128 / a) % 256);
                else if (dx + e < 0)
                    set(x, r, upper - (x * 128 / a) % 256);
            }
        }
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                set(x, r, get(x, r) + noise());
    }
}

void CQRVButtonShade::Make(int width, int height, const Colours& colours, const Random& random) {
    if (m_kind == -1)
        return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    m_normal.Create(width, height, 8);
    MakePalette(m_normal, colours.shadow, colours.face, colours.light);
    m_normal.BlendPalette(m_colour, m_colouring);
    Fill(m_normal, m_kind, m_granularity, random);
    // Copied after colouring and filling, so both pictures share the same noise and differ only in
    // their palettes.
    m_highlighted.Copy(m_normal);
    m_highlighted.BlendPalette(colours.highlight, m_highlight);
}

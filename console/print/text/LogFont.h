// SLogFont: the logical font description that print templates store for every font (the text
// object, the table's title font, the two fonts of every table column) and that the layout
// objects hand to the text layout and to their in-place controls.
//
// Heights follow the system's convention: a negative height is the character height (the em
// size), a positive one the cell height (character plus internal leading), both in the units of
// the device the font is made for; 0 lets the font choose. Escapement and orientation are in
// tenths of a degree. The face name holds at most kFaceNameMax characters of code page 1252.
//
// Threads: plain values; ToQFont measures with the font database and runs on the user-interface
// thread.
#pragma once

#include <QtGui/QFont>

#include <string>

#include "platform/Types.h"

struct SLogFont {
    // The stored description has room for 31 characters and a terminator.
    static constexpr std::size_t kFaceNameMax = 31;

    static constexpr int kWeightNormal = 400;
    static constexpr int kWeightBold = 700;
    static constexpr BYTE kAnsiCharset = 0;
    static constexpr BYTE kOutStrokePrecision = 3;
    static constexpr BYTE kClipStrokePrecision = 2;
    static constexpr BYTE kDraftQuality = 1;
    static constexpr BYTE kProofQuality = 2;
    static constexpr BYTE kVariablePitchSwiss = 0x22;

    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 0;
    BYTE italic = 0;
    BYTE underline = 0;
    BYTE strikeOut = 0;
    BYTE charSet = 0;
    BYTE outPrecision = 0;
    BYTE clipPrecision = 0;
    BYTE quality = 0;
    BYTE pitchAndFamily = 0;
    std::string faceName;

    bool operator==(const SLogFont&) const = default;

    // The Arial of the templates' defaults: ANSI character set, stroke precisions, Swiss family
    // with variable pitch; `quality` as given.
    static SLogFont Arial(int height, int weight, bool italic = false, BYTE quality = kProofQuality);
};

// The Qt font that draws like `font` on a device of the painter's units: a negative height
// becomes the pixel size of the em, a positive one the cell height (ascent plus descent) as the
// font measures it. The width (an average character width) has no Qt counterpart and is left to
// the face.
QFont ToQFont(const SLogFont& font);

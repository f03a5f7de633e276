#include "controls/TextCodec.h"

#include <array>

#include "kernel/QRVException.h"

namespace {

// Unicode of the bytes 0x80 .. 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t ByteToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

// The byte of a character, or '?' when code page 1252 has none.
char UnicodeToByte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == code)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

QString ToQString(std::string_view text) {
    QRV_TRY {
        QString result;
        result.reserve(static_cast<qsizetype>(text.size()));
        for (char c : text)
            result.append(QChar(ByteToUnicode(static_cast<unsigned char>(c))));
        return result;
    }
    QRV_CATCH("ToQString()")
}

std::string FromQString(const QString& text) {
    QRV_TRY {
        std::string result;
        result.reserve(static_cast<std::size_t>(text.size()));
        for (char32_t code : text.toUcs4())
            result.push_back(UnicodeToByte(code));
        return result;
    }
    QRV_CATCH("FromQString()")
}

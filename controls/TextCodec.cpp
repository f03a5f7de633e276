#include "controls/TextCodec.h"

#include <array>

#include "common/CodePageText.h"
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
        // Plain code page text, the common case, needs no look at letters and marks.
        std::string result;
        result.reserve(static_cast<std::size_t>(text.size()));
        for (const QChar c : text) {
            char byte = 0;
            if (c.isSurrogate() || !CCodePageText::ToByte(c.unicode(), byte))
                return CCodePageText::Fit(text.toStdU32String()).stored;
            result.push_back(byte);
        }
        return result;
    }
    QRV_CATCH("FromQString()")
}

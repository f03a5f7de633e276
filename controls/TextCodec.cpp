/*
 * Converts between code page bytes and QString one character at a time through CCodePageText.
 * FromQString takes a short path while every character has a byte of its own, and hands the whole
 * text to CCodePageText::Fit at the first that has none.
 */
#include "controls/TextCodec.h"

#include "common/CodePageText.h"
#include "kernel/QRVException.h"

QString ToQString(std::string_view text) {
    QRV_TRY {
        QString result;
        result.reserve(static_cast<qsizetype>(text.size()));
        for (char c : text)
            result.append(
                QChar(static_cast<char16_t>(CCodePageText::ToUnicode(static_cast<unsigned char>(c)))));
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
            // What was gathered so far is dropped: for "aŁ" the "a" is converted again by Fit,
            // which returns "aL".
            if (c.isSurrogate() || !CCodePageText::ToByte(c.unicode(), byte))
                return CCodePageText::Fit(text.toStdU32String()).stored;
            result.push_back(byte);
        }
        return result;
    }
    QRV_CATCH("FromQString()")
}

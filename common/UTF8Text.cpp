/*
 * Decodes UTF-8, fits it to the code page and reports whether the fit was exact.
 */
#include "common/UTF8Text.h"

#include "common/CodePageText.h"

std::string UTF8ToText(const std::string& text, bool* exact) {
    SCodePageText fitted = CCodePageText::Fit(CCodePageText::DecodeUTF8(text));
    if (exact != nullptr)
        *exact = fitted.IsExact();
    return std::move(fitted.stored);
}

#include "common/SpreadsheetText.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A sign alone, or a sign followed by a number or a time ("+1.350", "-3,5", "+1:02.345"):
// a spreadsheet reads these as values or as text, never as a formula.
bool IsSignedValue(std::string_view text) {
    for (char c : text.substr(1)) {
        if (!IsDigit(c) && c != '.' && c != ',' && c != ':')
            return false;
    }
    return true;
}

// Blanks in front are skipped: a reader that trims them would see the formula.
bool LooksLikeFormula(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    switch (text.front()) {
        case '=':
        case '@':
            return true;
        case '+':
        case '-':
            return !IsSignedValue(text);
        default:
            return false;
    }
}

}  // namespace

std::string SpreadsheetField(std::string_view text) {
    std::string field;
    field.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // the line feed that follows makes the one blank
        field += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    if (LooksLikeFormula(field))
        field.insert(field.begin(), '\'');
    return field;
}

std::string FromSpreadsheetField(std::string_view field) {
    if (field.size() > 1 && field.front() == '\'' && LooksLikeFormula(field.substr(1)))
        field.remove_prefix(1);
    return std::string(field);
}

#include "common/SpreadsheetText.h"

#include <cctype>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// After a leading sign: whether the text could be a formula that does more than show itself.
// Names, references and calls need a letter (any byte of 0x80 and above counts as one) or one of
// the operators and brackets; a sum or difference needs a sign right after a digit ("-2+3"). The
// signed numbers and times the lists show ("+1.350", "-3.5", "+1:02.345") and their placeholders
// ("-", "-.---", "--- 12 ---") have none of these.
bool IsFormulaAfterSign(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || std::isalpha(c) != 0)
            return true;
        if (std::string_view("()[]{}|!\"'&*/^%<>=@$#;~\\").find(static_cast<char>(c)) !=
            std::string_view::npos)
            return true;
        if ((c == '+' || c == '-') && IsDigit(text[i - 1]))
            return true;
    }
    return false;
}

// Judged as a spreadsheet reads the field: blanks in front are trimmed by many readers, and the
// double quotes a text carries of its own are taken off by a reader that treats them as the
// field's quotes (a tab-separated file, ' "=3+4"'), so neither hides the formula behind them.
bool LooksLikeFormula(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '"'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    switch (text.front()) {
        case '=':
        case '@':
            return true;
        case '+':
        case '-':
            return IsFormulaAfterSign(text);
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

/*
 * Reads numbers out of texts and compares texts without regard to case, using fixed character
 * tests that no locale can change. Both readers skip blanks and a sign, stop at the first
 * character that does not fit, and give 0 when no digit is found. EqualNoCase and the folding
 * functions share FoldCase, which keeps their answers in agreement.
 */
#include "console/championship/model/ModelText.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace championship {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Folds to lower case by the distances of code page 1252: 32 for A-Z and 0xC0-0xDE, 16 for three
// letters below 0xA0. 0xD7 is the multiplication sign; adding 32 would make it equal to the
// division sign, 0xF7.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A:  // Š
        case 0x8C:  // Œ
        case 0x8E:  // Ž
            return static_cast<unsigned char>(c + 16);
        case 0x9F:  // Ÿ
            return 0xFF;
        default:
            return c;
    }
}

}  // namespace

int ReadNumber(const std::string& text) {
    std::size_t p = 0;
    while (p < text.size() && IsBlank(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    long long value = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        value = value * 10 + (text[p] - '0');
        // Holding at INT_MAX + 1 keeps the next product well inside long long and leaves room for
        // INT_MIN: "-2147483648" reads exactly, while "2147483648" comes down to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // held; further digits change nothing
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

// Copies the number into the form from_chars accepts, without blanks or a leading plus and with
// "." as separator: " +12,5 p" becomes "12.5".
double ReadPoints(const std::string& text) {
    std::size_t p = 0;
    while (p < text.size() && IsBlank(text[p]))
        ++p;
    std::string number;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        if (text[p] == '-')
            number += '-';
        ++p;
    }
    bool digits = false;
    for (; p < text.size() && IsDigit(text[p]); ++p, digits = true)
        number += text[p];
    if (p < text.size() && (text[p] == '.' || text[p] == ',')) {
        number += '.';
        for (++p; p < text.size() && IsDigit(text[p]); ++p, digits = true)
            number += text[p];
    }
    if (!digits)
        return 0.0;
    // An exponent is taken only with a digit behind it, so "3e+" reads as 3.
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        std::size_t q = p + 1;
        std::string exponent = "e";
        if (q < text.size() && (text[q] == '+' || text[q] == '-'))
            exponent += text[q++];
        if (q < text.size() && IsDigit(text[q])) {
            for (; q < text.size() && IsDigit(text[q]); ++q)
                exponent += text[q];
            number += exponent;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

std::string FoldedCase(const std::string& text) {
    std::string folded;
    AppendFoldedCase(folded, text);
    return folded;
}

void AppendFoldedCase(std::string& out, const std::string& text) {
    const std::size_t at = out.size();
    out += text;
    for (std::size_t i = at; i < out.size(); ++i)
        out[i] = static_cast<char>(FoldCase(static_cast<unsigned char>(out[i])));
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace championship

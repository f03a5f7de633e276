// Reading the numbers of championship documents and comparing competitor identities; internal to
// the championship model.
//
// Documents travel between computers whose regional settings differ, and the console's locale is
// the user's, so nothing here asks the C library's locale: points are written with "." (see
// PointsToString in kernel/Format.h) and read with "." or ",".
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace championship {

// The leading whole number of a text as atoi reads it (blanks, a sign, digits; 0 when there is
// none), held to the range of int instead of overflowing.
int ReadNumber(const std::string& text);

// The leading decimal number of a text, as atof reads it but with "." or "," before the fraction.
// 0 for a text without one, and for values a double cannot hold ("1e999", "nan", "inf"), which
// no writer of these documents produces and which would leave totals without an order.
double ReadPoints(const std::string& text);

// Texts equal when letter case is ignored: A-Z and the letters of code page 1252 with a case pair
// (the Western European letters, Š, Œ, Ž, Ÿ).
bool EqualNoCase(const std::string& a, const std::string& b);
// The text with those letters in one case: EqualNoCase(a, b) exactly when these are equal.
std::string FoldedCase(const std::string& text);
// FoldedCase(text) appended to `out`.
void AppendFoldedCase(std::string& out, const std::string& text);

// A stable merge sort that stays within the list whatever `first` answers: the tie rules of the
// standings compare some pairs by keys others skip, which a sort relying on a strict weak order
// must not meet. `first(a, b)` says that a goes before b; equal items keep their list order.
template <class T, class First>
void StableSort(std::vector<T>& items, First first) {
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> buffer;
    buffer.reserve(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        buffer.clear();
        for (std::size_t left = 0; left < n; left += 2 * width) {
            const std::size_t middle = std::min(left + width, n);
            const std::size_t right = std::min(left + 2 * width, n);
            std::size_t i = left, j = middle;
            while (i < middle && j < right) {
                if (first(items[j], items[i]))
                    buffer.push_back(std::move(items[j++]));
                else
                    buffer.push_back(std::move(items[i++]));
            }
            while (i < middle)
                buffer.push_back(std::move(items[i++]));
            while (j < right)
                buffer.push_back(std::move(items[j++]));
        }
        items.swap(buffer);
    }
}

}  // namespace championship

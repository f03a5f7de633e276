/*
 * Holds a points scheme in memory, reads it from a plain text or an XML form, writes it back as
 * XML and works out the points for a finishing position. The points come from a table, whose first
 * entry is position 1, or from the position itself, and the rule of a special state can then
 * override them. Two maps with the same keys hold the method and the fixed points per state. The
 * readers are lenient: text that is no number becomes zero, and a fault while reading keeps what
 * was read before it.
 */
#include "console/championship/PointsScheme.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <stdexcept>

#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Compares the characters directly, so the result depends neither on the locale nor on whether
// char is signed.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Sets the four state keys that exist from then on. The setters and ReadXml change values under
// these keys but add none, which keeps both maps on the same keys.
CPointsScheme::CPointsScheme() {
    m_stateMethods = {{"DNS", kBasedOnPosition},
                      {"DNF", kBasedOnPosition},
                      {"DQ", kNoPoints},
                      {kNotClassified, kBasedOnPosition}};
    m_statePoints = {{"DNS", 0.0}, {"DNF", 0.0}, {"DQ", 0.0}, {kNotClassified, 0.0}};
}

// Several codes share a key: 1 and 3 are both DNF, 2 and 5 both DQ. Any other code gives an empty
// string, which has no entry in the maps; the lookups then give their defaults and the setters do
// nothing. kNotClassified has no code and is reached by key only.
std::string CPointsScheme::StateToString(BYTE code) {
    switch (code) {
        case 1:
        case 3:
            return "DNF";
        case 2:
        case 5:
            return "DQ";
        case 4:
            return "DNS";
        default:
            return {};
    }
}

// Copies the part that looks like a number into a clean string and converts that, so text after
// the number is ignored: " 12,5 pts" gives 12.5. Text without digits gives 0.
double CPointsScheme::ReadNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::string number;
    // A plus sign is skipped but not copied, because std::from_chars accepts only a minus.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool digits = false;
    while (i < text.size() && IsDigit(text[i])) {
        number += text[i++];
        digits = true;
    }
    // Comma and point both count as the decimal separator, and a point is what gets copied. A
    // separator without digits after it is dropped, so "7." reads as 7.
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        std::string fraction;
        while (i < text.size() && IsDigit(text[i]))
            fraction += text[i++];
        if (!fraction.empty()) {
            number += "." + fraction;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        bool exponentDigits = false;
        while (j < text.size() && IsDigit(text[j])) {
            exponent += text[j++];
            exponentDigits = true;
        }
        // An exponent counts only with digits behind it: "12e" stays 12, while "12e1" gives 120.
        if (exponentDigits)
            number += exponent;
    }
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // Values beyond the range of a double stay finite: "1e400" becomes the largest double,
    // "-1e400" its negative, and "1e-400" becomes 0.
    if (result.ec == std::errc::result_out_of_range)
        return number.find('e') != std::string::npos && number.find("e-") != std::string::npos
                   ? 0.0
                   : (number[0] == '-' ? -std::numeric_limits<double>::max()
                                       : std::numeric_limits<double>::max());
    return result.ec == std::errc() ? value : 0.0;
}

// Reads an optional sign and the digits that follow, then stops at the first other character:
// "12abc" gives 12, and text without digits gives 0.
long long CPointsScheme::ReadInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    constexpr long long kLimit = std::numeric_limits<long long>::max() / 10;
    while (i < text.size() && IsDigit(text[i])) {
        // Below kLimit, ten times the value plus a digit still fits. Once the limit is reached,
        // further digits are skipped, so the value cannot overflow.
        if (value < kLimit)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    return negative ? -value : value;
}

// The form used for saving, with a decimal point whatever separator PointsToString produced.
std::string CPointsScheme::PointsText(double points) {
    std::string text = PointsToString(points);
    for (char& c : text)
        if (c == ',')
            c = '.';
    return text;
}

std::string CPointsScheme::ShownPointsText(double points) {
    // Whole in the field, not the six digits of the stored form.
    return languagelocale::ShowDecimals(PointsToWholeString(points));
}

// The text up to the first CR is the name, and the lines after it are the points from position 1
// on. Values are appended to those already in m_points. The scheme becomes a kTable one even when
// reading broke off.
void CPointsScheme::LoadTextScheme(const std::string& fileName, const std::string& text) {
    m_fileName = fileName;
    QRV_TRY {
        try {
            std::string rest = text;
            const size_t end = rest.find('\r');
            m_name = end == std::string::npos ? rest : rest.substr(0, end);
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
            while (!rest.empty()) {
                // The LF of a CR LF pair.
                rest.erase(0, 1);
                bool last = false;
                const std::string line = SplitString(rest, '\r', last);
                // A blank line takes up no position: 10, a blank line and 8 give position 2 eight
                // points.
                if (!line.empty())
                    m_points.push_back(ReadNumber(line));
            }
        } catch (...) {
            // What was read stays.
        }
        m_assignType = kTable;
    }
    QRV_CATCH("CPointsScheme::LoadTextScheme()")
}

// May throw; LoadXmlScheme catches it. Without a POINTS element nothing changes.
void CPointsScheme::ReadXml(const std::string& text) {
    CXmlDocument document;
    document.DocumentParse(text);
    if (!document.ElementFind("POINTS"))
        return;
    m_name = document.AttributeGet("name");
    const std::string type = document.AttributeGet("assigntype");
    // A missing type leaves the current one in place.
    if (!type.empty())
        m_assignType = static_cast<int>(ReadInteger(type));
    document.LevelDown();
    while (document.ElementFind("POS")) {
        const long long position = ReadInteger(document.AttributeGet("pos"));
        // Checked before the resize, so a bad position cannot ask for a huge table. The throw also
        // skips the state rules below, which then keep their values.
        if (position < 1 || position > kMaxPosition)
            throw std::out_of_range("Invalid position");
        // The table is cut or grown to end at this position, so entries are expected in rising
        // order. Gaps are filled with zero: positions 1 and 3 with 10 and 6 give 10, 0, 6.
        m_points.resize(static_cast<size_t>(position));
        m_points.back() = ReadNumber(document.AttributeGet("points"));
    }
    if (!document.ElementFind("OTHER"))
        return;
    document.LevelDown();
    for (auto& [key, method] : m_stateMethods) {
        // A state without an element keeps its method and points.
        if (!document.ElementFind(key.c_str()))
            continue;
        method = static_cast<int>(ReadInteger(document.AttributeGet("method")));
        m_statePoints[key] = ReadNumber(document.AttributeGet("points"));
    }
}

// For ascending and descending schemes the translated label replaces the name read from the text.
void CPointsScheme::LoadXmlScheme(const std::string& fileName, const std::string& text) {
    m_fileName = fileName;
    QRV_TRY {
        try {
            ReadXml(text);
        } catch (...) {
            // An invalid position or any other fault ends the reading; what was read stays.
        }
        if (m_assignType == kAscending)
            m_name = CProgramContext::Translate("lgLabel_Ascending_Points");
        else if (m_assignType == kDescending)
            m_name = CProgramContext::Translate("lgLabel_Descending_Points");
    }
    QRV_CATCH("CPointsScheme::LoadXmlScheme()")
}

// Writes the structure that ReadXml reads. Positions with zero points are written too, so the
// table keeps its length when read back.
std::vector<BYTE> CPointsScheme::SaveScheme() const {
    QRV_TRY {
        CXmlDocument document;
        document.DocumentParse(nullptr);
        document.ElementAdd("POINTS");
        document.AttributeSet("name", m_name);
        document.AttributeSet("assigntype", m_assignType);
        document.LevelDown();
        for (size_t i = 0; i < m_points.size(); ++i) {
            document.ElementAdd("POS");
            document.AttributeSet("pos", static_cast<int>(i + 1));
            document.AttributeSet("points", PointsText(m_points[i]));
        }
        document.ElementAdd("OTHER");
        document.LevelDown();
        for (const auto& [key, method] : m_stateMethods) {
            document.ElementAdd(key.c_str());
            document.AttributeSet("method", method);
            const auto points = m_statePoints.find(key);
            document.AttributeSet("points", PointsText(points == m_statePoints.end() ? 0.0 : points->second));
        }
        document.LevelUp();
        document.LevelUp();
        const std::string& text = document.DocumentGet();
        return std::vector<BYTE>(text.begin(), text.end());
    }
    QRV_CATCH("CPointsScheme::SaveScheme()")
}

int CPointsScheme::StateGetMethod(BYTE code) const {
    return StateGetMethod(StateToString(code));
}

// Returns -1 for a key without a rule, including the empty key of an unknown code.
int CPointsScheme::StateGetMethod(const std::string& key) const {
    const auto found = m_stateMethods.find(key);
    return found == m_stateMethods.end() ? -1 : found->second;
}

double CPointsScheme::StateGetPoints(BYTE code) const {
    return StateGetPoints(StateToString(code));
}

double CPointsScheme::StateGetPoints(const std::string& key) const {
    const auto found = m_statePoints.find(key);
    return found == m_statePoints.end() ? 0.0 : found->second;
}

// Only the four state keys take rules: an empty key would be written as an element without a
// name.
void CPointsScheme::StateSetMethod(BYTE code, int method) {
    StateSetMethod(StateToString(code), method);
}

void CPointsScheme::StateSetMethod(const std::string& key, int method) {
    if (m_stateMethods.count(key) != 0)
        m_stateMethods[key] = method;
}

void CPointsScheme::StateSetPoints(BYTE code, double points) {
    StateSetPoints(StateToString(code), points);
}

// Unknown keys are ignored. PointsGetAt uses the value only while the state's method is
// kFixedPoints.
void CPointsScheme::StateSetPoints(const std::string& key, double points) {
    if (m_statePoints.count(key) != 0)
        m_statePoints[key] = points;
}

// Finds the points by position first, then lets the state's rule decide. In a table of 25, 18, 15,
// position 2 gives 18 and position 4 gives 0; with 20 competitors, position 3 gives 3 ascending
// and 18 descending. A position below 1 gives 0, though fixed points of a state still apply. The
// classified flag matters only for a state without its own rule, so an unclassified DNF follows
// the DNF rule. A method other than kNoPoints and kFixedPoints leaves the points by position.
double CPointsScheme::PointsGetAt(int position, BYTE state, int competitorCount, bool classified) const {
    QRV_TRY {
        if (state == 1)
            state = kStateDNF;
        else if (state == 2)
            state = kStateDQ;
        double value = 0.0;
        if (position >= 1 && static_cast<size_t>(position) <= m_points.size())
            value = m_points[static_cast<size_t>(position - 1)];
        if (m_assignType == kAscending)
            value = position;
        else if (m_assignType == kDescending)
            value = static_cast<double>(competitorCount - position + 1);
        if (position < 1)
            value = 0.0;
        std::string key = StateToString(state);
        if (m_stateMethods.count(key) == 0 && !classified)
            key = kNotClassified;
        const auto method = m_stateMethods.find(key);
        if (method == m_stateMethods.end())
            return value;
        if (method->second == kNoPoints)
            return 0.0;
        if (method->second == kFixedPoints)
            return StateGetPoints(key);
        return value;
    }
    QRV_CATCH("CPointsScheme::PointsGetAt()")
}

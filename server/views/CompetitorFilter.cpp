#include "server/views/CompetitorFilter.h"

#include <algorithm>

#include "common/Parameters.h"

namespace {

// Far outside the 32-bit ids: enough digits are taken to know a value is out of range.
constexpr INT64 kSaturated = INT64{1} << 40;

}  // namespace

CCompetitorFilter::CCompetitorFilter(const CParameters& parameters)
    : CCompetitorFilter(parameters.GetString("FilterCompetitors")) {}

CCompetitorFilter::CCompetitorFilter(const std::string& text) : m_hasText(!text.empty()) {
    if (text.empty())
        return;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        m_ids.push_back(
            ReadNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

INT64 CCompetitorFilter::ReadNumber(const std::string& piece) {
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    INT64 value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = std::min(value * 10 + (piece[i] - '0'), kSaturated);
    return negative ? -value : value;
}

bool CCompetitorFilter::Contains(int competitorId) const {
    return std::find(m_ids.begin(), m_ids.end(), INT64{competitorId}) != m_ids.end();
}

WORD ReadLeadLap(const CParameters& parameters) {
    const INT64 value = parameters.GetValue("LeadLap");
    if (value == QRVTIME_NONE || value > 0xFFFF)
        return 0xFFFF;
    return value < 0 ? 0 : static_cast<WORD>(value);
}

// The request parameters of the lap views that come as text or number from any client:
// "FilterCompetitors", a comma-separated list of competitor ids, and "LeadLap", a lap of the
// leader.
//
// A piece of the filter reads like a C decimal number (leading blanks skipped, an optional sign,
// digits up to the first other character, 0 without digits), but a value outside the signed
// 32-bit range is held as it is and so matches no competitor, where a plain conversion would
// wrap it onto another competitor's id.
//
// Threads: plain values; the caller's thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CParameters;

class CCompetitorFilter {
public:
    // Reads "FilterCompetitors" of the parameters.
    explicit CCompetitorFilter(const CParameters& parameters);
    explicit CCompetitorFilter(const std::string& text);

    // The text was not empty.
    bool HasText() const { return m_hasText; }
    // At least one piece was read.
    bool IsOn() const { return !m_ids.empty(); }
    bool Contains(int competitorId) const;
    const std::vector<INT64>& GetIds() const { return m_ids; }

    // One piece as described above.
    static INT64 ReadNumber(const std::string& piece);

private:
    bool m_hasText = false;
    std::vector<INT64> m_ids;
};

// "LeadLap": the leader's lap to show, 0-65535; absent gives 65535 (every competitor's latest
// state), a negative value 0 and a value above 65535 65535, so that no lap wraps onto a low one.
WORD ReadLeadLap(const CParameters& parameters);

/*
 * Keeps named settings as text in a sorted map and converts numbers on the way in and out. The Add
 * overloads for numbers store signed decimal text, and both GetValue overloads run that text
 * through ParseSigned64; doubles travel the same route as raw bits. ParametersToBuffer writes the
 * count and then the pairs, and BufferToParameters reads them in that order, so the two must
 * change together.
 */
#include "common/Parameters.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace {

// A stored text that reads as this number, or saturates to it, looks like a missing name to
// GetValue; IsEnabled and FindParameter look at the entry itself.
constexpr INT64 kAbsentValue = std::numeric_limits<INT64>::max();

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

INT64 ParseSigned64(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulated as a magnitude up to 2^63, which the negative side still holds.
    constexpr UINT64 kLimit = UINT64{1} << 63;
    UINT64 magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        UINT64 digit = static_cast<UINT64>(text[i] - '0');
        // The bound is tested before multiplying, so the product cannot wrap. With
        // 922337203685477580 so far, digit 8 gives exactly 2^63, while digit 9 lowers the bound to
        // 922337203685477579 and pins the result at 2^63. Once pinned, it exceeds the bound for
        // each later digit and stays there.
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    // 2^63 has no positive INT64 to negate, so the minimum is returned directly. The double -0.0
    // is stored as exactly this text, -9223372036854775808, and needs this case to come back
    // intact.
    if (negative)
        return magnitude == kLimit ? std::numeric_limits<INT64>::min() : -static_cast<INT64>(magnitude);
    return magnitude >= kLimit ? std::numeric_limits<INT64>::max() : static_cast<INT64>(magnitude);
}

}  // namespace

CParameters::CParameters() = default;

CParameters::CParameters(const std::string& name, DWORD value) {
    QRV_TRY {
        Add(name, value);
    }
    QRV_CATCH("CParameters::CParameters()")
}

CParameters::CParameters(const CParameters& other) {
    QRV_TRY {
        m_parameters = other.m_parameters;
    }
    QRV_CATCH("CParameters::CParameters()")
}

CParameters& CParameters::operator=(const CParameters& other) {
    QRV_TRY {
        if (this != &other)
            m_parameters = other.m_parameters;
        return *this;
    }
    QRV_CATCH("CParameters::operator=()")
}

CParameters::~CParameters() {
    m_parameters.clear();
}

void CParameters::Clear() {
    QRV_TRY {
        m_parameters.clear();
    }
    QRV_CATCH("CParameters::Clear()")
}

// Widening before formatting gives the integer overloads one text form: 7 added as WORD, int,
// DWORD or INT64 is "7" each time, so such maps compare equal.
void CParameters::Add(const std::string& name, WORD value) {
    QRV_TRY {
        m_parameters.insert_or_assign(name, std::to_string(static_cast<INT64>(value)));
    }
    QRV_CATCH("CParameters::Add(string, INT64)")
}

void CParameters::Add(const std::string& name, int value) {
    QRV_TRY {
        m_parameters.insert_or_assign(name, std::to_string(static_cast<INT64>(value)));
    }
    QRV_CATCH("CParameters::Add(string, INT64)")
}

void CParameters::Add(const std::string& name, DWORD value) {
    QRV_TRY {
        m_parameters.insert_or_assign(name, std::to_string(static_cast<INT64>(value)));
    }
    QRV_CATCH("CParameters::Add(string, INT64)")
}

void CParameters::Add(const std::string& name, INT64 value) {
    QRV_TRY {
        m_parameters.insert_or_assign(name, std::to_string(value));
    }
    QRV_CATCH("CParameters::Add(string, INT64)")
}

// The bits of 1.0 are 0x3FF0000000000000, stored as "4607182418800017408"; GetString and the
// integer GetValue show that number, not 1.
void CParameters::Add(const std::string& name, double value) {
    QRV_TRY {
        m_parameters.insert_or_assign(name, std::to_string(std::bit_cast<INT64>(value)));
    }
    QRV_CATCH("CParameters::Add(string, double)")
}

void CParameters::Add(const std::string& name, const std::string& value) {
    QRV_TRY {
        m_parameters.insert_or_assign(name, value);
    }
    QRV_CATCH("CParameters::Add(string, string)")
}

void CParameters::Remove(const std::string& name) {
    QRV_TRY {
        m_parameters.erase(name);
    }
    QRV_CATCH("CParameters::Remove()")
}

int CParameters::IsEnabled(const std::string& name) const {
    QRV_TRY {
        auto it = m_parameters.find(name);
        return it != m_parameters.end() && !it->second.empty() ? 1 : 0;
    }
    QRV_CATCH("CParameters::IsEnabled()")
}

INT64 CParameters::GetValue(const std::string& name) const {
    QRV_TRY {
        auto it = m_parameters.find(name);
        return it == m_parameters.end() ? kAbsentValue : ParseSigned64(it->second);
    }
    QRV_CATCH("CParameters::GetValue()")
}

// Absence is decided before the conversion, because the bits of kAbsentValue taken as a double are
// a NaN.
void CParameters::GetValue(const std::string& name, double& value) const {
    QRV_TRY {
        auto it = m_parameters.find(name);
        value = it == m_parameters.end() ? 0.0 : std::bit_cast<double>(ParseSigned64(it->second));
    }
    QRV_CATCH("CParameters::GetValue()")
}

std::string CParameters::GetString(const std::string& name) const {
    QRV_TRY {
        auto it = m_parameters.find(name);
        return it == m_parameters.end() ? std::string() : it->second;
    }
    QRV_CATCH("CParameters::GetString()")
}

// Names are unique within a map, so equal sizes plus every pair found in the other map rule out
// extra names there without a second pass.
bool CParameters::operator==(const CParameters& other) const {
    QRV_TRY {
        if (m_parameters.size() != other.m_parameters.size())
            return false;
        for (const auto& [name, value] : m_parameters) {
            if (!other.FindParameter(name, value))
                return false;
        }
        return true;
    }
    QRV_CATCH("CParameters::operator==")
}

bool CParameters::FindParameter(const std::string& name, const std::string& value) const {
    QRV_TRY {
        auto it = m_parameters.find(name);
        return it != m_parameters.end() && it->second == value;
    }
    QRV_CATCH("CParameters::FindParameter")
}

// The count is written as an int, so a larger map is refused before anything reaches the buffer.
void CParameters::ParametersToBuffer(CKXBuffer& buffer) const {
    QRV_TRY {
        if (m_parameters.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
            ThrowQRVException("too many parameters for a block");
        buffer << static_cast<int>(m_parameters.size());
        for (const auto& [name, value] : m_parameters)
            buffer << name << value;
    }
    QRV_CATCH("CParameters::ParametersToBuffer()")
}

void CParameters::BufferToParameters(CKXBuffer& buffer) {
    QRV_TRY {
        int count = 0;
        buffer >> count;
        if (count < 0)
            ThrowQRVException("negative parameter count");
        // Every pair takes at least its two 4-byte lengths, and each read is checked against the
        // bytes left, so a count larger than the block ends at its first missing pair.
        for (int i = 0; i < count; ++i) {
            std::string name;
            std::string value;
            // Both texts are read before the map is touched, so a pair whose value cannot be read
            // leaves no entry behind.
            buffer >> name >> value;
            // A name that occurs twice in the block keeps its later value.
            m_parameters.insert_or_assign(std::move(name), std::move(value));
        }
    }
    QRV_CATCH("CParameters::BufferToParameters()")
}

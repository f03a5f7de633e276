// Named parameters: a map from names to values, all kept as text. Runs and merges carry their
// open-ended settings in one, and view and print requests their arguments ("UniqueID" ...).
//
// Names and values are compared byte by byte, case-sensitive; the map and its block are ordered
// by name in ascending unsigned byte order, a name before its extensions.
//
// Numbers are stored as signed 64-bit decimal text and must be read back with the matching
// GetValue: integers of every width with GetValue(name) (the caller narrows), doubles (stored as
// their bit pattern taken as a 64-bit integer) with GetValue(name, double&). Absence reads as
// 0x7FFFFFFFFFFFFFFF for integers, 0.0 for doubles and "" for texts.
//
// Block form (ParametersToBuffer / BufferToParameters), little-endian:
//   int count N, then N times: name, value (each a DWORD byte count and the bytes, no NUL).
//
// Ownership: a map belongs to the record or request that holds it. Threads: no lock; the
// owner's thread only.
#pragma once

#include <map>
#include <string>

#include "platform/Types.h"

class CKXBuffer;

class CParameters {
public:
    CParameters();
    // A map holding one parameter, stored as the unsigned 32-bit Add does ("UniqueID" = id).
    CParameters(const std::string& name, DWORD value);
    CParameters(const CParameters& other);
    CParameters& operator=(const CParameters& other);
    virtual ~CParameters();

    void Clear();

    // Each stores the value's decimal text under the name, replacing an existing value. The
    // WORD form stores 0..65535, the int form sign-extends (0xFFFFFFFF is "-1"), the DWORD form
    // zero-extends (0xFFFFFFFF is "4294967295").
    void Add(const std::string& name, WORD value);
    void Add(const std::string& name, int value);
    void Add(const std::string& name, DWORD value);
    void Add(const std::string& name, INT64 value);
    // Stores the 64 bits of the double as a signed 64-bit integer's decimal text, so that every
    // pattern (negative zero, NaNs) comes back identical.
    void Add(const std::string& name, double value);
    void Add(const std::string& name, const std::string& value);

    // Nothing happens when the name is absent.
    void Remove(const std::string& name);

    // 1 when the parameter is present with a non-empty text ("0" counts), else 0.
    int IsEnabled(const std::string& name) const;

    // The text read as signed decimal (leading blanks, optional sign, digits up to the first
    // other character; saturated to the 64-bit range; 0 when no digit comes first);
    // 0x7FFFFFFFFFFFFFFF when absent.
    INT64 GetValue(const std::string& name) const;
    // The same 64 bits taken as a double; 0.0 when absent.
    void GetValue(const std::string& name, double& value) const;

    // The text; empty when absent.
    std::string GetString(const std::string& name) const;

    // Same number of parameters and every name of this map in the other with the same text.
    bool operator==(const CParameters& other) const;
    // True when the map holds `name` with exactly the text `value`.
    bool FindParameter(const std::string& name, const std::string& value) const;

    // Appends the block at the buffer's position.
    void ParametersToBuffer(CKXBuffer& buffer) const;
    // Reads a block at the buffer's position into the map without emptying it first: each pair
    // replaces a value of the same name, other names stay. A short or malformed block (a
    // negative count, a count or length past the bytes left) throws; pairs read before stay.
    void BufferToParameters(CKXBuffer& buffer);

private:
    // std::string orders by unsigned bytes, a prefix before its extensions.
    std::map<std::string, std::string> m_parameters;
};

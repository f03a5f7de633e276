// Little-endian byte coding for every wire and file format of the system, whatever the host.
//
// Loads and stores work on raw byte pointers the caller has already bounded; SpanReader is the
// bounded form for bytes that came from a peer or a file: it checks the bytes left before it
// decodes, never reads past its end, and leaves its position unchanged on a refused read.
// Header-only and free of state: callable from any thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Types.h"

namespace platform {

// The types the formats hold: integers of 1, 2, 4 or 8 bytes (signed or not) and doubles.
template <class T>
concept LittleEndianCodable = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
                              (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

namespace detail {
template <std::size_t Size>
using UnsignedOfSize =
    std::conditional_t<Size == 1, std::uint8_t,
                       std::conditional_t<Size == 2, std::uint16_t,
                                          std::conditional_t<Size == 4, std::uint32_t, std::uint64_t>>>;
}  // namespace detail

// Writes sizeof(T) bytes at `out`, least significant first; a double goes as its IEEE bits.
// On a little-endian host the bytes are the value's own, copied in one move; the compiler does
// not always merge the byte loop into one (loads of 8 bytes stayed 8 loads and 7 shifts).
template <LittleEndianCodable T>
inline void StoreLittleEndian(BYTE* out, T value) {
    auto bits = std::bit_cast<detail::UnsignedOfSize<sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &bits, sizeof(T));
    } else {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out[i] = static_cast<BYTE>(bits >> (8 * i));
    }
}

// Reads sizeof(T) bytes at `in`, least significant first.
template <LittleEndianCodable T>
inline T LoadLittleEndian(const BYTE* in) {
    using Bits = detail::UnsignedOfSize<sizeof(T)>;
    Bits bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, in, sizeof(T));
    } else {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits = static_cast<Bits>(bits | static_cast<Bits>(static_cast<Bits>(in[i]) << (8 * i)));
    }
    return std::bit_cast<T>(bits);
}

// The common widths by name.
inline void StoreWord(BYTE* out, WORD value) {
    StoreLittleEndian(out, value);
}
inline void StoreDword(BYTE* out, DWORD value) {
    StoreLittleEndian(out, value);
}
inline void StoreQword(BYTE* out, UINT64 value) {
    StoreLittleEndian(out, value);
}
inline WORD LoadWord(const BYTE* in) {
    return LoadLittleEndian<WORD>(in);
}
inline DWORD LoadDword(const BYTE* in) {
    return LoadLittleEndian<DWORD>(in);
}
inline UINT64 LoadQword(const BYTE* in) {
    return LoadLittleEndian<UINT64>(in);
}

// Appends sizeof(T) little-endian bytes to a growing block.
template <LittleEndianCodable T>
inline void AppendLittleEndian(std::string& out, T value) {
    BYTE bytes[sizeof(T)];
    StoreLittleEndian(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}
template <LittleEndianCodable T>
inline void AppendLittleEndian(std::vector<BYTE>& out, T value) {
    BYTE bytes[sizeof(T)];
    StoreLittleEndian(bytes, value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Appends a DWORD count and the bytes: the counted form that SpanReader::ReadCounted reads.
// The caller keeps `value` below 4 GB.
inline void AppendCounted(std::string& out, std::string_view value) {
    AppendLittleEndian(out, static_cast<DWORD>(value.size()));
    out.append(value);
}

// A read cursor over bytes held elsewhere (which must outlive it). Two ways to use it:
//   - checked reads (Read, ReadBytes, ReadCounted, Skip) return false and consume nothing when
//     the bytes are not all there;
//   - check once, then decode: `if (!reader.Has(10)) refuse; a = reader.Get<WORD>(); ...`.
//     Get and GetBytes throw std::out_of_range when the caller's check was short, so a wrong
//     count is a clean error, never a read past the end.
// Lengths are compared as `left < length`, which cannot overflow; a count read from the bytes
// is checked against what is left before the caller allocates anything for it.
class SpanReader {
public:
    SpanReader(const BYTE* data, std::size_t size) : m_data(data), m_size(data == nullptr ? 0 : size) {}
    explicit SpanReader(std::string_view bytes)
        : SpanReader(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()) {}
    explicit SpanReader(const std::vector<BYTE>& bytes) : SpanReader(bytes.data(), bytes.size()) {}

    std::size_t GetPosition() const { return m_position; }
    std::size_t GetSize() const { return m_size; }
    std::size_t GetBytesLeft() const { return m_size - m_position; }
    bool IsAtEnd() const { return m_position == m_size; }
    // True when at least `length` bytes are left.
    bool Has(std::size_t length) const { return !(GetBytesLeft() < length); }

    template <LittleEndianCodable T>
    bool Read(T& value) {
        if (!Has(sizeof(T)))
            return false;
        value = LoadLittleEndian<T>(m_data + m_position);
        m_position += sizeof(T);
        return true;
    }

    template <LittleEndianCodable T>
    T Get() {
        T value{};
        if (!Read(value))
            throw std::out_of_range("read past the end of the bytes");
        return value;
    }

    // The next `length` bytes, in place.
    bool ReadBytes(std::size_t length, const BYTE*& at) {
        if (!Has(length))
            return false;
        at = m_data + m_position;
        m_position += length;
        return true;
    }
    const BYTE* GetBytes(std::size_t length) {
        const BYTE* at = nullptr;
        if (!ReadBytes(length, at))
            throw std::out_of_range("read past the end of the bytes");
        return at;
    }
    bool ReadBytes(void* out, std::size_t length) {
        const BYTE* at = nullptr;
        if (!ReadBytes(length, at))
            return false;
        if (length != 0)
            std::memcpy(out, at, length);
        return true;
    }

    bool Skip(std::size_t length) {
        if (!Has(length))
            return false;
        m_position += length;
        return true;
    }

    // A DWORD count and that many bytes. Refused (nothing consumed) when the count is above
    // `maximum` or more than what is left.
    bool ReadCounted(std::string& value, DWORD maximum = 0xFFFFFFFFu) {
        DWORD count = 0;
        if (!Has(4))
            return false;
        count = LoadDword(m_data + m_position);
        if (count > maximum || GetBytesLeft() - 4 < count)
            return false;
        value.assign(reinterpret_cast<const char*>(m_data + m_position + 4), count);
        m_position += 4 + std::size_t{count};
        return true;
    }

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

}  // namespace platform

/*
 * Builds nested binary tables in one growing buffer and finally turns that buffer into encrypted
 * text. The number operators encode a value into a small byte array, pass it to Append and then
 * move the column cursor of the innermost open table; Append relies on SetNewSize for room,
 * position and size. A table is written in a fixed order: OpenTable for the counts, AddColumn for
 * the declarations, the cells row by row, then CloseTable. PrepareData comes last, because it
 * replaces the table bytes with the text.
 */
#include "console/upload/model/Uploadblock.h"

#include <cryptopp/aes.h>
#include <cryptopp/secblock.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "console/upload/model/UploadCipher.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

CUploadblock::CUploadblock() {
    Reset();
}

CUploadblock::~CUploadblock() = default;

void CUploadblock::Clear() {
    QRV_TRY {
        m_buffer.clear();
        m_position = 0;
        m_size = 0;
        m_atEnd = true;
        Reset();
    }
    QRV_CATCH("CUploadblock::Clear()")
}

void CUploadblock::Reset() {
    QRV_TRY {
        SetPosition(0);
    }
    QRV_CATCH("CUploadblock::Reset()")
}

// An offset beyond the buffer is accepted without growing anything; the next SetNewSize counts
// from it and the gap reads as zeros. m_size is left alone, so going back to overwrite earlier
// bytes does not shorten the package. m_atEnd is measured against the buffer with its zero fill,
// not against m_size.
DWORD CUploadblock::SetPosition(DWORD offset) {
    QRV_TRY {
        const DWORD previous = m_position;
        m_position = offset;
        m_atEnd = offset == m_buffer.size();
        return previous;
    }
    QRV_CATCH("CUploadblock::SetPosition()")
}

// The sum is taken in 64 bits so that it cannot wrap, and the limit lies one grow step below the
// DWORD maximum so that the rounded buffer size fits a DWORD too. From an empty buffer, an end of
// 10 gives 4096 bytes and an end of 4096 gives 8192, since an exact multiple still adds a step.
// The throw comes before any change, so a refused write leaves buffer, position and size as they
// were.
CUploadblock& CUploadblock::SetNewSize(DWORD count) {
    QRV_TRY {
        const UINT64 end = static_cast<UINT64>(m_position) + count;
        if (end > 0xFFFFFFFFu - kGrowStep)
            throw std::length_error("the upload block cannot grow past 4 GB");
        if (end > m_buffer.size())
            m_buffer.resize(static_cast<size_t>((end / kGrowStep + 1) * kGrowStep), 0);
        m_position = static_cast<DWORD>(end);
        if (m_position > m_size)
            m_size = m_position;
        return *this;
    }
    QRV_CATCH("CUploadblock::SetNewSize()")
}

// The old position is saved first because SetNewSize moves m_position past the new bytes, and
// data() is read only afterwards because growth can move the buffer. For the same reason `bytes`
// must not point into this block's own buffer.
void CUploadblock::Append(const void* bytes, DWORD count) {
    const DWORD at = m_position;
    SetNewSize(count);
    // A source block that nothing was written to may pass a null pointer, which memcpy must not be
    // given even for zero bytes.
    if (count > 0)
        std::memcpy(m_buffer.data() + at, bytes, count);
}

// Cuts at m_size, so the zero fill behind the written bytes is not part of the copy.
std::vector<BYTE> CUploadblock::GetBytes() const {
    return std::vector<BYTE>(m_buffer.begin(), m_buffer.begin() + m_size);
}

// A block with nothing written succeeds without looking at `file`, even a null one; otherwise a
// null file or a short write gives false.
bool CUploadblock::Write(std::FILE* file) const {
    QRV_TRY {
        if (m_size == 0)
            return true;
        return file != nullptr && std::fwrite(m_buffer.data(), 1, m_size, file) == m_size;
    }
    QRV_CATCH("CUploadblock::Write()")
}

// The codes are no fixed offset from the types: 0 to 4 give 2 to 6, but 5 gives 12, and 6 and 7
// give 7 and 8. The -1 lies outside the range of a byte, so AddColumn must test the int before
// narrowing it.
int CUploadblock::GetTypeCode(BYTE type) {
    switch (type) {
        case 0:
            return 2;
        case 1:
            return 3;
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 6;
        case 5:
            return 12;
        case 6:
            return 7;
        case 7:
            return 8;
        case kTypeTransponders:
            return 10;
        case kTypeTable:
            return 100;
        default:
            return -1;
    }
}

// The cursor moves before the new record is pushed, so the enclosing table counts this table as
// one of its cells. After the push the same call would reach the new record, which has no columns
// yet, and do nothing. The counts are stored as given; nothing here compares them with the columns
// and rows that follow.
DWORD CUploadblock::OpenTable(DWORD columns, DWORD rows) {
    QRV_TRY {
        BYTE counts[8];
        platform::StoreDword(counts, columns);
        platform::StoreDword(counts + 4, rows);
        Append(counts, sizeof counts);
        IsColumnValid(kTypeTable);
        OpenTableRecord table;
        table.number = ++m_tableCounter;
        m_openTables.push_back(std::move(table));
        return m_tableCounter;
    }
    QRV_CATCH("CUploadblock::OpenTable()")
}

// Tables must be closed in the reverse order of their opening, since the top record goes whatever
// the number; otherwise later cells would move the wrong table's cursor.
void CUploadblock::CloseTable(DWORD /*number*/) {
    QRV_TRY {
        if (!m_openTables.empty())
            m_openTables.pop_back();
    }
    QRV_CATCH("CUploadblock::CloseTable()")
}

// Outside the handler frame: the caller's frame names the table.
void CUploadblock::WriteBufferedTable(std::unique_ptr<CUploadblock>& table, DWORD columns, DWORD rows) {
    if (table == nullptr)
        throw std::logic_error("a table of the results package was written before it was prepared, or twice");
    // OpenTable already moves the enclosing cursor. The record it opens has no declared types,
    // because the declarations lie inside the prepared bytes, so the cursor step in AddTable has
    // no effect and the cell is counted once. If appending throws, reset() is not reached and the
    // prepared table is kept.
    const DWORD number = OpenTable(columns, rows);
    AddTable(*table);
    table.reset();
    CloseTable(number);
}

// The type is checked before the first Append, so a refused column leaves no partial declaration
// behind. size() + 1 takes the NUL of c_str() along as the end of the name. Types 6 and 7 are
// recorded as 0 because their cells are plain DWORDs, for which operator<<(DWORD) reports 0.
void CUploadblock::AddColumn(BYTE type, const std::string& name) {
    QRV_TRY {
        const int code = GetTypeCode(type);
        if (code < 0)
            throw std::invalid_argument("column \"" + name + "\" has the type " + std::to_string(type) +
                                        ", which the package has no code for");
        const BYTE codeByte = static_cast<BYTE>(code);
        Append(&codeByte, 1);
        Append(name.c_str(), static_cast<DWORD>(name.size() + 1));
        if (!m_openTables.empty())
            m_openTables.back().types.push_back(type == 6 || type == 7 ? BYTE{0} : type);
    }
    QRV_CATCH("CUploadblock::AddColumn()")
}

void CUploadblock::AddTable(const CUploadblock& table) {
    QRV_TRY {
        Append(table.m_buffer.data(), table.m_size);
        IsColumnValid(kTypeTable);
    }
    QRV_CATCH("CUploadblock::AddTable()")
}

// With three declared columns the cursor runs 0, 1, 2 and back to 0, so 0 marks the start of a
// row. Only back() is touched: the cells of a nested table leave the outer cursor alone, which
// moved once when the nested table was opened.
void CUploadblock::IsColumnValid(BYTE /*type*/) {
    if (m_openTables.empty())
        return;
    OpenTableRecord& table = m_openTables.back();
    if (table.types.empty())
        return;
    if (++table.cursor >= table.types.size())
        table.cursor = 0;
}

void CUploadblock::WriteString(const std::string& text) {
    QRV_TRY {
        Append(text.data(), static_cast<DWORD>(text.size()));
    }
    QRV_CATCH("CUploadblock::WriteString()")
}

CUploadblock& CUploadblock::operator<<(DWORD value) {
    QRV_TRY {
        BYTE bytes[4];
        platform::StoreDword(bytes, value);
        Append(bytes, sizeof bytes);
        IsColumnValid(0);
        return *this;
    }
    QRV_CATCH("CUploadblock::operator<<(DWORD)")
}

CUploadblock& CUploadblock::operator<<(QRVTIME value) {
    QRV_TRY {
        BYTE bytes[8];
        platform::StoreQword(bytes, static_cast<UINT64>(value));
        Append(bytes, sizeof bytes);
        IsColumnValid(4);
        return *this;
    }
    QRV_CATCH("CUploadblock::operator<<(QRVTIME)")
}

// The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
CUploadblock& CUploadblock::operator<<(int value) {
    QRV_TRY {
        BYTE bytes[4];
        platform::StoreDword(bytes, static_cast<DWORD>(value));
        Append(bytes, sizeof bytes);
        IsColumnValid(1);
        return *this;
    }
    QRV_CATCH("CUploadblock::operator<<(int)")
}

// memcpy takes over the bit pattern without breaking the aliasing rules: 1.0 becomes
// 0x3FF0000000000000, which is stored as a 64-bit integer.
CUploadblock& CUploadblock::operator<<(double value) {
    QRV_TRY {
        UINT64 bits = 0;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        BYTE bytes[8];
        platform::StoreQword(bytes, bits);
        Append(bytes, sizeof bytes);
        IsColumnValid(2);
        return *this;
    }
    QRV_CATCH("CUploadblock::operator<<(double)")
}

CUploadblock& CUploadblock::operator<<(const std::string& value) {
    QRV_TRY {
        // A text is a cell up to its first NUL: bytes after one would be read as the next cell.
        Append(value.c_str(), static_cast<DWORD>(std::strlen(value.c_str()) + 1));
        IsColumnValid(3);
        return *this;
    }
    QRV_CATCH("CUploadblock::operator<<(string)")
}

CUploadblock& CUploadblock::operator<<(const CUploadblock& block) {
    QRV_TRY {
        Append(block.m_buffer.data(), block.m_size);
        return *this;
    }
    QRV_CATCH("CUploadblock::operator<<(CUploadblock)")
}

DWORD CUploadblock::GetColumnCursor() const {
    return m_openTables.empty() ? 0 : m_openTables.back().cursor;
}

std::vector<BYTE> CUploadblock::GetDeclaredTypes() const {
    return m_openTables.empty() ? std::vector<BYTE>() : m_openTables.back().types;
}

// ---- transport form ----------------------------------------------------------------------------

void CUploadblock::EncryptBlocks(BYTE* data, size_t length, const CUploadCipher& cipher) {
    // A block is encrypted only when all its 16 bytes fit: with 36 bytes the loop handles offsets
    // 0 and 16 and stops at 32. GetKey() must supply at least kKeyLength bytes, since the copy
    // does not check.
    QRV_TRY {
        // The key lives in wiped memory only for the time of the encryption; the cipher's key
        // schedule is wiped with it.
        CryptoPP::FixedSizeSecBlock<CryptoPP::byte, CUploadCipher::kKeyLength> key;
        std::memcpy(key.data(), cipher.GetKey().data(), CUploadCipher::kKeyLength);
        CryptoPP::AES::Encryption aes(key.data(), key.size());
        for (size_t at = 0; at + CryptoPP::AES::BLOCKSIZE <= length; at += CryptoPP::AES::BLOCKSIZE)
            aes.ProcessBlock(data + at);
    }
    QRV_CATCH("CUploadblock::EncryptBlocks()")
}

// The order is fixed: zero bytes, encryption, text, then check values over the text. Twenty
// compressed bytes become 36, of which the first 32 are encrypted and the last four, all from the
// added zeros, stay plain. They give 48 characters, and the check values add 80, so the result has
// 128.
std::string CUploadblock::EncodeCompressed(std::vector<BYTE> compressed, const CUploadCipher& cipher) {
    QRV_TRY {
        // The 16 zero bytes make sure every compressed byte lies in a whole, encrypted block.
        compressed.resize(compressed.size() + CryptoPP::AES::BLOCKSIZE, 0);
        EncryptBlocks(compressed.data(), compressed.size(), cipher);

        const std::string& alphabet = cipher.GetAlphabet();
        const size_t length = compressed.size();
        std::string text;
        text.reserve((length + 2) / 3 * 4 + kCheckValues * 8);
        size_t at = 0;
        for (; at + 3 <= length; at += 3) {
            // Three bytes form a 24-bit group that is cut from the top into four 6-bit indexes, so
            // the alphabet must hold at least 64 characters. The bytes 01 02 03 give the indexes
            // 0, 16, 8 and 3.
            const DWORD group = static_cast<DWORD>(compressed[at]) << 16 |
                                static_cast<DWORD>(compressed[at + 1]) << 8 | compressed[at + 2];
            text += alphabet[group >> 18 & 0x3F];
            text += alphabet[group >> 12 & 0x3F];
            text += alphabet[group >> 6 & 0x3F];
            text += alphabet[group & 0x3F];
        }
        if (length - at == 2) {
            // Two bytes fill 16 of the 18 bits that three characters carry; the two lowest stay
            // zero, and one '=' completes the group of four.
            const DWORD group =
                static_cast<DWORD>(compressed[at]) << 16 | static_cast<DWORD>(compressed[at + 1]) << 8;
            text += alphabet[group >> 18 & 0x3F];
            text += alphabet[group >> 12 & 0x3F];
            text += alphabet[group >> 6 & 0x3F];
            text += '=';
        } else if (length - at == 1) {
            // One byte needs two characters, the low four bits of the second being zero: 0xFF
            // gives the indexes 63 and 48.
            const DWORD group = static_cast<DWORD>(compressed[at]) << 16;
            text += alphabet[group >> 18 & 0x3F];
            text += alphabet[group >> 12 & 0x3F];
            text += "==";
        }

        // Each value covers the text and every value before it.
        for (int i = 0; i < kCheckValues; ++i) {
            // With a text of 48 characters the first value covers 48, the second 56 and the tenth
            // 120.
            const DWORD crc = CalculateCRC32(0, reinterpret_cast<const BYTE*>(text.data()),
                                             static_cast<DWORD>(text.size()));
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08X", crc);
            text += hex;
        }
        return text;
    }
    QRV_CATCH("CUploadblock::EncodeCompressed()")
}

// A failed compression throws before the buffer is replaced, so the package is then still there.
// After success the table bytes are released before the encoding starts, so that package and text
// are not in memory together. A second call would compress the text itself.
void CUploadblock::PrepareData(const CUploadCipher& cipher) {
    QRV_TRY {
        // The whole buffer, zero fill included, is what the service inflates: one gzip stream
        // (default level, window bits 31, memory level 8), written in steps into a vector that
        // grows with the compressed bytes, so that a big meeting's package of megabytes needs
        // no second buffer of its size.
        std::vector<BYTE> compressed;
        z_stream stream{};
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("the results package could not be compressed (zlib init)");
        stream.next_in = m_buffer.data();
        stream.avail_in = static_cast<uInt>(m_buffer.size());
        int result = Z_OK;
        constexpr size_t kStep = 64 * 1024;
        while (result == Z_OK) {
            const size_t done = compressed.size();
            compressed.resize(done + kStep);
            // The output pointer is set anew in each round because the resize may have moved the
            // vector.
            stream.next_out = compressed.data() + done;
            stream.avail_out = static_cast<uInt>(kStep);
            // Z_FINISH is right from the first call, as all the input is already there. Z_OK means
            // that the 64 KB ran out with more to come, Z_STREAM_END that the stream is complete;
            // any other result ends the loop and is reported below.
            result = deflate(&stream, Z_FINISH);
            // avail_out is the unused part of the step: if 1000 bytes were produced, 64536 are
            // left over and the vector ends at done + 1000.
            compressed.resize(done + kStep - stream.avail_out);
        }
        deflateEnd(&stream);
        if (result != Z_STREAM_END)
            throw std::runtime_error("the results package could not be compressed (zlib " +
                                     std::to_string(result) + ")");
        std::vector<BYTE>().swap(m_buffer);
        compressed.shrink_to_fit();
        const std::string text = EncodeCompressed(std::move(compressed), cipher);
        m_buffer.reserve(text.size() + 1);
        m_buffer.assign(text.begin(), text.end());
        m_buffer.push_back(0);
        m_size = static_cast<DWORD>(m_buffer.size());
        m_position = m_size;
        m_atEnd = true;
    }
    QRV_CATCH("CUploadblock::PrepareData()")
}

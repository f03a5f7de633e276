#include "console/print/layout/PrintDatablock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace {

// The bytes from the block's position to its data length: every read of the block goes through
// this one bounded reader, and the position moves only after a read succeeded.
class CBlockReader {
public:
    explicit CBlockReader(CPrintDatablock& block)
        : m_block(block), m_reader(block.GetData() + block.GetOffset(), block.GetBytesLeft()) {}

    template <platform::LittleEndianCodable T>
    T Get() {
        T value{};
        if (!m_reader.Read(value))
            throw std::out_of_range("the template ends inside a value");
        return value;
    }
    const BYTE* GetBytes(std::size_t length) {
        const BYTE* at = nullptr;
        if (!m_reader.ReadBytes(length, at))
            throw std::out_of_range("the template ends inside a text or a picture");
        return at;
    }
    // Moves the block's position past what was read.
    void Commit() { m_block.SetPosition(m_block.GetOffset() + static_cast<DWORD>(m_reader.GetPosition())); }

private:
    CPrintDatablock& m_block;
    platform::SpanReader m_reader;
};

template <platform::LittleEndianCodable T>
void PutValue(CPrintDatablock& block, T value) {
    BYTE bytes[sizeof(T)];
    platform::StoreLittleEndian(bytes, value);
    block.WriteBytes(bytes, sizeof(T));
}

template <platform::LittleEndianCodable T>
void TakeValue(CPrintDatablock& block, T& value) {
    CBlockReader reader(block);
    value = reader.Get<T>();
    reader.Commit();
}

void PutString(CPrintDatablock& block, const std::string& value) {
    std::size_t length = std::min(value.size(), CPrintDatablock::kStringMax);
    // The length byte and the characters are made room for together, so that a failed growth
    // leaves no half field behind.
    BYTE field[1 + CPrintDatablock::kStringMax];
    field[0] = static_cast<BYTE>(length);
    value.copy(reinterpret_cast<char*>(field + 1), length);
    block.WriteBytes(field, static_cast<DWORD>(1 + length));
}

std::string TakeString(CBlockReader& reader) {
    BYTE length = reader.Get<BYTE>();
    const BYTE* characters = reader.GetBytes(length);
    return std::string(reinterpret_cast<const char*>(characters), length);
}

}  // namespace

CPrintDatablock::CPrintDatablock() : CKXBuffer(kInitialSize) {}

CPrintDatablock::~CPrintDatablock() = default;

CPrintDatablock& CPrintDatablock::operator<<(BYTE value) {
    QRV_TRY {
        PutValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(BYTE)")
}

CPrintDatablock& CPrintDatablock::operator<<(WORD value) {
    QRV_TRY {
        PutValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(int)")
}

CPrintDatablock& CPrintDatablock::operator<<(std::int16_t value) {
    QRV_TRY {
        PutValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(int)")
}

CPrintDatablock& CPrintDatablock::operator<<(DWORD value) {
    QRV_TRY {
        PutValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(DWORD)")
}

CPrintDatablock& CPrintDatablock::operator<<(int value) {
    QRV_TRY {
        PutValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(int)")
}

CPrintDatablock& CPrintDatablock::operator<<(float value) {
    QRV_TRY {
        PutValue(*this, std::bit_cast<DWORD>(value));
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(float)")
}

CPrintDatablock& CPrintDatablock::operator<<(const std::string& value) {
    QRV_TRY {
        PutString(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(CString)")
}

CPrintDatablock& CPrintDatablock::operator<<(const SLogFont& font) {
    QRV_TRY {
        *this << font.charSet << font.clipPrecision << font.escapement << font.faceName << font.height
              << font.italic << font.orientation << font.outPrecision << font.pitchAndFamily << font.quality
              << font.strikeOut << font.underline << font.weight << font.width;
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator<<(LOGFONT)")
}

CPrintDatablock& CPrintDatablock::operator>>(BYTE& value) {
    QRV_TRY {
        TakeValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(BYTE)")
}

CPrintDatablock& CPrintDatablock::operator>>(WORD& value) {
    QRV_TRY {
        TakeValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(WORD)")
}

CPrintDatablock& CPrintDatablock::operator>>(std::int16_t& value) {
    QRV_TRY {
        TakeValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(short)")
}

CPrintDatablock& CPrintDatablock::operator>>(DWORD& value) {
    QRV_TRY {
        TakeValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(DWORD)")
}

CPrintDatablock& CPrintDatablock::operator>>(int& value) {
    QRV_TRY {
        TakeValue(*this, value);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(int)")
}

CPrintDatablock& CPrintDatablock::operator>>(float& value) {
    QRV_TRY {
        DWORD bits = 0;
        TakeValue(*this, bits);
        value = std::bit_cast<float>(bits);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(float)")
}

CPrintDatablock& CPrintDatablock::operator>>(std::string& value) {
    QRV_TRY {
        CBlockReader reader(*this);
        value = TakeString(reader);
        reader.Commit();
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(CString)")
}

CPrintDatablock& CPrintDatablock::operator>>(SLogFont& font) {
    QRV_TRY {
        // Read whole into a scratch description, so that a short record changes nothing.
        CBlockReader reader(*this);
        SLogFont read;
        read.charSet = reader.Get<BYTE>();
        read.clipPrecision = reader.Get<BYTE>();
        read.escapement = reader.Get<int>();
        read.faceName = TakeString(reader);
        read.height = reader.Get<int>();
        read.italic = reader.Get<BYTE>();
        read.orientation = reader.Get<int>();
        read.outPrecision = reader.Get<BYTE>();
        read.pitchAndFamily = reader.Get<BYTE>();
        read.quality = reader.Get<BYTE>();
        read.strikeOut = reader.Get<BYTE>();
        read.underline = reader.Get<BYTE>();
        read.weight = reader.Get<int>();
        read.width = reader.Get<int>();
        if (read.faceName.size() > SLogFont::kFaceNameMax)
            read.faceName.resize(SLogFont::kFaceNameMax);
        CheckFont(read);
        reader.Commit();
        font = std::move(read);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::operator>>(LOGFONT)")
}

CPrintDatablock& CPrintDatablock::WriteBuffer(DWORD length, const void* source) {
    QRV_TRY {
        WriteBytes(source, length);
        return *this;
    }
    QRV_CATCH("CPrintDatablock::WriteBuffer()")
}

CPrintDatablock& CPrintDatablock::ReadBuffer(DWORD length, void* destination) {
    QRV_TRY {
        CBlockReader reader(*this);
        const BYTE* bytes = reader.GetBytes(length);
        if (length != 0)
            std::memcpy(destination, bytes, length);
        reader.Commit();
        return *this;
    }
    QRV_CATCH("CPrintDatablock::ReadBuffer()")
}

std::vector<BYTE> CPrintDatablock::ReadBuffer(DWORD length) {
    QRV_TRY {
        CBlockReader reader(*this);
        const BYTE* bytes = reader.GetBytes(length);
        std::vector<BYTE> result(bytes, bytes + length);
        reader.Commit();
        return result;
    }
    QRV_CATCH("CPrintDatablock::ReadBuffer()")
}

void CPrintDatablock::CheckCount(DWORD count, DWORD bytesEach) const {
    QRV_TRY {
        if (static_cast<UINT64>(count) * bytesEach > GetBytesLeft())
            throw std::out_of_range("the template counts more records than it holds");
    }
    QRV_CATCH("CPrintDatablock::CheckCount()")
}

void CPrintDatablock::CheckCount(int count, DWORD bytesEach, const char* what) const {
    QRV_TRY {
        if (count < 0)
            throw std::out_of_range(std::string("the template holds an impossible ") + what + " (" +
                                    std::to_string(count) + ")");
        CheckCount(static_cast<DWORD>(count), bytesEach);
    }
    QRV_CATCH("CPrintDatablock::CheckCount()")
}

namespace {

void CheckRange(std::initializer_list<int> values, int low, int high, const char* what) {
    for (int value : values) {
        if (value < low || value > high)
            throw std::out_of_range(std::string("the template holds an impossible ") + what + " (" +
                                    std::to_string(value) + ")");
    }
}

}  // namespace

void CPrintDatablock::CheckMeasure(std::initializer_list<int> values, const char* what) {
    QRV_TRY {
        CheckRange(values, -kMaxMeasure, kMaxMeasure, what);
    }
    QRV_CATCH("CPrintDatablock::CheckMeasure()")
}

void CPrintDatablock::CheckSize(std::initializer_list<int> values, const char* what) {
    QRV_TRY {
        CheckRange(values, 0, kMaxMeasure, what);
    }
    QRV_CATCH("CPrintDatablock::CheckSize()")
}

void CPrintDatablock::CheckPerPage(std::initializer_list<int> values, const char* what) {
    QRV_TRY {
        CheckRange(values, -kMaxPerPage, kMaxPerPage, what);
    }
    QRV_CATCH("CPrintDatablock::CheckPerPage()")
}

void CPrintDatablock::CheckRatio(float value, const char* what) {
    QRV_TRY {
        if (!std::isfinite(value) || std::fabs(value) > kMaxFontRatio)
            throw std::out_of_range(std::string("the template holds an impossible ") + what);
    }
    QRV_CATCH("CPrintDatablock::CheckRatio()")
}

void CPrintDatablock::CheckFont(const SLogFont& font) {
    QRV_TRY {
        CheckRange({font.height, font.width}, -kMaxFontSize, kMaxFontSize, "font size");
        CheckRange({font.escapement, font.orientation}, -kMaxMeasure, kMaxMeasure, "font angle");
    }
    QRV_CATCH("CPrintDatablock::CheckFont()")
}

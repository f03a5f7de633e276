#include "kernel/P3Record.h"

#include <algorithm>

#include "common/Crc16.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace {

constexpr DWORD kFieldGrowthStep = 32;

bool TagBefore(const CP3Field* field, BYTE tag) {
    return field->GetTag() < tag;
}

}  // namespace

// ---- CP3Field ------------------------------------------------------------------------------------

CP3Field::CP3Field() : CKXBuffer(kFieldGrowthStep) {}

CP3Field::CP3Field(BYTE tag, const BYTE* value, DWORD length) : CKXBuffer(length), m_tag(tag) {
    QRV_TRY {  // Allocated at the value's size so that the copy needs no second block.
        WriteBytes(value, length);
        Reset();
        SetGrowthStep(kFieldGrowthStep);
    }
    QRV_CATCH("CP3Field::CP3Field()")
}

CP3Field::CP3Field(BYTE tag, BYTE* value, DWORD length, EBorrow borrow)
    : CKXBuffer(value, length, borrow), m_tag(tag) {
    SetGrowthStep(kFieldGrowthStep);
}

CP3Field::CP3Field(CP3Field&& other) noexcept : CKXBuffer(std::move(other)), m_tag(other.m_tag) {}

CP3Field::~CP3Field() = default;

// ---- CP3Record -----------------------------------------------------------------------------------

CP3Record::CP3Record() = default;

CP3Record::~CP3Record() = default;

void CP3Record::CreateHeader(WORD type, WORD flags) {
    QRV_TRY {
        m_type = type;
        m_flags = flags;
        m_raw.assign({kStartByte, m_version, 0, 0, 0, 0, static_cast<BYTE>(flags),
                      static_cast<BYTE>(flags >> 8), static_cast<BYTE>(type), static_cast<BYTE>(type >> 8)});
    }
    QRV_CATCH("CP3Record::CreateHeader()")
}

size_t CP3Record::FieldIndex(BYTE tag) const {
    QRV_TRY {
        const auto at = std::lower_bound(m_fields.begin(), m_fields.end(), tag, TagBefore);
        return static_cast<size_t>(at - m_fields.begin());
    }
    QRV_CATCH("CP3Record::FieldIndex()")
}

CP3Field* CP3Record::StoreField(CP3Field* field) {
    QRV_TRY {
        if (m_fields.empty() || m_fields.back()->GetTag() < field->GetTag()) {
            m_fields.push_back(field);
        } else {
            const size_t index = FieldIndex(field->GetTag());
            if (m_fields[index]->GetTag() == field->GetTag())
                m_fields[index] = field;
            else
                m_fields.insert(m_fields.begin() + static_cast<std::ptrdiff_t>(index), field);
        }
        m_cursor = m_fields.size();
        return field;
    }
    QRV_CATCH("CP3Record::StoreField()")
}

CP3Field* CP3Record::AddField(BYTE tag) {
    QRV_TRY {
        auto field = std::make_unique<CP3Field>();
        field->SetTag(tag);
        m_added.push_back(std::move(field));
        return StoreField(m_added.back().get());
    }
    QRV_CATCH("CP3Record::AddField()")
}

BOOL CP3Record::BuildRecord(const CCrc16& crc) {
    QRV_TRY {
        if (m_raw.size() < kHeaderSize)
            ThrowQRVException("P3 record built without a header");
        m_raw.resize(kHeaderSize);
        // A length that the header's width cannot say would shift every later field at the
        // receiver while the checksum still matched, so it is refused rather than cut.
        const bool wide = (m_flags & kFlagWideLengths) != 0;
        const size_t lengthSize = wide ? 4 : 1;
        for (const auto& field : m_fields) {
            const DWORD length = field->GetDataLength();
            if (!wide && length > 0xFF)
                ThrowQRVException("P3 field value longer than 255 bytes");
            if (length > kMaximumSize || m_raw.size() + 1 + lengthSize + length + 1 > kMaximumSize)
                ThrowQRVException("P3 record longer than 65535 bytes");
            m_raw.push_back(field->GetTag());
            for (size_t i = 0; i < lengthSize; ++i)
                m_raw.push_back(static_cast<BYTE>(length >> (8 * i)));
            m_raw.insert(m_raw.end(), field->GetData(), field->GetData() + length);
        }
        m_raw.push_back(kEndByte);
        m_length = static_cast<WORD>(m_raw.size());
        platform::StoreWord(&m_raw[2], m_length);
        platform::StoreWord(&m_raw[4], 0);
        platform::StoreWord(&m_raw[4], crc.Calculate(m_raw.data(), static_cast<int>(m_raw.size())));
        return 1;
    }
    QRV_CATCH("CP3Record::BuildRecord()")
}

BOOL CP3Record::Refuse(const std::string& why) {
    QRV_TRY {
        m_fields.clear();
        m_cursor = 0;
        TraceMessage("P3 record of %u bytes dropped: %s\r\n", m_raw.size(), why);
        return 0;
    }
    QRV_CATCH("CP3Record::Refuse()")
}

BOOL CP3Record::ParseData(const CCrc16& crc) {
    QRV_TRY {
        const size_t size = m_raw.size();
        if (size <= kHeaderSize)
            return Refuse("too short");
        BYTE* raw = m_raw.data();
        m_version = raw[1];
        m_length = platform::LoadWord(raw + 2);
        m_flags = platform::LoadWord(raw + 6);
        m_type = platform::LoadWord(raw + 8);
        if (m_length != size)
            return Refuse(fmt::sprintf("length field says %u", m_length));

        const WORD received = platform::LoadWord(raw + 4);
        platform::StoreWord(raw + 4, 0);
        const WORD computed = crc.Calculate(raw, static_cast<int>(size));
        if (received != computed)
            return Refuse(fmt::sprintf("checksum 0x%04X received, 0x%04X computed", received, computed));

        // Every read below is checked against the end byte: a field never reaches past it. The
        // first walk checks and counts, so that the fields are made in one block that never
        // moves and read their values where they lie.
        m_fields.clear();
        m_received.clear();
        const size_t end = size - 1;
        const size_t lengthSize = (m_flags & kFlagWideLengths) != 0 ? 4 : 1;
        size_t count = 0;
        size_t pos = kHeaderSize;
        while (raw[pos] != kEndByte) {
            if (pos >= end)
                return Refuse("no end byte");
            const BYTE tag = raw[pos++];
            size_t left = end - pos;
            if (left < lengthSize)
                return Refuse(fmt::sprintf("length of field %u cut by the end byte", unsigned{tag}));
            const DWORD length = lengthSize == 4 ? platform::LoadDword(raw + pos) : raw[pos];
            pos += lengthSize;
            left -= lengthSize;
            if (left < length)
                return Refuse(
                    fmt::sprintf("field %u of %u bytes runs past the end byte", unsigned{tag}, length));
            pos += length;
            ++count;
        }
        m_values.swap(m_raw);
        m_raw.clear();
        BYTE* values = m_values.data();
        m_received.reserve(count);
        m_fields.reserve(count);
        pos = kHeaderSize;
        for (size_t i = 0; i < count; ++i) {
            const BYTE tag = values[pos++];
            const DWORD length = lengthSize == 4 ? platform::LoadDword(values + pos) : values[pos];
            pos += lengthSize;
            m_received.emplace_back(tag, values + pos, length, CP3Field::EBorrow::kBorrow);
            StoreField(&m_received.back());
            pos += length;
        }
        m_cursor = m_fields.size();
        return 1;
    }
    QRV_CATCH("CP3Record::ParseData()")
}

CP3Field* CP3Record::FieldGetHead() {
    QRV_TRY {
        m_cursor = 0;
        if (m_fields.empty())
            return nullptr;
        m_fields[0]->Reset();
        return m_fields[0];
    }
    QRV_CATCH("CP3Record::FieldGetHead()")
}

CP3Field* CP3Record::FieldGetNext() {
    QRV_TRY {
        if (m_cursor >= m_fields.size())
            return nullptr;
        ++m_cursor;
        if (m_cursor == m_fields.size())
            return nullptr;
        m_fields[m_cursor]->Reset();
        return m_fields[m_cursor];
    }
    QRV_CATCH("CP3Record::FieldGetNext()")
}

CP3Field* CP3Record::FieldFind(BYTE tag) {
    QRV_TRY {
        const size_t index = FieldIndex(tag);
        if (index == m_fields.size() || m_fields[index]->GetTag() != tag)
            return nullptr;
        m_fields[index]->Reset();
        return m_fields[index];
    }
    QRV_CATCH("CP3Record::FieldFind()")
}

#include "kernel/P3Parser.h"

#include <cstring>

#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

constexpr BYTE kEscapeOffset = 0x20;

bool NeedsEscape(BYTE b) {
    return b == CP3Record::kEscapeByte || b == CP3Record::kStartByte || b == CP3Record::kEndByte;
}

// 0x8E and 0x8F differ only in bit 0.
bool IsFrameByte(BYTE b) {
    return (b & 0xFE) == CP3Record::kStartByte;
}

}  // namespace

CP3ParserListener::~CP3ParserListener() = default;

CP3Parser::CP3Parser() = default;

CP3Parser::~CP3Parser() = default;

CP3Record* CP3Parser::BeginCreateRecord(WORD type, WORD flags) {
    QRV_TRY {
        if (m_building)
            return nullptr;
        m_building = std::make_unique<CP3Record>();
        m_building->CreateHeader(type, flags);
        return m_building.get();
    }
    QRV_CATCH("CP3Parser::BeginCreateRecord()")
}

std::vector<BYTE>& CP3Parser::EndCreateRecord(std::vector<BYTE>& out) {
    QRV_TRY {
        out.clear();
        // Taken out of the slot first, so that a record that fails to build does not block
        // every later one.
        std::unique_ptr<CP3Record> record = std::move(m_building);
        if (!record)
            return out;
        record->BuildRecord(m_crc);
        out.swap(record->GetRawBytes());
        return InsertEscapes(out);
    }
    QRV_CATCH("CP3Parser::EndCreateRecord()")
}

std::vector<BYTE>& CP3Parser::InsertEscapes(std::vector<BYTE>& bytes) {
    QRV_TRY {
        if (bytes.size() <= 2)
            return bytes;
        const size_t last = bytes.size() - 1;
        size_t extra = 0;
        for (size_t i = 1; i < last; ++i)
            extra += NeedsEscape(bytes[i]) ? 1 : 0;
        if (extra == 0)
            return bytes;
        // Widened in place from the back, so every byte is read before its place is written.
        bytes.resize(bytes.size() + extra);
        size_t w = bytes.size() - 1;
        bytes[w--] = bytes[last];
        for (size_t r = last - 1; r >= 1; --r) {
            const BYTE b = bytes[r];
            if (NeedsEscape(b)) {
                bytes[w--] = static_cast<BYTE>(b + kEscapeOffset);
                bytes[w--] = CP3Record::kEscapeByte;
            } else {
                bytes[w--] = b;
            }
        }
        return bytes;
    }
    QRV_CATCH("CP3Parser::InsertEscapes()")
}

std::vector<BYTE>& CP3Parser::RemoveEscapes(std::vector<BYTE>& bytes) {
    QRV_TRY {
        if (bytes.size() <= 2)
            return bytes;
        const size_t last = bytes.size() - 1;
        // Most records carry no escape; the bytes before the first one stay where they are.
        const void* first = std::memchr(bytes.data() + 1, CP3Record::kEscapeByte, last - 1);
        if (first == nullptr)
            return bytes;
        size_t r = static_cast<size_t>(static_cast<const BYTE*>(first) - bytes.data());
        size_t w = r;
        while (r < last) {
            if (bytes[r] == CP3Record::kEscapeByte) {
                // The escaped byte is taken as it comes, even the end byte: a damaged record
                // then fails its checks instead of being guessed at.
                bytes[w++] = static_cast<BYTE>(bytes[r + 1] - kEscapeOffset);
                r += 2;
            } else {
                bytes[w++] = bytes[r++];
            }
        }
        if (r == last)
            bytes[w++] = bytes[last];
        bytes.resize(w);
        return bytes;
    }
    QRV_CATCH("CP3Parser::RemoveEscapes()")
}

void CP3Parser::DropPending(size_t count, const char* why) {
    QRV_TRY {
        m_receiveStart += count;
        TraceMessage("P3 parser dropped %u bytes: %s\r\n", count, why);
    }
    QRV_CATCH("CP3Parser::DropPending()")
}

void CP3Parser::CutRecord(size_t count) {
    QRV_TRY {
        auto record = std::make_unique<CP3Record>();
        std::vector<BYTE>& raw = record->GetRawBytes();
        const BYTE* span = m_receive.data() + m_receiveStart;
        // The record keeps these bytes: its fields read their values in them.
        raw.assign(span, span + count);
        // Consumed before the listener runs: it may call AddData itself.
        m_receiveStart += count;
        m_scanned = 0;
        RemoveEscapes(raw);
        const BOOL valid = record->ParseData(m_crc);
        if (!valid)
            return;
        m_queue.push_back(std::move(record));
        if (m_listener != nullptr)
            m_listener->OnRecordsAvailable(this);
    }
    QRV_CATCH("CP3Parser::CutRecord()")
}

void CP3Parser::AddData(const BYTE* bytes, DWORD count) {
    QRV_TRY {
        if (count > 0) {
            if (bytes == nullptr)
                ThrowQRVException("received bytes without a block");
            m_receive.insert(m_receive.end(), bytes, bytes + count);
        }
        // Pending bytes are always a start byte followed by record bytes: each turn drops bytes,
        // cuts one start-to-end span or waits for more.
        while (GetPendingSize() > 0) {
            const BYTE* base = m_receive.data() + m_receiveStart;
            size_t size = GetPendingSize();
            if (m_scanned == 0) {
                const void* start = std::memchr(base, CP3Record::kStartByte, size);
                if (start == nullptr) {
                    DropPending(size, "no start byte");
                    break;
                }
                const size_t noise = static_cast<size_t>(static_cast<const BYTE*>(start) - base);
                if (noise > 0) {
                    DropPending(noise, "before a start byte");
                    base += noise;
                    size -= noise;
                }
                m_scanned = 1;
            }
            size_t i = m_scanned;
            while (i < size && !IsFrameByte(base[i]))
                ++i;
            if (i == size) {
                m_scanned = size;
                if (size > kMaximumPending) {
                    DropPending(size, "no end byte within the largest record size");
                    m_scanned = 0;
                }
                break;
            }
            if (base[i] == CP3Record::kStartByte) {
                // A start byte never occurs inside a record: the one before lost its end byte.
                DropPending(i, "record without end byte");
                m_scanned = 1;
                continue;
            }
            CutRecord(i + 1);
        }
        if (m_receiveStart == m_receive.size())
            m_receive.clear();
        else if (m_receiveStart > 0)
            m_receive.erase(m_receive.begin(),
                            m_receive.begin() + static_cast<std::ptrdiff_t>(m_receiveStart));
        m_receiveStart = 0;
    }
    QRV_CATCH("CP3Parser::AddData()")
}

std::unique_ptr<CP3Record> CP3Parser::PopRecord() {
    QRV_TRY {
        if (m_queue.empty())
            return nullptr;
        std::unique_ptr<CP3Record> record = std::move(m_queue.front());
        m_queue.pop_front();
        return record;
    }
    QRV_CATCH("CP3Parser::PopRecord()")
}

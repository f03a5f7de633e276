/*
 * Grows, fills and reads back one byte block through a single position that writes and reads
 * share. Typed, counted, raw and record writes get their place from Room, which grows the block
 * through SetNewSize and Reallocate, or checks the capacity once auto-grow is off. The reads here
 * go through Take, which is bounded by the data length, not the capacity. Because the position is
 * shared, a caller who has written must call Reset or SetPosition before reading the bytes back.
 * Growth and SetSize replace the block, so pointers into it hold only until then.
 */
#include "kernel/KXBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "platform/Memory.h"

namespace {

// Lifts a small first step: a buffer made with 16 bytes grows straight to 32768 at its first
// overflow instead of through 32, 64, 128 and so on.
constexpr DWORD kMinimumGrowthStep = 32768;
// From this size a block is filled whole more often than not (a run's passings for its first
// listener from some 70,000 passings on, a backup), and its page faults cost more than the
// copying.
constexpr DWORD kHugePagesFrom = 4u << 20;

}  // namespace

// A size of 0 still allocates one byte, so a null result can only mean failure; the capacity stays
// 0 and the first byte written makes the buffer grow.
CKXBuffer::CKXBuffer(DWORD size) : m_capacity(size), m_growthStep(size) {
    // The C allocator, so that a receiver can fill GetData() directly; zeroed so that bytes a
    // caller skips over with SetPosition never carry old memory onto the wire.
    m_data = static_cast<BYTE*>(std::calloc(size == 0 ? 1 : size, 1));
    if (m_data == nullptr)
        throw std::bad_alloc();
}

// Auto-grow stays on: a write that fits lands in the lender's bytes, and one that does not goes to
// Reallocate, which copies them and leaves the lender's block unfreed.
CKXBuffer::CKXBuffer(BYTE* borrowed, DWORD length, EBorrow)
    : m_data(borrowed), m_capacity(length), m_growthStep(length), m_dataLength(length), m_ownsBlock(0) {}

CKXBuffer::CKXBuffer(CKXBuffer&& other) noexcept
    : m_data(other.m_data),
      m_offset(other.m_offset),
      m_capacity(other.m_capacity),
      m_growthStep(other.m_growthStep),
      m_dataLength(other.m_dataLength),
      m_autoGrow(other.m_autoGrow),
      m_ownsBlock(other.m_ownsBlock) {
    other.m_data = nullptr;
    other.m_offset = other.m_capacity = other.m_dataLength = 0;
    // The destructor then frees a null pointer, which does nothing, and with capacity 0 a later
    // growth copies nothing from it.
    other.m_ownsBlock = 1;
}

CKXBuffer::~CKXBuffer() {
    if (m_ownsBlock)
        std::free(m_data);
}

// `keep` must not exceed the old or the new capacity. The old block is freed last, so a failed
// allocation throws with the buffer unchanged; bytes after `keep` are 0.
void CKXBuffer::Reallocate(DWORD capacity, DWORD keep) {
    BYTE* block = static_cast<BYTE*>(std::calloc(capacity == 0 ? 1 : capacity, 1));
    if (block == nullptr)
        throw std::bad_alloc();
    // Asked for before the copy below starts touching the block's pages, as their page faults are
    // what it is meant to save.
    if (capacity >= kHugePagesFrom)
        platform::AdviseHugePages(block, capacity);
    if (keep != 0)
        std::memcpy(block, m_data, keep);
    if (m_ownsBlock)
        std::free(m_data);
    m_data = block;
    m_ownsBlock = 1;
    m_capacity = capacity;
}

// Copies before freeing, so `bytes` may lie inside the current block. malloc is enough because the
// body overwrites every byte the capacity counts.
void CKXBuffer::AssignBody(const BYTE* bytes, DWORD length) {
    BYTE* block = static_cast<BYTE*>(std::malloc(length == 0 ? 1 : length));
    if (block == nullptr)
        throw std::bad_alloc();
    if (length != 0)
        std::memcpy(block, bytes, length);
    if (m_ownsBlock)
        std::free(m_data);
    m_data = block;
    m_ownsBlock = 1;
    m_capacity = length;
    m_dataLength = length;
    m_offset = 0;
}

BYTE* CKXBuffer::GetData() {
    QRV_TRY {
        return m_data;
    }
    QRV_CATCH("CKXBuffer::GetData()")
}

void CKXBuffer::Reset() {
    QRV_TRY {
        m_offset = 0;
    }
    QRV_CATCH("CKXBuffer::Reset()")
}

DWORD CKXBuffer::SetPosition(DWORD offset) {
    QRV_TRY {
        // A growing buffer makes room at the next write; a fixed one cannot go past its block.
        if (!m_autoGrow && offset > m_capacity)
            throw std::out_of_range("position past a fixed buffer");
        DWORD previous = m_offset;
        m_offset = offset;
        return previous;
    }
    QRV_CATCH("CKXBuffer::SetPosition()")
}

// The end is summed in 64 bits: offset 0xFFFFFFF0 plus 32 would wrap to 16 in a DWORD and seem to
// fit. The data length only rises here, so overwriting earlier bytes does not cut off what follows
// them.
void CKXBuffer::SetNewSize(DWORD n) {
    QRV_TRY {
        UINT64 end = static_cast<UINT64>(m_offset) + n;
        if (end > 0xFFFFFFFFu)
            throw std::length_error("buffer past 4 GB");
        if (end > m_capacity) {
            // Doubling at each growth keeps the number of copies low for long bodies. A step of
            // 0x80000000 doubles to 0, which must be caught before it is used as a divisor.
            m_growthStep = m_growthStep < kMinimumGrowthStep ? kMinimumGrowthStep : m_growthStep * 2;
            if (m_growthStep == 0)
                throw std::length_error("growth step overflow");
            // Gives the next multiple strictly above `end`. In a new 1024-byte buffer, 8 bytes at
            // offset 1020 make end 1028 and step 32768, so capacity 32768; a later end of 32769
            // gives step and capacity 65536.
            UINT64 capacity = (end / m_growthStep + 1) * static_cast<UINT64>(m_growthStep);
            if (capacity > 0xFFFFFFFFu)
                throw std::length_error("buffer past 4 GB");
            // Keeps the whole old capacity, since bytes filled in through GetData may lie beyond
            // the data length.
            Reallocate(static_cast<DWORD>(capacity), m_capacity);
        }
        if (end > m_dataLength)
            m_dataLength = static_cast<DWORD>(end);
    }
    QRV_CATCH("CKXBuffer::SetNewSize()")
}

// Grows to exactly the needed end, with no rounding and the growth step untouched, and carries
// over only the bytes within the data length.
void CKXBuffer::Reserve(DWORD n) {
    QRV_TRY {
        const UINT64 end = static_cast<UINT64>(m_offset) + n;
        if (end > 0xFFFFFFFFu)
            throw std::length_error("buffer past 4 GB");
        if (m_autoGrow && end > m_capacity)
            Reallocate(static_cast<DWORD>(end), m_dataLength);
    }
    QRV_CATCH("CKXBuffer::Reserve()")
}

// The capacity is a multiple strictly above n: with step 1024, n = 1000 gives 1024 and n = 1024
// gives 2048. A step of 0 counts as 1 to avoid dividing by zero. Bytes between the old data and n
// read as 0.
void CKXBuffer::SetSize(DWORD n) {
    QRV_TRY {
        UINT64 step = m_growthStep == 0 ? 1 : m_growthStep;
        UINT64 capacity = (static_cast<UINT64>(n) / step + 1) * step;
        if (capacity > 0xFFFFFFFFu)
            throw std::length_error("buffer past 4 GB");
        DWORD keep = m_dataLength < capacity ? m_dataLength : static_cast<DWORD>(capacity);
        Reallocate(static_cast<DWORD>(capacity), keep);
        m_dataLength = n;
        m_autoGrow = 0;
        if (m_offset > m_capacity)
            m_offset = m_capacity;
    }
    QRV_CATCH("CKXBuffer::SetSize()")
}

// With auto-grow off the data length stays as SetSize fixed it. The offset is compared first so
// that the subtraction cannot wrap.
BYTE* CKXBuffer::Room(DWORD length) {
    if (m_autoGrow) {
        SetNewSize(length);
    } else if (m_offset > m_capacity || length > m_capacity - m_offset) {
        throw std::out_of_range("write past a fixed buffer");
    }
    // Must follow SetNewSize, which may have replaced m_data.
    BYTE* at = m_data + m_offset;
    m_offset += length;
    return at;
}

// A refused read leaves the position unmoved.
const BYTE* CKXBuffer::Take(DWORD length) {
    if (length > GetBytesLeft())
        throw std::out_of_range("read past the data");
    const BYTE* at = m_data + m_offset;
    m_offset += length;
    return at;
}

// The encoding is the same on any host: DWORD 258 is stored as 02 01 00 00.
#define QRV_BUFFER_WRITE(type, text)                                \
    CKXBuffer& CKXBuffer::operator<<(type value) {                  \
        QRV_TRY {                                                   \
            platform::StoreLittleEndian(Room(sizeof(type)), value); \
            return *this;                                           \
        }                                                           \
        QRV_CATCH(text)                                             \
    }
// The inline reads come here when the bytes are not there (Take throws).
#define QRV_BUFFER_READ(type, text)                                       \
    CKXBuffer& CKXBuffer::ReadPast(type& value) {                         \
        QRV_TRY {                                                         \
            value = platform::LoadLittleEndian<type>(Take(sizeof(type))); \
            return *this;                                                 \
        }                                                                 \
        QRV_CATCH(text)                                                   \
    }

// The operand's type alone selects the width, so a reader must use the type the writer used.
QRV_BUFFER_WRITE(BYTE, "CKXBuffer::operator<<(BYTE)")
QRV_BUFFER_WRITE(char, "CKXBuffer::operator<<(char)")
QRV_BUFFER_WRITE(WORD, "CKXBuffer::operator<<(WORD)")
QRV_BUFFER_WRITE(DWORD, "CKXBuffer::operator<<(DWORD)")
QRV_BUFFER_WRITE(int, "CKXBuffer::operator<<(int)")
QRV_BUFFER_WRITE(QRVTIME, "CKXBuffer::operator<<(QRVTIME)")
QRV_BUFFER_WRITE(double, "CKXBuffer::operator<<(double)")

QRV_BUFFER_READ(BYTE, "CKXBuffer::operator>>(BYTE)")
QRV_BUFFER_READ(WORD, "CKXBuffer::operator>>(WORD)")
QRV_BUFFER_READ(DWORD, "CKXBuffer::operator>>(DWORD)")
QRV_BUFFER_READ(int, "CKXBuffer::operator>>(int)")
QRV_BUFFER_READ(QRVTIME, "CKXBuffer::operator>>(QRVTIME)")
QRV_BUFFER_READ(double, "CKXBuffer::operator>>(double)")

#undef QRV_BUFFER_WRITE
#undef QRV_BUFFER_READ

void CKXBuffer::PutCounted(const void* bytes, size_t count) {
    // Keeps 4 + count within a DWORD; beyond that the cast below would cut the size and Room would
    // reserve too little.
    if (count > 0xFFFFFFFFu - 4)
        throw std::length_error("value past 4 GB");
    // One request covers count and bytes, so a refused write leaves no count without its body.
    // "abc" takes 7 bytes: 03 00 00 00 61 62 63.
    BYTE* at = Room(static_cast<DWORD>(4 + count));
    platform::StoreLittleEndian(at, static_cast<DWORD>(count));
    // An empty vector may give a null pointer, which memcpy must not receive.
    if (count != 0)
        std::memcpy(at + 4, bytes, count);
}

const BYTE* CKXBuffer::TakeCounted(DWORD& count) {
    // The count is checked against the bytes that are there before anything is allocated; a
    // refused read leaves the position where it was.
    DWORD start = m_offset;
    count = platform::LoadLittleEndian<DWORD>(Take(4));
    // A count of 10 with 6 bytes left is refused, and the position goes back over the 4 count
    // bytes.
    if (count > GetBytesLeft()) {
        m_offset = start;
        throw std::out_of_range("count past the data");
    }
    return Take(count);
}

CKXBuffer& CKXBuffer::operator<<(const std::string& value) {
    QRV_TRY {
        PutCounted(value.data(), value.size());
        return *this;
    }
    QRV_CATCH("CKXBuffer::operator<<(string)")
}

// Same layout as a string, so either type can read what the other wrote.
CKXBuffer& CKXBuffer::operator<<(const std::vector<BYTE>& value) {
    QRV_TRY {
        PutCounted(value.data(), value.size());
        return *this;
    }
    QRV_CATCH("CKXBuffer::operator<<(vector<BYTE>)")
}

// `value` is assigned only after the count has passed its check, so a refused read leaves it as it
// was.
CKXBuffer& CKXBuffer::operator>>(std::string& value) {
    QRV_TRY {
        DWORD count = 0;
        const BYTE* bytes = TakeCounted(count);
        value.assign(reinterpret_cast<const char*>(bytes), count);
        return *this;
    }
    QRV_CATCH("CKXBuffer::operator>>(string)")
}

CKXBuffer& CKXBuffer::operator>>(std::vector<BYTE>& value) {
    QRV_TRY {
        DWORD count = 0;
        const BYTE* bytes = TakeCounted(count);
        value.assign(bytes, bytes + count);
        return *this;
    }
    QRV_CATCH("CKXBuffer::operator>>(vector<BYTE>)")
}

// Writes no count, so the reader must know the length. `bytes` must not point into this buffer,
// because Room may free the block before the copy.
void CKXBuffer::WriteBytes(const void* bytes, DWORD length) {
    QRV_TRY {
        BYTE* at = Room(length);
        if (length != 0)
            std::memcpy(at, bytes, length);
    }
    QRV_CATCH("CKXBuffer::WriteBytes()")
}

void CKXBuffer::ReadBytes(void* bytes, DWORD length) {
    QRV_TRY {
        const BYTE* at = Take(length);
        if (length != 0)
            std::memcpy(bytes, at, length);
    }
    QRV_CATCH("CKXBuffer::ReadBytes()")
}

// Until the caller stores the record, the returned bytes hold whatever was in the block, and the
// data length already covers them when auto-grow is on.
BYTE* CKXBuffer::WriteRecord(DWORD length) {
    QRV_TRY {
        return Room(length);
    }
    QRV_CATCH("CKXBuffer::WriteRecord()")
}

// ReadRecord comes here only when too few bytes are left, so Take throws.
const BYTE* CKXBuffer::ReadRecordPast(DWORD length) {
    QRV_TRY {
        return Take(length);
    }
    QRV_CATCH("CKXBuffer::ReadRecord()")
}

// Replaces the step of 1024 set by the base. The first growth still adjusts it: 10000 becomes
// 32768, and 65536 becomes 131072.
CKXGrowBuffer::CKXGrowBuffer(DWORD growthStep) : CKXBuffer(1024) {
    SetGrowthStep(growthStep);
}

CKXGrowBuffer::~CKXGrowBuffer() = default;

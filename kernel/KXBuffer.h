// Growable byte block with a read/write position and typed little-endian writes and reads.
// Every record and message body of the system is written with it, in an order that writer and
// reader agree on; the encoding carries no tags and no padding.
//
// Ownership: the buffer owns its block (a derived reader may borrow one, see EBorrow). Threads: one thread at
// a time; buffers move between threads only through the guarded message queues.
//
// Reads never pass the data length: a short or hostile body (a count larger than the bytes
// left) throws a CQRVException* with the operation's trace text before anything is allocated.
// With auto-grow off (after SetSize), a write past the capacity or SetPosition past it throws.
// The reads of fixed size are inline: a client decodes rows by the ten thousand a second, and a
// call for every few bytes cost more than the bytes; a read that finds too few bytes goes out of
// line and throws as any read does.
#pragma once

#include <string>
#include <vector>

#include "platform/Coding.h"
#include "platform/Types.h"

class CKXBuffer {
public:
    // Allocates `size` bytes; capacity and growth step = size; data length 0; auto-grow on.
    explicit CKXBuffer(DWORD size);
    virtual ~CKXBuffer();

    CKXBuffer(const CKXBuffer&) = delete;
    CKXBuffer& operator=(const CKXBuffer&) = delete;

    BYTE* GetData();
    const BYTE* GetData() const { return m_data; }

    // Position to the start; the data length is unchanged.
    void Reset();
    // Moves the position to `offset` from the start and returns the previous offset.
    DWORD SetPosition(DWORD offset);
    // Makes room for n bytes at the position and extends the data length to cover them.
    void SetNewSize(DWORD n);
    // Fixes the data length at n, reallocates to a multiple of the growth step, auto-grow off.
    void SetSize(DWORD n);
    // Makes room for n bytes after the position in one step, the data length unchanged, so that
    // a large body of known size is not grown and copied again and again as it is written.
    // Nothing with auto-grow off.
    void Reserve(DWORD n);

    DWORD GetDataLength() const { return m_dataLength; }
    DWORD GetCapacity() const { return m_capacity; }
    DWORD GetGrowthStep() const { return m_growthStep; }
    DWORD GetOffset() const { return m_offset; }
    bool IsAutoGrow() const { return m_autoGrow != 0; }
    // Bytes between the position and the data length (0 when the position is past it).
    DWORD GetBytesLeft() const { return m_offset < m_dataLength ? m_dataLength - m_offset : 0; }

    CKXBuffer& operator<<(BYTE value);
    CKXBuffer& operator<<(char value);
    CKXBuffer& operator<<(WORD value);
    CKXBuffer& operator<<(DWORD value);
    CKXBuffer& operator<<(int value);
    CKXBuffer& operator<<(QRVTIME value);
    CKXBuffer& operator<<(double value);
    CKXBuffer& operator<<(const std::string& value);
    CKXBuffer& operator<<(const std::vector<BYTE>& value);

    CKXBuffer& operator>>(BYTE& value) { return Read(value); }
    CKXBuffer& operator>>(WORD& value) { return Read(value); }
    CKXBuffer& operator>>(DWORD& value) { return Read(value); }
    CKXBuffer& operator>>(int& value) { return Read(value); }
    CKXBuffer& operator>>(QRVTIME& value) { return Read(value); }
    CKXBuffer& operator>>(double& value) { return Read(value); }
    CKXBuffer& operator>>(std::string& value);
    CKXBuffer& operator>>(std::vector<BYTE>& value);

    // Raw bytes at the position, for file blocks and frames; bounded like the typed operations.
    void WriteBytes(const void* bytes, DWORD length);
    void ReadBytes(void* bytes, DWORD length);

    // A fixed-size record in one step, for records written and read by the thousand: room for
    // `length` bytes at the position, made as a write makes it (grown, or checked with auto-grow
    // off), or the `length` bytes there, checked as a read checks them; the position advances
    // past them. The caller stores or loads the bytes with the platform's little-endian coding.
    BYTE* WriteRecord(DWORD length);
    const BYTE* ReadRecord(DWORD length) {
        if (length > GetBytesLeft())
            return ReadRecordPast(length);
        const BYTE* at = m_data + m_offset;
        m_offset += length;
        return at;
    }

protected:
    enum class EBorrow { kBorrow };
    // Reads `length` bytes that the caller keeps alive and in place for the buffer's life,
    // without a copy or a block of its own: the position at the start, the data length and
    // capacity `length`. A write that needs more room moves the data into a block of its own.
    CKXBuffer(BYTE* borrowed, DWORD length, EBorrow);
    // Takes the other's block and values; the other is left empty.
    CKXBuffer(CKXBuffer&& other) noexcept;

    void SetGrowthStep(DWORD step) { m_growthStep = step; }
    // Replaces the block by exactly `length` bytes copied from `bytes`: capacity = data length
    // = length, position at the start; growth step and auto-grow stay.
    void AssignBody(const BYTE* bytes, DWORD length);

private:
    template <class T>
    CKXBuffer& Read(T& value) {
        if (sizeof(T) > GetBytesLeft())
            return ReadPast(value);
        value = platform::LoadLittleEndian<T>(m_data + m_offset);
        m_offset += sizeof(T);
        return *this;
    }
    // The reads that find fewer bytes than they need (they throw with the operation's trace).
    CKXBuffer& ReadPast(BYTE& value);
    CKXBuffer& ReadPast(WORD& value);
    CKXBuffer& ReadPast(DWORD& value);
    CKXBuffer& ReadPast(int& value);
    CKXBuffer& ReadPast(QRVTIME& value);
    CKXBuffer& ReadPast(double& value);
    const BYTE* ReadRecordPast(DWORD length);
    // Makes room for a write of `length` bytes (or checks the room with auto-grow off) and
    // returns where it goes; the caller stores the bytes and the position advances.
    BYTE* Room(DWORD length);
    // Checks that `length` bytes are left before the data length and returns where they are;
    // the position advances past them.
    const BYTE* Take(DWORD length);
    // A DWORD count and the bytes, made room for in one step; and its bounded reader.
    void PutCounted(const void* bytes, size_t count);
    const BYTE* TakeCounted(DWORD& count);
    void Reallocate(DWORD capacity, DWORD keep);

    BYTE* m_data = nullptr;
    DWORD m_offset = 0;  // the position, as a distance from the block start
    DWORD m_capacity = 0;
    DWORD m_growthStep = 0;
    DWORD m_dataLength = 0;
    BOOL m_autoGrow = 1;
    // 0 while the data is a borrowed block (never freed here).
    BOOL m_ownsBlock = 1;
};

// A buffer for larger blocks (backups, upload tables, feed pages): starts with 1024 bytes and
// the growth step its creator gives until the first growth.
class CKXGrowBuffer : public CKXBuffer {
public:
    explicit CKXGrowBuffer(DWORD growthStep);
    ~CKXGrowBuffer() override;
};

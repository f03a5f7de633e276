// CDMPassing: the data manager's form of one passing, the shared passing record that reads and
// writes itself as one fixed-size record of the passing file "Passings.data". A record's index in
// the file is its passing id; the file itself (header, positions, conversion) is CDMPassingList.
//
// Record of the current file version 3.0.2, 47 bytes, little-endian, back to back:
//   0 passing id (4)         17 decoder-clock time (8)    41 hits (2)
//   4 kind byte (1)          25 UTC time (8)              43 strength (2)
//   5 decoder passing nr (4) 33 timebase offset (8)       45 passing bits (1)
//   9 decoder id (4)                                      46 noise (1)
//  13 transponder (4, all 32 bits)
// On disk the passing bits come before the noise; in the message form the noise comes first.
// Time of day, timeline number, competitor id and calculated bits are not stored: they are
// derived again whenever a passing is read.
//
// Older records (read only, for the one-time conversion of an old passing file):
//   below 2.0.0  25 bytes  id 4, day value 4, decoder id 1, transponder 4, time of day 4
//                          (100 us), hits 2, strength 2, passing bits 1, ignored 1, old flag
//                          code 1, old status bits 1
//   2.0.x        23 bytes  id 4, day value 4, kind 1, decoder id 1, transponder 4, time of day 4,
//                          hits 2, strength 2, old passing bits 1
//   2.1 - 2.x    23 bytes  id 4, kind 1, decoder id 1, transponder 4, decoder-clock time 8,
//                          hits 2, strength 2, passing bits 1
//   3.0.0        35 bytes  id 4, kind 1, decoder id 4, transponder 4, decoder-clock time 8,
//                          timebase offset 8, hits 2, strength 2, passing bits 1, noise 1
//   3.0.1        39 bytes  as 3.0.0 with the decoder passing number (4) after the kind byte
// A day value counts seconds since 1970 of which only whole days count; with a time of day in
// units of 100 us it gives the decoder-clock time. Fields an old layout lacks keep the defaults of
// a new passing (UTC time and timebase offset 0 before 3.0.0).
//
// Readers do not check how much the buffer holds beyond the buffer's own bounds: the caller
// loads whole records. Threads: the data manager's module thread.
#pragma once

#include "datamodel/BasePassing.h"
#include "platform/Types.h"

class CKXBuffer;

// Calculated bits, derived from a passing and the timeline it was counted on.
inline constexpr BYTE kCalculatedDecoderFlag = 0x01;
inline constexpr BYTE kCalculatedWeakSignal = 0x02;      // transponder margin below 60
inline constexpr BYTE kCalculatedVeryWeakSignal = 0x04;  // transponder margin below 30
inline constexpr BYTE kCalculatedInPit = 0x08;
inline constexpr BYTE kCalculatedPitMark1 = 0x10;
inline constexpr BYTE kCalculatedPitMark2 = 0x20;
inline constexpr BYTE kCalculatedLapCounter = 0x40;

class CDMPassing : public CBasePassing {
public:
    explicit CDMPassing(DWORD passingId);
    ~CDMPassing() override;
    // Copies every field, the derived ones included.
    CDMPassing(const CDMPassing&) = default;
    CDMPassing& operator=(const CDMPassing&) = default;

    // Size of one passing in a message (a message for n passings takes n * 61 + 8 bytes).
    static DWORD MessageSize();
    // Size of one record of the current passing file.
    static DWORD DiskSize();
    static DWORD DiskSize_pre20();
    static DWORD DiskSize_20();
    static DWORD DiskSize_pre30();
    static DWORD DiskSize_300();
    static DWORD DiskSize_301();

    // One current record at the buffer's position; the position advances by 47.
    void Read(CKXBuffer& buffer);
    // Appends the 47-byte record.
    void Write(CKXBuffer& buffer) const;

    void Read_pre20(CKXBuffer& buffer);
    void Read_20(CKXBuffer& buffer);
    void Read_pre30(CKXBuffer& buffer);
    void Read_300(CKXBuffer& buffer);
    void Read_301(CKXBuffer& buffer);

    // Derives the calculated bits from the passing and the flags of its timeline (0: none).
    void SetCalculatedBits(BYTE timelineFlags);
    // Calculated bits := passing bits (a passing without a run; the flag state of a flag passing).
    void SetCalculatedBits();
    // For a flag passing, passing bits := calculated bits, so the flag state a console set is
    // stored; other kinds are left alone.
    void SetPassingBits();

    BYTE GetPassingBits() const { return m_status; }
    BYTE GetCalculatedBits() const { return m_derived; }

    // What a run sets when it places a passing on a timeline of its track and gives it to one of
    // its competitors.
    void SetDecoderID(DWORD id) { m_decoderId = id; }
    void SetPassingBits(BYTE bits) { m_status = bits; }
    void SetTransponderNr(DWORD transponder) { m_transponder = transponder; }
    void SetDecoderRTCTime(QRVTIME time) { m_decoderRtcTime = time; }
    void SetDecoderUTCTime(QRVTIME time) { m_decoderUtcTime = time; }
    void SetTimelineID(BYTE id) { m_timelineId = id; }
    // 0xFFFFFFFF: no competitor.
    void SetCompetitorID(DWORD id) { m_competitorId = static_cast<int>(id); }

    // In memory only, never stored or sent: a restored passing of a numbering its decoder has
    // left since (CDMPassingStore).
    bool IsOfEarlierNumbering() const { return m_ofEarlierNumbering; }
    void SetOfEarlierNumbering(bool earlier) { m_ofEarlierNumbering = earlier; }

private:
    // The fields older layouts do not hold, back to the defaults of a new passing.
    void ClearNewerFields();

    bool m_ofEarlierNumbering = false;
};

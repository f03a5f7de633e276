// One detection at the track: a transponder over a timing loop, a photocell beam, a manual
// passing keyed in by an operator, or a flag given by race control.
//
// CBasePassing is the read-only form that writes itself to a kernel message, reads itself back
// and derives its time of day; CModifyPassing is the editable form a program fills and hands to
// the server. On the server the passing id is the record's index in the passing file.
//
// Wire form (61 bytes, little-endian): id DWORD, kind byte, transponder DWORD (raw), time of
// day QRVTIME, hits WORD, strength WORD, noise BYTE, status BYTE, timeline id BYTE, competitor
// id int, derived bits BYTE, decoder passing number DWORD, decoder id DWORD, decoder RTC time,
// decoder UTC time, timebase offset (QRVTIME each). The reader starts after the id, which the
// caller reads to construct the record.
//
// Ownership: owns nothing; the lists that hold passings own them. Threads: one at a time.
#pragma once

#include "platform/Types.h"

class CKXBuffer;

// Kind byte: bit 0 deleted, bit 1 invalid, bits 2-4 the kind.
inline constexpr BYTE kPassingDeleted = 0x01;
inline constexpr BYTE kPassingInvalid = 0x02;
inline constexpr int kPassingKindShift = 2;
inline constexpr BYTE kPassingKindMask = 0x1C;
inline constexpr BYTE kPassingKindTransponder = 0;
inline constexpr BYTE kPassingKindPhotocell1 = 1;
inline constexpr BYTE kPassingKindPhotocell2 = 2;
inline constexpr BYTE kPassingKindManual = 3;
inline constexpr BYTE kPassingKindFlag = 4;

// The transponder number proper; the top three bits are not part of it.
inline constexpr DWORD kTransponderMask = 0x1FFFFFFF;
// A timeline id that names no timeline.
inline constexpr BYTE kNoTimeline = 0xFF;

class CBasePassing {
public:
    // Size of the record with its id, as PassingToMessage writes it.
    static constexpr DWORD kMessageSize = 61;

    explicit CBasePassing(DWORD id);
    virtual ~CBasePassing();
    CBasePassing(const CBasePassing&) = default;
    CBasePassing& operator=(const CBasePassing&) = default;

    // Appends the 61-byte record at the write position.
    CKXBuffer& PassingToMessage(CKXBuffer& message) const;
    // Reads the 57 bytes after the id. A short message throws and leaves the record as it was.
    CKXBuffer& MessageToPassing(CKXBuffer& message);

    // Time of day = decoder RTC time + offset, or with `useUtc` decoder UTC time + offset
    // (0 when the decoder had no UTC time).
    void CalculateTimeOfDay(bool useUtc);
    // Masked to 29 bits unless `raw` or the value is 0xFFFFFFFF (no transponder).
    DWORD GetTransponderNr(bool raw = false) const;

    DWORD GetPassingID() const { return m_passingId; }
    void SetPassingID(DWORD id) { m_passingId = id; }
    BYTE GetKindByte() const { return m_kind; }
    BYTE GetKind() const { return static_cast<BYTE>((m_kind & kPassingKindMask) >> kPassingKindShift); }
    bool IsDeleted() const { return (m_kind & kPassingDeleted) != 0; }
    bool IsInvalid() const { return (m_kind & kPassingInvalid) != 0; }
    DWORD GetDecoderPassingNr() const { return m_decoderPassingNr; }
    DWORD GetDecoderID() const { return m_decoderId; }
    QRVTIME GetTimeOfDay() const { return m_timeOfDay; }
    WORD GetHits() const { return m_hits; }
    WORD GetStrength() const { return m_strength; }
    BYTE GetNoise() const { return m_noise; }
    BYTE GetStatus() const { return m_status; }
    QRVTIME GetDecoderRTCTime() const { return m_decoderRtcTime; }
    QRVTIME GetDecoderUTCTime() const { return m_decoderUtcTime; }
    INT64 GetTimebaseOffset() const { return m_timebaseOffset; }
    BYTE GetTimelineID() const { return m_timelineId; }
    int GetCompetitorID() const { return m_competitorId; }
    BYTE GetDerivedBits() const { return m_derived; }

protected:
    // Widest first: a running run holds every passing in memory two or three times over, and
    // this order leaves no padding between the fields (72 bytes with the virtual table pointer).
    QRVTIME m_timeOfDay = 0;
    QRVTIME m_decoderRtcTime = 0;
    QRVTIME m_decoderUtcTime = 0;
    INT64 m_timebaseOffset = 0;
    DWORD m_passingId;
    DWORD m_decoderPassingNr = 0;
    DWORD m_decoderId = 0;
    DWORD m_transponder = 0;
    int m_competitorId = -1;
    WORD m_hits = 0;
    WORD m_strength = 0;
    BYTE m_kind = 0;
    BYTE m_noise = 0;
    // Kinds 0-3: bit 0 the decoder's mark, bits 1-3 the loop number << 1. Flags: the flag code
    // (bits 0-2 colour, bits 3-5 kind).
    BYTE m_status = 0;
    BYTE m_timelineId = kNoTimeline;
    // Set by the server when it assigns the passing to a run; carried unchanged elsewhere.
    BYTE m_derived = 0;
};

class CModifyPassing : public CBasePassing {
public:
    // Passing id 0, all other defaults.
    CModifyPassing();
    ~CModifyPassing() override;
    CModifyPassing(const CModifyPassing&) = default;
    CModifyPassing& operator=(const CModifyPassing&) = default;
    CModifyPassing& operator=(const CBasePassing& passing) {
        CBasePassing::operator=(passing);
        return *this;
    }

    // Both decoder times become `time`, the offset 0; the stored time of day follows only at
    // the next CalculateTimeOfDay.
    void SetTimeOfDay(QRVTIME time);

    void SetKindByte(BYTE kind) { m_kind = kind; }
    void SetDecoderPassingNr(DWORD number) { m_decoderPassingNr = number; }
    void SetDecoderID(DWORD id) { m_decoderId = id; }
    void SetTransponderNr(DWORD transponder) { m_transponder = transponder; }
    void SetHits(WORD hits) { m_hits = hits; }
    void SetStrength(WORD strength) { m_strength = strength; }
    void SetNoise(BYTE noise) { m_noise = noise; }
    void SetStatus(BYTE status) { m_status = status; }
    void SetDecoderUTCTime(QRVTIME time) { m_decoderUtcTime = time; }
    void SetDecoderRTCTime(QRVTIME time) { m_decoderRtcTime = time; }
    void SetTimebaseOffset(INT64 offset) { m_timebaseOffset = offset; }
    void SetTimelineID(BYTE id) { m_timelineId = id; }
    void SetCompetitorID(int id) { m_competitorId = id; }
    void SetDerivedBits(BYTE bits) { m_derived = bits; }
};

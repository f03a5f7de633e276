/*
 * Turns passings into fixed-size file records and back, and derives their calculated bits. Five
 * further readers take the layouts of older files into the same members, zeroing what a layout
 * lacks, so that Write can then store the passing in the current form. The calculated bits are not
 * part of any record and have to be derived after reading, through one of the SetCalculatedBits
 * forms. SetPassingBits without an argument goes the other way for flag passings and has to run
 * before Write for a changed flag state to be stored.
 */
#include "server/datamanager/DMPassing.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace {

// The current record: id, kind, decoder passing number, decoder id, transponder, RTC and UTC
// times, timebase offset, hits, strength, status, noise.
constexpr DWORD kDiskRecordSize = 4 + 1 + 4 + 4 + 4 + 8 + 8 + 8 + 2 + 2 + 1 + 1;

constexpr INT64 kSecondsPerDay = 86400;
constexpr INT64 kMicrosecondsPerDay = 86400000000LL;

// Old records keep a day value in seconds (only whole days count) and a time of day in units of
// 100 microseconds.
QRVTIME OldTime(DWORD dayValue, DWORD timeOfDay) {
    // The division comes first and drops the part of a day: day value 90000 gives 1 day,
    // 86400000000 microseconds. A time of day of 36000000 adds one hour, 3600000000. Both casts
    // come before the multiplications, which would overflow 32 bits.
    return static_cast<INT64>(dayValue) / kSecondsPerDay * kMicrosecondsPerDay +
           static_cast<INT64>(timeOfDay) * 100;
}

// Flag state that an old flag code stands for; codes without one keep the passing bits.
BYTE OldFlagState(BYTE code, BYTE passingBits) {
    // A table and not a shift: 4 gives 0x10 while 5 gives 0x08. Code 8 clears the state, whereas 7
    // falls to the default and keeps the passing bits.
    switch (code) {
        case 1:
            return 0x01;
        case 2:
            return 0x02;
        case 3:
            return 0x04;
        case 4:
            return 0x10;
        case 5:
            return 0x08;
        case 6:
            return 0x20;
        case 8:
            return 0x00;
        default:
            return passingBits;
    }
}

// Matches whole values, not single bits: 12 becomes 0x18, but 5 is returned as 5 although 4 alone
// would become 0x08.
BYTE OldPassingBits(BYTE old) {
    switch (old) {
        case 3:
            return 0x04;
        case 4:
            return 0x08;
        case 8:
            return 0x10;
        case 12:
            return 0x18;
        default:  // 0, 1 and 2 map to themselves, and so does every value without a meaning
            return old;
    }
}

}  // namespace

CDMPassing::CDMPassing(DWORD passingId) : CBasePassing(passingId) {}

CDMPassing::~CDMPassing() = default;

DWORD CDMPassing::MessageSize() {
    QRV_TRY {
        return kMessageSize;
    }
    QRV_CATCH("CDMPassing::MessageSize()")
}

// Written out apart from kDiskRecordSize, so a change of the record layout has to touch both.
DWORD CDMPassing::DiskSize() {
    QRV_TRY {
        return 47;
    }
    QRV_CATCH("CDMPassing::DiskSize()")
}

DWORD CDMPassing::DiskSize_pre20() {
    QRV_TRY {
        return 25;
    }
    QRV_CATCH("CDMPassing::DiskSize_pre20()")
}

DWORD CDMPassing::DiskSize_20() {
    QRV_TRY {
        return 23;
    }
    QRV_CATCH("CDMPassing::DiskSize_20()")
}

// Same size as the 2.0 record but another layout, so the record size cannot tell the two apart;
// the file version has to choose the reader.
DWORD CDMPassing::DiskSize_pre30() {
    QRV_TRY {
        return 23;
    }
    QRV_CATCH("CDMPassing::DiskSize_pre30()")
}

DWORD CDMPassing::DiskSize_300() {
    QRV_TRY {
        return 35;
    }
    QRV_CATCH("CDMPassing::DiskSize_300()")
}

DWORD CDMPassing::DiskSize_301() {
    QRV_TRY {
        return 39;
    }
    QRV_CATCH("CDMPassing::DiskSize_301()")
}

// Offsets must match Write byte for byte. The calculated bits keep their earlier value until they
// are derived again.
void CDMPassing::Read(CKXBuffer& buffer) {
    QRV_TRY {
        // Loading a run reads this for every stored passing: one bounded step for the fixed-size
        // record, then plain loads, instead of a checked read per field.
        const BYTE* record = buffer.ReadRecord(kDiskRecordSize);
        m_passingId = platform::LoadDword(record);
        m_kind = record[4];
        m_decoderPassingNr = platform::LoadDword(record + 5);
        m_decoderId = platform::LoadDword(record + 9);
        m_transponder = platform::LoadDword(record + 13);
        m_decoderRtcTime = static_cast<QRVTIME>(platform::LoadQword(record + 17));
        m_decoderUtcTime = static_cast<QRVTIME>(platform::LoadQword(record + 25));
        m_timebaseOffset = static_cast<INT64>(platform::LoadQword(record + 33));
        m_hits = platform::LoadWord(record + 41);
        m_strength = platform::LoadWord(record + 43);
        m_status = record[45];
        m_noise = record[46];
    }
    QRV_CATCH("CDMPassing::Read()")
}

// The casts to unsigned keep the bit pattern, so a negative timebase offset survives: -1 is stored
// as eight 0xFF bytes and Read casts it back to -1.
void CDMPassing::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        BYTE* record = buffer.WriteRecord(kDiskRecordSize);
        platform::StoreDword(record, m_passingId);
        record[4] = m_kind;
        platform::StoreDword(record + 5, m_decoderPassingNr);
        platform::StoreDword(record + 9, m_decoderId);
        platform::StoreDword(record + 13, m_transponder);
        platform::StoreQword(record + 17, static_cast<UINT64>(m_decoderRtcTime));
        platform::StoreQword(record + 25, static_cast<UINT64>(m_decoderUtcTime));
        platform::StoreQword(record + 33, static_cast<UINT64>(m_timebaseOffset));
        platform::StoreWord(record + 41, m_hits);
        platform::StoreWord(record + 43, m_strength);
        record[45] = m_status;
        record[46] = m_noise;
    }
    QRV_CATCH("CDMPassing::Write()")
}

// Needed when one object reads several records: without it, values of the previous passing would
// remain in members the old layout does not fill. Read_300 and Read_301 zero their missing fields
// themselves, as their records do hold a noise and a timebase offset.
void CDMPassing::ClearNewerFields() {
    m_decoderPassingNr = 0;
    m_noise = 0;
    m_decoderUtcTime = 0;
    m_timebaseOffset = 0;
}

// The chain of reads is the record layout, and each variable's type sets how many bytes are taken.
// That is why the decoder id goes through a BYTE: reading into m_decoderId directly would take
// four bytes.
void CDMPassing::Read_pre20(CKXBuffer& buffer) {
    QRV_TRY {
        DWORD day = 0;
        DWORD timeOfDay = 0;
        BYTE decoder = 0;
        BYTE ignored = 0;
        BYTE flagCode = 0;
        BYTE status = 0;
        buffer >> m_passingId >> day >> decoder >> m_transponder >> timeOfDay >> m_hits >> m_strength >>
            m_status >> ignored >> flagCode >> status;
        ClearNewerFields();
        m_decoderId = decoder;
        m_decoderRtcTime = OldTime(day, timeOfDay);
        m_kind = 0;
        if (flagCode != 0) {
            // The passing bits were read before this point because OldFlagState falls back on
            // them. Flag code 3 with old status 0x02 gives passing bits 0x04 and, after the OR
            // below, kind 0x11.
            m_kind = 0x10;
            m_status = OldFlagState(flagCode, m_status);
        }
        // ORed, not replaced: a flag code together with a kind status gives a kind above 4,
        // exactly as such files were always read.
        if (status & 0x02)
            m_kind |= 0x01;
        if (status & 0x04)
            m_kind |= 0x04;
        if (status & 0x08)
            m_kind |= 0x08;
        if (status & 0x10)
            m_kind |= 0x0C;
        if (status & 0x20)
            m_kind |= 0x02;
    }
    QRV_CATCH("CDMPassing::Read_pre20()")
}

// Here the kind is stored as such and needs no rebuilding from status bits; only the time and the
// passing bits are translated.
void CDMPassing::Read_20(CKXBuffer& buffer) {
    QRV_TRY {
        DWORD day = 0;
        DWORD timeOfDay = 0;
        BYTE decoder = 0;
        BYTE oldBits = 0;
        buffer >> m_passingId >> day >> m_kind >> decoder >> m_transponder >> timeOfDay >> m_hits >>
            m_strength >> oldBits;
        ClearNewerFields();
        m_decoderId = decoder;
        m_decoderRtcTime = OldTime(day, timeOfDay);
        m_status = OldPassingBits(oldBits);
    }
    QRV_CATCH("CDMPassing::Read_20()")
}

// The time is already a full eight-byte value, so OldTime is not used, and the passing bits are
// taken over as they are.
void CDMPassing::Read_pre30(CKXBuffer& buffer) {
    QRV_TRY {
        BYTE decoder = 0;
        buffer >> m_passingId >> m_kind >> decoder >> m_transponder >> m_decoderRtcTime >> m_hits >>
            m_strength >> m_status;
        ClearNewerFields();
        m_decoderId = decoder;
    }
    QRV_CATCH("CDMPassing::Read_pre30()")
}

void CDMPassing::Read_300(CKXBuffer& buffer) {
    QRV_TRY {
        buffer >> m_passingId >> m_kind >> m_decoderId >> m_transponder >> m_decoderRtcTime >>
            m_timebaseOffset >> m_hits >> m_strength >> m_status >> m_noise;
        m_decoderPassingNr = 0;
        m_decoderUtcTime = 0;
    }
    QRV_CATCH("CDMPassing::Read_300()")
}

void CDMPassing::Read_301(CKXBuffer& buffer) {
    QRV_TRY {
        buffer >> m_passingId >> m_kind >> m_decoderPassingNr >> m_decoderId >> m_transponder >>
            m_decoderRtcTime >> m_timebaseOffset >> m_hits >> m_strength >> m_status >> m_noise;
        m_decoderUtcTime = 0;
    }
    QRV_CATCH("CDMPassing::Read_301()")
}

// Starts afresh from the decoder flag, so marks from an earlier timeline do not linger.
void CDMPassing::SetCalculatedBits(BYTE timelineFlags) {
    QRV_TRY {
        BYTE bits = m_status & kCalculatedDecoderFlag;
        if (GetKind() == kPassingKindTransponder) {
            // Unsigned on purpose: a noise above the strength gives a huge margin and no mark.
            DWORD margin = static_cast<DWORD>(m_strength) - static_cast<DWORD>(m_noise);
            // Two separate tests, so a very weak signal carries both marks: strength 100 with
            // noise 80 gives margin 20 and sets 0x06. Margin 30 sets only the weak mark, margin 60
            // none.
            if (margin < 30)
                bits |= kCalculatedVeryWeakSignal;
            if (margin < 60)
                bits |= kCalculatedWeakSignal;
        }
        if (timelineFlags != 0) {
            // The pit marks count only together with the pit flag: 0x18 alone sets nothing. The
            // lap counter flag is independent, so 0x0E gives 0x08, 0x10 and 0x40, together 0x58.
            if (timelineFlags & 0x04) {
                bits |= kCalculatedInPit;
                if (timelineFlags & 0x08)
                    bits |= kCalculatedPitMark1;
                if (timelineFlags & 0x10)
                    bits |= kCalculatedPitMark2;
            }
            if (timelineFlags & 0x02)
                bits |= kCalculatedLapCounter;
        }
        m_derived = bits;
    }
    QRV_CATCH("CDMPassing::SetCalculatedBits(...)")
}

// Copies all bits unmasked, replacing any signal or pit marks derived before.
void CDMPassing::SetCalculatedBits() {
    QRV_TRY {
        m_derived = m_status;
    }
    QRV_CATCH("CDMPassing::SetCalculatedBits()")
}

// Limited to flags because for a transponder passing the copy would put signal and pit marks into
// the stored passing bits.
void CDMPassing::SetPassingBits() {
    QRV_TRY {
        if (GetKind() == kPassingKindFlag)
            m_status = m_derived;
    }
    QRV_CATCH("CDMPassing::SetPassingBits()")
}

/*
 * Moves a lap row between its fields and the wire record, supplies the texts a console shows for
 * it, and edits the flag word of the operator's copies. The row's kind, its states and the flag
 * colour share that one word, so each setter replaces its own bits and keeps the rest. Competitor
 * and display text are local and stay out of the record.
 */
#include "client/RMLapViewRow.h"

#include "datamodel/BaseCompetitor.h"
#include "datamodel/LapRowWire.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

// The lap view's pool aligns its rows for 8 bytes.
static_assert(alignof(CRMLapViewRow) <= 8 && alignof(CRMModifyLapViewRow) <= 8);

namespace {

// With flags 0x0C, switching bit 0x02 on gives 0x0E and switching bit 0x04 off gives 0x08.
DWORD WithBit(DWORD flags, DWORD bit, bool on) {
    return on ? (flags | bit) : (flags & ~bit);
}

}  // namespace

void CRMLapViewRow::ViewRowToMessage(CKXBuffer& message) const {
    QRV_TRY {
        SLapRowWire wire;
        wire.passingId = static_cast<int>(m_id);
        wire.competitorId = static_cast<int>(m_competitorId);
        wire.transponder = m_transponder;
        wire.timeline = m_timeline;
        wire.flags = m_flags;
        wire.lap = m_lap;
        wire.leadLap = m_leaderLap;
        wire.lapTime = m_lapTime;
        wire.passingTime = m_passingTime;
        wire.elapsedTime = m_elapsedTime;
        wire.photocellTime = m_photocellTime;
        wire.hits = m_hits;
        wire.strength = m_strength;
        wire.noise = m_noise;
        wire.ToMessage(message);
    }
    QRV_CATCH("CRMLapViewRow::ViewRowToMessage()")
}

// The row id is not touched, so the caller must have read it from the message and set it on a new
// row.
void CRMLapViewRow::MessageToViewRow(CKXBuffer& message) {
    QRV_TRY {
        // Read whole into a scratch record first: a record cut short leaves the row as it was.
        SLapRowWire wire;
        wire.FromMessageAfterId(message);
        m_competitorId = static_cast<DWORD>(wire.competitorId);
        m_transponder = wire.transponder;
        m_timeline = wire.timeline;
        m_flags = wire.flags;
        m_lap = static_cast<WORD>(wire.lap);
        m_leaderLap = static_cast<WORD>(wire.leadLap);
        m_lapTime = wire.lapTime;
        m_passingTime = wire.passingTime;
        m_elapsedTime = wire.elapsedTime;
        m_photocellTime = wire.photocellTime;
        m_hits = wire.hits;
        m_strength = wire.strength;
        m_noise = wire.noise;
    }
    QRV_CATCH("CRMLapViewRow::MessageToViewRow()")
}

// A text of 40 characters keeps its first 31; a shorter one is kept whole, as substr stops at the
// end.
void CRMLapViewRow::SetAlternative(const std::string& text) {
    QRV_TRY {
        m_alternative = text.substr(0, kAlternativeLength);
    }
    QRV_CATCH("CRMLapViewRow::SetAlternative()")
}

std::string CRMLapViewRow::GetNumber() const {
    QRV_TRY {
        return m_competitor != nullptr ? m_competitor->GetNumber() : std::string();
    }
    QRV_CATCH("CRMLapViewRow::GetNumber()")
}

// The display text counts only while there is no competitor, which is why the lap view clears the
// pointer for placeholders.
std::string CRMLapViewRow::GetName() const {
    QRV_TRY {
        return m_competitor != nullptr ? m_competitor->GetCombinedName(m_transponder) : m_alternative;
    }
    QRV_CATCH("CRMLapViewRow::GetName()")
}

bool CRMLapViewRow::IsManual() const {
    return GetRowKind() == SLapRowWire::kRowManual;
}

bool CRMLapViewRow::IsPhotoCell() const {
    const int kind = GetRowKind();
    return kind == SLapRowWire::kRowPhotocell || kind == SLapRowWire::kRowPhotocell2;
}

bool CRMLapViewRow::IsUnrelated() const {
    return m_competitor == nullptr || m_competitor->GetCarRegistration().empty();
}

// The base assignment overwrites all fields, so competitor and text are put aside and restored. It
// has to be named with its class: a plain assignment of row would call this operator again without
// end.
CRMModifyLapViewRow& CRMModifyLapViewRow::operator=(const CRMLapViewRow& row) {
    QRV_TRY {
        if (&row == this)
            return *this;
        CBaseCompetitor* competitor = m_competitor;
        std::string alternative = std::move(m_alternative);
        CRMLapViewRow::operator=(row);
        m_competitor = competitor;
        m_alternative = std::move(alternative);
        return *this;
    }
    QRV_CATCH("CRMModifyLapViewRow::operator=()")
}

void CRMModifyLapViewRow::SetDeleted(bool on) {
    m_flags = WithBit(m_flags, SLapRowWire::kDeleted, on);
}

void CRMModifyLapViewRow::SetInvalid(bool on) {
    m_flags = WithBit(m_flags, SLapRowWire::kInvalid, on);
}

// Clears bits 2 to 4 and writes 3 there: flags 0x15 become 0x0D, with bit 0 kept.
void CRMModifyLapViewRow::SetManualPassing() {
    m_flags = (m_flags & ~DWORD{0x1C}) | 0x0C;
}

// Same field, value 4: flags 0x0D become 0x11.
void CRMModifyLapViewRow::SetFlagPassing() {
    m_flags = (m_flags & ~DWORD{0x1C}) | 0x10;
}

void CRMModifyLapViewRow::SetInPit(bool on) {
    m_flags = WithBit(m_flags, SLapRowWire::kInPit, on);
}

// Colour 2 with kind 1 gives 0x20000 | 0x80000 = 0xA0000. A value over 7 loses its upper bits, so
// colour 9 is stored as 1 and cannot spill into the kind.
void CRMModifyLapViewRow::SetFlagState(int colour, int kind) {
    m_flags = (m_flags & ~SLapRowWire::kFlagStateMask) | ((static_cast<DWORD>(colour) & 7) << 16) |
              ((static_cast<DWORD>(kind) & 7) << 19);
}

// CRMLapViewRow: one lap row of a run as a console holds it (a passing of a transponder, a
// photocell or a manual entry, or a flag of race control) with what the server's result table
// computed for it and the decoder's reading; CRMModifyLapViewRow: the operator's editable copy
// (a new flag or manual passing, or a corrected row) that the lap view sends back.
//
// Record on the wire: the 58-byte lap row of datamodel/LapRowWire.h, row id first. The
// competitor and the display text belong to the console and are never sent.
//
// Ownership: the lap view owns its rows (in its pool, CRMRowPool, through operator new and delete)
// and the queued copies; the competitor is not owned.
// Threads: the thread of the lap view; no locks.
#pragma once

#include <cstddef>
#include <string>

#include "client/RMRowPool.h"
#include "datamodel/LapRowWire.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CKXBuffer;

class CRMLapViewRow {
public:
    // Holds at most this many characters (the text field of 32 bytes, zero-terminated).
    static constexpr size_t kAlternativeLength = 31;

    CRMLapViewRow() = default;

    static void* operator new(std::size_t size) { return CRMRowPool::Allocate(size); }
    static void operator delete(void* row, std::size_t size) noexcept { CRMRowPool::Free(row, size); }

    // Appends the whole record, row id first.
    void ViewRowToMessage(CKXBuffer& message) const;
    // Reads the record behind the row id (which the caller read); the competitor and the display
    // text stay. Throws before reading when the message ends inside the record.
    void MessageToViewRow(CKXBuffer& message);

    void SetCompetitor(CBaseCompetitor* competitor) { m_competitor = competitor; }
    // Copies the text; a longer one is cut after kAlternativeLength characters.
    void SetAlternative(const std::string& text);

    // The competitor's number text; empty without a competitor.
    std::string GetNumber() const;
    // With a competitor the driver of the row's transponder or the competitor's combined name;
    // without one the display text.
    std::string GetName() const;
    bool IsManual() const;
    bool IsPhotoCell() const;
    // No competitor, or a placeholder competitor (empty car registration).
    bool IsUnrelated() const;

    int GetRowKind() const { return static_cast<int>((m_flags >> SLapRowWire::kKindShift) & 7); }
    int GetFlagColour() const { return static_cast<int>((m_flags >> SLapRowWire::kFlagStateShift) & 7); }
    int GetFlagKind() const { return static_cast<int>((m_flags >> SLapRowWire::kFlagKindShift) & 7); }
    bool IsDeleted() const { return (m_flags & SLapRowWire::kDeleted) != 0; }
    bool IsInvalid() const { return (m_flags & SLapRowWire::kInvalid) != 0; }
    bool IsInPit() const { return (m_flags & SLapRowWire::kInPit) != 0; }

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetFlags() const { return m_flags; }
    DWORD GetCompetitorID() const { return m_competitorId; }
    DWORD GetTransponder() const { return m_transponder; }
    void SetTransponder(DWORD transponder) { m_transponder = transponder; }
    BYTE GetTimeline() const { return m_timeline; }
    WORD GetHits() const { return m_hits; }
    WORD GetStrength() const { return m_strength; }
    BYTE GetNoise() const { return m_noise; }
    WORD GetLap() const { return m_lap; }
    WORD GetLeaderLap() const { return m_leaderLap; }
    QRVTIME GetLapTime() const { return m_lapTime; }
    QRVTIME GetPassingTime() const { return m_passingTime; }
    void SetPassingTime(QRVTIME time) { m_passingTime = time; }
    bool HasPassingTime() const { return m_passingTime != QRVTIME_NONE; }
    QRVTIME GetElapsedTime() const { return m_elapsedTime; }
    QRVTIME GetPhotocellTime() const { return m_photocellTime; }
    void SetPhotocellTime(QRVTIME time) { m_photocellTime = time; }
    CBaseCompetitor* GetCompetitor() const { return m_competitor; }
    const std::string& GetAlternative() const { return m_alternative; }

protected:
    // The lap view updates a held row in place from a row read again.
    friend class CRMLapView;
    CRMLapViewRow(const CRMLapViewRow&) = default;
    CRMLapViewRow& operator=(const CRMLapViewRow&) = default;

    DWORD m_id = 0xFFFFFFFF;
    DWORD m_flags = 0;
    DWORD m_competitorId = 0xFFFFFFFF;
    DWORD m_transponder = 0;
    BYTE m_timeline = 0xFF;
    WORD m_hits = 0;
    WORD m_strength = 0;
    BYTE m_noise = 0;
    WORD m_lap = 0;
    WORD m_leaderLap = 0;
    QRVTIME m_lapTime = 0;
    QRVTIME m_passingTime = QRVTIME_NONE;
    QRVTIME m_elapsedTime = QRVTIME_NONE;
    QRVTIME m_photocellTime = QRVTIME_NONE;
    CBaseCompetitor* m_competitor = nullptr;
    std::string m_alternative;
};

class CRMModifyLapViewRow : public CRMLapViewRow {
public:
    CRMModifyLapViewRow() = default;
    CRMModifyLapViewRow(const CRMModifyLapViewRow&) = delete;

    // Copies the record (every sent field, the row id included); the competitor and the display
    // text of this copy stay.
    CRMModifyLapViewRow& operator=(const CRMLapViewRow& row);
    CRMModifyLapViewRow& operator=(const CRMModifyLapViewRow& row) {
        return *this = static_cast<const CRMLapViewRow&>(row);
    }

    void SetDeleted(bool on);
    void SetInvalid(bool on);
    void SetManualPassing();
    void SetFlagPassing();
    void SetInPit(bool on);
    // Colour into bits 16-18, flag kind into bits 19-21 (each cut to three bits).
    void SetFlagState(int colour, int kind);
};

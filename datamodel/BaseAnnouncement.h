// A short text of race control attached to a run or a merge (a new track record, a penalty),
// printed on the official race report and sent with the results to the online service.
//
// CBaseAnnouncement is the read-only record; CModifyAnnouncement the editable copy that the
// console fills and hands to the server, which gives id and timestamp to a new one.
//
// Wire form: id DWORD, timestamp DWORD (UTC seconds since 1970), priority BYTE, text. The
// reader starts after the id.
//
// Threads: the data model's thread.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

// Priorities.
inline constexpr BYTE kAnnouncementLow = 0;
inline constexpr BYTE kAnnouncementNormal = 1;
inline constexpr BYTE kAnnouncementHigh = 2;
inline constexpr BYTE kAnnouncementUrgent = 3;

class CBaseAnnouncement {
public:
    // The smallest record with its id: an empty text.
    static constexpr DWORD kMessageMinimumSize = 13;

    CBaseAnnouncement() = default;
    virtual ~CBaseAnnouncement();
    CBaseAnnouncement(const CBaseAnnouncement&) = default;
    CBaseAnnouncement& operator=(const CBaseAnnouncement&) = default;

    CKXBuffer& AnnouncementToMessage(CKXBuffer& message) const;
    CKXBuffer& MessageToAnnouncement(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetTimestamp() const { return m_timestamp; }
    BYTE GetPriority() const { return m_priority; }
    const std::string& GetText() const { return m_text; }

protected:
    DWORD m_id = 0;
    DWORD m_timestamp = 0;
    BYTE m_priority = kAnnouncementNormal;
    std::string m_text;
};

class CModifyAnnouncement : public CBaseAnnouncement {
public:
    CModifyAnnouncement() = default;
    ~CModifyAnnouncement() override;
    CModifyAnnouncement(const CModifyAnnouncement&) = default;
    CModifyAnnouncement& operator=(const CModifyAnnouncement&) = default;

    // Copies id, timestamp, priority and text.
    CModifyAnnouncement& operator=(const CBaseAnnouncement& announcement);

    void SetText(const std::string& text) { m_text = text; }
    void SetPriority(BYTE priority) { m_priority = priority; }
};

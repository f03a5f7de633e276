/*
 * Writes an announcement to a message buffer and reads it back, field by field in one fixed order
 * that both directions must share.
 */
#include "datamodel/BaseAnnouncement.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CBaseAnnouncement::~CBaseAnnouncement() = default;

CKXBuffer& CBaseAnnouncement::AnnouncementToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_timestamp << m_priority << m_text;
        return message;
    }
    QRV_CATCH("CBaseAnnouncement::AnnouncementToMessage()")
}

// Leaves m_id alone: the caller has to take the id out of the buffer first and pass it to SetID.
CKXBuffer& CBaseAnnouncement::MessageToAnnouncement(CKXBuffer& message) {
    QRV_TRY {
        message >> m_timestamp >> m_priority >> m_text;
        return message;
    }
    QRV_CATCH("CBaseAnnouncement::MessageToAnnouncement()")
}

CModifyAnnouncement::~CModifyAnnouncement() = default;

CModifyAnnouncement& CModifyAnnouncement::operator=(const CBaseAnnouncement& announcement) {
    QRV_TRY {
        if (&announcement != this)
            CBaseAnnouncement::operator=(announcement);
        return *this;
    }
    QRV_CATCH("CModifyAnnouncement::operator=()")
}

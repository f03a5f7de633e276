/*
 * Carries an event record into and out of a kernel message and copies one into an editable record.
 * Writer and reader name the fields in the same order, so a change to one needs the same change in
 * the other.
 */
#include "datamodel/BaseEvent.h"

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Clock.h"

namespace {
// The division drops the fraction: 1999999 microseconds give 1.
DWORD NowSeconds() {
    return static_cast<DWORD>(platform::GetUtcMicroseconds() / 1000000);
}
}  // namespace

// Members are initialised in declaration order; m_startDate stands before m_endDate, so the end
// date copies a value that is already set.
CBaseEvent::CBaseEvent() : m_startDate(NowSeconds()), m_endDate(m_startDate) {}

CBaseEvent::~CBaseEvent() = default;

CKXBuffer& CBaseEvent::EventToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_id << m_creationTime << m_flags << m_trackId << m_parentEventId << m_name << m_shortName
                << m_description << m_startDate << m_endDate << m_eventValue;
        RecordWriteTexts(message, m_additional);
        return message;
    }
    QRV_CATCH("CBaseEvent::EventToMessage()")
}

// The old additional texts go first, so a record that breaks off in the fixed fields leaves that
// list empty. Notifying comes last, when observers can see the whole new record.
CKXBuffer& CBaseEvent::MessageToEvent(CKXBuffer& message) {
    QRV_TRY {
        m_additional.clear();
        message >> m_creationTime >> m_flags >> m_trackId >> m_parentEventId >> m_name >> m_shortName >>
            m_description >> m_startDate >> m_endDate >> m_eventValue;
        RecordReadTexts(message, m_additional);
        EventNotify();
        return message;
    }
    QRV_CATCH("CBaseEvent::MessageToEvent()")
}

std::string CBaseEvent::GetAdditionalField(int index) const {
    QRV_TRY {
        return RecordGetText(m_additional, index);
    }
    QRV_CATCH("CBaseEvent::GetAdditionalField()")
}

CModifyEvent::~CModifyEvent() = default;

// Goes through the getters because C++ bars a derived class from protected members of a plain base
// reference. Observers of the target are not notified.
CModifyEvent& CModifyEvent::operator=(const CBaseEvent& event) {
    QRV_TRY {
        if (&event == this)
            return *this;
        m_id = event.GetID();
        m_creationTime = event.GetCreationTime();
        m_flags = event.GetFlags();
        m_trackId = event.GetTrackID();
        m_parentEventId = event.GetParentEventID();
        m_name = event.GetName();
        m_shortName = event.GetShortName();
        m_description = event.GetDescription();
        m_startDate = event.GetStartDate();
        m_endDate = event.GetEndDate();
        m_eventValue = event.GetEventValue();
        m_additional = event.GetAdditionalData();
        return *this;
    }
    QRV_CATCH("CModifyEvent::operator=()")
}

void CModifyEvent::SetAddData(int index, const std::string& value) {
    QRV_TRY {
        RecordSetText(m_additional, index, value);
    }
    QRV_CATCH("CModifyEvent::SetAddData()")
}

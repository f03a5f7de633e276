/*
 * Converts stored events between their file records and memory, and passes competitor work on to
 * the container each event owns. Read picks the layout by file version; the two older readers fill
 * in what their records lack and renumber the ids, so the rest of the program sees one form. Write
 * produces only the current layout. Methods that edit values or handle competitor messages also
 * set the changed flag, which tells the event list to save.
 */
#include "server/datamanager/DMEvent.h"

#include "datamodel/RecordIDs.h"
#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMFileVersions.h"

namespace {

// Files before 3.0.0 counted events from 0.
DWORD ConvertOldEventID(DWORD id) {
    // Old id 0 becomes 0x80000001. Adding one first keeps it clear of 0x80000000, the id of the
    // competitor database.
    return (id + 1) | kEventIDBit;
}

// "No parent" must be tested first: 0xFFFFFFFF plus one would wrap to 0 and look like an id.
// Parent 4 becomes 0x80000005, matching the converted id of event 4.
DWORD ConvertOldParentID(DWORD parent) {
    return parent == QRV_NO_ID ? parent : (parent | kEventIDBit) + 1;
}

}  // namespace

// The container is built from the parameter because m_owner is declared after it and is not yet
// set at that point.
CDMEvent::CDMEvent(CDMServices* dataManager, const CDMFieldList& competitorFields, bool keepsTransponderMap)
    : m_storedCompetitors(
          std::make_unique<CDMCompetitorContainer>(dataManager, competitorFields, keepsTransponderMap)),
      m_owner(dataManager) {}

// Defined here, where the container's type is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
CDMEvent::~CDMEvent() = default;

// The older readers return at once, since their ids are already converted and the buffer is
// already consumed. From 3.0.0 on ids are not shifted; only bit 31 is set, which changes nothing
// if it is there already.
void CDMEvent::Read(CKXBuffer& buffer, DWORD version, const CDMFieldList& eventFields) {
    QRV_TRY {
        if (version < kVersion20) {
            Read_pre20(buffer, version, eventFields);
            return;
        }
        if (version < kVersion30) {
            Read_pre30(buffer, version, eventFields);
            return;
        }
        buffer >> m_id >> m_creationTime >> m_flags >> m_trackId >> m_parentEventId >> m_name >>
            m_shortName >> m_description >> m_startDate >> m_endDate >> m_eventValue;
        RecordReadTexts(buffer, m_additional);
        CheckFields(eventFields);
        m_storedCompetitors->Read(buffer, version);
        m_id |= kEventIDBit;
        if (m_parentEventId != QRV_NO_ID)
            m_parentEventId |= kEventIDBit;
    }
    QRV_CATCH("CDMEvent::Read()")
}

// The ids are converted last, once the whole record has been read.
void CDMEvent::Read_pre30(CKXBuffer& buffer, DWORD version, const CDMFieldList& eventFields) {
    QRV_TRY {
        buffer >> m_id >> m_creationTime >> m_flags >> m_trackId >> m_parentEventId >> m_name >>
            m_shortName >> m_startDate >> m_eventValue;
        m_endDate = m_startDate;
        RecordReadTexts(buffer, m_additional);
        CheckFields(eventFields);
        m_storedCompetitors->Read(buffer, version);
        m_id = ConvertOldEventID(m_id);
        m_parentEventId = ConvertOldParentID(m_parentEventId);
    }
    QRV_CATCH("CDMEvent::Read_pre30()")
}

// Does not touch the competitors, the description or the event value, which keep what they held
// before the call.
void CDMEvent::Read_pre20(CKXBuffer& buffer, DWORD version, const CDMFieldList& eventFields) {
    QRV_TRY {
        BYTE oldFlag = 0;
        DWORD ignored = 0;
        buffer >> m_id >> m_creationTime >> oldFlag >> m_name >> m_shortName >> m_startDate >> ignored >>
            m_trackId;
        m_flags = oldFlag != 0 ? static_cast<BYTE>(m_flags | 0x01) : static_cast<BYTE>(m_flags & ~0x01);
        m_endDate = m_startDate;
        if (version >= kVersion150) {
            // The track id is taken over unconverted, because the parent conversion below still
            // runs: no parent and track 4 give 0x80000005.
            buffer >> m_parentEventId;
            if (m_parentEventId == QRV_NO_ID)
                m_parentEventId = m_trackId;
        }
        RecordReadTexts(buffer, m_additional);
        CheckFields(eventFields);
        m_id = ConvertOldEventID(m_id);
        m_parentEventId = ConvertOldParentID(m_parentEventId);
    }
    QRV_CATCH("CDMEvent::Read_pre20()")
}

// The field order must stay that of the 3.0.0 branch of Read. The changed flag is not cleared
// here.
void CDMEvent::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        buffer << m_id << m_creationTime << m_flags << m_trackId << m_parentEventId << m_name << m_shortName
               << m_description << m_startDate << m_endDate << m_eventValue;
        RecordWriteTexts(buffer, m_additional);
        m_storedCompetitors->Write(buffer);
    }
    QRV_CATCH("CDMEvent::Write()")
}

// Leaves the changed flag alone, unlike the methods that edit values.
void CDMEvent::CheckFields(const CDMFieldList& eventFields) {
    QRV_TRY {
        eventFields.CheckFields(m_additional);
    }
    QRV_CATCH("CDMEvent::CheckFields()")
}

void CDMEvent::AddField(const std::string& value) {
    QRV_TRY {
        m_additional.push_back(value);
        m_changed = 1;
    }
    QRV_CATCH("CDMEvent::AddField()")
}

// The test is needed because erasing at or past the end is undefined.
void CDMEvent::RemoveField(DWORD index) {
    QRV_TRY {
        if (index < m_additional.size())
            m_additional.erase(m_additional.begin() + index);
        m_changed = 1;
    }
    QRV_CATCH("CDMEvent::RemoveField()")
}

void CDMEvent::AddCompetitorField(const std::string& value) {
    QRV_TRY {
        m_storedCompetitors->AddField(value);
        m_changed = 1;
    }
    QRV_CATCH("CDMEvent::AddCompetitorField()")
}

void CDMEvent::RemoveCompetitorField(DWORD index) {
    QRV_TRY {
        m_storedCompetitors->RemoveField(index);
        m_changed = 1;
    }
    QRV_CATCH("CDMEvent::RemoveCompetitorField()")
}

// The flag is set before the call, so it stays set even if the container throws.
int CDMEvent::ProcessMessage(CMessage& message) {
    QRV_TRY {
        m_changed = 1;
        return m_storedCompetitors->ProcessMessage(m_id, message);
    }
    QRV_CATCH("CDMEvent::ProcessMessage()")
}

void CDMEvent::CompetitorsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_storedCompetitors->CompetitorsToMessage(message);
    }
    QRV_CATCH("CDMEvent::CompetitorsToMessage()")
}

// An event (a race day or weekend at one track) or a group of an event: a group is an event
// record whose parent event id names its event and which takes that event's track. Runs belong
// to an event or group by their event id; each keeps its own competitors. The server gives
// event ids with bit 31 set from 0x80000001; 0x80000000 is the competitor database.
//
// CBaseEvent is the read-only record; CModifyEvent the editable copy the console hands to the
// server (it deletes an event or group by sending a copy with the deleted flag set).
//
// Wire form: id DWORD, creation time DWORD, flags BYTE, track id DWORD, parent event id DWORD,
// name, short name, description (texts), start date DWORD, end date DWORD, event value DWORD,
// int count n, n additional texts. The reader starts after the id and ends by notifying the
// event's own observers (before the caller notifies the data root's event list).
//
// Additional values used by the console's event settings: 0-2 and 4 footer lines, 3 the sport
// as a decimal code (1 karting, 2 motocross, 3 car racing, 4 motorcycle racing, 6 bicycle
// racing, 7 skating, 8 running, 10 inline skating, 11 stock car).
//
// Ownership: the competitor container belongs to the live event that creates it; the record
// only refers to it (never transported, never copied). Threads: the data model's thread.
#pragma once

#include <string>
#include <vector>

#include "datamodel/CompetitorContainer.h"
#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CKXBuffer;

inline constexpr BYTE kEventFlagDeleted = 0x01;
// The pseudo-event whose competitors form the competitor database.
inline constexpr DWORD kCompetitorDatabaseID = 0x80000000;

class CBaseEvent : public CCompetitorsCallback, public CEventSubject, public CCompetitorsSubject {
public:
    // Id, creation time, track and parent 0xFFFFFFFF; both dates the current time (UTC
    // seconds since 1970, taken once).
    CBaseEvent();
    ~CBaseEvent() override;
    CBaseEvent(const CBaseEvent&) = delete;
    CBaseEvent& operator=(const CBaseEvent&) = delete;

    CKXBuffer& EventToMessage(CKXBuffer& message) const;
    // Reads everything after the id, then EventNotify. A damaged record throws; the fields read
    // so far keep their values and nobody is notified.
    CKXBuffer& MessageToEvent(CKXBuffer& message);

    // Nothing in the record; the live event tells its observers.
    void AddCompetitors() override {}
    void ModifyCompetitors() override {}
    void RemoveCompetitors() override {}

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // Empty for a negative index or one past the end.
    std::string GetAdditionalField(int index) const;

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetCreationTime() const { return m_creationTime; }
    BYTE GetFlags() const { return m_flags; }
    bool IsDeleted() const { return (m_flags & kEventFlagDeleted) != 0; }
    DWORD GetTrackID() const { return m_trackId; }
    DWORD GetParentEventID() const { return m_parentEventId; }
    bool IsGroup() const { return m_parentEventId != QRV_NO_ID; }
    const std::string& GetShortName() const { return m_shortName; }
    const std::string& GetDescription() const { return m_description; }
    DWORD GetStartDate() const { return m_startDate; }
    DWORD GetEndDate() const { return m_endDate; }
    DWORD GetEventValue() const { return m_eventValue; }
    const std::vector<std::string>& GetAdditionalData() const { return m_additional; }

    CCompetitorContainer* GetCompetitorContainer() const { return m_competitors; }
    void SetCompetitorContainer(CCompetitorContainer* container) { m_competitors = container; }

protected:
    DWORD m_id = QRV_NO_ID;
    DWORD m_creationTime = QRV_NO_ID;  // set by the server, local seconds since 1970
    BYTE m_flags = 0;                  // bit 0 deleted; other bits carried
    DWORD m_trackId = QRV_NO_ID;
    DWORD m_parentEventId = QRV_NO_ID;  // a group's event; none for an event
    std::string m_name;
    std::string m_shortName;
    std::string m_description;
    DWORD m_startDate;
    DWORD m_endDate;
    DWORD m_eventValue = 0;  // carried, copied and stored; no other use
    std::vector<std::string> m_additional;
    CCompetitorContainer* m_competitors = nullptr;
};

class CModifyEvent : public CBaseEvent {
public:
    CModifyEvent() = default;
    ~CModifyEvent() override;

    // Copies every transported field, id and additional data included; not the competitor
    // container.
    CModifyEvent& operator=(const CBaseEvent& event);
    CModifyEvent& operator=(const CModifyEvent& event) {
        return operator=(static_cast<const CBaseEvent&>(event));
    }
    // Appends empty values until `index` exists, then sets it.
    void SetAddData(int index, const std::string& value);
    void SetDescription(const std::string& description) { m_description = description; }

    void SetCreationTime(DWORD time) { m_creationTime = time; }
    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetTrackID(DWORD id) { m_trackId = id; }
    void SetParentEventID(DWORD id) { m_parentEventId = id; }
    void SetShortName(const std::string& name) { m_shortName = name; }
    void SetStartDate(DWORD date) { m_startDate = date; }
    void SetEndDate(DWORD date) { m_endDate = date; }
    void SetEventValue(DWORD value) { m_eventValue = value; }
};

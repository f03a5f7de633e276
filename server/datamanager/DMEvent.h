// CDMEvent: the data manager's stored event (a race day or weekend), group (an event whose parent
// event id names another event) or competitor database (id 0x80000000): the shared event record,
// its custom field values and the competitors it holds. It reads and writes its record of the
// event file "Events.data" in every version, hands competitor messages to its competitors and
// remembers that it changed.
//
// Event file record, 3.0.0 and later (little-endian; a text is a DWORD length and its bytes):
//   id 4, timestamp 4, flags 1, track id 4, parent event id 4, name, short name, description,
//   start date 4, end date 4, extra value 4, custom field values (count 4 and texts), competitors
//   (the competitor container's file form, read with the file's version).
// 2.0.0 to below 3.0.0: id, timestamp, flags, track id, parent event id, name, short name, start
//   date, extra value, custom field values, competitors; no description, the end date is the
//   start date.
// Below 2.0.0: id, timestamp, old flag 1 (non-zero sets flag bit 0), name, short name, start
//   date, 4 bytes ignored, track id, parent event id (only from 1.5.0; when none it takes the
//   track id), custom field values; no competitors.
// Event ids carry bit 31: the reader sets it on the id and on a parent other than 0xFFFFFFFF.
// Files before 3.0.0 counted events from 0: their ids (and parents) become one more, with bit 31.
// In the data model the timestamp is the creation time and the extra value the event value.
//
// The changed flag starts at 1, so that a new event is saved; every change of the custom field
// values or of the competitors, and every competitor message, sets it. The event list clears it
// when it has written the event file.
//
// Ownership: the event owns its competitor container. The data manager's services and the
// competitor field list are borrowed and must outlive the event. Threads: the data manager's
// module thread only.
#pragma once

#include <memory>
#include <string>

#include "datamodel/BaseEvent.h"
#include "platform/Types.h"

class CKXBuffer;
class CMessage;
class CDMCompetitorContainer;
class CDMFieldList;
class CDMServices;

class CDMEvent : public CBaseEvent {
public:
    // Smallest event record of any version (a pre-2.0 record without parent, texts empty).
    static constexpr DWORD kDiskMinimumSize = 33;

    // `keepsTransponderMap` is off for the competitor database, on for every other event.
    CDMEvent(CDMServices* dataManager, const CDMFieldList& competitorFields, bool keepsTransponderMap);
    ~CDMEvent() override;

    // One event record of a file of `version`; the custom field values are fitted to
    // `eventFields`. Throws on a damaged record; the event is then to be discarded.
    void Read(CKXBuffer& buffer, DWORD version, const CDMFieldList& eventFields);
    void Read_pre30(CKXBuffer& buffer, DWORD version, const CDMFieldList& eventFields);
    void Read_pre20(CKXBuffer& buffer, DWORD version, const CDMFieldList& eventFields);
    void Write(CKXBuffer& buffer) const;

    void CheckFields(const CDMFieldList& eventFields);
    void AddField(const std::string& value);
    // Removes the value at `index` (the later ones move up); an index past the end does nothing.
    void RemoveField(DWORD index);
    void AddCompetitorField(const std::string& value);
    void RemoveCompetitorField(DWORD index);

    // Hands a competitor message (read position after the event id) to the competitors and
    // returns their result; sets the changed flag.
    int ProcessMessage(CMessage& message);
    // int count and every competitor's message record.
    void CompetitorsToMessage(CKXBuffer& message) const;

    // What the event list sets on the events it creates and deletes.
    void SetCreationTime(DWORD time) { m_creationTime = time; }
    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetTrackID(DWORD id) { m_trackId = id; }
    void SetParentEventID(DWORD id) { m_parentEventId = id; }
    // The start date the event XML reader takes from its document.
    void SetStartDate(DWORD date) { m_startDate = date; }

    CDMCompetitorContainer& GetCompetitors() const { return *m_storedCompetitors; }
    CDMServices* GetOwner() const { return m_owner; }
    DWORD GetChanged() const { return m_changed; }
    void SetChanged(DWORD changed) { m_changed = changed; }

private:
    std::unique_ptr<CDMCompetitorContainer> m_storedCompetitors;
    CDMServices* m_owner;
    DWORD m_changed = 1;
};

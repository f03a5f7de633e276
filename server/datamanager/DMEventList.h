// CDMEventList: the data manager's stored events (race days, and below them groups, phases and
// heats that name their parent event) and the competitor database, the organisation's list of
// known competitors kept in one event-kind record with the id 0x80000000.
//
// Events live in "Events.data" (or are converted once from "EventSetup.dat", or fall back to
// "EventsOld.data" in the backup folder, see DMRecordList.h) and are saved when one changed;
// deleted events are left out of the file. Between two writes of the file, "Events.journal"
// (CDMJournal) holds the competitors of events changed by 96, 97 and 98, so that an event of
// thousands of competitors is not written whole for every edit: each record is one save's worth of
// them, every entry the owner id, the competitor id, whether it is held, and the competitor as the
// file writes it. The load replays the records written against the file it read. The file itself
// is written when an event itself changed, when the journal grows past kMaxJournalBytes (some
// 8 minutes of 100 edits a second), and at the end. Event ids are counted from 0x80000001. A record with
// the id 0x80000000 in an event file is never stored: the competitor database comes only from
// "Competitors.data" (or once from "CompetitorSetup.dat"), which is written whole at every save.
// A competitor file that could not be read is copied aside before the next save writes over it.
// The database record's own custom values follow the competitor fields (its file is read with
// them), from the moment it is made and through every competitor field change, so that a start
// without edits writes the file the start before wrote.
//
// Messages: 49 adds an event (a provisional id the server discards, then the event's message
// form), 50 modifies one (its id, then the message form); both are answered to the sender with the
// stored event and sent to every other subscriber. 96, 97, 98 (the owner id first) change the
// competitors of an event or, with the id 0x80000000, of the competitor database; no reply.
// Unknown ids are ignored. An event whose parent is neither an event nor 0xFFFFFFFF (none) is
// refused with a line in the log: the competitor database is nobody's parent.
//
// Deleting an event deletes everything below it, depth first: each child is deleted and announced
// (50), then its own children, then its runs and merges (through the data manager); the runs and
// merges of the event itself come last. A cycle of parent ids ends the walk at the event met a
// second time, and a walk deeper than kMaxDeleteDepth stops there (neither happens with trees the
// server builds itself).
//
// Ownership: the list owns its events, its event field list (kind 1) and the competitor database.
// The data manager (CDMListServices) and the competitor field list (kind 3) are borrowed and
// outlive the list. Threads: the data manager's module thread only; no locks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/Types.h"
#include "server/datamanager/DMListJournal.h"
#include "server/datamanager/DMRecordList.h"

class CDMEvent;
class CDMFieldList;
class CKXBuffer;
class CMessage;

class CDMEventList {
public:
    static constexpr DWORD kCompetitorDatabaseID = 0x80000000;
    static constexpr DWORD kFirstEventID = 0x80000001;
    static constexpr DWORD kNoParent = 0xFFFFFFFF;
    static constexpr const char* kCompetitorDatabaseName = "Competitor Database";
    static constexpr const char* kWarningName = "Events";
    static constexpr const char* kCompetitorsFile = "Competitors.data";
    static constexpr const char* kCompetitorsSetupFile = "CompetitorSetup.dat";
    static constexpr const char* kCompetitorsWarningName = "Competitors";
    static constexpr const char* kDefaultFieldList = "lgHeader_EventAdditional";
    // Deeper than any event structure (event, group, phase, heat) can be.
    static constexpr int kMaxDeleteDepth = 64;
    static const DMListFileNames kFileNames;
    // In the data folder beside "Events.data": the competitor changes since it was last written.
    static constexpr const char* kJournalFile = "Events.journal";
    static constexpr std::uint64_t kMaxJournalBytes = 8u * 1024u * 1024u;

    CDMEventList(CDMListServices& services, const CDMFieldList& competitorFields);
    ~CDMEventList();
    CDMEventList(const CDMEventList&) = delete;
    CDMEventList& operator=(const CDMEventList&) = delete;

    // Destroys every event and replaces the competitor database by an empty one.
    void RemoveAllEvents();
    // Loads the events from their files, replays the journal written against the event file that
    // was loaded, then loads the competitor database.
    void Load();
    void LoadCompetitorDatabase();
    // Writes "Competitors.data"; with `changedOnly` only when its bytes differ from the file's.
    void SaveCompetitorDatabase(int changedOnly);
    // Writes the competitor database, then the event file; with `changedOnly` the event file only
    // when an event changed since the last save or the journal holds or awaits competitor changes.
    // A failed write keeps the changed marks; one that succeeded empties the journal.
    void Save(int changedOnly);
    // The save timer's save: the competitor database, then the competitor changes since the last
    // call appended to the journal as one record and synced, the event file written instead when
    // an event changed, the journal cannot take them, or it grew past its bound.
    void SaveChanges();
    // Every change since the last call on the disk before it is told: the event file when an
    // event itself changed, else the competitor changes as one journal record (the event file
    // when the journal cannot take them). True when nothing is left unwritten; a failed write
    // keeps everything for the next call.
    bool StoreChanges();
    // An event's mark, a competitor field change or competitor changes not yet on the disk (the
    // competitor database aside, which the save timer writes).
    bool HasUnstoredChanges() const;
    // Whether the last load read the current event file: only then does an event it lacks not
    // exist (a fallback file may lack newer ones).
    bool LoadedCurrentFile() const { return m_loadedCurrent; }
    // Closes the journal before the files are replaced by a restore; the next load opens it again.
    void CloseJournal();
    // Whether an event carries its changed mark (the competitor database aside).
    bool IsChanged() const;
    // Whether a change of the event's competitor waits for the journal (the disk).
    bool IsCompetitorWaiting(DWORD eventId, DWORD competitorId) const;
    // Stores the event under its id (replacing one of the same id) and raises the next id.
    void AddEventToMap(std::unique_ptr<CDMEvent> event);

    // Count (events + 1), the competitor database with its competitors, then every event with its
    // competitors in ascending id order, deleted events included.
    void EventsToMessage(CKXBuffer& message) const;

    // Codes 49, 50, 96, 97, 98; returns the reply to the sender, or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    std::unique_ptr<CMessage> OnAddEvent(CMessage& message);
    std::unique_ptr<CMessage> OnModifyEvent(CMessage& message);

    // A new event stored under the next id; with `announce` it is sent to every subscriber (49).
    // A parent of kNoParent leaves the event without one. Returns the new id.
    DWORD CreateEvent(DWORD trackId, DWORD parentId, const std::string& name, int announce);
    // A new, empty event stored under the next id and not announced; the caller fills it.
    CDMEvent* CreateEvent();
    // Deletes the event and everything below it (see above). Unknown ids do nothing.
    void DeleteEvent(DWORD id, int announce);
    // Deletes, with announcement, every event that runs on the track, and all below them.
    void DeleteEvents(DWORD trackId);

    // Field messages 16, 17, 18 of the event kind, the body positioned after the kind. Returns 1
    // when the events' values were realigned, so that the caller sends the whole list (code 48).
    int ProcessFieldMessage(CMessage& message);
    int OnAddField(CMessage& message);
    int OnRemoveField(CMessage& message);
    int OnModifyField(CMessage& message);
    void FieldsToMessage(CKXBuffer& message) const;
    // Replaces the event field definitions by the package's "lgHeader_EventAdditional" list.
    void SetDefaultFields();
    // Passed to every event and to the competitor database.
    void AddCompetitorField(const std::string& value);
    void RemoveCompetitorField(DWORD index);

    CDMEvent* FindEvent(DWORD id) const;
    CDMEvent& GetCompetitorDatabase() const { return *m_competitorDatabase; }
    CDMFieldList& GetFieldList() const { return *m_fields; }
    DWORD GetCount() const { return static_cast<DWORD>(m_events.size()); }
    DWORD GetNextID() const { return m_nextId; }

private:
    std::unique_ptr<CDMEvent> MakeEvent(bool keepsTransponderMap) const;
    // An empty competitor database whose own values are fitted to the competitor fields.
    std::unique_ptr<CDMEvent> MakeCompetitorDatabase() const;
    std::unique_ptr<CMessage> ReplyAndBroadcast(WORD code, const CDMEvent& event, const CMessage& request);
    void DeleteEventBelow(DWORD id, int announce, std::set<DWORD>& visited, int depth);
    void ReplayJournal(DMListSource source);
    // Appends m_pending; false when the journal is not open or the append failed (logged).
    bool JournalChanges();

    CDMListServices& m_dataManager;
    const CDMFieldList& m_competitorFields;
    DWORD m_nextId = kFirstEventID;
    // The load refused the current file: the next save must not rotate it into the old file.
    bool m_currentRefused = false;
    bool m_loadedCurrent = false;
    std::unique_ptr<CDMFieldList> m_fields;
    std::unique_ptr<CDMEvent> m_competitorDatabase;
    std::map<DWORD, std::unique_ptr<CDMEvent>> m_events;
    // The competitor file could not be read and was not copied aside: it is not written over.
    bool m_keepCompetitorFile = false;
    // What "Competitors.data" holds (see DMSaveDirectList).
    std::string m_competitorsInDataFolder;
    CDMListJournal m_journal;
    // Per owner event, the competitors changed since the last journal append or file write.
    std::map<DWORD, std::set<DWORD>> m_pending;
    // A competitor field was added or removed: every competitor changed, the file is written.
    bool m_fieldsChanged = false;
};

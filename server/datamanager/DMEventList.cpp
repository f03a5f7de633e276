/*
 * Keeps the events and one separate competitor database in memory, and moves them between disk,
 * clients and the rest of the data manager. Load fills the map from the event file, replays the
 * journal on top and then reads the competitor database. Messages and direct calls change records
 * in place. An edit to an event itself sets its mark, while competitor edits collect in m_pending.
 * SaveChanges and StoreChanges look at those two kinds of trace to choose between writing the
 * whole file and appending to the journal. A trace is cleared only after its write succeeded, so a
 * failed write is tried again.
 */
#include "server/datamanager/DMEventList.h"

#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/Package.h"
#include "datamodel/Data.h"
#include "datamodel/RecordIDs.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMCompetitorOlderFiles.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMFileVersions.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"

namespace {

constexpr DWORD kEventFieldKind = 1;

}  // namespace

const DMListFileNames CDMEventList::kFileNames{"EventSetup.dat", "Events.data", "EventsOld.data",
                                               kWarningName};

// Reads no file: until Load() runs the list is empty except for a fresh competitor database. The
// two references are set before the body because RemoveAllEvents() builds that database from them.
CDMEventList::CDMEventList(CDMListServices& services, const CDMFieldList& competitorFields)
    : m_dataManager(services),
      m_competitorFields(competitorFields),
      m_journal(services, kJournalFile, kFileNames, "competitor change(s)") {
    QRV_TRY {
        m_fields = std::make_unique<CDMFieldList>(kEventFieldKind, &services);
        RemoveAllEvents();
    }
    QRV_CATCH("CDMEventList::CDMEventList()")
}

// Defined here, where CDMEvent and CDMFieldList are complete types: the header only declares them,
// and unique_ptr cannot destroy an incomplete type.
CDMEventList::~CDMEventList() = default;

// The event is not in the list until AddEventToMap() takes it, so a caller may drop it at any
// point before. Only the competitor database passes false; events, and the scratch copy of a
// modify message, pass true.
std::unique_ptr<CDMEvent> CDMEventList::MakeEvent(bool keepsTransponderMap) const {
    QRV_TRY {
        return std::make_unique<CDMEvent>(&m_dataManager, m_competitorFields, keepsTransponderMap);
    }
    QRV_CATCH("CDMEventList::MakeEvent()")
}

std::unique_ptr<CDMEvent> CDMEventList::MakeCompetitorDatabase() const {
    QRV_TRY {
        auto database = MakeEvent(false);
        database->SetID(kCompetitorDatabaseID);
        database->SetName(kCompetitorDatabaseName);
        // The record's own values follow the competitor fields, as its file is read: a new
        // database is written the way the next start reads it back.
        database->CheckFields(m_competitorFields);
        return database;
    }
    QRV_CATCH("CDMEventList::MakeCompetitorDatabase()")
}

// Pointers from FindEvent() and references from GetCompetitorDatabase() are invalid after this. It
// is also the one place that clears m_keepCompetitorFile; m_pending and m_fieldsChanged are reset
// by Load() instead.
void CDMEventList::RemoveAllEvents() {
    QRV_TRY {
        m_events.clear();
        m_nextId = kFirstEventID;
        m_competitorDatabase = MakeCompetitorDatabase();
        m_keepCompetitorFile = false;
    }
    QRV_CATCH("CDMEventList::RemoveAllEvents()")
}

// The order matters. The replay changes competitors of events already in the map, so it follows
// the event file, and the marks are set before it. Both field lists must be filled before the
// call, since events, competitors and the database record are read with them. Events read from
// "EventSetup.dat" get mark 1; events from "EventsOld.data" with a version of kVersion30 or later
// get 0.
void CDMEventList::Load() {
    QRV_TRY {
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        const std::filesystem::path backup = m_dataManager.GetBackupFolder();
        DMListLoadOutcome outcome = DMLoadRotatingList(
            data, backup, kFileNames, CDMEvent::kDiskMinimumSize, m_dataManager,
            [&](CDatablock& block, DWORD version) {
                auto event = MakeEvent(true);
                // Reads the event's own values by the event fields in m_fields, while the
                // competitor database record is read with the competitor fields.
                event->Read(block, version, *m_fields);
                // The competitor database has a file of its own; a copy of it here is stale.
                if (event->GetID() == kCompetitorDatabaseID)
                    return;
                // If a file holds the same id twice, the later record replaces the earlier one.
                AddEventToMap(std::move(event));
            },
            [&] {
                // Drops what the reader above has stored, so that another file starts from an
                // empty map and the ids do not continue from a discarded one.
                m_events.clear();
                m_nextId = kFirstEventID;
            });
        // Events read from a file are as stored, except those converted from a setup file (which
        // is deleted now) or from a file of the older generation: those must reach "Events.data"
        // at the next save even when nothing else changes.
        m_currentRefused = outcome.currentRefused;
        m_loadedCurrent = outcome.source == DMListSource::Current;
        const bool converted = outcome.source == DMListSource::Setup ||
                               (outcome.source != DMListSource::None && outcome.version < kVersion30);
        for (const auto& [id, event] : m_events)
            event->SetChanged(converted ? 1 : 0);
        m_pending.clear();
        m_fieldsChanged = false;
        ReplayJournal(outcome.source);
        LoadCompetitorDatabase();
        m_competitorsInDataFolder = DMReadDataFolderFile(kCompetitorsFile, m_dataManager);
    }
    QRV_CATCH("CDMEventList::Load()")
}

// Tries the setup file first, if there is one, then the current file, and stops at the first that
// settles the matter. With a damaged setup file and a good "Competitors.data", the first pass
// leaves a new empty database and the second fills it. With a good setup file, the second pass
// never happens.
void CDMEventList::LoadCompetitorDatabase() {
    QRV_TRY {
        // The database was made before the competitor fields were loaded; without a file to read
        // it keeps the values it gets here.
        m_competitorDatabase->CheckFields(m_competitorFields);
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        const std::filesystem::path setup = data / kCompetitorsSetupFile;
        const std::filesystem::path current = data / kCompetitorsFile;
        std::error_code ec;
        // A setup file that cannot be read stays where it is; the current file is then read, so
        // that the next save does not write an empty database over it.
        std::vector<std::filesystem::path> candidates;
        if (std::filesystem::exists(setup, ec))
            candidates.push_back(setup);
        candidates.push_back(current);

        for (const std::filesystem::path& path : candidates) {
            const std::string name = path.filename().string();
            // Decides what a failure means: after a setup file the current file is still to come,
            // after the current file nothing is.
            const bool isSetup = path == setup;
            if (std::filesystem::exists(path, ec))
                m_dataManager.CheckFilePermissions(path);
            const std::filesystem::file_status status = std::filesystem::status(path, ec);
            // A missing current file means an empty database; the first save creates the file.
            if (status.type() == std::filesystem::file_type::not_found)
                return;

            CDatablock block(4096);
            std::string error;
            // An error from the status call skips the load, and its text is then the one logged;
            // otherwise the reason is what LoadFile put into error.
            if (ec || !block.LoadFile(path, &error)) {
                m_dataManager.ShowWarning(path, kCompetitorsWarningName, 0);
                DMLogRefusedFile(m_dataManager, name, ec ? ec.message() : error);
                if (!isSetup)
                    m_keepCompetitorFile = true;
                // After the setup file this moves on to the current file. The current file is the
                // last candidate, so there the loop ends and the database keeps the values it was
                // made with.
                continue;
            }
            // An empty file holds nothing; an empty setup file must not hide the current file.
            if (block.GetDataLength() == 0) {
                if (isSetup)
                    continue;
                // m_keepCompetitorFile stays unset here, so the next save may write over the empty
                // file.
                return;
            }

            // Stays empty when the file was read to its end; any text in it means refusal and
            // becomes the reason in the log.
            std::string refusal;
            DWORD version = 0;
            try {
                if (block.GetDataLength() < 4)
                    refusal =
                        "only " + std::to_string(block.GetDataLength()) + " bytes, too short for its version";
                else {
                    block >> version;
                    // Three cases: below kVersion30 the old layout is converted, above
                    // kDataManagerVersion nothing more is read, and anything from kVersion30 up to
                    // kDataManagerVersion goes to the normal reader. A file that is too new
                    // therefore leaves the database as it was, whereas a damaged one may have
                    // filled part of it.
                    if (version < kVersion30)
                        LoadCompetitorDatabase_pre30(m_competitorDatabase->GetCompetitors(), block, version);
                    else if (version > kDataManagerVersion)
                        refusal = "version " + VersionToString(version, true) + " is newer than " +
                                  VersionToString(kDataManagerVersion, true);
                    else
                        m_competitorDatabase->Read(block, version, m_competitorFields);
                }
            } catch (CQRVException* exception) {
                // The offset is where the reader stood when it threw, so the damage itself may
                // begin somewhat earlier.
                refusal = "damaged at byte " + std::to_string(block.GetOffset()) + " (" +
                          CQRVExceptionPtr(exception)->TraceLine() + ")";
            }
            // The reader took the id from the file; whatever it says, this record is the database.
            m_competitorDatabase->SetID(kCompetitorDatabaseID);

            if (refusal.empty()) {
                if (isSetup) {
                    // A setup file left in place would be the first candidate again at the next
                    // load, and its old content would hide later edits in "Competitors.data".
                    platform::RemoveFileDurably(path, ec);
                    m_dataManager.WriteLog(std::string(kCompetitorsSetupFile) +
                                           " file converted from version: " + VersionToString(version, true));
                }
                return;
            }
            DMLogRefusedFile(m_dataManager, name, refusal);
            if (isSetup) {
                // Start the current file from an empty database, not from a part of the setup file.
                m_competitorDatabase = MakeCompetitorDatabase();
                continue;
            }
            // What was read before the damage stays; the file itself is kept under a name of its
            // own before the next save replaces it, or, when that fails, never written over.
            if (DMSetAsideRefusedFile(path, m_dataManager).empty()) {
                // From now on SaveCompetitorDatabase() writes to the backup folder and leaves this
                // file as it is.
                m_keepCompetitorFile = true;
                m_dataManager.ShowWarning(path, kCompetitorsWarningName, 0);
            }
            return;
        }
    }
    QRV_CATCH("CDMEventList::LoadCompetitorDatabase()")
}

// Writes the version, then the one record, in the order LoadCompetitorDatabase() reads them. While
// m_keepCompetitorFile is set, changedOnly has no effect and the backup copy is written at every
// call.
void CDMEventList::SaveCompetitorDatabase(int changedOnly) {
    QRV_TRY {
        CDatablock block(4096);
        block << kDataManagerVersion;
        m_competitorDatabase->Write(block);
        if (m_keepCompetitorFile) {
            // The file in the data folder could not be read nor kept aside: the database goes to
            // the backup folder until an operator has looked at it (the load showed the warning).
            DMSaveDataFile(m_dataManager.GetBackupFolder() / kCompetitorsFile, block, m_dataManager);
            return;
        }
        DMSaveDirectList(kCompetitorsFile, block, m_dataManager, kCompetitorsWarningName,
                         &m_competitorsInDataFolder, changedOnly);
    }
    QRV_CATCH("CDMEventList::SaveCompetitorDatabase()")
}

// Deleted events count as well: the mark set by the deletion is what makes the next save write a
// file without them.
bool CDMEventList::IsChanged() const {
    QRV_TRY {
        for (const auto& [id, event] : m_events)
            if (event->GetChanged() != 0)
                return true;
        return false;
    }
    QRV_CATCH("CDMEventList::IsChanged()")
}

// The competitor database is saved first, before the early return, because its changes leave no
// mark that the test could see. The record count stands ahead of the records, so it is taken in a
// pass of its own with the same IsDeleted() test: five events of which two are deleted give a
// count of 3 and three records. Deleted events stay in the map. Marks, m_pending and the journal
// are cleared only once the file is written; clearing them earlier would lose the changes of a
// failed write.
void CDMEventList::Save(int changedOnly) {
    QRV_TRY {
        SaveCompetitorDatabase(changedOnly);
        if (changedOnly != 0 && !IsChanged() && !m_fieldsChanged && m_pending.empty() &&
            !m_journal.HasRecords())
            return;
        CDatablock block(4096);
        DWORD count = 0;
        for (const auto& [id, event] : m_events)
            if (!event->IsDeleted())
                ++count;
        block << kDataManagerVersion << count;
        for (const auto& [id, event] : m_events)
            if (!event->IsDeleted())
                event->Write(block);
        m_journal.Seal(block);
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        if (!DMSaveRotatingList(data, m_dataManager.GetBackupFolder(), kFileNames, block, m_dataManager,
                                m_currentRefused)) {
            // The marks stay, so the next save tries again.
            m_dataManager.ShowWarning(data / kFileNames.currentFile, kWarningName,
                                      CDMListServices::kWarningNothingWritten);
            return;
        }
        for (const auto& [id, event] : m_events)
            event->SetChanged(0);
        m_pending.clear();
        m_fieldsChanged = false;
        m_journal.Reset(block);
    }
    QRV_CATCH("CDMEventList::Save()")
}

// Picks the cheapest write that covers what changed. Each path saves the competitor database
// exactly once, either inside Save() or at the end, which is why the branches that call Save()
// return at once.
void CDMEventList::SaveChanges() {
    QRV_TRY {
        if (IsChanged() || m_fieldsChanged) {
            // Whole events are written with their competitors, so this covers m_pending too and
            // Save() clears it.
            Save(1);
            return;
        }
        if (!m_pending.empty()) {
            if (!JournalChanges()) {
                // m_pending is still filled here, which is enough to take Save(1) past its early
                // return.
                Save(1);
                return;
            }
            // Cleared only after the append succeeded: until then it is the only record of which
            // competitors still have to reach the disk.
            m_pending.clear();
        }
        // Written whole on a timer, the 1.7 MB of an event of 10,000 competitors held the passings
        // arriving meanwhile for 20-30 ms: the file waits until replaying the journal would cost
        // about as much as that write.
        if (m_journal.GetSize() > kMaxJournalBytes) {
            // No event is marked and nothing is pending at this point; the records in the journal
            // alone make Save(1) write the file. The bound is 8 * 1024 * 1024 = 8,388,608 bytes,
            // and a journal of exactly that size still waits.
            Save(1);
            return;
        }
        SaveCompetitorDatabase(1);
    }
    QRV_CATCH("CDMEventList::SaveChanges()")
}

// Unlike SaveChanges(), the journal path neither saves the competitor database nor looks at the
// journal's size. Save() returns nothing, so success is judged by what is left: a failed write
// leaves marks or pending ids, and the last line then gives false.
bool CDMEventList::StoreChanges() {
    QRV_TRY {
        if (IsChanged() || m_fieldsChanged) {
            Save(1);
        } else if (!m_pending.empty()) {
            if (JournalChanges())
                m_pending.clear();
            else
                Save(1);
        }
        return !HasUnstoredChanges();
    }
    QRV_CATCH("CDMEventList::StoreChanges()")
}

// Uses find() instead of operator[], which would add an empty set for the event and make m_pending
// look as if something were waiting.
bool CDMEventList::IsCompetitorWaiting(DWORD eventId, DWORD competitorId) const {
    auto waiting = m_pending.find(eventId);
    return waiting != m_pending.end() && waiting->second.count(competitorId) != 0;
}

bool CDMEventList::HasUnstoredChanges() const {
    return IsChanged() || m_fieldsChanged || !m_pending.empty();
}

// Builds one record from m_pending: version, number of entries, then the entries. The count is of
// competitors, not events: competitors 5 and 9 of one event and 5 of another give 3. Each entry
// holds the competitor as it is now, so one edited several times since the last append is written
// once, with its latest values. m_pending itself is left for the caller to clear.
bool CDMEventList::JournalChanges() {
    QRV_TRY {
        if (!m_journal.IsOpen())
            return false;
        CDatablock block(4096);
        DWORD count = 0;
        for (const auto& [owner, ids] : m_pending)
            count += static_cast<DWORD>(ids.size());
        block << kDataManagerVersion << count;
        for (const auto& [owner, ids] : m_pending) {
            // Null when the event is no longer in the map; its competitors are then written as not
            // held.
            const CDMEvent* event = FindEvent(owner);
            for (DWORD id : ids) {
                const CDMCompetitor* competitor =
                    event != nullptr ? event->GetCompetitors().FindCompetitor(id) : nullptr;
                // Three DWORDs, 12 bytes, head each entry. With the last one 0 nothing follows and
                // the replay takes the competitor as removed; 12 is therefore also the smallest
                // entry ReplayJournal() accepts.
                block << owner << id << static_cast<DWORD>(competitor != nullptr ? 1 : 0);
                if (competitor != nullptr)
                    competitor->Write(block);
            }
        }
        return m_journal.Append(block);
    }
    QRV_CATCH("CDMEventList::JournalChanges()")
}

// While the journal is closed, JournalChanges() returns false and ProcessMessage() leaves the
// event's mark set, so competitor edits are saved by writing the whole event file.
void CDMEventList::CloseJournal() {
    QRV_TRY {
        m_journal.Close();
    }
    QRV_CATCH("CDMEventList::CloseJournal()")
}

// Handles each journal record in two steps: all its entries are read first, and only then are
// events touched. A record damaged halfway thus changes nothing instead of leaving half of its
// edits applied.
void CDMEventList::ReplayJournal(DMListSource source) {
    QRV_TRY {
        struct Entry {
            // An entry with a null competitor stands for one that was removed; id then names it.
            DWORD owner = 0;
            DWORD id = 0;
            std::unique_ptr<CDMCompetitor> competitor;
        };
        m_journal.Replay(source, [&](CDatablock& block) {
            std::vector<Entry> entries;
            const DMLoadResult result =
                DMReadListBlock(block, kJournalFile, kDataManagerVersion, 12, m_dataManager,
                                [&](CDatablock& record, DWORD version) {
                                    Entry entry;
                                    DWORD held = 0;
                                    record >> entry.owner >> entry.id >> held;
                                    if (held != 0) {
                                        entry.competitor = std::make_unique<CDMCompetitor>(entry.id);
                                        // Read with the competitor fields as they are now.
                                        entry.competitor->Read(record, version, m_competitorFields);
                                    }
                                    entries.push_back(std::move(entry));
                                });
            // False reports the record as not applied; no event has been changed by it.
            if (result != DMLoadResult::Loaded)
                return false;
            // Grouped so that each event gets its changes in one call. Entries (A, 5, held), (A,
            // 9, not held) and (B, 5, held) become A with 5 present and 9 absent, and B with 5
            // present.
            std::map<DWORD, std::pair<std::vector<std::unique_ptr<CDMCompetitor>>, std::vector<DWORD>>>
                byOwner;
            for (Entry& entry : entries) {
                auto& [present, absent] = byOwner[entry.owner];
                if (entry.competitor)
                    present.push_back(std::move(entry.competitor));
                else
                    absent.push_back(entry.id);
            }
            for (auto& [owner, changes] : byOwner) {
                // An event deleted since is left out of the file as well.
                CDMEvent* event = FindEvent(owner);
                if (event == nullptr)
                    continue;
                event->GetCompetitors().ApplyJournalled(std::move(changes.first), changes.second);
            }
            // True even when some owners were skipped: a missing event does not make the record
            // damaged.
            return true;
        });
    }
    QRV_CATCH("CDMEventList::ReplayJournal()")
}

// The id is taken before the move, after which event is null. With a next id of 0x80000001,
// storing 0x80000005 raises it to 0x80000006, and storing 0x80000002 afterwards leaves it there.
// An event replaced under the same id is destroyed, so pointers to it become invalid.
void CDMEventList::AddEventToMap(std::unique_ptr<CDMEvent> event) {
    QRV_TRY {
        const DWORD id = event->GetID();
        m_events[id] = std::move(event);
        // The last id cannot raise the next one: it would wrap onto the competitor database.
        if (id >= m_nextId && id != 0xFFFFFFFF)
            m_nextId = id + 1;
    }
    QRV_CATCH("CDMEventList::AddEventToMap()")
}

void CDMEventList::EventsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_events.size() + 1);
        m_competitorDatabase->EventToMessage(message);
        m_competitorDatabase->CompetitorsToMessage(message);
        for (const auto& [id, event] : m_events) {
            event->EventToMessage(message);
            event->CompetitorsToMessage(message);
        }
    }
    QRV_CATCH("CDMEventList::EventsToMessage()")
}

std::unique_ptr<CMessage> CDMEventList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kEventAdd:
                return OnAddEvent(message);
            case DataMessage::kEventModify:
                return OnModifyEvent(message);
            case DataMessage::kCompetitorsAdd:
            case DataMessage::kCompetitorsModify:
            case DataMessage::kCompetitorsRemove: {
                // Reading the owner moves the message on, so the record's own ProcessMessage()
                // starts right behind it.
                DWORD owner = 0;
                message >> owner;
                if (owner == kCompetitorDatabaseID) {
                    // No mark and no pending id are kept for the database; its save compares the
                    // bytes with what the file holds.
                    m_competitorDatabase->ProcessMessage(message);
                } else if (CDMEvent* event = FindEvent(owner)) {
                    // With the journal open, the changed competitors go to it (SaveChanges) and
                    // the event keeps its mark as it was: it need not be written whole.
                    const DWORD mark = event->GetChanged();
                    // A reference into a std::map stays valid while other owners are added, so the
                    // sink can point straight at the set.
                    std::set<DWORD>& pending = m_pending[owner];
                    CDMCompetitorContainer& competitors = event->GetCompetitors();
                    competitors.SetChangeSink(&pending);
                    try {
                        event->ProcessMessage(message);
                    } catch (...) {
                        // The container must not keep the pointer on any way out: the set is
                        // destroyed when m_pending is cleared or this owner is erased.
                        competitors.SetChangeSink(nullptr);
                        throw;
                    }
                    competitors.SetChangeSink(nullptr);
                    // With the journal closed the mark stays as the message left it, as the event
                    // file is then the only way to the disk.
                    if (m_journal.IsOpen())
                        event->SetChanged(mark);
                    // An empty set left behind would make m_pending look filled, and the next save
                    // would append a record without entries.
                    if (pending.empty())
                        m_pending.erase(owner);
                }
                return nullptr;
            }
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDMEventList::ProcessMessage()")
}

// Builds and checks the event completely before it takes an id, so a refused message uses none up.
// The id is set after the message is read and so overrides anything the message brought. The raw
// pointer stays good after the move because the map then owns the same object. CheckFields() comes
// before the reply, so clients receive the fitted values.
std::unique_ptr<CMessage> CDMEventList::OnAddEvent(CMessage& message) {
    QRV_TRY {
        DWORD provisional = 0;
        message >> provisional;
        auto event = MakeEvent(true);
        // A damaged message throws here, before the event is stored.
        event->MessageToEvent(message);
        if (!IsParentEventID(event->GetParentEventID())) {
            DMLogRefusedID(m_dataManager, DataMessage::kEventAdd, "parent event", event->GetParentEventID());
            return nullptr;
        }
        event->SetID(m_nextId);
        CDMEvent* stored = event.get();
        AddEventToMap(std::move(event));
        stored->SetCreationTime(GetTimeOfDay());
        stored->CheckFields(*m_fields);
        stored->SetChanged(1);
        return ReplyAndBroadcast(DataMessage::kEventAdd, *stored, message);
    }
    QRV_CATCH("CDMEventList::OnAddEvent()")
}

// The message is first read into a scratch event, so that neither a damaged message nor an unknown
// parent can leave the stored event half changed. The second read, into the stored event, needs
// the message to be back at the position it had before the trial. The old deleted flag is taken
// before that read, since only the change from not deleted to deleted starts the walk over the
// events below.
std::unique_ptr<CMessage> CDMEventList::OnModifyEvent(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMEvent* event = FindEvent(id);
        if (event == nullptr)
            return nullptr;
        const bool wasDeleted = event->IsDeleted();
        DWORD parent = QRV_NO_ID;
        DMTrialRead(message, [&](CKXBuffer& trial) {
            auto scratch = MakeEvent(true);
            scratch->MessageToEvent(trial);
            parent = scratch->GetParentEventID();
        });
        if (!IsParentEventID(parent)) {
            DMLogRefusedID(m_dataManager, DataMessage::kEventModify, "parent event", parent);
            return nullptr;
        }
        event->MessageToEvent(message);
        event->CheckFields(*m_fields);
        event->SetChanged(1);
        // The event itself goes out below as the reply, after everything below it.
        if (!wasDeleted && event->IsDeleted())
            DeleteEvent(id, 0);
        return ReplyAndBroadcast(DataMessage::kEventModify, *event, message);
    }
    QRV_CATCH("CDMEventList::OnModifyEvent()")
}

// One message serves as both reply and broadcast. The sender is left out of the broadcast because
// it gets the same content as the reply.
std::unique_ptr<CMessage> CDMEventList::ReplyAndBroadcast(WORD code, const CDMEvent& event,
                                                          const CMessage& request) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(code, request);
        event.EventToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, request);
        return reply;
    }
    QRV_CATCH("CDMEventList::ReplyAndBroadcast()")
}

// The id is read before AddEventToMap(), which raises m_nextId. The parent is not looked up here,
// so the caller passes the id of an existing event or kNoParent.
DWORD CDMEventList::CreateEvent(DWORD trackId, DWORD parentId, const std::string& name, int announce) {
    QRV_TRY {
        auto event = MakeEvent(true);
        event->SetTrackID(trackId);
        event->SetName(name);
        if (parentId != kNoParent)
            event->SetParentEventID(parentId);
        event->SetCreationTime(GetTimeOfDay());
        event->CheckFields(*m_fields);
        const DWORD id = m_nextId;
        event->SetID(id);
        CDMEvent* stored = event.get();
        AddEventToMap(std::move(event));
        if (announce != 0) {
            // No request stands behind this message, so it goes to every subscriber without
            // exception.
            CMessage broadcast(DataMessage::kEventAdd, 0, 0, 0);
            stored->EventToMessage(broadcast);
            m_dataManager.BroadcastMessage(broadcast);
        }
        return id;
    }
    QRV_CATCH("CDMEventList::CreateEvent()")
}

// The map keeps ownership; the pointer is good until the event is replaced or the list is cleared
// or loaded again. Clients learn of the event only when the caller sends it.
CDMEvent* CDMEventList::CreateEvent() {
    QRV_TRY {
        auto event = MakeEvent(true);
        event->SetID(m_nextId);
        event->SetCreationTime(GetTimeOfDay());
        event->CheckFields(*m_fields);
        CDMEvent* stored = event.get();
        AddEventToMap(std::move(event));
        return stored;
    }
    QRV_CATCH("CDMEventList::CreateEvent()")
}

// Each call starts its own visited set, so an event deleted earlier can be walked again.
void CDMEventList::DeleteEvent(DWORD id, int announce) {
    QRV_TRY {
        std::set<DWORD> visited;
        DeleteEventBelow(id, announce, visited, 0);
    }
    QRV_CATCH("CDMEventList::DeleteEvent()")
}

// Flags the event, then goes through its children, then drops its runs and merges. With group 2
// below event 1 and heats 3 and 4 below group 2, announcements go out as 1, 2, 3, 4, while runs
// and merges go in the order 3, 4, 2, 1. The announce argument concerns only the event the walk
// starts at; children are always announced. The event stays in the map with its flag set, so
// clients can still be sent it.
void CDMEventList::DeleteEventBelow(DWORD id, int announce, std::set<DWORD>& visited, int depth) {
    QRV_TRY {
        CDMEvent* event = FindEvent(id);
        if (event == nullptr)
            return;
        // Parent ids come from clients and files: an event met again in this walk closes a cycle.
        if (!visited.insert(id).second)
            return;
        event->SetFlags(static_cast<BYTE>(event->GetFlags() | kEventFlagDeleted));
        event->SetChanged(1);
        if (announce != 0) {
            CMessage broadcast(DataMessage::kEventModify, 0, 0, 0);
            event->EventToMessage(broadcast);
            m_dataManager.BroadcastMessage(broadcast);
        }
        std::vector<DWORD> children;
        for (const auto& [childId, child] : m_events)
            if (child->GetParentEventID() == id)
                children.push_back(childId);
        if (!children.empty() && depth >= kMaxDeleteDepth) {
            // Only a chain of parents made by hand gets this deep; stop before the stack does.
            m_dataManager.WriteLog("Deletion of events below event " + std::to_string(id) +
                                   " stopped at depth " + std::to_string(depth) + ".");
            // Only the descent ends: this event still loses its runs and merges below. The start
            // has depth 0, so events down to depth 64 are deleted and those beneath them are left
            // alone.
            children.clear();
        }
        for (DWORD childId : children)
            DeleteEventBelow(childId, 1, visited, depth + 1);
        m_dataManager.DeleteRuns(id);
        m_dataManager.DeleteMerges(id);
    }
    QRV_CATCH("CDMEventList::DeleteEventBelow()")
}

// Ids are gathered first and each is looked up again in its own walk, so no map iterator is held
// while events are being deleted.
void CDMEventList::DeleteEvents(DWORD trackId) {
    QRV_TRY {
        std::vector<DWORD> ids;
        for (const auto& [id, event] : m_events)
            if (event->GetTrackID() == trackId)
                ids.push_back(id);
        for (DWORD id : ids)
            DeleteEvent(id, 1);
    }
    QRV_CATCH("CDMEventList::DeleteEvents()")
}

int CDMEventList::ProcessFieldMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kFieldAdd:
                return OnAddField(message);
            case DataMessage::kFieldRemove:
                return OnRemoveField(message);
            case DataMessage::kFieldModify:
                return OnModifyField(message);
            default:
                return 0;
        }
    }
    QRV_CATCH("CDMEventList::ProcessFieldMessage()")
}

// The events are passed along with the field list because their stored values have to be realigned
// with it.
int CDMEventList::OnAddField(CMessage& message) {
    QRV_TRY {
        return DMAddFieldToRecords(*m_fields, message, m_events);
    }
    QRV_CATCH("CDMEventList::OnAddField()")
}

int CDMEventList::OnRemoveField(CMessage& message) {
    QRV_TRY {
        return DMRemoveFieldFromRecords(*m_fields, message, m_events);
    }
    QRV_CATCH("CDMEventList::OnRemoveField()")
}

// Changes only the definition and touches no event's values, hence always 0.
int CDMEventList::OnModifyField(CMessage& message) {
    QRV_TRY {
        m_fields->MessageToModifyField(message);
        return 0;
    }
    QRV_CATCH("CDMEventList::OnModifyField()")
}

void CDMEventList::FieldsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_fields->FieldsToMessage(message);
    }
    QRV_CATCH("CDMEventList::FieldsToMessage()")
}

// Works on the field definitions alone; values in events already stored are not touched here.
void CDMEventList::SetDefaultFields() {
    QRV_TRY {
        DMSetPackageListFields(*m_fields, CPackage::GetProgramPackage(), kDefaultFieldList, 80, 30);
    }
    QRV_CATCH("CDMEventList::SetDefaultFields()")
}

// Fits the database to m_competitorFields as it stands, so the new field must be in that list
// before the call. The change reaches every competitor without passing through m_pending;
// m_fieldsChanged is what makes the next save write the whole event file.
void CDMEventList::AddCompetitorField(const std::string& value) {
    QRV_TRY {
        for (const auto& [id, event] : m_events)
            event->AddCompetitorField(value);
        m_competitorDatabase->AddCompetitorField(value);
        m_fieldsChanged = true;
        // The database's own values follow the competitor fields too (see MakeCompetitorDatabase).
        m_competitorDatabase->CheckFields(m_competitorFields);
    }
    QRV_CATCH("CDMEventList::AddCompetitorField()")
}

// The database needs two calls: one for the values of its competitors, one for the values of the
// record itself, which follow the same field list.
void CDMEventList::RemoveCompetitorField(DWORD index) {
    QRV_TRY {
        for (const auto& [id, event] : m_events)
            event->RemoveCompetitorField(index);
        m_competitorDatabase->RemoveCompetitorField(index);
        m_competitorDatabase->RemoveField(index);
        m_fieldsChanged = true;
    }
    QRV_CATCH("CDMEventList::RemoveCompetitorField()")
}

// Finds deleted events too, so callers that care must test IsDeleted(). The competitor database is
// not kept in this map, which is why ProcessMessage() compares its id before looking here.
CDMEvent* CDMEventList::FindEvent(DWORD id) const {
    QRV_TRY {
        auto it = m_events.find(id);
        return it == m_events.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CDMEventList::FindEvent()")
}

/*
 * Keeps the runs in a map ordered by id, with two bare pointers into it for the active and the
 * default run, and keeps memory, the run file and the journal in step. Load fills the map from the
 * file, lays the journal over it, drops runs whose event is gone and ends with a default run in
 * place. Client messages enter through ProcessMessage, which either handles a run's own add or
 * modify here or passes the body on to the run it names. A change sets the run's changed mark;
 * JournalChanges and Save gather the marked runs, write them, and put the marks back when the
 * write fails. Code that replaces or erases a run must also clear or rebuild the two pointers,
 * since they own nothing.
 */
#include "server/datamanager/DMRunList.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "common/ProgramContext.h"
#include "datamodel/BaseRun.h"
#include "datamodel/Data.h"
#include "datamodel/RecordIDs.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"
#include "platform/Files.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"

const DMListFileNames CDMRunList::kFileNames{"RunSetup.dat", "Runs.data", "RunsOld.data", kWarningName};

namespace {

constexpr const char* kNewRunKey = "lgLabel_New_Run";
constexpr const char* kWeatherKey = "lgHeader_Weather";

// The operators work on int, so the result is cut back to a WORD. WithFlag(5, 4, false) gives 5 &
// ~4 = 1, and WithFlag(1, 4, true) gives 5; the other bits are untouched.
WORD WithFlag(WORD flags, WORD flag, bool on) {
    return static_cast<WORD>(on ? (flags | flag) : (flags & ~flag));
}

// The name alone tells the default run, not its id or m_defaultRun. A run that carries it is
// spared by DeleteRuns and by the event checks of the load.
bool IsDefaultName(const CDMRun& run) {
    return run.GetName() == CDMRunList::kDefaultRunName;
}

}  // namespace

// The list starts without any run, the default run included: that one appears with Load or
// CreateDefaultRun. m_fields must exist before the first run is read or created, because both
// steps fit the run to it.
CDMRunList::CDMRunList(CDMListServices& services, const CDMFieldList& competitorFields)
    : m_dataManager(services),
      m_competitorFields(competitorFields),
      m_journal(services, kJournalFile, kFileNames, "run change(s)") {
    QRV_TRY {
        m_fields = std::make_unique<CDMFieldList>(kRunFieldKind, &services);
    }
    QRV_CATCH("CDMRunList::CDMRunList()")
}

// Members are destroyed in reverse order of declaration, which would also take m_runs before
// m_fields; clearing here keeps that order even if the declarations are moved.
CDMRunList::~CDMRunList() {
    // Runs go before the field list they were fitted to.
    m_activeRun = nullptr;
    m_defaultRun = nullptr;
    m_runs.clear();
}

// Binds the run to the data manager and the competitor fields only. The run fields come in later,
// through Read for a stored run or CheckFields for a new one, so a caller must do one of the two.
std::unique_ptr<CDMRun> CDMRunList::MakeRun() const {
    QRV_TRY {
        return std::make_unique<CDMRun>(m_dataManager, m_competitorFields);
    }
    QRV_CATCH("CDMRunList::MakeRun()")
}

// Also serves as the callback with which the loader empties the list. The journal and
// m_currentRefused are left as they are, since they describe the files and not the runs in memory.
void CDMRunList::RemoveAllRuns() {
    QRV_TRY {
        m_activeRun = nullptr;
        m_defaultRun = nullptr;
        m_runs.clear();
        m_nextId = kFirstRunID;
        // What is loaded next is what the file holds.
        m_droppedOnLoad = false;
        m_rangesFirst = false;
        m_writtenAhead.clear();
    }
    QRV_CATCH("CDMRunList::RemoveAllRuns()")
}

// The order of steps matters. The journal is replayed before the event check, so that the check
// sees the latest state of each run, and the default run is made last, because either the file or
// the journal may already have brought one.
void CDMRunList::Load(const std::function<bool(DWORD)>& eventExists, DWORD storedPassings) {
    QRV_TRY {
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        const std::filesystem::path backup = m_dataManager.GetBackupFolder();
        DMListLoadOutcome outcome = DMLoadRotatingList(
            data, backup, kFileNames, CDMRun::kDiskMinimumSize, m_dataManager,
            [&](CDatablock& block, DWORD version) {
                std::unique_ptr<CDMRun> run = MakeRun();
                run->Read(block, version, *m_fields);
                // The plain pointer is taken before the move: afterwards run is empty, while the
                // object itself stays at the same address inside the map.
                CDMRun* stored = run.get();
                AddRunToMap(std::move(run));
                // When the file holds the same id twice, AddRunToMap has just destroyed the
                // earlier run and cleared m_activeRun if it pointed there, so the pointer used
                // below is either null or live.
                if (stored->IsRunning()) {
                    // Only one run can be timed: a file that names several keeps the last one
                    // active, so that stopping an earlier one cannot end the timing of the other.
                    if (m_activeRun != nullptr && m_activeRun != stored) {
                        m_activeRun->SetFlags(WithFlag(m_activeRun->GetFlags(), kRunFlagRunning, false));
                        // The mark brings the cleared flag to the disk with the next save; without
                        // it the file would go on naming several running runs.
                        m_activeRun->SetChanged(1);
                        m_dataManager.WriteLog("Run " + std::to_string(m_activeRun->GetID()) +
                                               " is no longer active: a later run of the file is.");
                    }
                    m_activeRun = stored;
                }
                if (IsDefaultName(*stored)) {
                    // Whatever event the record names, the default run belongs to none. This also
                    // keeps it out of the reach of an event's deletion.
                    stored->SetEventID(kNoEvent);
                    m_defaultRun = stored;
                }
            },
            [&] { RemoveAllRuns(); });
        m_currentRefused = outcome.currentRefused;
        // The older setup file is gone once read: its runs must reach the current file.
        if (outcome.source == DMListSource::Setup)
            for (const auto& [id, run] : m_runs)
                run->SetChanged(1);
        ReplayJournal(outcome.source, eventExists, storedPassings);
        if (eventExists) {
            // An event is deleted with its runs; the event file is written first, so a crash
            // between the two files leaves runs of an event that is gone: the deletion is
            // finished here, as it would have been.
            DWORD dropped = 0;
            // erase returns the iterator after the removed run, so the loop advances by itself
            // only when the run is kept.
            for (auto it = m_runs.begin(); it != m_runs.end();) {
                const DWORD eventId = it->second->GetEventID();
                if (eventId != kNoEvent && !IsDefaultName(*it->second) && !eventExists(eventId)) {
                    // m_nextId is not lowered, so the id of a dropped run is not handed out again
                    // while this list stays loaded.
                    it = m_runs.erase(it);
                    ++dropped;
                } else {
                    ++it;
                }
            }
            if (dropped != 0) {
                m_dataManager.WriteLog(std::to_string(dropped) + " run(s) of a deleted event left out of " +
                                       kFileNames.currentFile + ".");
                // An erased run leaves no changed mark behind, so without this flag Save(1) could
                // return early and the file would keep the run.
                m_droppedOnLoad = true;
                // The erased runs may include the active one, whose pointer would then name a
                // destroyed object. Both pointers are rebuilt from what is left.
                FindActiveAndDefault();
            }
        }
        if (m_defaultRun == nullptr)
            CreateDefaultRun();
    }
    QRV_CATCH("CDMRunList::Load()")
}

// Walks the map in ascending id order, so "last" means the highest id. If 0x40000001 and
// 0x40000005 are both running, the first loses its flag and is marked changed, and the second
// becomes the active run. The old pointers are overwritten without being read through, so the call
// is fine after runs were erased.
void CDMRunList::FindActiveAndDefault() {
    QRV_TRY {
        // As at a load, the last running run of the list is the active one.
        m_activeRun = nullptr;
        m_defaultRun = nullptr;
        for (const auto& [id, run] : m_runs) {
            if (run->IsRunning()) {
                if (m_activeRun != nullptr) {
                    m_activeRun->SetFlags(WithFlag(m_activeRun->GetFlags(), kRunFlagRunning, false));
                    m_activeRun->SetChanged(1);
                }
                m_activeRun = run.get();
            }
            if (IsDefaultName(*run)) {
                run->SetEventID(kNoEvent);
                m_defaultRun = run.get();
            }
        }
    }
    QRV_CATCH("CDMRunList::FindActiveAndDefault()")
}

// Journal records are newer than the file, so a run found in one replaces the file's run of the
// same id. The two pointers may be out of date while records are applied; they are rebuilt once at
// the end.
void CDMRunList::ReplayJournal(DMListSource source, const std::function<bool(DWORD)>& eventExists,
                               DWORD storedPassings) {
    QRV_TRY {
        // A record written ahead of its rows counts only when the passing file holds them.
        const auto committed = [&](std::string_view payload) {
            // The tail is 12 bytes, and a payload under 20 does not leave eight bytes of record in
            // front of it. It is taken as a plain record, which depends on no rows.
            if (payload.size() < 20)
                return true;
            // The tail is three DWORDs, as JournalChanges appends them: the passing count at
            // offset 0 and the two tag values at 4 and 8. Both tags must match before the count is
            // believed.
            const BYTE* tail = reinterpret_cast<const BYTE*>(payload.data() + payload.size() - 12);
            if (platform::LoadDword(tail + 4) != kAheadTag[0] ||
                platform::LoadDword(tail + 8) != kAheadTag[1])
                return true;
            // A record written ahead of count 120 is passed over when the passing file holds 118,
            // and taken when it holds 120 or more. The default of 0xFFFFFFFF for storedPassings
            // lets every count through.
            return platform::LoadDword(tail) <= storedPassings;
        };
        DWORD refused = 0;
        const DWORD replayed = m_journal.Replay(
            source,
            [&](CDatablock& block) {
                // The runs of a record are gathered here first and reach the map only after the
                // whole block was read, so a record that breaks off halfway changes nothing.
                std::vector<std::unique_ptr<CDMRun>> runs;
                const DMLoadResult result =
                    DMReadListBlock(block, kJournalFile, kDataManagerVersion, CDMRun::kDiskMinimumSize,
                                    m_dataManager, [&](CDatablock& record, DWORD version) {
                                        std::unique_ptr<CDMRun> run = MakeRun();
                                        run->Read(record, version, *m_fields);
                                        runs.push_back(std::move(run));
                                    });
                if (result != DMLoadResult::Loaded)
                    return false;
                for (std::unique_ptr<CDMRun>& run : runs) {
                    // The checks of the file's runs: a run of an event that is not is not taken.
                    if (eventExists && run->GetEventID() != kNoEvent && !IsDefaultName(*run) &&
                        !eventExists(run->GetEventID())) {
                        // The map is not touched, so an older state of this run from the file
                        // stays until Load makes its own event check.
                        ++refused;
                        continue;
                    }
                    // This comes after the event check and before the store: a deletion is applied
                    // by taking the id out of the map, and an id that is not there is no error.
                    if (run->IsDeleted()) {
                        // As the file would have it: a deleted run is left out.
                        m_runs.erase(run->GetID());
                        continue;
                    }
                    // The file does not hold this state yet, only the journal does. The mark makes
                    // the next save or journal record include it.
                    run->SetChanged(1);
                    AddRunToMap(std::move(run));
                }
                return true;
            },
            committed);
        if (refused != 0)
            m_dataManager.WriteLog(std::to_string(refused) + " run(s) of " + kJournalFile +
                                   " not taken: their event is not in the event file.");
        // The replaced records may have been the active or the default run.
        if (replayed != 0)
            FindActiveAndDefault();
    }
    QRV_CATCH("CDMRunList::ReplayJournal()")
}

// Collects the marked runs, writes version, count and runs into one block and appends it. With
// nothing marked it returns true, as there is nothing the caller would have to save. The size is
// tested before the append: with the bound at 8388608 bytes and 8388000 in use, a block of 700
// would reach 8388700, so nothing is appended, the marks come back and the result is false.
bool CDMRunList::JournalChanges(DWORD aheadOf) {
    QRV_TRY {
        if (!m_journal.IsOpen())
            return false;
        CDatablock block(4096);
        // Write clears the marks: they come back unless the record reached the disk, so that a
        // failed append leaves every change for the whole save or the next try.
        std::vector<CDMRun*> marked;
        for (const auto& [id, run] : m_runs)
            if (run->GetChanged() != 0)
                marked.push_back(run.get());
        if (marked.empty())
            return true;
        // Deleted runs too: the replay leaves them out as the file does.
        block << kDataManagerVersion << static_cast<DWORD>(marked.size());
        for (CDMRun* run : marked)
            run->Write(block);
        if (aheadOf != 0)
            block << aheadOf << kAheadTag[0] << kAheadTag[1];
        // Past its bound the file is written whole instead, which empties the journal: a file
        // that cannot be replaced (a disk filled again) must not make the journal take the room
        // that is left, a timed run's whole record at every pass.
        if (m_journal.GetSize() + block.GetDataLength() <= m_journalBound && m_journal.Append(block)) {
            // Runs of an earlier record written ahead still carried their marks, so this record
            // contains them again and takes over from the older list.
            m_writtenAhead.clear();
            // Ahead of its rows the record is not yet the runs' on the disk: a load without the
            // rows passes over it.
            if (aheadOf != 0)
                for (CDMRun* run : marked) {
                    // Write has cleared the mark, but these changes count as stored only after
                    // RowsStored. Until then a save or a further record must pick them up again.
                    run->SetChanged(1);
                    m_writtenAhead.push_back(run->GetID());
                }
            // After a plain append, with aheadOf 0, the marks stay cleared as Write left them.
            // Save(1) still rewrites the file later, because the journal then has records.
            return true;
        }
        for (CDMRun* run : marked)
            run->SetChanged(1);
        return false;
    }
    QRV_CATCH("CDMRunList::JournalChanges()")
}

// Builds a block of every run that is not deleted just to measure it. Write clears marks, which
// does no harm here, because the method has already returned if any was set. The three extra
// DWORDs are the count and tag of a record written ahead. With 8380000 bytes in the journal and a
// block of 10000, the sum is 8390012, above the bound of 8388608, so the file is saved and the
// journal emptied. An empty journal has nothing to gain from a save.
void CDMRunList::MakeRoomAhead() {
    QRV_TRY {
        if (!m_journal.IsOpen() || !m_journal.HasRecords() || IsChanged())
            return;
        // A record never holds more than the file would, its count and tag aside.
        CDatablock block(4096);
        DWORD count = 0;
        for (const auto& [id, run] : m_runs)
            if (!run->IsDeleted())
                ++count;
        block << kDataManagerVersion << count;
        for (const auto& [id, run] : m_runs)
            if (!run->IsDeleted())
                run->Write(block);
        if (m_journal.GetSize() + block.GetDataLength() + sizeof(DWORD) * 3 <= m_journalBound)
            return;
        Save(0);
    }
    QRV_CATCH("CDMRunList::MakeRoomAhead()")
}

// Works from ids and not pointers, so a run that has left the map since the record was written is
// simply passed over.
void CDMRunList::RowsStored() {
    QRV_TRY {
        for (const DWORD id : m_writtenAhead)
            if (CDMRun* run = FindRun(id))
                run->SetChanged(0);
        m_writtenAhead.clear();
    }
    QRV_CATCH("CDMRunList::RowsStored()")
}

void CDMRunList::CloseJournal() {
    QRV_TRY {
        m_journal.Close();
    }
    QRV_CATCH("CDMRunList::CloseJournal()")
}

// Writes the whole list, not just the changed runs; changedOnly decides only whether to write at
// all. m_rangesFirst is not cleared here or in JournalChanges: the caller does that through
// ClearRangesFirst.
void CDMRunList::Save(int changedOnly) {
    QRV_TRY {
        // A replayed deletion leaves no mark, only its record in the journal.
        if (changedOnly != 0 && !IsChanged() && !m_journal.HasRecords() && !m_droppedOnLoad)
            return;
        CDatablock block(4096);
        DWORD count = 0;
        for (const auto& [id, run] : m_runs)
            if (!run->IsDeleted())
                ++count;
        // Write clears the marks; they come back when the file could not be written.
        std::vector<CDMRun*> marked;
        for (const auto& [id, run] : m_runs)
            if (run->GetChanged() != 0)
                marked.push_back(run.get());
        block << kDataManagerVersion << count;
        for (const auto& [id, run] : m_runs)
            if (!run->IsDeleted())
                run->Write(block);
        m_journal.Seal(block);
        const std::filesystem::path data = m_dataManager.GetDataFolder();
        if (DMSaveRotatingList(data, m_dataManager.GetBackupFolder(), kFileNames, block, m_dataManager,
                               m_currentRefused)) {
            // A deleted run is now absent from the file: nothing of it is left to write.
            for (CDMRun* run : marked)
                run->SetChanged(0);
            // The file now holds these runs in full, so RowsStored has no marks left to clear for
            // them.
            m_writtenAhead.clear();
            m_droppedOnLoad = false;
            // The journal is emptied only after the file was replaced. Done earlier, a failed
            // write would lose changes that exist in the journal alone.
            m_journal.Reset(block);
        } else {
            // The journal and m_droppedOnLoad are also left as they were, so the next Save(1)
            // tries again.
            for (CDMRun* run : marked)
                run->SetChanged(1);
            m_dataManager.ShowWarning(data / kFileNames.currentFile, kWarningName,
                                      CDMListServices::kWarningNothingWritten);
        }
    }
    QRV_CATCH("CDMRunList::Save()")
}

// Takes ownership; run must not be null, and its id must be set before the call because it becomes
// the map key. An id of 0x40000007 stored while the next id is 0x40000003 raises the next id to
// 0x40000008, and a lower id leaves it alone.
void CDMRunList::AddRunToMap(std::unique_ptr<CDMRun> run) {
    QRV_TRY {
        const DWORD id = run->GetID();
        auto found = m_runs.find(id);
        if (found != m_runs.end()) {
            // Storing under an existing id destroys the run that was there, so a pointer to it is
            // cleared first. Making the new run active or default is left to the caller.
            if (m_activeRun == found->second.get())
                m_activeRun = nullptr;
            if (m_defaultRun == found->second.get())
                m_defaultRun = nullptr;
        }
        m_runs[id] = std::move(run);
        // The last id cannot raise the next one: it would wrap below the run ids.
        if (id >= m_nextId && id != 0xFFFFFFFF)
            m_nextId = id + 1;
    }
    QRV_CATCH("CDMRunList::AddRunToMap()")
}

// The run is left unmarked, so making it does not by itself cause a save; a later load that finds
// none simply makes it again.
CDMRun* CDMRunList::CreateDefaultRun() {
    QRV_TRY {
        std::unique_ptr<CDMRun> run = MakeRun();
        run->SetName(kDefaultRunName);
        run->SetID(m_nextId);
        run->SetEventID(kNoEvent);
        run->SetCreationTime(GetTimeOfDay());
        run->CheckFields(*m_fields);
        CDMRun* stored = run.get();
        AddRunToMap(std::move(run));
        m_defaultRun = stored;
        return stored;
    }
    QRV_CATCH("CDMRunList::CreateDefaultRun()")
}

// Copies the default run first and sets name, id, event and times afterwards, since the copy would
// otherwise overwrite them. Without a default run the new one keeps its constructed settings. The
// time is read once so that creation time and date agree.
CDMRun* CDMRunList::CreateRun(DWORD eventId) {
    QRV_TRY {
        std::unique_ptr<CDMRun> run = MakeRun();
        if (m_defaultRun != nullptr) {
            *run = *m_defaultRun;
            // The settings are what a new run takes over, not the default run's timing: a copy of
            // its active flag would give two active runs, a copy of its ranges would claim passings.
            run->SetFlags(
                static_cast<WORD>(run->GetFlags() & ~(kRunFlagRunning | kRunFlagHasData | kRunFlagDeleted)));
            // The argument false leaves out the announcements of removed ranges: no client has
            // heard of this run yet. OnModifyRun passes true for a run the clients know.
            run->ClearRanges(false);
        }
        const DWORD now = GetTimeOfDay();
        run->SetName(CProgramContext::Translate(kNewRunKey));
        run->SetID(m_nextId);
        run->SetEventID(eventId);
        run->SetCreationTime(now);
        run->SetDate(now);
        run->CheckFields(*m_fields);
        run->UpdateTrackEvent();
        run->SetChanged(1);
        CDMRun* stored = run.get();
        AddRunToMap(std::move(run));
        return stored;
    }
    QRV_CATCH("CDMRunList::CreateRun()")
}

void CDMRunList::RunAutoAdded(CDMRun& run) {
    QRV_TRY {
        BroadcastRun(DataMessage::kRunAdd, run);
    }
    QRV_CATCH("CDMRunList::RunAutoAdded()")
}

// Runs are flagged and stay in the map, so pointers handed out remain valid. Clients learn of the
// deletion as a modification of the run, and the next written file leaves the run out.
void CDMRunList::DeleteRuns(DWORD eventId) {
    QRV_TRY {
        for (const auto& [id, run] : m_runs) {
            if (run->GetEventID() != eventId || IsDefaultName(*run))
                continue;
            run->SetFlags(WithFlag(run->GetFlags(), kRunFlagDeleted, true));
            run->SetChanged(1);
            BroadcastRun(DataMessage::kRunModify, *run);
        }
    }
    QRV_CATCH("CDMRunList::DeleteRuns()")
}

CDMRun* CDMRunList::FindRunWithPassing(DWORD passingId) const {
    QRV_TRY {
        for (const auto& [id, run] : m_runs)
            if (run->InRange(passingId))
                return run.get();
        return nullptr;
    }
    QRV_CATCH("CDMRunList::FindRunWithPassing()")
}

CDMRun* CDMRunList::FindRun(DWORD id) const {
    QRV_TRY {
        auto found = m_runs.find(id);
        return found == m_runs.end() ? nullptr : found->second.get();
    }
    QRV_CATCH("CDMRunList::FindRun()")
}

bool CDMRunList::IsChanged() const {
    QRV_TRY {
        for (const auto& [id, run] : m_runs)
            if (run->GetChanged() != 0)
                return true;
        return false;
    }
    QRV_CATCH("CDMRunList::IsChanged()")
}

// The count and the loop both cover the whole map, deleted runs included. A filter added to one
// must be added to the other, or the count no longer matches what follows.
void CDMRunList::RunsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_runs.size());
        for (const auto& [id, run] : m_runs) {
            run->RunToMessage(message);
            run->RangesToMessage(message);
            run->CompetitorsToMessage(message);
            run->AllAnnouncementsToMessage(message);
        }
    }
    QRV_CATCH("CDMRunList::RunsToMessage()")
}

std::unique_ptr<CMessage> CDMRunList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        const WORD code = message.GetCode();
        switch (code) {
            case DataMessage::kRunAdd:
                return OnAddRun(message);
            case DataMessage::kRunModify:
                return OnModifyRun(message);
            case DataMessage::kRangeAdd:
            case DataMessage::kRangeModify:
            case DataMessage::kRangeRemove:
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove:
            case DataMessage::kCompetitorsAdd:
            case DataMessage::kCompetitorsModify:
            case DataMessage::kCompetitorsRemove: {
                // Only the id is read here; the message then stands at the body, which the run
                // reads itself.
                DWORD id = 0;
                message >> id;
                CDMRun* run = FindRun(id);
                if (run == nullptr)
                    return nullptr;
                run->ProcessMessage(message);
                run->SetChanged(1);
                // Called after the change is applied, so the run that may be announced here
                // already has its new state. The sender gets no reply from this branch.
                ResetUploadTimestamp(*run);
                return nullptr;
            }
            // These requests only ask for a run's passings: the run is neither marked nor loses
            // its upload time stamp, and its own reply goes back to the sender.
            case DataMessage::kPassingsAll:
            case DataMessage::kPassingsStop: {
                DWORD id = 0;
                message >> id;
                CDMRun* run = FindRun(id);
                if (run == nullptr)
                    return nullptr;
                return run->ProcessMessage(message);
            }
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDMRunList::ProcessMessage()")
}

// The provisional id is read only to move past it. The run gets its real id after the event check,
// so a refused run uses up no id.
std::unique_ptr<CMessage> CDMRunList::OnAddRun(CMessage& message) {
    QRV_TRY {
        DWORD provisional = 0;
        message >> provisional;
        std::unique_ptr<CDMRun> run = MakeRun();
        // A damaged message throws here, before the run is stored.
        run->MessageToRun(message);
        if (!IsParentEventID(run->GetEventID())) {
            DMLogRefusedID(m_dataManager, DataMessage::kRunAdd, "event", run->GetEventID());
            return nullptr;
        }
        run->SetID(m_nextId);
        run->UpdateTrackEvent();
        CDMRun* stored = run.get();
        AddRunToMap(std::move(run));
        stored->SetCreationTime(GetTimeOfDay());
        stored->CheckFields(*m_fields);
        if (stored->IsRunning()) {
            if (m_activeRun != nullptr) {
                // The reply is built after this, so the sender sees from the cleared flag that its
                // run was stored but is not being timed.
                stored->SetFlags(WithFlag(stored->GetFlags(), kRunFlagRunning, false));
            } else {
                // With 250 passings counted, the range begins at 250, the id the next passing will
                // take.
                stored->SetBeginID(m_dataManager.GetPassingCount());
                stored->SetFlags(WithFlag(stored->GetFlags(), kRunFlagHasData, true));
                m_activeRun = stored;
            }
        }
        stored->SetChanged(1);
        return ReplyAndBroadcast(DataMessage::kRunAdd, *stored, message);
    }
    QRV_CATCH("CDMRunList::OnAddRun()")
}

// The old flags and the old upload time stamp are read before MessageToRun overwrites them,
// because the steps below depend on the difference. A run that had no stamp keeps whatever the
// message leaves there; one that had a stamp ends with kNoTimestamp, as its uploaded state is now
// out of date.
std::unique_ptr<CMessage> CDMRunList::OnModifyRun(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMRun* run = FindRun(id);
        if (run == nullptr)
            return nullptr;
        const bool wasActive = run->IsRunning();
        const bool wasTimed = (run->GetFlags() & kRunFlagHasData) != 0;
        const DWORD uploadTimestamp = run->GetUploadTimestamp();

        DWORD eventId = QRV_NO_ID;
        DMTrialRead(message, [&](CKXBuffer& trial) {
            // The message is first read into a scratch object to learn its event id. A refused
            // message therefore leaves the stored run untouched; an accepted one is read again
            // into the run itself.
            CModifyRun scratch;
            scratch.MessageToRun(trial);
            eventId = scratch.GetEventID();
        });
        if (!IsParentEventID(eventId)) {
            DMLogRefusedID(m_dataManager, DataMessage::kRunModify, "event", eventId);
            return nullptr;
        }
        run->MessageToRun(message);
        run->CheckFields(*m_fields);
        run->SetChanged(1);
        run->UpdateTrackEvent();

        if (IsDefaultName(*run))
            run->SetFlags(WithFlag(run->GetFlags(), kRunFlagDeleted, false));

        const bool isActive = run->IsRunning();
        if (wasActive && !isActive) {
            // StopRun also clears m_activeRun, so the test for a deleted active run further down
            // does not stop the same run a second time.
            StopRun(*run);
        } else if (!wasActive && isActive) {
            if (m_activeRun != nullptr && m_activeRun != run) {
                // Another run is being timed and goes on undisturbed; the rest of this message
                // stays applied.
                run->SetFlags(WithFlag(run->GetFlags(), kRunFlagRunning, false));
            } else {
                m_activeRun = run;
                run->SetBeginID(m_dataManager.GetPassingCount());
                run->SetFlags(WithFlag(run->GetFlags(), kRunFlagHasData, true));
            }
        }

        if (wasTimed && (run->GetFlags() & kRunFlagHasData) == 0) {
            // Not reached for a run that this message stopped or started, since both paths above
            // set the timed flag again. A client that clears the active and timed flags of the
            // active run together therefore stops it and keeps its ranges; discarding them takes a
            // second message.
            run->ClearRanges(true);
            run->ClearPassings();
        }

        if (m_activeRun == run && run->IsDeleted())
            StopRun(*run);

        if (uploadTimestamp != kNoTimestamp)
            run->SetUploadTimestamp(kNoTimestamp);

        return ReplyAndBroadcast(DataMessage::kRunModify, *run, message);
    }
    QRV_CATCH("CDMRunList::OnModifyRun()")
}

// Leaves the changed mark and the announcement to its caller. The timed flag is set even when the
// empty range is removed.
void CDMRunList::StopRun(CDMRun& run) {
    QRV_TRY {
        const DWORD passingCount = m_dataManager.GetPassingCount();
        if (passingCount != 0) {
            // With 120 passings counted, the last stored id is 119 and the range ends there,
            // inclusive.
            run.SetEndID(passingCount - 1);
        } else {
            // No passing has arrived at all: the end id before the first would be 0xFFFFFFFF,
            // which leaves the range open so that it claims every passing to come. The range
            // holds nothing and goes instead.
            const int last = run.GetRangeCount() - 1;
            if (last >= 0 && run.GetRange(last)->GetEnd() == QRV_NO_ID) {
                // OnRemoveRange takes the index of the range from a message, so one is built here
                // in the form a client would send.
                CMessage remove(DataMessage::kRangeRemove, 0, 0, 0);
                remove << static_cast<DWORD>(last);
                remove.Reset();
                run.OnRemoveRange(remove);
            }
        }
        run.SetFlags(WithFlag(WithFlag(run.GetFlags(), kRunFlagHasData, true), kRunFlagRunning, false));
        if (m_activeRun == &run)
            m_activeRun = nullptr;
    }
    QRV_CATCH("CDMRunList::StopRun()")
}

// Does nothing when the run already holds the id, so repeated calls are harmless. Example: run A
// stops, run B starts with its range open from 57, and then passing 57 arrives naming A. B gives
// up 57 first and A takes it afterwards, so the id is not claimed by both. Each run that changed
// is marked and, if it had been uploaded, announced.
void CDMRunList::HoldPassing(CDMRun& run, DWORD passingId) {
    QRV_TRY {
        if (run.InRange(passingId))
            return;
        if (m_activeRun != nullptr && m_activeRun != &run && m_activeRun->ReleasePassingID(passingId)) {
            m_activeRun->SetChanged(1);
            m_rangesFirst = true;
            ResetUploadTimestamp(*m_activeRun);
        }
        if (run.AddPassingID(passingId)) {
            run.SetChanged(1);
            m_rangesFirst = true;
            ResetUploadTimestamp(run);
        }
    }
    QRV_CATCH("CDMRunList::HoldPassing()")
}

// With next at 100, a range reaching from 80 to 130 is cut back to end at 99. Otherwise the
// passings 100 to 130 still to come would fall to this old run.
void CDMRunList::FitRangesTo(DWORD next) {
    QRV_TRY {
        for (const auto& [id, run] : m_runs) {
            if (!run->FitRangesTo(next))
                continue;
            run->SetChanged(1);
            m_rangesFirst = true;
            m_dataManager.WriteLog("Run " + std::to_string(id) +
                                   ": its ranges named passings the passing file does not hold; they "
                                   "are cut back to the stored ones.");
        }
    }
    QRV_CATCH("CDMRunList::FitRangesTo()")
}

// Because it returns when no stamp is set, a series of edits to an uploaded run announces it here
// once, at the first edit.
void CDMRunList::ResetUploadTimestamp(CDMRun& run) {
    QRV_TRY {
        if (run.GetUploadTimestamp() == kNoTimestamp)
            return;
        run.SetUploadTimestamp(kNoTimestamp);
        run.SetChanged(1);
        BroadcastRun(DataMessage::kRunModify, run);
    }
    QRV_CATCH("CDMRunList::ResetUploadTimestamp()")
}

// The sender gets the reply as the method's result and is left out of the broadcast, so it does
// not receive the run twice. Both carry the run as stored, with any flags or ids the server
// changed.
std::unique_ptr<CMessage> CDMRunList::ReplyAndBroadcast(WORD code, const CDMRun& run,
                                                        const CMessage& request) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(code, request);
        run.RunToMessage(*reply);
        m_dataManager.BroadcastMessageExcept(*reply, request);
        return reply;
    }
    QRV_CATCH("CDMRunList::ReplyAndBroadcast()")
}

// For announcements that answer no request: there is no sender to leave out, so every subscriber
// gets them.
void CDMRunList::BroadcastRun(WORD code, const CDMRun& run) {
    QRV_TRY {
        CMessage message(code, 0, 0, 0);
        run.RunToMessage(message);
        m_dataManager.BroadcastMessage(message);
    }
    QRV_CATCH("CDMRunList::BroadcastRun()")
}

int CDMRunList::ProcessFieldMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kFieldAdd:
                return AddRunField(message);
            case DataMessage::kFieldRemove:
                return OnRemoveField(message);
            case DataMessage::kFieldModify:
                return OnModifyField(message);
            default:
                return 0;
        }
    }
    QRV_CATCH("CDMRunList::ProcessFieldMessage()")
}

// The field list and the runs go into one call, so that the definitions and the values each run
// holds for them change together.
int CDMRunList::AddRunField(CMessage& message) {
    QRV_TRY {
        return DMAddFieldToRecords(*m_fields, message, m_runs);
    }
    QRV_CATCH("CDMRunList::AddRunField()")
}

int CDMRunList::OnRemoveField(CMessage& message) {
    QRV_TRY {
        return DMRemoveFieldFromRecords(*m_fields, message, m_runs);
    }
    QRV_CATCH("CDMRunList::OnRemoveField()")
}

// Only the definition changes and no run's values move, so the result is 0 and the caller need not
// send the whole list.
int CDMRunList::OnModifyField(CMessage& message) {
    QRV_TRY {
        m_fields->MessageToModifyField(message);
        return 0;
    }
    QRV_CATCH("CDMRunList::OnModifyField()")
}

void CDMRunList::FieldsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_fields->FieldsToMessage(message);
    }
    QRV_CATCH("CDMRunList::FieldsToMessage()")
}

// Replaces the definitions only: the runs are not passed along as they are in AddRunField and
// OnRemoveField, so their values are not realigned here. The field gets both its translated
// caption and the untranslated key, while the choices are stored as the plain English words.
void CDMRunList::SetDefaultFields() {
    QRV_TRY {
        m_fields->RemoveAllFields();
        CDMField* weather =
            m_fields->FieldAdd(CProgramContext::Translate(kWeatherKey), kWeatherKey, 60, 20, 1);
        for (const char* choice : {"None", "Sunny", "Cloudy", "Rainy", "Windy", "Foggy", "Snowy"})
            weather->ChoiceAdd(choice);
    }
    QRV_CATCH("CDMRunList::SetDefaultFields()")
}

// Deleted runs are included here and in RemoveCompetitorField, since they stay in the map and are
// still sent by RunsToMessage.
void CDMRunList::AddCompetitorField(const std::string& value) {
    QRV_TRY {
        for (const auto& [id, run] : m_runs)
            run->AddCompetitorField(value);
    }
    QRV_CATCH("CDMRunList::AddCompetitorField()")
}

void CDMRunList::RemoveCompetitorField(DWORD index) {
    QRV_TRY {
        for (const auto& [id, run] : m_runs)
            run->RemoveCompetitorField(index);
    }
    QRV_CATCH("CDMRunList::RemoveCompetitorField()")
}

#include "server/datamanager/DataManager.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

#include "common/IniFile.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/ServerWarnings.h"
#include "platform/Files.h"
#include "server/clientlist/ClientList.h"
#include "server/datamanager/DMBackup.h"
#include "server/datamanager/DMChampionship.h"
#include "server/datamanager/DMChampionshipList.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMEventList.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/DMMergeList.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMPassingStore.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/DMTrackList.h"
#include "server/datamanager/DMTxTranslation.h"
#include "server/datamanager/DMTxTranslationList.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/EventXMLParser.h"
#include "server/datamanager/TrackXMLParser.h"
#include "server/datamanager/XMLParser.h"

namespace {

constexpr const char* kLogName = "DataManager";
constexpr const char* kAskedAgainKey = "lgMsgGeneral_Data_Folder_Passings_Asked_Again";
constexpr const char* kRestoreUnfinishedKey = "lgMsgGeneral_Data_Folder_Restore_Unfinished";

// The answer to the decoder manager's question whether its passings are stored, without a store:
// none of them was.
std::unique_ptr<CMessage> NothingStored(CMessage& question) {
    DWORD token = 0;
    question >> token;
    auto reply = std::make_unique<CMessage>(DataMessage::kPassingsStored, question);
    *reply << token << 0;
    return reply;
}
// Kind bits of record ids.
constexpr DWORD kEventKindBit = 0x80000000;
constexpr DWORD kRunKindBit = 0x40000000;
constexpr DWORD kMergeKindBit = 0x20000000;
constexpr DWORD kCompetitorFieldKind = 3;

// The owner id that starts the body; the position is left where it was.
DWORD PeekOwnerID(CMessage& message) {
    const DWORD start = message.GetOffset();
    DWORD id = 0;
    message >> id;
    message.SetPosition(start);
    return id;
}

}  // namespace

template <class Work>
auto CDataManager::Durably(Work&& work, bool mayWait, bool timerPass) -> decltype(work()) {
    m_heldChanges->Enter();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            m_heldChanges->Leave(nullptr, false, timerPass);
        } else {
            return m_heldChanges->Leave(work(), mayWait, timerPass);
        }
    } catch (...) {
        // What was accepted before the fault stays accepted: it is saved and told as well.
        m_heldChanges->LeaveAfterFault();
        throw;
    }
}

bool CDataManager::StoreChanges() {
    QRV_TRY {
        // Before the first load there is nothing of the lists to store.
        if (!m_loaded || !m_runList)
            return true;
        // A range names passing ids: the rows with those ids reach the passing file first, so
        // that a crash between the two never leaves a range counting rows that the next passings
        // would be numbered as again. While the passing file refuses, nothing after its held
        // passings reaches the disk: a run stored now could name them. But when a gathered row was
        // given to a run that is not timed (a stop row that came after the stop, numbered after
        // the next run's range opened), the runs go first: rows first, a crash between would
        // leave that row in the range that gave it up, or in none. A range that names rows not
        // stored is cut back at the load (FitRangesTo), so the runs first lose nothing either.
        const bool runsFirst = m_passingStore && m_passingStore->HasGathered() && m_runList->RangesFirst();
        if (!runsFirst && m_passingStore && m_passingStore->HasGathered() &&
            (m_runList->IsChanged() || m_passingStore->IsHolding()) && !m_passingStore->StoreGathered(true))
            return false;
        // Rows that wait for runs the disk refuses are held as the passing file's refusals are.
        const auto runsRefused = [&] {
            if (runsFirst)
                m_passingStore->HoldGathered();
            return false;
        };
        // In SaveLists' order, each list only once those before it are on the disk: a run on disk
        // never names an event, a track or a field that is not (a deleted event goes before its
        // runs, and the load finishes a deletion that a crash cut short). The runs go to their
        // journal and the event competitors to theirs, one append and one sync each; the other
        // lists, which change seldom, are written whole.
        SaveFields(1);
        m_trackList->SaveTracks(1);
        if (m_trackList->IsChanged() || !m_eventList->StoreChanges())
            return runsRefused();
        // Runs written ahead of their rows count on them: a crash before the rows are stored
        // leaves a record the load takes as never written. A take-over made room for its record
        // before it began (CDMRunList::MakeRoomAhead). FIXME: the whole file, when the journal is
        // not open (it could not be read, nor kept aside), has no such count: a crash before the
        // rows then leaves a load that cuts the ranges back to the stored rows, a take-over half
        // done.
        bool runsStored = !m_runList->IsChanged() ||
                          m_runList->JournalChanges(runsFirst ? m_passingStore->GetNextPassingID() : 0);
        if (!runsStored) {
            m_runList->Save(1);
            runsStored = !m_runList->IsChanged();
        }
        if (!runsStored)
            return runsRefused();
        m_runList->ClearRangesFirst();
        if (runsFirst) {
            if (!m_passingStore->StoreGathered(true))
                return false;
            m_runList->RowsStored();
        }
        // The field file is left out: one that could not be read is never written over, and its
        // changes go to the backup folder instead (logged and warned about as ever).
        if (!m_mergeList->Save(1))
            return false;
        m_staleEdits.Stored();
        return true;
    }
    QRV_CATCH("CDataManager::StoreChanges()")
}

void CDataManager::NoteWriteFailure(const std::string& what, const std::string& line) {
    m_heldChanges->NoteWriteFailure(what);
    // Each failing file is logged once, and then once a minute with the count of its failures.
    m_writeFailures.Write(CDMHeldChanges::FailedFile(what), line);
}

void CDataManager::WarnOperator(const std::string& text) {
    QRV_TRY {
        ReportServerWarning(text);
    }
    QRV_CATCH("CDataManager::WarnOperator()")
}

void CDataManager::TellOperator(const char* key, const std::string& argument) {
    QRV_TRY {
        ReportServerWarning(argument.empty() ? CProgramContext::Translate(key)
                                             : CProgramContext::Translate(key, argument));
    }
    QRV_CATCH("CDataManager::TellOperator()")
}

bool CDataManager::MoreMessagesWaiting() {
    return MessagesWaiting();
}

void CDataManager::SendReply(std::unique_ptr<CMessage> reply) {
    QRV_TRY {
        Send(std::move(reply));
    }
    QRV_CATCH("CDataManager::SendReply()")
}

void CDataManager::SendToAll(const CMessage& message) {
    QRV_TRY {
        m_clients->BroadcastMessage(message, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::SendToAll()")
}

void CDataManager::SendToAllBut(const CMessage& message, WORD type, DWORD process, DWORD computer) {
    QRV_TRY {
        m_clients->BroadcastMessageExcept(message, type, process, computer, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::SendToAllBut()")
}

size_t CDataManager::GetWaitingPassingCount() {
    return m_passingStore ? m_passingStore->GetGatheredCount() : 0;
}

DWORD CDataManager::GetSeconds() {
    return GetTimeOfDay();
}

void CDataManager::TellDataFolderState(bool waiting, size_t passings, const std::string& reason) {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (!m_decoderManagerUp || package == nullptr)
            return;
        auto state = std::make_unique<CMessage>(DataMessage::kDataFolderState, kDecoderManagerModuleType,
                                                package->GetProcessId(), package->GetLocalAddress());
        *state << static_cast<DWORD>(waiting ? 1 : 0) << static_cast<DWORD>(passings) << reason;
        Send(std::move(state));
    }
    QRV_CATCH("CDataManager::TellDataFolderState()")
}

ModuleInformation DataManagerModuleInformation() {
    return MakeModuleInformation(0, kDataManagerModuleType, "Data Manager", kDataManagerVersion,
                                 kDataManagerVersion, 0, &CDataManager::Create);
}

CBaseModule* CDataManager::Create() {
    return new CDataManager;
}

CDataManager::CDataManager()
    : m_refusals([this](const std::string& line) {
          if (m_logOpen)
              CBaseModule::WriteLog(line, 1);
      }),
      m_writeFailures([this](const std::string& line) {
          if (m_logOpen)
              CBaseModule::WriteLog(line, 1);
      }),
      m_problems([](const std::string& line) { ReportProblem(line); }) {
    QRV_TRY {
        m_fieldFile = std::make_unique<CDMFieldFile>(*this);
        m_competitorFields = std::make_unique<CDMFieldList>(kCompetitorFieldKind, this);
        m_clients = std::make_unique<CClientList>(this);
        m_trackList = std::make_unique<CDMTrackList>(*this);
        m_eventList = std::make_unique<CDMEventList>(*this, *m_competitorFields);
        m_runList = std::make_unique<CDMRunList>(*this, *m_competitorFields);
        m_mergeList = std::make_unique<CDMMergeList>(*this, *m_competitorFields);
        m_txTranslationList = std::make_unique<CDMTxTranslationList>(*this);
        m_championshipList = std::make_unique<CDMChampionshipList>(*this);
        m_xmlParser =
            std::make_unique<CXMLParser>(this, m_eventList.get(), m_runList.get(), m_mergeList.get());
    }
    QRV_CATCH("CDataManager::CDataManager()")
}

CDataManager::~CDataManager() {
    // Each step on its own: a list that fails to save must not cost the others theirs.
    auto guarded = [](const auto& step) {
        QRVRunOutermost("CDataManager::~CDataManager()", step, ReportTo("Data not saved on the way out"));
    };
    // A last try for passings the passing file refused: the runs may name them. A take-over
    // that still waits for its rows is stored as it stands, the runs first when they must be.
    guarded([&] {
        m_awaitedRows.Clear();
        if (m_loaded && m_passingStore && m_passingStore->HasGathered() && m_runList->RangesFirst())
            StoreChanges();
        if (m_passingStore)
            m_passingStore->StoreGathered(true);
    });
    guarded([&] { m_xmlParser.reset(); });
    if (m_loaded) {
        guarded([&] { SaveFields(0); });
        guarded([&] { m_trackList->SaveTracks(0); });
        guarded([&] { m_eventList->Save(0); });
        guarded([&] {
            if (!PassingsHeld())
                m_runList->Save(0);
        });
        guarded([&] { m_mergeList->Save(0); });
        guarded([&] { m_txTranslationList->Save(0); });
        guarded([&] { m_championshipList->Save(0); });
    }
    guarded([&] {
        // Runs and merges point at events and tracks, and every list at the competitor fields:
        // they go in this order.
        m_runList.reset();
        m_mergeList.reset();
        m_eventList.reset();
        m_trackList.reset();
        m_txTranslationList.reset();
        m_championshipList.reset();
    });
    guarded([&] {
        m_backups.reset();
        m_passingStore.reset();
        m_passings.reset();
        if (m_logOpen)
            CBaseModule::WriteLog("Data saved.", 1);
        m_clients.reset();
        m_competitorFields.reset();
        m_refusals.Flush(true);
        m_writeFailures.Flush(true);
        m_problems.Flush(true);
        if (m_logOpen)
            CloseLog(kLogName);
        m_logOpen = false;
    });
}

void CDataManager::OnInitialize() {
    QRV_TRY {
        // The save timer first: a start that fails part way must not leave every later change
        // unsaved until the server stops. Saves wait for a load that succeeded (SaveLists).
        SetTimerInterval(kSaveIntervalMs);
        m_dataFolder = CProgramContext::GetProgramFolder() / "Data";
        m_backupFolder = m_dataFolder / "Backup";
        std::error_code ignored;
        platform::CreateFolders(m_backupFolder, ignored);
        m_logOpen = OpenLog(kLogName, 0) != 0;
        for (const std::filesystem::path& folder : {m_dataFolder, m_backupFolder})
            for (const std::string& name : platform::RemoveStaleTempFiles(folder))
                WriteLog("Temp file " + name + " of a write that did not end removed.");

        CIniFile settings((CProgramContext::GetProgramFolder() / "Config" / "Server.ini").string());
        settings.Load();
        DWORD acceptRemote = 0;
        settings.Read(kSettingsSection, kAcceptRemoteKey, acceptRemote, 0);
        m_acceptRemote = acceptRemote == 1;
        std::string backupRoot;
        settings.Read(kSettingsSection, CDMBackups::kBackupRootKey, backupRoot, "");

        DMBackupHooks hooks;
        hooks.saveData = [this] { SaveForCopies(); };
        hooks.closePassingStore = [this] { ClosePassingStore(); };
        hooks.loadData = [this] { return LoadData(); };
        hooks.disconnectAllClients = [this] { DisconnectAllClients(); };
        hooks.checkFile = [this](const std::filesystem::path& path) { return CheckStagedFile(path); };
        hooks.runTimed = [this] { return m_runList != nullptr && m_runList->GetActiveRun() != nullptr; };
        hooks.journals = {{CDMRunList::kFileNames.currentFile, CDMRunList::kJournalFile},
                          {CDMEventList::kFileNames.currentFile, CDMEventList::kJournalFile}};
        // The decoder manager's offer of held-back passings is its state, not data: it rewrites
        // the file from what it holds, and reads it at its start before this module runs.
        hooks.othersFiles = {kDecoderOfferFile};
        m_backups = std::make_unique<CDMBackups>(
            *this, CDMBackups::GetBackupRoot(CProgramContext::GetProgramFolder(), backupRoot),
            std::move(hooks));
        // A restore that a crash cut short is settled before a file of it is read. One that
        // cannot be may have replaced some files and not others: the operator must know.
        std::string unfinished;
        if (!m_backups->FinishInterruptedRestore(&unfinished) && !unfinished.empty())
            TellOperator(kRestoreUnfinishedKey, unfinished);

        LoadData();
        DisconnectAllClients();
    }
    QRV_CATCH("CDataManager::OnInitialize()")
}

bool CDataManager::LoadData() {
    QRV_TRY {
        // The passing file first: the run journal's records written ahead of their rows count
        // only when it holds them.
        m_passingStore.reset();
        m_awaitedRows.Clear();
        m_passings = std::make_unique<CDMPassingList>(*this, m_dataFolder);
        CheckFilePermissions(m_dataFolder / "Passings.dat");
        CheckFilePermissions(m_dataFolder / "Passings.data");
        CheckFilePermissions(m_dataFolder / CDMPassingStore::kIdFileName);
        CheckFilePermissions(m_dataFolder / CDMStoredNumbers::kFileName);
        if (!m_passings->Open())
            ShowWarning(m_dataFolder / "Passings.data", "Passings", 0);
        const DWORD storedPassings = m_passings->IsOpen() ? m_passings->GetNextPassingID() : 0xFFFFFFFF;
        try {
            // Runs and merges keep pointers to events and tracks: they go first.
            m_runList->RemoveAllRuns();
            m_mergeList->RemoveAllMerges();
            m_eventList->RemoveAllEvents();
            m_trackList->RemoveAllTracks();
            m_txTranslationList->RemoveAllTxTranslations();
            m_championshipList->RemoveAllChampionships();
            // The fields first, so that every record read is fitted to complete field lists.
            LoadFields();
            m_trackList->Load();
            m_eventList->Load();
            if (m_eventList->LoadedCurrentFile())
                m_runList->Load([this](DWORD eventId) { return m_eventList->FindEvent(eventId) != nullptr; },
                                storedPassings);
            else
                m_runList->Load({}, storedPassings);
            m_mergeList->Load();
            m_txTranslationList->Load();
            m_championshipList->Load();
            m_loaded = true;
        } catch (CQRVException* exception) {
            WriteLog("Data could not be loaded: " + CQRVExceptionPtr(exception)->TraceLine());
            m_loaded = false;
        }
        m_passingStore = std::make_unique<CDMPassingStore>(*this, *m_passings, m_dataFolder, m_backupFolder);
        m_passingStore->SetRuns(this);
        m_passingStore->ReadPassingIDMap();
        if (m_loaded && m_passings->IsOpen())
            m_runList->FitRangesTo(m_passingStore->GetNextPassingID());
        return m_loaded;
    }
    QRV_CATCH("CDataManager::LoadData()")
}

void CDataManager::ClosePassingStore() {
    QRV_TRY {
        // The store writes "PassingIDs.data" as it goes; the file is closed with the list.
        m_passingStore.reset();
        // The files are about to be replaced (a restore): a journal goes with its list's file,
        // or stays as it is when that file is not restored.
        if (m_runList)
            m_runList->CloseJournal();
        m_eventList->CloseJournal();
        if (m_passings)
            m_passings->Close();
    }
    QRV_CATCH("CDataManager::ClosePassingStore()")
}

std::string CDataManager::CheckStagedFile(const std::filesystem::path& path) {
    QRV_TRY {
        const std::string name = path.filename().string();
        using Reader = std::function<void(CDatablock&, DWORD)>;
        auto check = [&](DWORD minimumSize, const Reader& read, const DMUnreadableVersion& unreadable = {}) {
            const DMLoadResult result =
                DMReadListFile(path, kDataManagerVersion, minimumSize, *this, read, unreadable);
            return result == DMLoadResult::Refused ? name + " does not load (see the log)" : std::string();
        };
        if (name == CDMTrackList::kFileNames.currentFile)
            return check(CDMTrack::kDiskMinimumSize, [&](CDatablock& block, DWORD version) {
                CDMTrack(this).Read(block, version, m_trackList->GetFieldList().GetCount());
            });
        if (name == CDMEventList::kFileNames.currentFile)
            return check(CDMEvent::kDiskMinimumSize, [&](CDatablock& block, DWORD version) {
                CDMEvent(this, *m_competitorFields, true).Read(block, version, m_eventList->GetFieldList());
            });
        if (name == CDMRunList::kFileNames.currentFile)
            return check(
                CDMRun::kDiskMinimumSize,
                [&](CDatablock& block, DWORD version) {
                    CDMRun(*this, *m_competitorFields).Read(block, version, m_runList->GetFieldList());
                },
                &CDMRun::GetUnreadableReason);
        if (name == CDMMergeList::kFileNames.currentFile)
            return check(CDMMerge::kDiskMinimumSize,
                         [&](CDatablock& block, DWORD version) { CDMMerge(this).Read(block, version); });
        if (name == CDMTxTranslationList::kFileName)
            return check(CDMTxTranslation::kDiskMinimumSize,
                         [&](CDatablock& block, DWORD version) { CDMTxTranslation().Read(block, version); });
        if (name == CDMChampionshipList::kFileName)
            return check(CDMChampionship::kDiskMinimumSize,
                         [&](CDatablock& block, DWORD version) { CDMChampionship().Read(block, version); });
        if (name == CDMFieldFile::kFileName)
            return check(CDMField::kDiskMinimumSize, [&](CDatablock& block, DWORD version) {
                CDMField(DMFieldDescription{}).Read(block, version);
            });
        if (name == CDMEventList::kCompetitorsFile) {
            // One event record without a count; older layouts are left to the list's own reader.
            CDatablock block;
            std::string error;
            if (!block.LoadFile(path, &error))
                return name + ": " + error;
            if (block.GetDataLength() == 0)
                return {};
            DWORD version = 0;
            try {
                block >> version;
                if (version >= MakeVersion(3, 0, 0))
                    CDMEvent(this, *m_competitorFields, false)
                        .Read(block, version, m_eventList->GetFieldList());
            } catch (CQRVException* exception) {
                return name + " does not load: damaged at byte " + std::to_string(block.GetOffset()) + " (" +
                       CQRVExceptionPtr(exception)->TraceLine() + ")";
            }
            return {};
        }
        return {};
    }
    QRV_CATCH("CDataManager::CheckStagedFile()")
}

void CDataManager::SaveData() {
    QRV_TRY {
        SaveLists(1);
    }
    QRV_CATCH("CDataManager::SaveData()")
}

void CDataManager::SaveForCopies() {
    QRV_TRY {
        SaveData();
        if (m_loaded)
            m_eventList->Save(1);
    }
    QRV_CATCH("CDataManager::SaveForCopies()")
}

void CDataManager::SaveLists(int changedOnly) {
    QRV_TRY {
        // Passings are durable as they are stored; the field file and the record lists save here.
        // Before the first load there is nothing of theirs to save, and after a load that failed
        // saving would write a partial state over the files.
        if (!m_loaded)
            return;
        // While a take-over waits for its rows nothing that came after it goes to the disk before
        // it does.
        if (m_awaitedRows.IsWaiting())
            return;
        SaveFields(changedOnly);
        m_trackList->SaveTracks(changedOnly);
        // Competitor edits reach the event journal, the event file only now and then.
        if (changedOnly != 0)
            m_eventList->SaveChanges();
        else
            m_eventList->Save(0);
        // The runs name events and tracks: while those cannot be written, neither are the runs
        // (a deleted event's runs would leave the run file before the event left its own).
        if (changedOnly != 0 && (m_trackList->IsChanged() || m_eventList->HasUnstoredChanges()))
            return;
        // Nor while the passing file holds passings back or gathered ones wait: a run's ranges
        // may name them, and a start would give their ids to the next passings.
        if (!PassingsHeld() && !(m_passingStore && m_passingStore->HasGathered()))
            m_runList->Save(changedOnly);
        m_mergeList->Save(changedOnly);
        m_txTranslationList->Save(changedOnly);
        m_championshipList->Save(changedOnly);
    }
    QRV_CATCH("CDataManager::SaveLists()")
}

bool CDataManager::PassingsHeld() const {
    return m_passingStore && m_passingStore->IsHolding();
}

void CDataManager::LoadFields() {
    QRV_TRY {
        m_fieldFile->Load(*m_competitorFields, [this] { SetDefaultFields(); });
    }
    QRV_CATCH("CDataManager::LoadFields()")
}

void CDataManager::SaveFields(int onlyIfChanged) {
    QRV_TRY {
        m_fieldFile->Save(*m_competitorFields, onlyIfChanged);
    }
    QRV_CATCH("CDataManager::SaveFields()")
}

void CDataManager::SetDefaultFields() {
    QRV_TRY {
        m_trackList->SetDefaultFields();
        m_eventList->SetDefaultFields();
        m_runList->SetDefaultFields();
        DMSetDefaultCompetitorFields(*m_competitorFields, CPackage::GetProgramPackage());
    }
    QRV_CATCH("CDataManager::SetDefaultFields()")
}

bool CDataManager::GetFieldsChanged() const {
    return m_fieldFile->IsChanged();
}

void CDataManager::DeleteEvents(DWORD trackId) {
    QRV_TRY {
        m_eventList->DeleteEvents(trackId);
    }
    QRV_CATCH("CDataManager::DeleteEvents()")
}

void CDataManager::DeleteRuns(DWORD eventId) {
    QRV_TRY {
        m_runList->DeleteRuns(eventId);
    }
    QRV_CATCH("CDataManager::DeleteRuns()")
}

void CDataManager::DeleteMerges(DWORD eventId) {
    QRV_TRY {
        m_mergeList->DeleteMerges(eventId);
    }
    QRV_CATCH("CDataManager::DeleteMerges()")
}

CDMEvent* CDataManager::FindEvent(DWORD id) {
    QRV_TRY {
        return m_eventList->FindEvent(id);
    }
    QRV_CATCH("CDataManager::FindEvent()")
}

CDMTrack* CDataManager::FindTrack(DWORD id) {
    QRV_TRY {
        return m_trackList->FindTrack(id);
    }
    QRV_CATCH("CDataManager::FindTrack()")
}

CDMRun* CDataManager::FindRun(DWORD id) {
    QRV_TRY {
        return m_runList->FindRun(id);
    }
    QRV_CATCH("CDataManager::FindRun()")
}

CDMRun* CDataManager::GetCurrentRun() {
    QRV_TRY {
        return m_runList->GetActiveRun();
    }
    QRV_CATCH("CDataManager::GetCurrentRun()")
}

void CDataManager::OnPassingNotInRun(const CDMRun& run, DWORD decoderKey) {
    QRV_TRY {
        const CDMTrack* track = run.GetDMTrack();
        const std::string trackName = track != nullptr ? track->GetName() : std::string();
        WriteLog(
            fmt::format("Passings of decoder key {:08X} are stored but not in run \"{}\": no timeline of "
                        "track \"{}\" takes them.",
                        decoderKey, run.GetName(), trackName));
        CPackage* package = CPackage::GetProgramPackage();
        if (!m_decoderManagerUp || package == nullptr)
            return;
        auto told = std::make_unique<CMessage>(DataMessage::kPassingsNotInRun, kDecoderManagerModuleType,
                                               package->GetProcessId(), package->GetLocalAddress());
        *told << decoderKey << trackName << run.GetName();
        Send(std::move(told));
    }
    QRV_CATCH("CDataManager::OnPassingNotInRun()")
}

void CDataManager::HoldPassing(CDMRun& run, DWORD passingId) {
    QRV_TRY {
        m_runList->HoldPassing(run, passingId);
    }
    QRV_CATCH("CDataManager::HoldPassing()")
}

void CDataManager::AskPassingsAgain(const std::vector<AskedAgain>& ranges, size_t count) {
    QRV_TRY {
        TellOperator(kAskedAgainKey, std::to_string(count));
        CPackage* package = CPackage::GetProgramPackage();
        if (!m_decoderManagerUp || package == nullptr)
            return;
        for (const AskedAgain& range : ranges) {
            auto ask = std::make_unique<CMessage>(DataMessage::kAskPassingsAgain, kDecoderManagerModuleType,
                                                  package->GetProcessId(), package->GetLocalAddress());
            *ask << range.decoderId << range.first << range.last;
            Send(std::move(ask));
        }
    }
    QRV_CATCH("CDataManager::AskPassingsAgain()")
}

CDMRun* CDataManager::FindRunWithPassing(DWORD passingId) {
    QRV_TRY {
        return m_runList->FindRunWithPassing(passingId);
    }
    QRV_CATCH("CDataManager::FindRunWithPassing()")
}

void CDataManager::OnTimer() {
    QRV_TRY {
        if (m_awaitedRows.OnTimerPass())
            WriteLog(
                "A run stopped before its stop row: the rows of the change did not come, it is stored "
                "as it stands.");
        // The one pass that tries the disk again while it refuses (see CDMHeldChanges).
        Durably(
            [&] {
                // The decoders' last passing numbers are not recorded here: the store writes them
                // when it must, and a start finds what they leave out at the end of the passing
                // file, so a timed write would only hold the passings behind it for its syncs.
                StoreGatheredPassings();
                m_refusals.Flush();
                m_writeFailures.Flush();
                m_problems.Flush();
                SaveData();
            },
            false, true);
    }
    QRV_CATCH("CDataManager::OnTimer()")
}

void CDataManager::OnQueueDrained() {
    QRV_TRY {
        Durably([&] { StoreGatheredPassings(); });
    }
    QRV_CATCH("CDataManager::OnQueueDrained()")
}

void CDataManager::StoreGatheredPassings(bool atBound) {
    QRV_TRY {
        if (!m_passingStore || !m_passingStore->HasGathered())
            return;
        if (m_awaitedRows.IsWaiting()) {
            if (!atBound)
                return;
            m_awaitedRows.Clear();
            WriteLog(
                "A run stopped before its stop row: the passings gathered meanwhile reached their bound, "
                "the change is stored as it stands.");
        }
        // A row given to a run that is not being timed took its id from the ranges on the disk:
        // the runs go first, and with them everything the order puts before them. While the disk
        // refuses, the rows wait for them, held.
        if (m_runList && m_runList->RangesFirst()) {
            if (IsStoreFailing())
                m_passingStore->HoldGathered();
            else
                StoreChanges();
            return;
        }
        m_passingStore->StoreGathered();
    }
    QRV_CATCH("CDataManager::StoreGatheredPassings()")
}

bool CDataManager::StoreGatheredInOrder(bool atBound) {
    QRV_TRY {
        StoreGatheredPassings(atBound);
        return true;
    }
    QRV_CATCH("CDataManager::StoreGatheredInOrder()")
}

void CDataManager::OnRowsGathered(CDMRun& run, const std::vector<CDMPassing>& passings) {
    QRV_TRY {
        m_awaitedRows.OnRows(run.GetID(), passings);
    }
    QRV_CATCH("CDataManager::OnRowsGathered()")
}

std::unique_ptr<CMessage> CDataManager::ProcessRunChange(CMessage& message) {
    QRV_TRY {
        const CDMRun* before = m_runList->GetActiveRun();
        // A change of the run being timed may be the stop that opens a take-over, whose runs only
        // the journal can store ahead of their rows: it must find room there. Held changes wait
        // for the disk anyway, and so does the take-over.
        if (before != nullptr && !m_awaitedRows.IsWaiting() && message.GetCode() == DataMessage::kRunModify &&
            PeekOwnerID(message) == before->GetID() && !IsStoreFailing())
            m_runList->MakeRoomAhead();
        std::unique_ptr<CMessage> reply = m_runList->ProcessMessage(message);
        const CDMRun* after = m_runList->GetActiveRun();
        if (before != nullptr && before != after)
            m_awaitedRows.OnRunStopped(before->GetID(), before->IsDeleted());
        if (after != nullptr && after != before)
            m_awaitedRows.OnRunStarted(after->GetID());
        return reply;
    }
    QRV_CATCH("CDataManager::ProcessRunChange()")
}

bool CDataManager::IsAdmitted(const CMessage& message) const {
    QRV_TRY {
        if (m_acceptRemote)
            return true;
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return false;
        DWORD computer = message.GetSourceComputer();
        return message.GetSourceProcess() == package->GetProcessId() &&
               (computer == 0 || computer == package->GetLocalAddress());
    }
    QRV_CATCH("CDataManager::IsAdmitted()")
}

std::unique_ptr<CMessage> CDataManager::ProcessMessage(CMessage& message) {
    QRV_TRY {
        return Durably([&] { return ProcessAdmitted(message); }, true);
    }
    QRV_CATCH("CDataManager::ProcessMessage()")
}

std::unique_ptr<CMessage> CDataManager::ProcessAdmitted(CMessage& message) {
    QRV_TRY {
        // Whatever follows new passings sees them stored and broadcast (see CDMPassingStore).
        if (message.GetCode() != DataMessage::kPassingsAdd)
            StoreGatheredPassings();
        if (!IsAdmitted(message)) {
            // A flood of them is counted, not written line by line.
            m_refusals.Write("another process",
                             fmt::format("Data message {} of module type {} of another process dropped.",
                                         message.GetCode(), message.GetSourceType()));
            return nullptr;
        }
        // Passings that others add take the decoder manager's queue, so that they reach the
        // passing file in one order with the decoders' passings; it sends them back.
        if (message.GetCode() == DataMessage::kPassingsAdd && m_decoderManagerUp &&
            !IsOwnDecoderManager(message.GetSourceType(), message.GetSourceProcess(),
                                 message.GetSourceComputer())) {
            ForwardToDecoderManager(message);
            return nullptr;
        }
        const WORD code = message.GetCode();
        if (message.GetSourceType() == kDecoderManagerModuleType) {
            if (code != DataMessage::kPassingsAdd && code != DataMessage::kLastPassingID &&
                code != DataMessage::kPassingSessionKey && code != DataMessage::kDecoderRenumbered &&
                code != DataMessage::kPassingsStored && code != DataMessage::kRestoredNumberings)
                return nullptr;
        }
        // The passing store's questions and its once-only memory are the decoders' own road: a
        // decoder's numbers forgotten (116 with its flag, 118) would let a copy of a stored
        // passing be stored again, and the answers (116, 117, 119) steer what the decoder manager
        // resends. Whoever else sends them, through the result manager or directly, changes
        // nothing.
        if (IsDecoderManagerCode(code) &&
            !IsOwnDecoderManager(message.GetSourceType(), message.GetSourceProcess(),
                                 message.GetSourceComputer())) {
            m_refusals.Write("not the decoder manager",
                             fmt::format("Data message {} of module type {} dropped: only the decoder "
                                         "manager of this server sends it.",
                                         code, message.GetSourceType()));
            return nullptr;
        }
        return ProcessDataMessage(message);
    }
    QRV_CATCH("CDataManager::ProcessAdmitted()")
}

std::unique_ptr<CMessage> CDataManager::ProcessDataMessage(CMessage& message) {
    QRV_TRY {
        std::unique_ptr<CMessage> rest;
        if (RefuseStaleEdit(message, rest))
            return rest ? ProcessDataMessage(*rest) : nullptr;
        m_staleEdits.NoteEdit(message);
        switch (message.GetCode()) {
            case DataMessage::kConnect:
                return ConnectToDataManager(message);
            case DataMessage::kDisconnect:
                DisconnectFromDataManager(message);
                return nullptr;
            case DataMessage::kGetAll:
                return GetAllData(message);
            case DataMessage::kBackup:
                return CreateBackup(message);
            case DataMessage::kRestore:
                RestoreBackup(message);
                return nullptr;
            case DataMessage::kFieldAdd:
            case DataMessage::kFieldRemove:
            case DataMessage::kFieldModify:
                ProcessFieldMessage(message);
                return nullptr;
            case DataMessage::kTrackAdd:
            case DataMessage::kTrackModify:
            case DataMessage::kTimelineAdd:
            case DataMessage::kTimelineModify:
            case DataMessage::kTimelineRemove:
            case DataMessage::kSectionAdd:
            case DataMessage::kSectionModify:
            case DataMessage::kSectionRemove:
            case DataMessage::kTrackRecordAdd:
            case DataMessage::kTrackRecordModify:
            case DataMessage::kTrackRecordRemove:
                return m_trackList->ProcessMessage(message);
            case DataMessage::kEventAdd:
            case DataMessage::kEventModify:
                return m_eventList->ProcessMessage(message);
            case DataMessage::kRunModify:
            case DataMessage::kRunAdd:
                return ProcessRunChange(message);
            case DataMessage::kRangeAdd:
            case DataMessage::kRangeModify:
            case DataMessage::kRangeRemove:
            case DataMessage::kPassingsStop:
                return m_runList->ProcessMessage(message);
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove:
                return ProcessAnnouncementsMessage(message);
            case DataMessage::kMergeAdd:
            case DataMessage::kMergeModify:
            case DataMessage::kMergeRowsAdd:
            case DataMessage::kMergeRowsModify:
            case DataMessage::kMergeRowsRemove:
                return m_mergeList->ProcessMessage(message);
            case DataMessage::kCompetitorsAdd:
            case DataMessage::kCompetitorsModify:
            case DataMessage::kCompetitorsRemove:
                return ProcessCompetitorsMessage(message);
            case DataMessage::kPassingsAll:
                return OnAllPassingsMessage(message);
            case DataMessage::kPassingsAdd:
                return ProcessPassingsMessage(message);
            case DataMessage::kPassingsModify:
            case DataMessage::kLastPassingID:
            case DataMessage::kPassingSessionKey:
            case DataMessage::kDecoderRenumbered:
            case DataMessage::kRestoredNumberings:
                return m_passingStore ? m_passingStore->ProcessMessage(message) : nullptr;
            case DataMessage::kPassingsStored:
                return m_passingStore ? m_passingStore->ProcessMessage(message) : NothingStored(message);
            case DataMessage::kTxTranslationAdd:
            case DataMessage::kTxTranslationModify:
            case DataMessage::kTxTranslationRemove:
                return m_txTranslationList->ProcessMessage(message);
            case DataMessage::kChampionshipAdd:
            case DataMessage::kChampionshipModify:
            case DataMessage::kChampionshipRemove:
                return m_championshipList->ProcessMessage(message);
            case DataMessage::kEventStructureXml:
                ParseXMLFile(message);
                return nullptr;
            case DataMessage::kTrackXml:
                ParseTrackXML(message);
                return nullptr;
            case DataMessage::kEventXml:
                ParseEventXML(message);
                return nullptr;
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CDataManager::ProcessDataMessage()")
}

bool CDataManager::RefuseStaleEdit(CMessage& message, std::unique_ptr<CMessage>& rest) {
    QRV_TRY {
        // While a change waits for the disk, no console has heard of it: an edit made on a copy
        // from before it (a rename after a take-over) would undo it unseen once the disk works.
        if (!m_heldChanges->IsStoreFailing() || !m_loaded)
            return false;
        CDMStaleEdits::Outcome outcome = m_staleEdits.Check(
            message, {m_runList.get(), m_eventList.get(), m_mergeList.get(), m_trackList.get()});
        if (outcome.refused.empty())
            return false;
        for (const CDMStaleEdits::Refusal& refusal : outcome.refused) {
            WriteLog(refusal.logLine);
            TellOperator(refusal.key, refusal.argument);
        }
        rest = std::move(outcome.rest);
        return true;
    }
    QRV_CATCH("CDataManager::RefuseStaleEdit()")
}

std::unique_ptr<CMessage> CDataManager::ProcessAnnouncementsMessage(CMessage& message) {
    QRV_TRY {
        const DWORD owner = PeekOwnerID(message);
        if ((owner & kRunKindBit) != 0)
            return m_runList->ProcessMessage(message);
        if ((owner & kMergeKindBit) != 0)
            return m_mergeList->ProcessMessage(message);
        return nullptr;
    }
    QRV_CATCH("CDataManager::ProcessAnnouncementsMessage()")
}

std::unique_ptr<CMessage> CDataManager::ProcessCompetitorsMessage(CMessage& message) {
    QRV_TRY {
        const DWORD owner = PeekOwnerID(message);
        if ((owner & kEventKindBit) != 0)
            return m_eventList->ProcessMessage(message);
        if ((owner & kRunKindBit) != 0) {
            // The run's competitors the edit changes (a transponder taken from another one
            // included) count as waiting for the disk until everything is on it.
            CDMRun* run = m_runList->FindRun(owner);
            if (run == nullptr)
                return nullptr;
            CDMCompetitorContainer& competitors = run->GetCompetitors();
            competitors.SetChangeSink(m_staleEdits.RunCompetitorSink(owner));
            try {
                std::unique_ptr<CMessage> reply = m_runList->ProcessMessage(message);
                competitors.SetChangeSink(nullptr);
                return reply;
            } catch (...) {
                competitors.SetChangeSink(nullptr);
                throw;
            }
        }
        // Merges take no competitor messages.
        return m_mergeList->ProcessMessage(message);
    }
    QRV_CATCH("CDataManager::ProcessCompetitorsMessage()")
}

std::unique_ptr<CMessage> CDataManager::ProcessPassingsMessage(CMessage& message) {
    QRV_TRY {
        if (!m_passingStore) {
            WriteLog("Passings not stored: the passing store is closed.");
            return nullptr;
        }
        return m_passingStore->ProcessMessage(message);
    }
    QRV_CATCH("CDataManager::ProcessPassingsMessage()")
}

std::unique_ptr<CMessage> CDataManager::GetAllData(CMessage& message) {
    QRV_TRY {
        if (m_clients->FindClient(message, 0, 0, 0) == nullptr)
            return nullptr;
        auto reply = std::make_unique<CMessage>(DataMessage::kGetAll, message);
        m_trackList->FieldsToMessage(*reply);
        m_eventList->FieldsToMessage(*reply);
        m_runList->FieldsToMessage(*reply);
        m_competitorFields->FieldsToMessage(*reply);
        m_trackList->TracksToMessage(*reply);
        m_eventList->EventsToMessage(*reply);
        m_runList->RunsToMessage(*reply);
        m_mergeList->MergesToMessage(*reply);
        m_txTranslationList->TxTranslationsToMessage(*reply);
        m_championshipList->ChampionshipsToMessage(*reply);
        return reply;
    }
    QRV_CATCH("CDataManager::GetAllData()")
}

std::unique_ptr<CMessage> CDataManager::CreateBackup(CMessage& message) {
    QRV_TRY {
        std::string folder;
        message >> folder;
        // A refused or incomplete backup is not answered, so that no client reports it as made.
        if (!m_backups->CreateBackup(folder))
            return nullptr;
        return std::make_unique<CMessage>(DataMessage::kBackup, message);
    }
    QRV_CATCH("CDataManager::CreateBackup()")
}

void CDataManager::RestoreBackup(CMessage& message) {
    QRV_TRY {
        std::string folder;
        message >> folder;
        m_backups->RestoreBackup(folder);
    }
    QRV_CATCH("CDataManager::RestoreBackup()")
}

std::unique_ptr<CMessage> CDataManager::ConnectToDataManager(CMessage& message) {
    QRV_TRY {
        if (m_clients->FindClient(message, 0, 0, 0) != nullptr)
            return nullptr;
        m_clients->AddClient(message, 0, 0, 0);
        return std::make_unique<CMessage>(DataMessage::kConnect, message);
    }
    QRV_CATCH("CDataManager::ConnectToDataManager()")
}

void CDataManager::DisconnectFromDataManager(CMessage& message) {
    QRV_TRY {
        m_clients->RemoveClient(message, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::DisconnectFromDataManager()")
}

void CDataManager::DisconnectAllClients() {
    QRV_TRY {
        // What waits for a take-over's rows goes as it stands: its senders are let go.
        m_awaitedRows.Clear();
        Durably([&] { StoreGatheredPassings(); });
        // What was held for the subscribers reaches them before they are let go.
        m_heldChanges->ReleaseNow();
        CMessage disconnect(DataMessage::kDisconnect, 0, 0, 0);
        m_clients->BroadcastMessage(disconnect, 0, 0, 0);
        m_clients->DeleteAllClients();
    }
    QRV_CATCH("CDataManager::DisconnectAllClients()")
}

bool CDataManager::IsDecoderManagerCode(WORD code) {
    return code == DataMessage::kLastPassingID || code == DataMessage::kPassingSessionKey ||
           code == DataMessage::kDecoderRenumbered || code == DataMessage::kPassingsStored ||
           code == DataMessage::kRestoredNumberings;
}

bool CDataManager::IsOwnDecoderManager(WORD moduleType, DWORD processId, DWORD computerAddress) const {
    CPackage* package = CPackage::GetProgramPackage();
    return package != nullptr && moduleType == kDecoderManagerModuleType &&
           processId == package->GetProcessId() &&
           (computerAddress == 0 || computerAddress == package->GetLocalAddress());
}

void CDataManager::ForwardToDecoderManager(const CMessage& message) {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        auto forwarded = std::make_unique<CMessage>(message.GetCode(), kDecoderManagerModuleType,
                                                    package->GetProcessId(), package->GetLocalAddress());
        forwarded->WriteBytes(message.GetData(), message.GetDataLength());
        Send(std::move(forwarded));
    }
    QRV_CATCH("CDataManager::ForwardToDecoderManager()")
}

void CDataManager::OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) {
    QRV_TRY {
        Durably([&] { StoreGatheredPassings(); });
        if (IsOwnDecoderManager(moduleType, processId, computerAddress))
            m_decoderManagerUp = running != 0;
        if (running == 0 && moduleType != kDecoderManagerModuleType)
            m_clients->RemoveClient(moduleType, processId, computerAddress, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::OnModifyModule()")
}

void CDataManager::BroadcastMessage(const CMessage& message) {
    QRV_TRY {
        if (m_heldChanges->IsHolding()) {
            m_heldChanges->Hold(message);
            return;
        }
        m_clients->BroadcastMessage(message, 0, 0, 0);
    }
    QRV_CATCH("CDataManager::BroadcastMessage()")
}

void CDataManager::BroadcastMessageExcept(const CMessage& message, const CMessage& request) {
    QRV_TRY {
        if (m_heldChanges->IsHolding()) {
            m_heldChanges->HoldExcept(message, request);
            return;
        }
        m_clients->BroadcastMessageExcept(message, request.GetSourceType(), request.GetSourceProcess(),
                                          request.GetSourceComputer(), 0, 0, 0);
    }
    QRV_CATCH("CDataManager::BroadcastMessageExcept()")
}

void CDataManager::WriteLog(const std::string& text) {
    QRV_TRY {
        CBaseModule::WriteLog(text, 1);
    }
    QRV_CATCH("CDataManager::WriteLog()")
}

DWORD CDataManager::GetPassingCount() const {
    QRV_TRY {
        // Held passings have their ids: a range opened or closed now counts them.
        if (m_passingStore)
            return m_passingStore->GetNextPassingID();
        return m_passings ? m_passings->GetNextPassingID() : 0;
    }
    QRV_CATCH("CDataManager::GetPassingCount()")
}

DWORD CDataManager::ReadPassings(DWORD first, DWORD last, CKXBuffer& block) {
    QRV_TRY {
        return m_passings ? m_passings->ReadPassings(first, last, block) : 0;
    }
    QRV_CATCH("CDataManager::ReadPassings()")
}

void CDataManager::ParseXMLFile(CMessage& message) {
    QRV_TRY {
        m_xmlParser->ParseXML(message);
    }
    QRV_CATCH("CDataManager::ParseXMLFile()")
}

void CDataManager::ParseTrackXML(CMessage& message) {
    QRV_TRY {
        CTrackXMLParser reader;
        reader.Initialize(this, m_trackList.get());
        reader.ParseTrackXML(message);
    }
    QRV_CATCH("CDataManager::ParseTrackXML()")
}

void CDataManager::ParseEventXML(CMessage& message) {
    QRV_TRY {
        CEventXMLParser reader;
        reader.Initialize(this, m_eventList.get(), m_runList.get());
        reader.ParseEventXML(message);
    }
    QRV_CATCH("CDataManager::ParseEventXML()")
}

std::unique_ptr<CMessage> CDataManager::OnAllPassingsMessage(CMessage& message) {
    QRV_TRY {
        const DWORD start = message.GetOffset();
        int runId = 0;
        message >> runId;
        if (runId != -1) {
            message.SetPosition(start);
            return m_runList->ProcessMessage(message);
        }
        DWORD first = 0;
        DWORD last = 0;
        message >> first >> last;
        DWORD stored = GetPassingCount();
        DWORD count = 0;
        CKXGrowBuffer block(65536);
        if (stored > 0) {
            if (last > stored - 1)
                last = stored - 1;
            if (first > last)
                first = last;
            count = last - first + 1;
            if (count > kMaxRangePassings) {
                first = last - (kMaxRangePassings - 1);
                count = kMaxRangePassings;
            }
            count = ReadPassings(first, last, block);
        }
        auto reply = std::make_unique<CMessage>(DataMessage::kPassingsAll, message);
        *reply << -1 << static_cast<int>(count);
        for (DWORD i = 0; i < count; ++i) {
            CDMPassing passing(0);
            passing.Read(block);
            passing.SetCalculatedBits();
            passing.PassingToMessage(*reply);
        }
        return reply;
    }
    QRV_CATCH("CDataManager::OnAllPassingsMessage()")
}

void CDataManager::ShowWarning(const std::filesystem::path& path, const std::string& kind, int write) {
    QRV_TRY {
        std::string line;
        if (write == kWarningNothingWritten)
            line = "Failed to write [ " + path.string() + " ]. Its changes are kept until it can be written.";
        else if (write != 0)
            line = "Failed to write [ " + path.string() + " ]. Data is saved in backup directory.";
        else
            line = "Failed to open [ " + path.string() + " ] for writing.";
        // A failing disk fails every try: each file is told once, then once a minute with a count.
        m_writeFailures.Write("warning " + path.string(), line);
        m_problems.Write("warning " + path.string(), "TarvexServer: warning (" + kind + "): " + line);
    }
    QRV_CATCH("CDataManager::ShowWarning()")
}

void CDataManager::CheckFilePermissions(const std::filesystem::path& path) {
    QRV_TRY {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            (status.st_mode & S_IWUSR) != 0)
            return;
        ::chmod(path.c_str(), (status.st_mode & 07777) | S_IWUSR);
        WriteLog("Read-only attribute on [ " + path.string() + " ] removed.");
    }
    QRV_CATCH("CDataManager::CheckFilePermissions()")
}

void CDataManager::ProcessFieldMessage(CMessage& message) {
    QRV_TRY {
        // Whatever happens below, the competitor field file is written at the next save.
        m_fieldFile->SetChanged();
        DWORD kind = 0;
        message >> kind;
        switch (kind) {
            case kFieldListTracks:
                if (m_trackList->ProcessFieldMessage(message) == 1)
                    BroadcastAllTracks();
                break;
            case kFieldListEvents:
                if (m_eventList->ProcessFieldMessage(message) == 1)
                    BroadcastAllEvents();
                break;
            case kFieldListRuns:
                if (m_runList->ProcessFieldMessage(message) == 1)
                    BroadcastAllRuns();
                break;
            case kFieldListCompetitors:
                if (ProcessCompetitorFieldMessage(message) == 1) {
                    BroadcastAllEvents();
                    BroadcastAllRuns();
                    BroadcastAllMerges();
                }
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDataManager::ProcessFieldMessage()")
}

int CDataManager::ProcessCompetitorFieldMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kFieldAdd:
                return OnAddCompetitorField(message);
            case DataMessage::kFieldRemove:
                return OnRemoveCompetitorField(message);
            case DataMessage::kFieldModify:
                OnModifyCompetitorField(message);
                return 0;
            default:
                return 0;
        }
    }
    QRV_CATCH("CDataManager::ProcessCompetitorFieldMessage()")
}

int CDataManager::OnAddCompetitorField(CMessage& message) {
    QRV_TRY {
        m_competitorFields->MessageToAddField(message);
        m_eventList->AddCompetitorField("");
        m_runList->AddCompetitorField("");
        m_mergeList->AddCompetitorField("");
        return 1;
    }
    QRV_CATCH("CDataManager::OnAddCompetitorField()")
}

int CDataManager::OnRemoveCompetitorField(CMessage& message) {
    QRV_TRY {
        const int index = m_competitorFields->MessageToRemoveField(message);
        if (index < 0)
            return 0;
        m_eventList->RemoveCompetitorField(static_cast<DWORD>(index));
        m_runList->RemoveCompetitorField(static_cast<DWORD>(index));
        m_mergeList->RemoveCompetitorField(static_cast<DWORD>(index));
        return 1;
    }
    QRV_CATCH("CDataManager::OnRemoveCompetitorField()")
}

void CDataManager::OnModifyCompetitorField(CMessage& message) {
    QRV_TRY {
        m_competitorFields->MessageToModifyField(message);
    }
    QRV_CATCH("CDataManager::OnModifyCompetitorField()")
}

void CDataManager::BroadcastAllTracks() {
    QRV_TRY {
        CMessage all(DataMessage::kTracksAll, 0, 0, 0);
        m_trackList->TracksToMessage(all);
        BroadcastMessage(all);
    }
    QRV_CATCH("CDataManager::BroadcastAllTracks()")
}

void CDataManager::BroadcastAllEvents() {
    QRV_TRY {
        CMessage all(DataMessage::kEventsAll, 0, 0, 0);
        m_eventList->EventsToMessage(all);
        BroadcastMessage(all);
    }
    QRV_CATCH("CDataManager::BroadcastAllEvents()")
}

void CDataManager::BroadcastAllRuns() {
    QRV_TRY {
        CMessage all(DataMessage::kRunsAll, 0, 0, 0);
        m_runList->RunsToMessage(all);
        BroadcastMessage(all);
    }
    QRV_CATCH("CDataManager::BroadcastAllRuns()")
}

void CDataManager::BroadcastAllMerges() {
    QRV_TRY {
        CMessage all(DataMessage::kMergesAll, 0, 0, 0);
        m_mergeList->MergesToMessage(all);
        BroadcastMessage(all);
    }
    QRV_CATCH("CDataManager::BroadcastAllMerges()")
}

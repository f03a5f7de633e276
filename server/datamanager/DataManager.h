// CDataManager: the data-manager module (module type 4, "Data Manager") of the timing server, the
// one stored copy of the race data: tracks, events with the competitor database, runs, merges,
// transponder translations, championships, the custom field lists and the passing store. It keeps
// its files in "Data" below the program folder (with "Backup" inside for previous copies and for
// what could not be written there), its log "DataManager" in "Log", answers the data messages of
// its subscribers, sends every accepted change to them, and saves everything once more when it is
// destroyed.
//
// When changes reach the disk: passings as they are stored (CDMPassingStore); every other change
// before anyone hears of it. While a message, a timer call or a module change is handled, every
// broadcast is held; afterwards (while more messages wait in the queue, at the end of the burst,
// so that one sync serves every change of it) the lists that changed are brought to the disk in
// their order
// (fields, tracks, events, runs, merges), each only once those before it are there: the changed
// runs as one record appended to "Runs.journal" and the competitor changes of events as one
// record of "Events.journal" (one sync each, see CDMListJournal), the other lists written whole.
// Passings that a run's ranges newly name are stored before the runs, except rows given to a run
// that is not being timed: the ranges that take them from the run being timed go first, in a run
// journal record that counts on them (a load without them takes the record as never written),
// and every road that stores gathered passings keeps that order. A take-over waits for its rows
// and then goes to the disk as one (CDMAwaitedRows). Only then do the held
// broadcasts go out and the reply return. The save timer writes the list files that changed once
// a second (and so empties the run journal; the event file is written only now and then, see
// CDMEventList) and the competitor database, the transponder translations and the
// championships, whose changes wait for it. Each list file is replaced whole and each journal
// record is checked by its CRC, so a change is on disk entirely or not at all; a deleted event
// leaves the event file before its runs leave theirs, and a load finishes a deletion that a crash
// cut short (CDMRunList::Load).
//
// When the disk refuses (a full or broken disk): the changes stay in the lists with their marks,
// new passings are held by the passing store with their ids (CDMPassingStore), and the broadcasts
// and answers stay held, in their order, behind them; only the save timer's pass tries the disk
// again. No console hears of a change or a passing that is not on the disk, and the consoles and
// the files stay equal. The operator is told in every console (the server's warning list,
// kernel/ServerWarnings.h) with the file and the system's reason, again every minute while it
// lasts, and once everything that waited is on the disk. The rule and its texts are
// CDMHeldChanges; the log takes each failing file once and then once a minute with a count.
//
// Who may speak to it: data messages are admitted only from modules of the server's own process
// (the result manager's mirror, the decoder manager, modules the server hosts); those of any other
// process are dropped with a log line (repeats within a minute only counted, see CLogThrottle),
// unless the setting "AcceptRemoteModules" (section "DataManager" of "Config/Server.ini") is 1. From the
// decoder manager only the passing codes 113 and 116-119 are taken, and the codes 116-119 (the
// passing store's questions and what a decoder's numbers count for) only from the decoder manager
// of this process; the others' are dropped with a log line. New passings (113) of any
// other sender go to the decoder manager of this process while it runs, which sends them back, so
// that they reach the passing file in one order with the decoders' passings; while it does not
// run they are stored at once.
//
// Subscribers: a module subscribes with code 0 (answered with an empty 0 the first time only),
// leaves with code 1 or when the kernel reports that it vanished. Get-all (code 2) is answered to
// subscribers only: the field lists of tracks, events, runs and competitors, then every track,
// event, run, merge, transponder translation and championship, each as its list writes it.
//
// Routing: each list takes the codes of its kind. Codes 70-72 go by the owner id that starts their
// body (bit 30 a run, bit 29 a merge), 96-98 likewise (bit 31 an event or the competitor database,
// bit 30 a run); 112 with a run id goes to that run. Field messages 16-18 go by the kind that starts
// their body (0 tracks, 1 events, 2 runs, 3 competitors, kept here); a change that realigned the
// records' values is followed by the whole lists it touched (32; 48; 64; 48, 64 and 80).
//
// Backups (3, 4) go through CDMBackups, whose folders are confined below the backup root (or are
// the consoles' work folder "Data\RestoreBackup"); no restore while a run is timed. A
// backup that was refused or could not copy every file gets no reply of code 3, so that no client
// reports it as made. What a restore cut short by a crash left is settled at the start, before
// anything is loaded (CDMBackups::FinishInterruptedRestore).
//
// Ownership: the module container owns the module; the module owns its subscriber list, its field
// lists, its stored lists and the passing store. Threads: every operation on the module's
// container thread; no locks. Nothing here waits for an operator: file warnings are log lines.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/DataCodes.h"
#include "kernel/BaseModule.h"
#include "kernel/LogThrottle.h"
#include "kernel/ModuleInformation.h"
#include "server/datamanager/DMAwaitedRows.h"
#include "server/datamanager/DMHeldChanges.h"
#include "server/datamanager/DMPassingStore.h"
#include "server/datamanager/DMRecordList.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DMStaleEdits.h"

class CClientList;
class CDMBackups;
class CDMChampionshipList;
class CDMEventList;
class CDMFieldFile;
class CDMFieldList;
class CDMMergeList;
class CDMPassing;
class CDMPassingList;
class CDMRun;
class CDMRunList;
class CDMTrackList;
class CDMTxTranslationList;
class CKXBuffer;
class CXMLParser;

inline constexpr WORD kDataManagerModuleType = 4;
inline constexpr WORD kDecoderManagerModuleType = 3;

class CDataManager : public CBaseModule,
                     public CDMListServices,
                     public CDMPassingRuns,
                     private CDMHeldChangesOwner {
public:
    // The lists that changed are saved once a second.
    static constexpr int kSaveIntervalMs = 1000;
    // The most passings one range answer carries: the newest of a longer range.
    static constexpr DWORD kMaxRangePassings = 50000;
    static constexpr const char* kSettingsSection = "DataManager";
    static constexpr const char* kAcceptRemoteKey = "AcceptRemoteModules";
    // In the data folder, the decoder manager's own file: the passings it holds back for
    // restoring. A backup and a restore pass over it.
    static constexpr const char* kDecoderOfferFile = "RestoredPassings.data";

    CDataManager();
    // The final save, then the lists and the log.
    ~CDataManager() override;

    static CBaseModule* Create();

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override;
    void OnInitialize() override;
    void DisconnectAllClients() override;
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override;
    void OnTimer() override;
    // New passings gathered while more messages waited are stored and broadcast now.
    void OnQueueDrained() override;

    // CDMServices: a copy to every subscriber; the caller keeps `message`.
    void BroadcastMessage(const CMessage& message) override;
    // The same, skipping the sender of `request`.
    void BroadcastMessageExcept(const CMessage& message, const CMessage& request) override;
    // One line with the time of day in the module's log.
    void WriteLog(const std::string& text) override;
    void NoteWriteFailure(const std::string& what, const std::string& line) override;
    // To the server's warning list, which every console shows.
    void WarnOperator(const std::string& text) override;

    std::filesystem::path GetDataFolder() const override { return m_dataFolder; }
    std::filesystem::path GetBackupFolder() const override { return m_backupFolder; }
    // The number of stored passings.
    DWORD GetPassingCount() const override;
    // Appends the stored records from `first` to `last` to `block`; returns their number.
    DWORD ReadPassings(DWORD first, DWORD last, CKXBuffer& block) override;
    CDMEvent* FindEvent(DWORD id) override;
    CDMTrack* FindTrack(DWORD id) override;
    CDMRun* FindRun(DWORD id) override;
    DWORD GetOldEventIDOffset() const override { return m_oldEventIdOffset; }
    // The run being timed, or null.
    CDMRun* GetCurrentRun() override;
    // The first run, in ascending id order, one of whose ranges holds the passing, or null.
    CDMRun* FindRunWithPassing(DWORD passingId) override;
    // A log line, and the decoder manager of this server warns with the decoder.
    void OnPassingNotInRun(const CDMRun& run, DWORD decoderKey) override;
    void HoldPassing(CDMRun& run, DWORD passingId) override;
    // A take-over's rows (CDMAwaitedRows).
    void OnRowsGathered(CDMRun& run, const std::vector<CDMPassing>& passings) override;
    // StoreGatheredPassings; always true.
    bool StoreGatheredInOrder(bool atBound) override;
    // Through the decoder manager of this server, and the operator told.
    void AskPassingsAgain(const std::vector<AskedAgain>& ranges, size_t count) override;

    // A data file could not be written (`write` 1: its data went to the backup folder) or opened
    // (`write` 0). Never blocks the module's thread: a log line, and a line on the server's error
    // output for whoever watches it.
    void ShowWarning(const std::filesystem::path& path, const std::string& kind, int write) override;
    // A data file that its owner may not write gets the owner's write bit back (nothing else
    // changes), with a log line.
    void CheckFilePermissions(const std::filesystem::path& path) override;
    // The deletions that follow a deletion: the events of a track, the runs and merges of an
    // event; each deleted record is announced to every subscriber.
    void DeleteEvents(DWORD trackId) override;
    void DeleteRuns(DWORD eventId) override;
    void DeleteMerges(DWORD eventId) override;

    // Saves the field file and the lists that changed since their last save.
    void SaveData();

    // Custom fields. LoadFields reads "FieldInfo.data" (see DMField.h) after SetDefaultFields has
    // given every kind its default list; SaveFields writes it, with `onlyIfChanged` only after a
    // change. SetDefaultFields rebuilds the default lists of all four kinds.
    void LoadFields();
    void SaveFields(int onlyIfChanged);
    void SetDefaultFields();
    bool GetFieldsChanged() const;

    // Changes or passings wait for the disk (see CDMHeldChanges).
    bool IsStoreFailing() const { return m_heldChanges->IsStoreFailing(); }

    CDMTrackList& GetTrackList() const { return *m_trackList; }
    CDMEventList& GetEventList() const { return *m_eventList; }
    CDMRunList& GetRunList() const { return *m_runList; }
    CDMMergeList& GetMergeList() const { return *m_mergeList; }
    CDMFieldList& GetCompetitorFields() const { return *m_competitorFields; }

private:
    // Runs `work` as one unit of CDMHeldChanges: its broadcasts and its answer are held until its
    // changes are on the disk. `mayWait`: a message's work, whose store may wait for the end of
    // its burst; `timerPass`: the save timer's, which tries the disk again while it refuses.
    template <class Work>
    auto Durably(Work&& work, bool mayWait = false, bool timerPass = false) -> decltype(work());
    // CDMHeldChangesOwner.
    bool StoreChanges() override;
    bool MoreMessagesWaiting() override;
    void SendReply(std::unique_ptr<CMessage> reply) override;
    void SendToAll(const CMessage& message) override;
    void SendToAllBut(const CMessage& message, WORD type, DWORD process, DWORD computer) override;
    size_t GetWaitingPassingCount() override;
    void TellOperator(const char* key, const std::string& argument) override;
    DWORD GetSeconds() override;
    void TellDataFolderState(bool waiting, size_t passings, const std::string& reason) override;
    bool IsChangeWaiting() override { return m_awaitedRows.IsWaiting(); }
    // The gathered passings, in the order the runs need: not while a take-over waits for its rows
    // (but at the passing store's bound, `atBound`, which ends the wait); with the runs before
    // them when the ranges were fitted to a row (StoreChanges); else on their own.
    void StoreGatheredPassings(bool atBound = false);
    // Codes 65 and 66, with the runs that stop or start being timed noted for the take-over.
    std::unique_ptr<CMessage> ProcessRunChange(CMessage& message);
    // True when the sender is a module of this process (or remote modules are accepted).
    bool IsAdmitted(const CMessage& message) const;
    bool IsOwnDecoderManager(WORD moduleType, DWORD processId, DWORD computerAddress) const;
    static bool IsDecoderManagerCode(WORD code);
    void ForwardToDecoderManager(const CMessage& message);
    // ProcessMessage's work, inside Durably.
    std::unique_ptr<CMessage> ProcessAdmitted(CMessage& message);
    std::unique_ptr<CMessage> ProcessDataMessage(CMessage& message);
    // While the disk refuses: an edit that carries a whole record as its sender's copy has it,
    // of a record whose earlier change waits for the disk, is refused (logged, the operator told),
    // since its sender has not seen that change (see CDMStaleEdits). True when something of it
    // was refused; `rest` takes what of it is left to apply.
    bool RefuseStaleEdit(CMessage& message, std::unique_ptr<CMessage>& rest);
    std::unique_ptr<CMessage> ConnectToDataManager(CMessage& message);
    void DisconnectFromDataManager(CMessage& message);
    std::unique_ptr<CMessage> GetAllData(CMessage& message);
    // Empties every list and loads the fields, the lists and the passing store again. False when
    // something could not be loaded at all (an exception, logged).
    bool LoadData();
    // Saves every list; with `changedOnly` only those that changed.
    void SaveLists(int changedOnly);
    // The passing file refused new passings, which the passing store holds (runs may name them).
    bool PassingsHeld() const;
    // Saves what changed for a copy of the data files (a backup, or the previous copies a restore
    // keeps): SaveData, and the event file whenever the event journal holds changes, since no
    // copy takes the journal.
    void SaveForCopies();
    // Closes the passing file and the journals (a restore replaces them); LoadData opens them again.
    void ClosePassingStore();
    // Reads the records of a data file of a backup the way its list would load them; returns why
    // it would not load, or an empty text. Files that are no list's are not looked into.
    std::string CheckStagedFile(const std::filesystem::path& path);
    std::unique_ptr<CMessage> CreateBackup(CMessage& message);
    void RestoreBackup(CMessage& message);
    // Data messages 144 (event structure), 145 (tracks) and 146 (events): records made from XML.
    void ParseXMLFile(CMessage& message);
    void ParseTrackXML(CMessage& message);
    void ParseEventXML(CMessage& message);
    std::unique_ptr<CMessage> OnAllPassingsMessage(CMessage& message);
    std::unique_ptr<CMessage> ProcessPassingsMessage(CMessage& message);
    // Codes 70-72 and 96-98, routed by the owner id at the start of the body.
    std::unique_ptr<CMessage> ProcessAnnouncementsMessage(CMessage& message);
    std::unique_ptr<CMessage> ProcessCompetitorsMessage(CMessage& message);
    // Field messages 16, 17, 18: the kind first; a change that realigned the records' values is
    // followed by the whole lists of that kind.
    void ProcessFieldMessage(CMessage& message);
    // Kind 3. Returns 1 when the competitors' values were realigned.
    int ProcessCompetitorFieldMessage(CMessage& message);
    int OnAddCompetitorField(CMessage& message);
    int OnRemoveCompetitorField(CMessage& message);
    void OnModifyCompetitorField(CMessage& message);
    // A whole list (32, 48, 64 or 80) to every subscriber.
    void BroadcastAllTracks();
    void BroadcastAllEvents();
    void BroadcastAllRuns();
    void BroadcastAllMerges();

    std::filesystem::path m_dataFolder;
    std::filesystem::path m_backupFolder;
    bool m_acceptRemote = false;
    // The decoder manager of this process runs: passings others add go through its queue.
    bool m_decoderManagerUp = false;
    std::unique_ptr<CDMFieldFile> m_fieldFile;
    // The competitor fields (kind 3); the event, run and merge lists borrow it, so it goes last.
    std::unique_ptr<CDMFieldList> m_competitorFields;
    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<CDMTrackList> m_trackList;
    std::unique_ptr<CDMEventList> m_eventList;
    std::unique_ptr<CDMRunList> m_runList;
    std::unique_ptr<CDMMergeList> m_mergeList;
    std::unique_ptr<CDMTxTranslationList> m_txTranslationList;
    std::unique_ptr<CDMChampionshipList> m_championshipList;
    std::unique_ptr<CDMPassingList> m_passings;
    std::unique_ptr<CDMPassingStore> m_passingStore;
    std::unique_ptr<CDMBackups> m_backups;
    // Made last: it borrows the event, run and merge lists.
    std::unique_ptr<CXMLParser> m_xmlParser;
    // A take-over that waits for its rows.
    CDMAwaitedRows m_awaitedRows;
    // What waits for the disk (see CDMHeldChanges).
    std::unique_ptr<CDMHeldChanges> m_heldChanges =
        std::make_unique<CDMHeldChanges>(static_cast<CDMHeldChangesOwner&>(*this));
    // Which edits would undo a change that waits for the disk.
    CDMStaleEdits m_staleEdits;
    // Set once the lists were loaded: before that there is nothing of theirs to save.
    bool m_loaded = false;
    bool m_logOpen = false;
    // Log lines of refused data messages (see ProcessMessage).
    CLogThrottle m_refusals;
    // Log lines of failed writes: once for each file, then once a minute with a count.
    CLogThrottle m_writeFailures;
    // The same warnings on the server's error output.
    CLogThrottle m_problems;
    DWORD m_oldEventIdOffset = 0;
};

// The record through which the server registers the module: any package, type 4, "Data Manager".
ModuleInformation DataManagerModuleInformation();

// CDMRunList: the data manager's stored runs, among them the default run and the active run.
//
// Runs live in "Runs.data" (or are converted once from "RunSetup.dat", or fall back to
// "RunsOld.data" in the backup folder, see DMRecordList.h) and are saved when one of them carries
// its changed mark; deleted runs are left out of the file. Between two saves, "Runs.journal"
// (CDMJournal) may hold the changed runs, each record the runs as the file writes them (one
// written ahead of the rows its ranges name ends in the passing count it counts on, see
// JournalChanges); the load replays it on top of the file it was written against, a deleted run
// leaving the list. Run ids are counted from 0x40000000.
//
// The default run, named "Def@ult Run Properties", belongs to no event (event id 0xFFFFFFFF) and
// holds the settings every new run starts from; the consoles keep console-wide settings in its
// named parameters. It exists after every load and cannot be deleted.
//
// The active run is the one run being timed; at most one run is active at any time. Becoming
// active opens a range of passing ids that begins at the passing count (the id the next passing
// gets) and sets the timed flag; stopping (or being deleted while active) ends the range at the
// passing count minus 1 and sets the timed flag. A client that clears the timed flag discards the
// run's ranges (each removal announced) and its passings. A second run asking to become active
// keeps its flag cleared and is otherwise changed and answered as asked.
//
// The upload time stamp of a run (0xFFFFFFFF: not uploaded) is cleared whenever the run, its
// ranges, announcements or competitors change, and the run is then announced (66), so every
// mirror knows it must be uploaded again.
//
// Messages: 65 adds a run (a provisional id the server discards, then the run's message form),
// 66 modifies one (its id, then the message form); both are answered to the sender with the
// stored run and sent to every other subscriber. 67-72 (ranges, announcements), 96-98
// (competitors), 112 and 115 (the run's passings) carry the run id first and go to the run.
// Unknown ids are ignored without a reply. A run whose event id is neither an event nor
// 0xFFFFFFFF (none) is refused with a line in the log.
//
// Ownership: the list owns its runs and its run field list (kind 2). The data manager
// (CDMListServices) and the competitor field list (kind 3) are borrowed and outlive the list.
// The pointers handed out (FindRun, CreateRun, GetActiveRun...) stay valid until RemoveAllRuns or
// the list's destruction. Threads: the data manager's module thread only; no locks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "server/datamanager/DMListJournal.h"
#include "server/datamanager/DMRecordList.h"

class CDMFieldList;
class CDMRun;
class CKXBuffer;
class CMessage;

class CDMRunList {
public:
    static constexpr DWORD kFirstRunID = 0x40000000;
    // The event id of the default run.
    static constexpr DWORD kNoEvent = 0xFFFFFFFF;
    static constexpr DWORD kNoTimestamp = 0xFFFFFFFF;
    static constexpr DWORD kRunFieldKind = 2;
    static constexpr const char* kDefaultRunName = "Def@ult Run Properties";
    static constexpr const char* kWarningName = "Runs";
    static const DMListFileNames kFileNames;
    // In the data folder beside "Runs.data": the run changes since it was last written.
    static constexpr const char* kJournalFile = "Runs.journal";
    // The journal's bound: a change that would take it past is saved with the whole file instead
    // (JournalChanges is false). About as much as the event journal's.
    static constexpr std::uint64_t kMaxJournalBytes = 8u * 1024u * 1024u;
    // The last eight bytes of a journal record written ahead of its rows, after the passing count.
    static constexpr DWORD kAheadTag[2] = {0x9E3779B9, 0x7F4A7C15};

    CDMRunList(CDMListServices& services, const CDMFieldList& competitorFields);
    ~CDMRunList();
    CDMRunList(const CDMRunList&) = delete;
    CDMRunList& operator=(const CDMRunList&) = delete;

    // Destroys every run; no active or default run, next id 0x40000000.
    void RemoveAllRuns();
    // Loads the runs from their files, replays the journal written against the file that was
    // loaded, then makes the default run when none was loaded. With `eventExists` (the event
    // file was read), a run of an event that is not, from the file or the journal, is left out
    // with a line in the log: its event was deleted and a crash came before the run file followed.
    // `storedPassings` is the passing file's count: a journal record written ahead of rows that
    // did not reach it is dropped with every record after it (see JournalChanges).
    void Load(const std::function<bool(DWORD eventId)>& eventExists = {}, DWORD storedPassings = 0xFFFFFFFF);
    // Writes the file; with `changedOnly` only when a run carries its changed mark or the journal
    // holds a record. A failed write keeps the marks so that the next save writes again; one that
    // succeeded empties the journal.
    void Save(int changedOnly);
    // Every run that carries its changed mark, appended to the journal as one record and synced:
    // after a crash the next load has them as they are now. The marks stay for the next save.
    // False when the journal is not open, would grow past kMaxJournalBytes, or the append failed
    // (logged): the caller saves instead. `aheadOf`, when not 0, is the passing count the record
    // is written ahead of: rows the runs name are stored after it, and a load that finds fewer
    // passings takes the record as never written (a crash came between, nobody heard of it), so
    // the runs and their rows reach the disk as one. The record then ends in the count and a tag
    // (kAheadTag), which a reader of the records alone passes over.
    bool JournalChanges(DWORD aheadOf = 0);
    // Before a change that may be written ahead of its rows (the stop of the run being timed):
    // when the journal could not take a record of every run, the file is written whole now,
    // while it holds what the disk does, and the journal is emptied, so that the record that
    // follows finds room and keeps its count. Nothing when a run carries its changed mark (a
    // change waits for the disk) or the journal is not open.
    void MakeRoomAhead();
    // The rows a record was written ahead of are stored: its runs' changes are on the disk. Till
    // then they keep their marks, as changes that wait for the disk.
    void RowsStored();
    // Another bound for the journal (tests: a few records' worth).
    void SetJournalBound(std::uint64_t bytes) { m_journalBound = bytes; }
    // Closes the journal before the files are replaced by a restore; the next load opens it again.
    void CloseJournal();
    // Stores the run under its id (replacing one of the same id) and raises the next id.
    void AddRunToMap(std::unique_ptr<CDMRun> run);

    // The default run under the next id, stored but neither marked changed nor announced.
    CDMRun* CreateDefaultRun();
    // A new run of the event under the next id, starting from the default run's settings; stored
    // and marked changed but not announced: the caller fills it and then calls RunAutoAdded.
    CDMRun* CreateRun(DWORD eventId);
    // Announces a run made by CreateRun to every subscriber (65).
    void RunAutoAdded(CDMRun& run);
    // Marks every run of the event deleted (never the default run) and announces each one (66).
    void DeleteRuns(DWORD eventId);
    // The first run in ascending id order one of whose ranges holds the passing id (deleted runs
    // included), or null.
    CDMRun* FindRunWithPassing(DWORD passingId) const;
    CDMRun* FindRun(DWORD id) const;
    CDMRun* GetActiveRun() const { return m_activeRun; }
    CDMRun* GetDefaultRun() const { return m_defaultRun; }

    // Count of all runs (deleted ones included), then each run with its ranges, competitors and
    // announcements, in ascending id order. Also the body of the whole-list message 64.
    void RunsToMessage(CKXBuffer& message) const;

    // Codes 65 to 72, 96 to 98, 112 and 115; returns the reply to the sender, or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    std::unique_ptr<CMessage> OnAddRun(CMessage& message);
    std::unique_ptr<CMessage> OnModifyRun(CMessage& message);
    // Clears a set upload time stamp and announces the run (66); nothing when none is set.
    void ResetUploadTimestamp(CDMRun& run);
    // A new passing stored for `run` (the run its message names) is that run's, also after a
    // restart: its ranges take the id, and the active run, whose open range took it when it
    // began before the passing came, gives it up. The console stops a run and starts the next in
    // one go, and the stop row travels through the decoder manager's queue, so it may get its id
    // after the next run's range opened.
    void HoldPassing(CDMRun& run, DWORD passingId);
    // After the load, with `next` the id the next passing takes: ranges that name passings the
    // file does not hold are cut back to the stored ones (CDMRun::FitRangesTo).
    void FitRangesTo(DWORD next);
    // Whether the ranges were fitted to rows since the runs last reached the disk: a row given
    // to a run that is not being timed (HoldPassing: the active run gives its id up, the run of
    // the row takes it), or a range cut back at the load. The runs then go to the disk before
    // the rows: written after them, a crash between would leave the row in the range that gave
    // it up, or in no run.
    bool RangesFirst() const { return m_rangesFirst; }
    void ClearRangesFirst() { m_rangesFirst = false; }

    // Field messages 16, 17, 18 of the run kind, the body positioned after the kind. Returns 1
    // when the runs' values were realigned, so that the caller sends the whole list (code 64).
    int ProcessFieldMessage(CMessage& message);
    int AddRunField(CMessage& message);
    int OnRemoveField(CMessage& message);
    int OnModifyField(CMessage& message);
    void FieldsToMessage(CKXBuffer& message) const;
    // Replaces the run field definitions by the one weather field.
    void SetDefaultFields();
    // Passed to every run, the default run included.
    void AddCompetitorField(const std::string& value);
    void RemoveCompetitorField(DWORD index);

    CDMFieldList& GetFieldList() const { return *m_fields; }
    DWORD GetCount() const { return static_cast<DWORD>(m_runs.size()); }
    DWORD GetNextID() const { return m_nextId; }
    // Whether a run carries its changed mark.
    bool IsChanged() const;

private:
    std::unique_ptr<CDMRun> MakeRun() const;
    void ReplayJournal(DMListSource source, const std::function<bool(DWORD)>& eventExists,
                       DWORD storedPassings);
    // The active run (the last running one, the others stopped) and the default run, afresh.
    void FindActiveAndDefault();
    std::unique_ptr<CMessage> ReplyAndBroadcast(WORD code, const CDMRun& run, const CMessage& request);
    void BroadcastRun(WORD code, const CDMRun& run);
    // Ends the run's timing: the open range ends before the next passing (and goes when no passing
    // has arrived at all), the timed flag is set, the active flag cleared, and the list has no
    // active run.
    void StopRun(CDMRun& run);

    CDMListServices& m_dataManager;
    const CDMFieldList& m_competitorFields;
    DWORD m_nextId = kFirstRunID;
    // The load refused the current file: the next save must not rotate it into the old file.
    bool m_currentRefused = false;
    // The load left runs of the file out: the next save writes the file without them.
    bool m_droppedOnLoad = false;
    CDMListJournal m_journal;
    std::uint64_t m_journalBound = kMaxJournalBytes;
    bool m_rangesFirst = false;
    // The runs of the last record written ahead of its rows (JournalChanges), marked until RowsStored.
    std::vector<DWORD> m_writtenAhead;
    CDMRun* m_activeRun = nullptr;
    CDMRun* m_defaultRun = nullptr;
    std::unique_ptr<CDMFieldList> m_fields;
    std::map<DWORD, std::unique_ptr<CDMRun>> m_runs;
};

// CDMListJournal: the journal of a list (runs, events) around CDMJournal, the one piece each
// list that journals uses: it opens the journal on the base of the file the load read, replays
// its records, appends a save's worth of changes and empties it when the list file is replaced.
//
// What it drops: a record cut short at the end (a crash during its append, never told to
// anyone), the last records when they were written ahead of what they count on and a crash kept
// that from the disk (never told either), a record that fails its check, one written against
// another list file than the one loaded (another data folder), and a record whose payload the
// list cannot read (a newer program's); each with every record after it, for later records
// build on it. Records the list file took in before a crash kept the journal from being emptied
// are stale: sealed before the file was replaced (Seal), they are dropped with a line in the log
// and nothing else. What it keeps: before anything is cut, the journal as it was, copied aside as
// "<journal>.refused" next to it, the way every refused data file is (not for records written
// ahead); when no copy can be made the journal is left whole and closed, and the list
// saves its file whole instead. What it tells: every drop in the log (which list, how many
// records taken and not taken, and why); a drop of whole records (not a record cut short, nor
// those written ahead) also to the operator (the server's warning list). A failed append is
// logged and noted as a write failure with its reason (CDMServices::NoteWriteFailure).
//
// Ownership: borrows the services, which outlive it. Threads: the data manager's module thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/datamanager/DMJournal.h"
#include "server/datamanager/DMRecordList.h"

class CDatablock;

class CDMListJournal {
public:
    // `fileName` in the data folder beside the list's files `names`; `what` names a record in
    // the log ("run change(s)").
    CDMListJournal(CDMListServices& services, const char* fileName, const DMListFileNames& names,
                   std::string what);

    // Opens the journal written against the file the load took (`source`) and hands each record's
    // payload, positioned at its version, to `replay`, which applies it, or returns false (or
    // throws) when it does not read, having applied nothing of it. With `committed`, a record
    // written ahead of what it counts on, which is not on the disk, ends the replay
    // (CDMJournal::Open). Returns the records replayed.
    DWORD Replay(DMListSource source, const std::function<bool(CDatablock& record)>& replay,
                 const CDMJournal::Accept& committed = {});
    // One record of the bytes of `block` (its data), appended and synced; false when the journal
    // is not open or the append failed (logged).
    bool Append(const CDatablock& block);
    // The list file is about to be replaced by the bytes of `block` (CDMJournal::Seal).
    void Seal(const CDatablock& block);
    // The list file was replaced by the bytes of `block`.
    void Reset(const CDatablock& block);
    void Close() { m_journal.Close(); }
    bool IsOpen() const { return m_journal.IsOpen(); }
    bool HasRecords() const { return m_journal.HasRecords(); }
    std::uint64_t GetSize() const { return m_journal.GetSize(); }

private:
    DMJournalBase LoadedBase(DMListSource source) const;
    void Tell(const DMJournalDamage& damage, const std::string& keptAs);

    CDMListServices& m_services;
    const char* m_fileName;
    const DMListFileNames& m_names;
    std::string m_what;
    CDMJournal m_journal;
};

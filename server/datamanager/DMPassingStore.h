// CDMPassingStore: the message side of the passing store around the passing file (CDMPassingList):
// new passings (113), modified passings (114), a decoder's last stored passing number (116), the
// store's session key (117), a decoder that numbers afresh (118) and the decoder manager's question
// whether what it sent is stored (119), with the file "PassingIDs.data" that keeps the numbers and
// the key.
//
// Durability: new passings are durable (synced) before they are broadcast, so an acknowledged
// passing survives a crash. "PassingIDs.data" is replaced atomically (two more syncs) only when
// it must be: after a batch with a decoder it does not name yet (a new store's first batch keeps
// the session key with it); before a last-passing answer, so that no answer runs ahead of the
// file; once kMaxUnrecorded stored passings are not in it; and at the end. A crash leaves at most
// that many stored passings unrecorded in it, and the start finds them at the end of the passing
// file (NoteUnrecordedTail): the last-passing answers are then what they were before the crash,
// and none is stored twice when a decoder resends them. Replaced after every batch, or on a timer,
// it would hold up every passing behind it for its syncs (tens of milliseconds on a busy disk)
// and save the start nothing. A disk sync costs
// milliseconds, so one per passing would cap the store at a few hundred passings a second: the
// messages of new passings that arrive while others wait in the data manager's queue are gathered
// (placed in their run and given their ids at once) and stored together by StoreGathered, with
// one write and one sync, then broadcast one message for each message taken, in order. The data
// manager calls StoreGathered when its queue runs dry and before it handles anything else, and
// the store itself once kMaxGathered passings wait, so nothing ever reads past what is stored and
// a gathered passing waits for no later message. Those two stores go through the runs' owner
// (CDMPassingRuns::StoreGatheredInOrder), which brings the runs to the disk first when the ranges
// were fitted to a row, and keeps the rows waiting while a change waits for more of them; changed
// passings (114) then wait behind the gathered ones. Passings that cannot be stored because the store
// is closed leave a log line and are not broadcast.
//
// Held: a batch the passing file refuses (a full or broken disk) is kept whole, with the ids and
// the run places it was given, and every later passing is gathered behind it, numbered after it;
// changed passings (114) wait behind it too. A change of passings the file refuses is held the
// same way, whole, with everything after it. Nothing of it, nor anything after it, is broadcast
// until the data manager's next pass (its save timer's, once a second) gets it onto the disk; the
// data manager holds every other change behind it (see CDataManager). So a decoder's passing is
// stored exactly once whatever the disk did meanwhile, whether its decoder keeps a memory or not,
// and no id is ever given to two passings. A copy that a decoder resends meanwhile is dropped: the
// held one is the decoder's. A stop while the file still refuses loses what is held (a log line
// says how many); a decoder with a memory is asked for them again after the start. Memory is
// bounded (kMaxHeldPassings): past it, a decoder's passings are left in the decoder's memory, their
// numbers noted, and once the held ones are stored the decoder manager is asked to have each
// decoder send them again (CDMPassingRuns::AskPassingsAgain), and the operator is told; they then
// come as resent passings, offered for restoring.
//
// "PassingIDs.data": version (the build's), session key, entry count, entries (decoder id, last
// decoder passing number) in ascending decoder id. One written by a newer version is left alone:
// the store then keeps its answers in memory only. A damaged one (shorter than its header, or a
// length other than its count announces) is kept as "PassingIDs.data.refused" like every refused
// data file; the decoder map is then rebuilt from the passing file, which holds every stored
// decoder passing number, and written at once. Its session key is kept when its bytes are there,
// so that the decoder manager still sees the same passing file.
//
// Stored once: a passing a decoder numbered (transponder or photocell, decoder id and decoder
// passing number not 0) whose decoder (its low 24 bits) and number are already stored is not
// stored again; a decoder resends what a crash between the passing file and "PassingIDs.data" left
// unrecorded, and an operator may restore a passing the decoder also sent live. Known as stored:
// every passing stored since the start, and at the start those the passing file holds after the
// last passing "PassingIDs.data" names for their decoder. A decoder that reports a power cycle
// (116 with the flag), or whose live numbers went back (118, from the decoder manager, which
// alone knows a live passing from a resent one), numbers afresh: its numbers are forgotten.
//
// Last passing numbers: the highest number stored of each decoder's numbering, so that a passing
// restored from the decoder's memory (older than the ones after it) does not make the decoder be
// asked again for what is stored; manual passings and flags, which carry their timeline's decoder
// id, count for none.
//
// Numberings (123): right before restored passings the decoder manager names each one's
// numbering. A passing of a numbering its decoder has left since (its present one known here) is
// no copy of the present numbering's passing of that number, nor that one of it: it is stored once
// by what it holds (decoder, number, decoder time, transponder: DropStoredCopies), and counts for
// neither the known numbers nor the last number. Its batch is recorded at once, as a start takes
// the passings after the record for the present numbering's.
//
// Gaps (116): the decoder manager names the numbering the decoder numbers in (its session id) when
// it asks for the last number; the answer then also names every gap below the last one among the
// numbers of that numbering the passing file holds (CDMStoredNumbers, kept in
// "PassingNumbers.data"), leaving out the numbers that wait to be stored, so that a decoder coming
// back is asked for passings lost in the middle too. A numbering not known is answered without
// gaps. A decoder that numbers afresh (116 with the flag, 118) takes its new numbering at its place
// among the passings: the ones of its earlier numbering that wait for the disk keep to it.
//
// Stored or not (119): answered after everything before it is handled, with 1 when every new
// passing since the last question reached the passing file or was there already, 0 when some
// could not be stored (store closed, write refused, a damaged message). The decoder manager lets
// the passings an operator restored leave its own file only on a 1.
//
// Runs: with the runs given (SetRuns), a message of new passings goes to the run it names (0xFFFFFFFF:
// the current run); each passing is prepared for it (photocell and manual passings get the
// competitor that holds their transponder), handed to the run before it is written, and the
// broadcast names the run's own id. A run named that is not being timed (a stop row that arrives
// after the next run started) gets the passing's id into its ranges (CDMPassingRuns::HoldPassing),
// so that a restart finds the passing where it was live. A decoder's passing that the run being timed does
// not take (no timeline of its track names the decoder's key) is stored all the same, and the runs are told
// once for each run and key (CDMPassingRuns::OnPassingNotInRun), so that the operator learns why a decoder's
// passings count for nothing. Modified passings go to the run named, or else to the first run whose ranges
// hold one of them. Without runs, or when none is found, passings are stored as received.
//
// Ownership: owned by the data manager; borrows the passing file, the services and the runs, which
// outlive it. Threads: the data manager's module thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "datamodel/DataCodes.h"
#include "kernel/Message.h"
#include "platform/BuildVersion.h"
#include "platform/Types.h"
#include "server/datamanager/DMStoredNumbers.h"
#include "server/datamanager/NumberRanges.h"

class CDMPassing;
class CDMPassingList;
class CDMRun;
class CDMServices;
class CKXBuffer;

// The runs as the passing store sees them; the data manager implements it.
class CDMPassingRuns {
public:
    // The run being timed, or null.
    virtual CDMRun* GetCurrentRun() = 0;
    virtual CDMRun* FindRun(DWORD id) = 0;
    // The first run, in ascending id order, whose ranges hold the passing, or null.
    virtual CDMRun* FindRunWithPassing(DWORD passingId) = 0;
    // The run being timed did not take a passing of the decoder with that key: the operator is
    // told. Once for each run and key.
    virtual void OnPassingNotInRun(const CDMRun& /*run*/, DWORD /*decoderKey*/) {}
    // A new passing of that id was given to the run its message names, whose ranges do not hold
    // it: from now on they do, so that the run has it again after a restart.
    virtual void HoldPassing(CDMRun& /*run*/, DWORD /*passingId*/) {}
    // Passings that were not held while the passing file refused (see Held): each decoder (low 24
    // bits) is to be asked for the numbers from first to last again; `count` passings in all.
    struct AskedAgain {
        DWORD decoderId;
        DWORD first;
        DWORD last;
    };
    virtual void AskPassingsAgain(const std::vector<AskedAgain>& /*ranges*/, size_t /*count*/) {}
    // New passings of a message were placed in the run and gathered.
    virtual void OnRowsGathered(CDMRun& /*run*/, const std::vector<CDMPassing>& /*passings*/) {}
    // What was gathered is to be stored now (before a message that reads the stored passings,
    // or at the bound, `atBound`): true when the runs' owner took it over (stored the runs and
    // the rows in the order the runs need, or keeps the rows waiting for them); false: the store
    // writes them itself.
    virtual bool StoreGatheredInOrder(bool /*atBound*/) { return false; }

protected:
    ~CDMPassingRuns() = default;
};

class CDMPassingStore {
public:
    static constexpr DWORD kCurrentRun = 0xFFFFFFFF;
    static constexpr DWORD kIdFileVersion = kBuildVersion;
    static constexpr const char* kIdFileName = "PassingIDs.data";
    // The most new passings gathered before they are stored without waiting for the queue.
    static constexpr size_t kMaxGathered = 512;
    // The most stored passings that "PassingIDs.data" may leave out; half of what the start reads
    // back from the end of the passing file, so that a batch on top is still covered.
    static constexpr size_t kMaxUnrecorded = 32768;
    // The most passings held while the passing file refuses (see Held): over 13 minutes of 500
    // passings a second, some 260 bytes each (about 105 MB). Beyond it a decoder's passings are
    // not held but asked of the decoder again once the disk works (its memory keeps them); rows
    // without a decoder number (flags, manual passings) are held all the same.
    static constexpr size_t kMaxHeldPassings = 400000;

    CDMPassingStore(CDMServices& services, CDMPassingList& passings, const std::filesystem::path& dataFolder,
                    const std::filesystem::path& backupFolder);
    // Stores what was gathered and writes "PassingIDs.data" a last time.
    ~CDMPassingStore();

    CDMPassingStore(const CDMPassingStore&) = delete;
    CDMPassingStore& operator=(const CDMPassingStore&) = delete;

    // 113 and 114 are stored and broadcast (no reply); 116 and 117 are answered; others ignored.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);

    // Stores and broadcasts the gathered new passings (see Durability above); true when none
    // waits afterwards. A batch the passing file refuses is held (see Held above) and tried again
    // only with `retry` (the data manager's pass), never for each message.
    bool StoreGathered(bool retry = false);
    // New passings, or changes of passings the file refused, wait to be stored.
    bool HasGathered() const { return !m_gathered.empty() || !m_heldModifies.empty(); }
    // The gathered passings wait for the runs that name them, which the disk refuses: they are
    // held as a batch the passing file refused is (see Held).
    void HoldGathered() {
        if (!m_gathered.empty())
            m_holding = true;
    }
    // A batch the passing file refused waits for it: nothing stored after it may be told.
    bool IsHolding() const { return m_holding; }
    // Passings numbered and not yet stored (held or gathered).
    size_t GetGatheredCount() const { return m_gatheredCount; }
    // The id the next new passing gets: after every stored and every held one.
    DWORD GetNextPassingID() const;

    // Reads "PassingIDs.data" into the map and the session key. Missing: both stay as they are.
    // Damaged: set aside and rebuilt (see above), with lines in the log; never throws for what
    // the file holds. Then "PassingNumbers.data" (CDMStoredNumbers), which is only set aside when
    // damaged: without it no gap is known.
    void ReadPassingIDMap();
    // Replaces "PassingIDs.data" atomically; when the data folder refuses, the backup folder.
    // "PassingNumbers.data" is replaced with it (in the data folder only: a start reads none
    // elsewhere).
    void WritePassingIDMap();
    // WritePassingIDMap when passings were stored since it was last written.
    void RecordPassingIDs();
    // Stored passings that "PassingIDs.data" does not name yet.
    size_t GetUnrecordedCount() const { return m_unrecorded; }
    // What is stored of each decoder's numbering (see Gaps above).
    const CDMStoredNumbers& GetStoredNumbers() const { return m_numbers; }

    DWORD GetSessionKey() const { return m_sessionKey; }
    // Another bound of the passings held (tests: a few).
    void SetHeldBound(size_t passings) { m_heldBound = passings; }
    // The runs that take the passings; null: none (the default).
    void SetRuns(CDMPassingRuns* runs) { m_runs = runs; }
    // Prepares a passing for storage: its passing bits, and for a photocell or manual passing of a
    // run the competitor that holds its transponder (0xFFFFFFFF: none).
    static void CheckPassing(CDMPassing& passing, CDMRun* run);

private:
    void OnAddPassing(CMessage& message);
    // StoreGathered, through the runs' owner when there is one (CDMPassingRuns::StoreGatheredInOrder).
    void StoreGatheredInOrder(bool atBound);
    void OnModifyPassings(CMessage& message);
    std::unique_ptr<CMessage> OnGetLastPassingID(CMessage& message);
    std::unique_ptr<CMessage> OnGetSessionKey(CMessage& message);
    void OnDecoderRenumbered(CMessage& message);
    // 123: the numberings of the restored passings that follow (see Numberings).
    void OnRestoredNumberings(CMessage& message);
    // The numbering the decoder numbers in from the last passing taken on (a renumbering that
    // waits among them included).
    DWORD PresentNumbering(DWORD decoder) const;
    // The decoder numbers afresh in `numbering`: at once, or, while passings wait for the disk, at
    // its place behind them (they are of the numbering before).
    void StartNumbering(DWORD decoder, DWORD numbering);
    // A numbering change met among the stored passings, in their order.
    void ApplyNumbering(DWORD decoder, DWORD numbering);
    // The last number of the decoder as it stands once what waits for the disk is stored.
    DWORD LastHeldOrStored(DWORD decoderId) const;
    // The gaps of the decoder's numbering below `last` that the 116 answer names (see Gaps).
    std::vector<CDMStoredNumbers::Range> GapsToAsk(DWORD decoder, DWORD numbering, DWORD last) const;
    // "PassingIDs.data" alone (see ReadPassingIDMap).
    void ReadPassingIDFile();
    // Reads "PassingNumbers.data" and notes the passings stored after what it accounts for.
    void ReadStoredNumbers();
    void WriteStoredNumbers();
    // The changes of passings that waited behind a held batch, in their order.
    void ReplayHeldModifies();
    // Past kMaxHeldPassings: the decoder passings of the message are noted for asking again and
    // taken out.
    void LeaveInDecoders(std::vector<CDMPassing>& passings);
    // The passings left in the decoders' memory are asked for again, through the decoder manager.
    void AskAgain();
    std::unique_ptr<CMessage> OnPassingsStored(CMessage& message);
    // The rule of the last numbers (see above); true when the decoder was new to the map.
    bool NoteLastPassing(const CDMPassing& passing);
    // Notes a numbered decoder passing as stored; false when it was already. Others: true.
    bool NoteStored(const CDMPassing& passing);
    void ForgetStored(const CDMPassing& passing);
    // Drops the passings that the passing file holds already though the numbers known since the
    // start do not say so: each numbered below its decoder's last stored one is looked for there
    // by its decoder, number, decoder time and transponder.
    void DropStoredCopies(std::vector<CDMPassing>& passings);
    // Notes the passings stored after the last "PassingIDs.data" was written, and their
    // decoders' last passings.
    void NoteUnrecordedTail();
    // Enters every stored passing, in id order, into the decoder map; returns the number of
    // decoders in it. A read that fails ends the walk (the passing file logs it).
    DWORD RebuildPassingIDMap();
    // Hands every stored passing from id `first` on, in id order, to `visit`; a read that fails
    // ends the walk.
    void ForEachStoredPassing(const std::function<void(const CDMPassing&)>& visit, DWORD first = 0);

    CDMServices& m_services;
    CDMPassingList& m_passings;
    std::filesystem::path m_dataFolder;
    std::filesystem::path m_backupFolder;
    std::map<DWORD, DWORD> m_decoderMap;
    // Decoder passing numbers known as stored, by decoder id (low 24 bits).
    std::map<DWORD, CNumberRanges> m_storedNumbers;
    DWORD m_sessionKey;
    // A newer program's "PassingIDs.data" is never written over.
    bool m_idFileRefused = false;
    CDMPassingRuns* m_runs = nullptr;
    // New passings placed and numbered but not yet stored, one entry for each message taken; or
    // a decoder that numbers afresh from there on (no passings).
    struct Gathered {
        DWORD runId;
        std::vector<CDMPassing> passings;
        struct Renumbering {
            DWORD decoder;
            DWORD numbering;
        };
        std::optional<Renumbering> renumbering;
    };
    std::vector<Gathered> m_gathered;
    size_t m_gatheredCount = 0;
    // Decoders whose renumbering waits among the gathered passings.
    std::set<DWORD> m_renumberingWaits;
    size_t m_unrecorded = 0;
    // "PassingIDs.data" exists (read at the start or written since).
    bool m_idFileKept = false;
    // The passing file refused the gathered batch: it is held (see StoreGathered).
    bool m_holding = false;
    // Decoder passing numbers not held for the bound, by decoder id (low 24 bits): asked for again.
    std::map<DWORD, CNumberRanges> m_askAgain;
    size_t m_heldBound = kMaxHeldPassings;
    size_t m_notHeld = 0;
    // Messages of changed passings (114) that came while a batch was held, positioned at their body.
    std::vector<std::unique_ptr<CMessage>> m_heldModifies;
    // New passings could not be stored since the last question whether they are (119).
    bool m_notStored = false;
    CDMStoredNumbers m_numbers;
    // The restored passings of the next message that are of a numbering their decoder has left
    // (decoder id, number).
    std::set<std::pair<DWORD, DWORD>> m_earlierNumbering;
    // "PassingNumbers.data" does not hold what m_numbers holds; a newer program's is never written
    // over.
    bool m_numbersUnrecorded = false;
    bool m_numbersRefused = false;
    // The runs and decoder keys whose passings the run being timed did not take, told once.
    std::set<std::pair<DWORD, DWORD>> m_toldNotInRun;
};

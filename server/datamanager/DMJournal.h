// CDMJournal: the changes of a list since its file was last replaced, each brought to the disk by
// one append and one fdatasync, so that a change can be durable before it is told without
// rewriting the whole list file. The list replays the journal after its load and empties it once
// its own file holds everything again. CDMListJournal (DMListJournal.h) is what a list uses; this
// is the file alone.
//
// A record: its payload length (DWORD), the CRC-32 of the bytes that follow up to its end, the
// base (the size and CRC-32 of the list file the record was written against, DWORD each), then
// the payload (the list's own bytes), all coded as platform/Coding.h codes every file.
//
// What Open takes: the whole records written against the given base, in their order, as long as
// the caller accepts each. It stops at the first record that is cut short (a crash during its
// append), fails its CRC or its bounds (damage), was written against another base (a journal of
// another list file or data folder), or that the caller refuses (a payload it cannot read): that
// record and everything after it are not taken (DMJournalDamage says what and how many whole
// records followed). Before anything is cut off, the caller keeps the journal's bytes as they
// were; when it cannot, the file is left as it is and Open fails, so damage is never erased. The
// appends then go after the last record taken.
//
// Before the list file is replaced, Seal appends a record that names the new file's base; Reset
// then empties the journal. Records that a crash or a power failure left between the two (the
// new file in place, the journal not yet empty) end in a seal naming the file loaded: Open drops
// them as stale (the file holds them), without a copy and without a word of damage, and a seal
// naming another file (a replacement that did not happen) is passed over. So Reset needs no
// sync of its own. The file is created once, with a sync of its folder; a symbolic link is
// refused. Threads: the data manager's module thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Types.h"
#include "server/datamanager/DMFile.h"

struct DMJournalBase {
    DWORD size = 0;
    DWORD crc = 0;
    bool operator==(const DMJournalBase&) const = default;
};

// Why Open stopped before the end of the file.
enum class DMJournalStop {
    None,       // every byte was taken
    CutShort,   // the last record ends before its length (a crash during the append)
    Damaged,    // a record fails its CRC or announces an impossible length
    OtherBase,  // a record of another list file
    Refused,    // the caller could not read a record's payload
    // The last records were written ahead of what they count on (the caller's `committed`),
    // which a crash kept from the disk: nobody heard of them, they go without a copy.
    NotCommitted,
};

struct DMJournalDamage {
    DMJournalStop stop = DMJournalStop::None;
    // The records taken, and those not taken: the record that stopped and the whole records
    // (their CRC holds) found after it by their lengths.
    DWORD taken = 0;
    DWORD notTaken = 0;
    // Records dropped as stale: a file replaced after them holds them (see Seal).
    DWORD stale = 0;
};

class CDMJournal {
public:
    // Takes one record's payload; false: it does not read, nothing of it was applied.
    using Accept = std::function<bool(std::string_view payload)>;
    // Keeps the journal's bytes before they are cut; false when they could not be kept.
    using KeepAside = std::function<bool(std::string_view bytes)>;

    // The base of a list file of these bytes.
    static DMJournalBase BaseOf(std::string_view fileBytes);

    // Opens (or creates) the journal at `path` and hands `accept` the payloads of its records
    // written against `base` (see above). False, with `error`, when the file cannot be opened or
    // read, or the damaged journal could not be kept aside: the journal stays closed and Append
    // fails. `damage` says what was not taken, also when Open fails. With `committed`, each
    // record is asked first whether what it was written ahead of reached the disk: the first that
    // says no ends what is taken; when every record after it says no as well, they go without a
    // copy (NotCommitted), else they are kept aside like damage.
    bool Open(const std::filesystem::path& path, DMJournalBase base, const Accept& accept,
              const KeepAside& keepAside, DMJournalDamage& damage, std::string* error = nullptr,
              const Accept& committed = {});
    // One write and one fdatasync. False (with `error`) when either failed; what was written is
    // cut off again, as far as the file allows.
    bool Append(std::string_view payload, std::string* error = nullptr);
    // The list file is about to be replaced by one of `next`: a record says so, one write and one
    // fdatasync (none when the journal is empty, or when its last record is already this seal).
    // False (with `error`) when it failed.
    bool Seal(DMJournalBase next, std::string* error = nullptr);
    // The list file was replaced by one of `base`: the records before are in it. False (with
    // `error`) when the journal could not be emptied: its old records then follow the new ones,
    // and the next start keeps them aside as of another file.
    bool Reset(DMJournalBase base, std::string* error = nullptr);
    // Empties the journal for good (its list's files are about to be replaced) and closes it.
    void Discard();
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    // Whether a record was appended or replayed since the last Reset.
    bool HasRecords() const { return m_end > 0; }
    // The bytes of the whole records.
    std::uint64_t GetSize() const { return m_end; }

    // The record of `payload` against `base`, as Append writes it.
    static std::string MakeRecord(DMJournalBase base, std::string_view payload);

private:
    CDMFile m_file;
    DMJournalBase m_base;
    // The end of the last whole record: where the next one goes.
    std::uint64_t m_end = 0;
    // The file the last record seals for, when the last record is a seal this journal wrote.
    std::optional<DMJournalBase> m_sealedFor;
};

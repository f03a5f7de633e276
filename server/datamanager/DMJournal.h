// CDMJournal: the changes of a list since its file was last replaced, each brought to the disk by
// one append and one fdatasync, so that a change can be durable before it is told without
// rewriting the whole list file. The list replays the journal after its load and empties it once
// its own file holds everything again.
//
// A record: its payload length (DWORD), the CRC-32 of the bytes that follow up to its end, the
// base (the size and CRC-32 of the list file the record was written against, DWORD each), then
// the payload (the list's own bytes). Open drops a record that is cut short or fails its CRC, and
// everything after it (a crash during an append), and likewise a record of another base: it was
// written before the list file was last replaced, and that file already holds it. Reset
// truncates without a sync (a later append syncs the truncation with its bytes), unless the new
// base equals the old one: stale records would then pass for current ones after a crash.
//
// The file is created once, with a sync of its folder. Threads: the data manager's module thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

struct DMJournalBase {
    DWORD size = 0;
    DWORD crc = 0;
    bool operator==(const DMJournalBase&) const = default;
};

class CDMJournal {
public:
    CDMJournal() = default;
    ~CDMJournal();
    CDMJournal(const CDMJournal&) = delete;
    CDMJournal& operator=(const CDMJournal&) = delete;

    // The base of a list file of these bytes.
    static DMJournalBase BaseOf(std::string_view fileBytes);

    // Opens (or creates) the journal at `path` and returns the payloads of its whole records
    // written against `base`, in their order; appends go after the last whole record. False, with
    // `error`, when the file cannot be opened or read: the journal stays closed and Append fails.
    bool Open(const std::filesystem::path& path, DMJournalBase base, std::vector<std::string>& payloads,
              std::string* error = nullptr);
    // One write and one fdatasync. False (with `error`) when either failed; what was written is
    // cut off again, as far as the file allows.
    bool Append(std::string_view payload, std::string* error = nullptr);
    // The list file was replaced by one of `base`: the records before are in it.
    void Reset(DMJournalBase base);
    // Empties the journal for good (its list's files are about to be replaced) and closes it.
    void Discard();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Whether a record was appended or replayed since the last Reset.
    bool HasRecords() const { return m_end > 0; }
    // The bytes of the whole records.
    std::uint64_t GetSize() const { return m_end; }

private:
    int m_fd = -1;
    std::filesystem::path m_path;
    DMJournalBase m_base;
    // The end of the last whole record: where the next one goes.
    std::uint64_t m_end = 0;
};

// CTrackRecords: the working copy of one track's records (the best lap of each class, with the
// date it was set and a comment) that the track records dialog edits. It reads the track's
// records from the client's mirror into plain entries, lets the dialog add, change and delete
// them, imports and exports the track records file, and writes the entries back to the track
// through editable copies and one synchronisation. Nothing reaches the server before that.
//
// Entries carry no record id: they are matched to the track's records by class name, compared
// byte for byte (case counts). Writing back queues one editable copy per entry (the record of that
// class when the track has one, else a new record), synchronises, and then removes the records
// that were read at opening and whose class no entry carries any more. Records that other
// consoles added meanwhile are left alone.
//
// The track records file ("TRACKRECORDS" with one empty "RECORD" element per entry, attributes
// class, comment, laptime and date in this order; no declaration, no indentation, CR LF after
// every line):
//   laptime  written "h:mm:ss.fff" (the absent time "--:--:--.---"); read "h:mm:ss.ffff" with the
//            digits after the point taken as milliseconds, missing parts 0
//   date     the 64-bit microseconds written unsigned in decimal; read as a decimal number with
//            leading blanks and a sign allowed, reading stops at the first other character,
//            wrapping modulo 2^64 (so a date written unsigned reads back as it was); missing 0
// An import reads the whole file first: an empty, damaged or oversized file (more than
// kMaxFileSize bytes), or one that cannot be read, changes nothing and says why.
//
// Ownership: the container owns its entries; the client is lent and must outlive it.
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CLauncherPrompter;
class CRMComm;

struct CTrackRecordEntry {
    std::string className;
    // Microseconds.
    QRVTIME lapTime = 0;
    // Local wall-clock microseconds since 1970.
    QRVTIME date = 0;
    std::string comment;
};

class CTrackRecords {
public:
    using Clock = std::function<QRVTIME()>;

    // A records file holds a few hundred bytes per class; anything larger is not one.
    static constexpr std::uintmax_t kMaxFileSize = 4 * 1024 * 1024;

    // How an import or export ended; `detail` names the system's reason where there is one.
    enum class FileResult { Done, Unreadable, Empty, TooLarge, Damaged, NotWritten };
    struct FileOutcome {
        FileResult result = FileResult::Done;
        std::string detail;
    };

    // `clock` gives the date of new entries (GetQRVTimeOfDay when none).
    explicit CTrackRecords(Clock clock = {});
    ~CTrackRecords();
    CTrackRecords(const CTrackRecords&) = delete;
    CTrackRecords& operator=(const CTrackRecords&) = delete;

    void Initialize(CRMComm* client);
    void SetTrack(DWORD trackID);
    DWORD GetTrack() const { return m_trackID; }

    int TrackRecordsGetCount() const { return static_cast<int>(m_entries.size()); }
    // Null outside 0 .. count - 1.
    CTrackRecordEntry* TrackRecordGetAt(int index) const;
    // Appends an entry: empty class and comment, lap time 0, dated now.
    CTrackRecordEntry* TrackRecordGetNew();
    // Deletes the entry; one the container does not hold is ignored.
    void TrackRecordDelete(const CTrackRecordEntry* entry);
    // The first entry of that class, in entry order.
    CTrackRecordEntry* TrackRecordFind(const std::string& className) const;
    bool TrackRecordInList(const std::string& className) const;
    void ClearTrackRecords();

    // Appends the track's records as entries and sorts; remembers their ids for the write-back.
    void ReadFromTrack();
    // Writes the entries back, synchronises, then removes the records read at opening whose
    // class no entry carries. Nothing without the track.
    void SaveToTrack();
    // By class name, bytes compared unsigned; entries of one class in no defined order.
    void SortTrackRecords();

    // Reads a records file into the entries, asking through `prompter` before it overwrites an
    // entry whose class is already there (any answer but Yes keeps it); then sorts. A refused
    // file changes nothing.
    FileOutcome ImportFromFile(const std::filesystem::path& path, CLauncherPrompter& prompter);
    // Writes the entries as a records file, replacing the file as a whole.
    FileOutcome ExportToFile(const std::filesystem::path& path) const;

    // The file's text for these entries.
    std::string ExportText() const;
    // The entries of a file's text, in file order; false for text that is no records file.
    static bool ParseFileText(const std::string& text, std::vector<CTrackRecordEntry>& entries,
                              std::vector<std::string>* lapTimeTexts = nullptr);
    // The date attribute's reading.
    static QRVTIME ReadDate(const std::string& text);

private:
    CRMComm* m_client = nullptr;
    DWORD m_trackID = 0xFFFFFFFF;
    Clock m_clock;
    std::vector<std::unique_ptr<CTrackRecordEntry>> m_entries;
    // The ids of the records ReadFromTrack found.
    std::vector<DWORD> m_readIDs;
};

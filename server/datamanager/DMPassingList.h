// CDMPassingList: the passing store of the data manager, the open passing file "Passings.data" in
// the data folder. The file is the version (DWORD 3.0.2, bytes 02 00 00 03) followed by 47-byte
// records (CDMPassing); a record's index is its passing id and the number of records is the next
// passing id.
//
// Opening picks "Passings.dat" when it exists (the name older programs used), else
// "Passings.data", and creates an empty current file when neither exists. A file of an older
// version is converted once before anything else (ConvertFile); one of the current version is
// used as it is, under its name; one of a newer version is refused. Bytes after the last whole
// record (a record cut off by a crash) are ignored: they are not counted, and the next record
// written goes over them.
//
// Records are written in place with positioned writes at 4 + id * 47, and every batch is made
// durable (fdatasync) before the write reports success, so a passing that was acknowledged
// survives a crash.
//
// Conversion writes the whole new file as "Passings.new", makes it durable, renames it over
// "Passings.data" and makes the folder durable; only then is an old "Passings.dat" removed. A
// crash at any point leaves either the old file (converted again at the next start) or the
// complete new one. Every read and write is checked; a conversion that fails leaves the old file
// as it was and the store closed, with a line in the log.
//
// Ownership: owns the open file; borrows the data manager's services (the log), which outlive it.
// Threads: the data manager's module thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/Types.h"
#include "server/datamanager/DMFile.h"

class CKXBuffer;
class CDMPassing;
class CDMServices;

class CDMPassingList {
public:
    // The current version of the passing file: 3.0.2.
    static constexpr DWORD kFileVersion = 0x03000002;
    static constexpr DWORD kHeaderSize = 4;

    // Points of a conversion, for tests that stop it there as a crash would.
    enum class ConvertStep {
        NewFileWritten,  // "Passings.new" holds every record, not yet made durable
        NewFileInPlace,  // renamed over "Passings.data", folder made durable
        OldFileRemoved,  // "Passings.dat" removed (or there was none)
    };

    CDMPassingList(CDMServices& services, const std::filesystem::path& dataFolder);
    ~CDMPassingList();
    CDMPassingList(const CDMPassingList&) = delete;
    CDMPassingList& operator=(const CDMPassingList&) = delete;

    // Opens (and when older, converts) the passing file. False, with a line in the log, when the
    // file is refused or cannot be opened; the store is then closed and the file left as it was.
    bool Open();
    void Close();
    bool IsOpen() const { return m_open; }

    DWORD GetRecordSize() const { return m_recordSize; }
    // The number of records, which is also the id the next new passing gets.
    DWORD GetNextPassingID() const { return m_recordCount; }
    // Where the record of passing `index` starts in the file.
    UINT64 GetRecordOffset(DWORD index) const;

    // Reads the records with ids from `beginId` to `endId` into `buffer` at its position, which
    // stays at the first record for the caller to read them. An end id of 0xFFFFFFFF or past the
    // last record means the last record. Returns the number of records; 0 when the range holds
    // none or ends before it begins. A failing read throws.
    DWORD ReadPassings(DWORD beginId, DWORD endId, CKXBuffer& buffer);
    // Reads one stored passing; false when its id is not stored.
    bool ReadPassing(DWORD id, CDMPassing& passing);

    // Writes the passings' records at the places of their ids as one batch and makes it durable.
    // An id equal to the next passing id appends (a batch may append several in a row); an id
    // further on would leave a hole and refuses the whole batch before anything is written.
    // False, with a line in the log, when refused or when a write or the sync fails.
    bool WritePassings(const std::vector<const CDMPassing*>& passings);
    bool WritePassing(const CDMPassing& passing);

    // Converts the open file of version `oldVersion` to the current layout (see above). Called
    // by Open; afterwards the store's file is the new "Passings.data".
    bool ConvertFile(DWORD oldVersion);

    // Test seam: called at each step of a conversion.
    void SetConvertObserver(std::function<void(ConvertStep)> observer) {
        m_convertObserver = std::move(observer);
    }

private:
    bool Refuse(const std::string& fileName, const std::string& reason);
    void Notify(ConvertStep step);

    CDMServices& m_services;
    std::filesystem::path m_folder;
    CDMFile m_file;
    bool m_open = false;
    DWORD m_recordSize;
    DWORD m_recordCount = 0;
    std::function<void(ConvertStep)> m_convertObserver;
};

/*
 * Keeps passings as fixed-size records in one file, where a record's place follows from its id
 * alone. Open chooses or creates the file, has ConvertFile rewrite an older layout, and then works
 * out the record count from the file size. That count is the state the other methods share: reads
 * are cut off at it, and WritePassings checks ids against it and raises it only once a batch is
 * synced. Open must have succeeded before passings are read or written; until then reads find
 * nothing and writes are refused.
 */
#include "server/datamanager/DMPassingList.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/FileCalls.h"
#include "platform/Files.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataName = "Passings.data";
// Open looks for this name first, so while such a file exists "Passings.data" is not used,
// whatever it holds.
constexpr const char* kOldName = "Passings.dat";
// Lies in the same folder as the final name, so that the rename stays within one file system. Open
// does not look for this name, so a half-written file left by a crash is not taken for the store.
constexpr const char* kNewName = "Passings.new";

// Records converted per block, so that converting a large file needs a few MB only.
constexpr UINT64 kConvertChunkRecords = 65536;
// A write batch goes to the file in pieces of about this size.
constexpr DWORD kWriteChunkBytes = 4u << 20;

// How to walk the file of an older version: skip headerSize bytes, then take records of recordSize
// bytes, each decoded by read.
struct OldLayout {
    DWORD headerSize;
    DWORD recordSize;
    // Must consume exactly recordSize bytes, because the records of a block are decoded one after
    // another from a single buffer.
    void (CDMPassing::*read)(CKXBuffer&);
};

// The tests run from oldest to newest and the first match wins, so their order matters: version
// 2.5.0 fails the first two and gets the pre-3.0 layout. A file from before 2.0 has no header;
// what Open read as its version is then the start of its first record.
OldLayout LayoutOf(DWORD version) {
    if (version < MakeVersion(2, 0, 0))
        return {0, CDMPassing::DiskSize_pre20(), &CDMPassing::Read_pre20};
    if (version < MakeVersion(2, 1, 0))
        return {4, CDMPassing::DiskSize_20(), &CDMPassing::Read_20};
    if (version < MakeVersion(3, 0, 0))
        return {4, CDMPassing::DiskSize_pre30(), &CDMPassing::Read_pre30};
    if (version < MakeVersion(3, 0, 1))
        return {4, CDMPassing::DiskSize_300(), &CDMPassing::Read_300};
    // ConvertFile turns away the current version and newer ones before it asks, so in practice
    // this serves versions from 3.0.1 up to, but not including, 3.0.2.
    return {4, CDMPassing::DiskSize_301(), &CDMPassing::Read_301};
}

std::string SystemError() {
    return std::strerror(errno);
}

}  // namespace

// Touches no file; the store stays closed until Open is called.
CDMPassingList::CDMPassingList(CDMServices& services, const fs::path& dataFolder)
    : m_services(services), m_folder(dataFolder), m_recordSize(CDMPassing::DiskSize()) {}

CDMPassingList::~CDMPassingList() {
    m_file.Close();
}

// Returns false in every case, so that a caller can log the reason and give up in one statement.
bool CDMPassingList::Refuse(const std::string& fileName, const std::string& reason) {
    DMLogRefusedFile(m_services, fileName, reason);
    return false;
}

// The observer runs in place, between two steps of the conversion, so what it does happens before
// the next step begins.
void CDMPassingList::Notify(ConvertStep step) {
    if (m_convertObserver)
        m_convertObserver(step);
}

UINT64 CDMPassingList::GetRecordOffset(DWORD index) const {
    return kHeaderSize + static_cast<UINT64>(index) * m_recordSize;
}

// The count goes back to 0 together with the flag, so a closed store reports 0 as its next id.
// Callers that hand out ids must therefore check IsOpen first.
void CDMPassingList::Close() {
    QRV_TRY {
        m_file.Close();
        m_open = false;
        m_recordCount = 0;
    }
    QRV_CATCH("CDMPassingList::Close()")
}

// Starts by closing, so it can be called again on an open store. m_open is set as the very last
// step, which means that every early return leaves the store closed.
bool CDMPassingList::Open() {
    QRV_TRY {
        Close();
        const fs::path oldPath = m_folder / kOldName;
        const fs::path dataPath = m_folder / kDataName;
        std::error_code ec;
        fs::file_status oldStatus = fs::status(oldPath, ec);
        if (ec && oldStatus.type() != fs::file_type::not_found)
            return Refuse(kOldName, "cannot look at it (" + ec.message() + ")");
        const bool fromOld = oldStatus.type() != fs::file_type::not_found;
        const fs::path source = fromOld ? oldPath : dataPath;
        const std::string name = source.filename().string();
        if (!fromOld) {
            fs::file_status status = fs::status(dataPath, ec);
            // The type is tested before ec, because a missing file may set ec too and must lead to
            // a new store, not to a refusal.
            if (status.type() == fs::file_type::not_found) {
                // A new store: the header alone, put in place whole.
                CKXBuffer header(kHeaderSize);
                // With only the version in it, the new file goes through the same open, version
                // check and count as an existing one, and comes out with 0 records.
                header << kFileVersion;
                std::string error;
                if (!platform::ReplaceFileAtomically(
                        dataPath,
                        std::string_view(reinterpret_cast<const char*>(header.GetData()), kHeaderSize),
                        &error))
                    return Refuse(kDataName, "cannot be created (" + error + ")");
            } else if (ec) {
                return Refuse(kDataName, "cannot look at it (" + ec.message() + ")");
            }
        }
        if (!m_file.Open(source, false, false))
            return Refuse(name, m_file.GetError());
        UINT64 size = 0;
        if (!m_file.GetSize(size)) {
            m_file.Close();
            return Refuse(name, m_file.GetError());
        }
        // A file too short for a version holds no record; it counts as the oldest layout, whose
        // records start at byte 0, and is converted to an empty current file.
        DWORD version = 0;
        if (size >= kHeaderSize) {
            CDatablock header;
            if (!header.Read(m_file, 0, kHeaderSize)) {
                m_file.Close();
                return Refuse(name, m_file.GetError());
            }
            header >> version;
        }
        if (version > kFileVersion) {
            m_file.Close();
            return Refuse(name, "version " + VersionToString(version, true) + " is newer than " +
                                    VersionToString(kFileVersion, true));
        }
        if (version < kFileVersion) {
            // ConvertFile has logged its reason on each path that returns false, so nothing is
            // logged again here. It may leave the old file open, hence the Close.
            if (!ConvertFile(version)) {
                m_file.Close();
                return false;
            }
            // The size measured before belongs to the old layout; m_file is now the converted
            // file. From here on the size is at least kHeaderSize, so the subtraction below cannot
            // wrap. A file of 103 bytes gives (103 - 4) / 47 = 2 records, which end at byte 98,
            // and a tail of 5 bytes.
            if (!m_file.GetSize(size)) {
                m_file.Close();
                return Refuse(kDataName, m_file.GetError());
            }
        }
        UINT64 records = (size - kHeaderSize) / m_recordSize;
        if (records > 0xFFFFFFFFu)
            records = 0xFFFFFFFFu;
        m_recordCount = static_cast<DWORD>(records);
        UINT64 tail = size - GetRecordOffset(m_recordCount);
        if (tail != 0)
            m_services.WriteLog(m_file.GetPath().filename().string() + ": " + std::to_string(tail) +
                                " bytes after the last whole passing ignored.");
        m_open = true;
        return true;
    }
    QRV_CATCH("CDMPassingList::Open()")
}

// Expects m_file to be open on the old file and leaves it open on the new one when it succeeds. It
// does not touch m_open or the record count; Open sets them afterwards from the new size.
bool CDMPassingList::ConvertFile(DWORD oldVersion) {
    QRV_TRY {
        const std::string oldName = m_file.GetPath().filename().string();
        if (!m_file.IsOpen())
            return Refuse(oldName.empty() ? kDataName : oldName, "not open for its conversion");
        if (oldVersion >= kFileVersion)
            return Refuse(oldName,
                          "version " + VersionToString(oldVersion, true) + " is not an older version");
        const bool fromOld = m_file.GetPath().filename() == kOldName;
        const fs::path newPath = m_folder / kNewName;
        const fs::path dataPath = m_folder / kDataName;
        const OldLayout layout = LayoutOf(oldVersion);
        const std::string what = "not converted from version " + VersionToString(oldVersion, true) + ", ";

        UINT64 size = 0;
        if (!m_file.GetSize(size))
            return Refuse(oldName, what + m_file.GetError());
        // A partial record at the end of the old file is dropped.
        const UINT64 count = size < layout.headerSize ? 0 : (size - layout.headerSize) / layout.recordSize;
        if (count > 0xFFFFFFFFu)
            return Refuse(oldName, what + "more passings than ids");

        CDMFile out;
        if (!out.Open(newPath, true, true))
            return Refuse(oldName, what + out.GetError());
        auto fail = [&](const std::string& reason) {
            // Serves only the steps before the rename: it removes the partial new file and leaves
            // the old one alone. After the rename that name is gone and the new file is in place,
            // so later failures log and return by themselves.
            out.Close();
            platform::GetFileCalls().Unlink(newPath.c_str());
            return Refuse(oldName, what + reason);
        };

        CKXBuffer header(kHeaderSize);
        header << kFileVersion;
        if (!out.WriteAt(0, header.GetData(), kHeaderSize))
            return fail(out.GetError());
        CDatablock in;
        const UINT64 chunk = std::min(count, kConvertChunkRecords);
        CKXBuffer converted(static_cast<DWORD>(chunk * m_recordSize) + 1);
        CDMPassing passing(0);
        for (UINT64 first = 0; first < count; first += chunk) {
            // 150,000 records go in blocks of 65,536, 65,536 and 18,928. With no records chunk is
            // 0, but then the loop is not entered and the new file is just its header.
            const DWORD n = static_cast<DWORD>(std::min(chunk, count - first));
            if (!in.Read(m_file, layout.headerSize + first * layout.recordSize, n * layout.recordSize))
                return fail(m_file.GetError());
            // Back to the start, so that each block overwrites the one before; the buffer has room
            // for one block only.
            converted.Reset();
            for (DWORD i = 0; i < n; ++i) {
                (passing.*layout.read)(in);
                passing.Write(converted);
            }
            // A record keeps its index, and so its passing id, although its size and offset
            // change.
            if (!out.WriteAt(GetRecordOffset(static_cast<DWORD>(first)), converted.GetData(),
                             n * m_recordSize))
                return fail(out.GetError());
        }
        Notify(ConvertStep::NewFileWritten);
        if (!out.Sync() || !out.Close())
            return fail(out.GetError());
        if (platform::GetFileCalls().Rename(newPath.c_str(), dataPath.c_str()) != 0)
            return fail("cannot rename " + newPath.string() + " to " + kDataName + ": " + SystemError());
        // From here the new file is in place. Until its rename is durable the old file must stay,
        // and the store stays closed on any failure: the next start converts the old file again.
        if (!platform::SyncFolder(m_folder)) {
            m_services.WriteLog(oldName + " converted, but the folder " + m_folder.string() +
                                " cannot be synced: " + SystemError() + ". The passing store stays closed.");
            return false;
        }
        Notify(ConvertStep::NewFileInPlace);
        m_file.Close();
        if (fromOld) {
            const fs::path oldPath = m_folder / kOldName;
            // A file that is already gone counts as removed. If it stays, the store must not open:
            // the next Open would prefer it to "Passings.data" and convert it again over any
            // passings stored since.
            if (platform::GetFileCalls().Unlink(oldPath.c_str()) != 0 && errno != ENOENT) {
                m_services.WriteLog(std::string(kOldName) + " converted, but it cannot be removed: " +
                                    SystemError() + ". The passing store stays closed.");
                return false;
            }
            // Until the removal is durable, a power loss could bring the old name back, with the
            // same result as a failed removal.
            if (!platform::SyncFolder(m_folder)) {
                m_services.WriteLog(std::string(kOldName) + " converted and removed, but the folder " +
                                    m_folder.string() + " cannot be synced: " + SystemError() +
                                    ". The passing store stays closed.");
                return false;
            }
        }
        Notify(ConvertStep::OldFileRemoved);
        if (!m_file.Open(dataPath, true, false)) {
            // The new file is complete and the old name is gone, so the next Open finds a current
            // file and has nothing to convert.
            m_services.WriteLog(std::string(kDataName) +
                                " cannot be opened after its conversion: " + m_file.GetError() + ".");
            return false;
        }
        m_services.WriteLog("Passings.dat file converted from version: " + VersionToString(oldVersion, true));
        return true;
    }
    QRV_CATCH("CDMPassingList::ConvertFile()")
}

// With 10 records, ids 8 to 0xFFFFFFFF become 8 to 9: 2 records, 94 bytes read from offset 380.
// Buffer sizes are 32-bit, so a range that would not fit behind the buffer's position throws
// before anything is read; large stores have to be read in chunks.
DWORD CDMPassingList::ReadPassings(DWORD beginId, DWORD endId, CKXBuffer& buffer) {
    QRV_TRY {
        if (!m_open || m_recordCount == 0)
            return 0;
        const DWORD last = m_recordCount - 1;
        if (endId > last)
            endId = last;
        if (beginId > endId)
            return 0;
        const UINT64 count = static_cast<UINT64>(endId) - beginId + 1;
        const UINT64 bytes = count * m_recordSize;
        const DWORD start = buffer.GetOffset();
        if (bytes > 0xFFFFFFFFu - start)
            ThrowQRVException("passing range too large for one buffer");
        buffer.SetNewSize(static_cast<DWORD>(bytes));
        if (!m_file.ReadAt(GetRecordOffset(beginId), buffer.GetData() + start, static_cast<size_t>(bytes))) {
            // The cause is logged here because the exception carries only a fixed text.
            m_services.WriteLog(std::string(kDataName) + ": passings cannot be read: " + m_file.GetError() +
                                ".");
            ThrowQRVException("passing file read failed");
        }
        return static_cast<DWORD>(count);
    }
    QRV_CATCH("CDMPassingList::ReadPassings()")
}

// False means that the id is not stored or the store is closed, and leaves the passing as it was;
// a failed read throws instead, so the two cannot be confused.
bool CDMPassingList::ReadPassing(DWORD id, CDMPassing& passing) {
    QRV_TRY {
        if (!m_open || id >= m_recordCount)
            return false;
        CDatablock block;
        if (!block.Read(m_file, GetRecordOffset(id), m_recordSize)) {
            m_services.WriteLog(std::string(kDataName) + ": passing " + std::to_string(id) +
                                " cannot be read: " + m_file.GetError() + ".");
            ThrowQRVException("passing file read failed");
        }
        passing.Read(block);
        return true;
    }
    QRV_CATCH("CDMPassingList::ReadPassing()")
}

// Costs a sync of its own for each call; passings that belong together are better handed to
// WritePassings as one batch.
bool CDMPassingList::WritePassing(const CDMPassing& passing) {
    QRV_TRY {
        return WritePassings({&passing});
    }
    QRV_CATCH("CDMPassingList::WritePassing()")
}

// Goes over the batch twice, first to check the ids and then to write. The pointers must not be
// null and must stay valid during the call. An empty batch writes no record, still syncs, and
// succeeds.
bool CDMPassingList::WritePassings(const std::vector<const CDMPassing*>& passings) {
    QRV_TRY {
        auto refuse = [&](const std::string& reason) {
            m_services.WriteLog(std::string(kDataName) + ": passings not stored: " + reason + ".");
            return false;
        };
        // A batch that did not reach the disk whole is not stored: what of it was written goes
        // again, so that a start does not find passings that nobody was told of and whose ids the
        // next passings get.
        auto refuseWritten = [&](const std::string& reason) {
            // m_recordCount still has its value from before the batch, so the cut takes off
            // whatever was appended: with 10 records the file ends at byte 474 again. The result
            // of the sync is dropped because the batch is reported as failed either way.
            if (m_file.Truncate(GetRecordOffset(m_recordCount)))
                (void)m_file.Sync();
            m_services.NoteWriteFailure(std::string(kDataName) + ": " + reason,
                                        std::string(kDataName) + ": passings not stored: " + reason + ".");
            return false;
        };
        if (!m_open)
            return refuse("the passing store is closed");
        // Check the whole batch first, so that a refused batch writes nothing.
        UINT64 next = m_recordCount;
        for (const CDMPassing* passing : passings) {
            const DWORD id = passing->GetPassingID();
            // With 10 records stored, ids 10, 3, 11 pass and the next id becomes 12, while 11
            // before 10 is refused. New ids must therefore come in ascending order; stored ones
            // may come anywhere.
            if (id > next)
                return refuse("passing id " + std::to_string(id) + " is past the next id " +
                              std::to_string(next));
            if (id == next) {
                // next is 64 bits wide so that this limit can be tested without wrapping. The
                // highest id given is 0xFFFFFFFE, which keeps the count within a DWORD and leaves
                // 0xFFFFFFFF free to mean the last record in ReadPassings.
                if (next >= 0xFFFFFFFFu)
                    return refuse("no passing id left");
                ++next;
            }
        }
        // Records of consecutive ids go to the file in one write.
        CKXGrowBuffer block(65536);
        DWORD runStart = 0;
        UINT64 runNext = 0;
        auto flush = [&]() {
            // The length has to be taken before Reset, which sets the position back to 0 but
            // leaves the bytes to be written. An empty block counts as success without a write.
            const DWORD length = block.GetOffset();
            block.Reset();
            return length == 0 || m_file.WriteAt(GetRecordOffset(runStart), block.GetData(), length);
        };
        for (const CDMPassing* passing : passings) {
            const DWORD id = passing->GetPassingID();
            // For ids 10, 11, 3 the first flush is empty, 11 joins 10, and 3 sends 94 bytes to
            // offset 474 and starts a new run at 145. An id given twice also breaks the run, so
            // its later record is written last and stays. A long run is cut at the size limit and
            // goes on at the next id.
            if (id != runNext || block.GetOffset() >= kWriteChunkBytes) {
                if (!flush())
                    return refuseWritten(m_file.GetError());
                runStart = id;
            }
            passing->Write(block);
            runNext = static_cast<UINT64>(id) + 1;
        }
        if (!flush() || !m_file.Sync())
            return refuseWritten(m_file.GetError());
        m_recordCount = static_cast<DWORD>(next);
        return true;
    }
    QRV_CATCH("CDMPassingList::WritePassings()")
}

/*
 * Loads and saves list files under two schemes: a rotating one that tries up to three candidates
 * and keeps a previous copy, and a direct one with a single file, where the backup folder only
 * catches failed saves. Records go through the caller's readRecord into a list this code never
 * sees, so only removeAll can undo a candidate that failed part way. Both loads pass refused files
 * to DMSetAsideRefusedFile, and the path it returns decides what follows: the rotation flag in one
 * scheme, a warning in the other. The caller must carry currentRefused from the load's outcome
 * into its saves.
 */
#include "server/datamanager/DMRecordList.h"

#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"

namespace {

// Enough free names for every refusal an operator would let pile up; past that the newest copy is
// not made and the log says so.
constexpr int kMaxSetAsideNames = 1000;

}  // namespace

// The refused file itself stays where it is; only its bytes, read once before the loop, are
// copied. Callers take an empty result as "no copy exists".
std::filesystem::path DMSetAsideRefusedFile(const std::filesystem::path& path, CDMServices& services) {
    QRV_TRY {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size == 0)
            return {};
        std::optional<std::string> bytes = platform::ReadWholeFile(path);
        for (int n = 0; n < kMaxSetAsideNames; ++n) {
            std::filesystem::path copy = path;
            copy += ".refused" + (n == 0 ? std::string() : std::to_string(n));
            // A name whose existence cannot be determined counts as taken, because the atomic
            // replace further down would otherwise write over an earlier copy.
            if (std::filesystem::exists(copy, ec) || ec) {
                // The same file refused at an earlier start is kept once only.
                if (bytes && platform::ReadWholeFile(copy) == bytes) {
                    services.WriteLog("WARNING: " + path.filename().string() +
                                      " could not be read; it is kept as " + copy.filename().string() + ".");
                    return copy;
                }
                // The name holds other bytes, or bytes that could not be compared, so the next
                // number is tried: with a different "Tracks.data.refused" present, the copy
                // becomes "Tracks.data.refused1".
                continue;
            }
            std::string error;
            // A source that could not be read is reported only here, once a free name is found, so
            // that the log line can name the copy that was not made. The test of bytes must come
            // first, as it guards the dereference.
            if (!bytes || !platform::ReplaceFileAtomically(copy, *bytes, &error)) {
                services.WriteLog("WARNING: " + path.filename().string() + " could not be kept as " +
                                  copy.filename().string() + " (" + (bytes ? error : "cannot read it") +
                                  ").");
                return {};
            }
            services.WriteLog("WARNING: " + path.filename().string() + " could not be read and is kept as " +
                              copy.filename().string() + ".");
            return copy;
        }
        services.WriteLog("WARNING: " + path.filename().string() +
                          " could not be read and no free name is left to keep it.");
        return {};
    }
    QRV_CATCH("DMSetAsideRefusedFile()")
}

// The id is padded to ten characters including the prefix: 42 is logged as 0x0000002a.
void DMLogRefusedID(CDMServices& services, WORD code, const std::string& what, DWORD id) {
    QRV_TRY {
        services.WriteLog(
            fmt::format("Data message {} refused: {} {:#010x} is not of its kind.", code, what, id));
    }
    QRV_CATCH("DMLogRefusedID()")
}

// The outcome gathers over all candidates, so a successful load also tells of the refusals before
// it. With a damaged "Tracks.data" that was copied aside and a good "TracksOld.data", it returns
// source Old, setAside 1 and currentRefused true; the next save then leaves the good old file
// alone.
DMListLoadOutcome DMLoadRotatingList(const std::filesystem::path& dataFolder,
                                     const std::filesystem::path& backupFolder, const DMListFileNames& names,
                                     DWORD minimumRecordSize, CDMListServices& services,
                                     const std::function<void(CDatablock& block, DWORD version)>& readRecord,
                                     const std::function<void()>& removeAll) {
    QRV_TRY {
        struct Candidate {
            DMListSource source;
            std::filesystem::path path;
        };
        const Candidate candidates[] = {
            {DMListSource::Setup,
             names.setupFile.empty() ? std::filesystem::path() : dataFolder / names.setupFile},
            {DMListSource::Current, dataFolder / names.currentFile},
            {DMListSource::Old, backupFolder / names.oldFile},
        };
        DMListLoadOutcome outcome;
        for (const Candidate& candidate : candidates) {
            if (candidate.path.empty())
                continue;
            std::error_code missing;
            // A candidate that is not there skips only the permission steps; it is still handed to
            // DMReadListFile, whose result decides.
            if (std::filesystem::exists(candidate.path, missing)) {
                services.CheckFilePermissions(candidate.path);
                if (::access(candidate.path.c_str(), R_OK | W_OK) != 0) {
                    // It cannot be read, so it cannot be set aside either: the next candidate serves.
                    services.ShowWarning(candidate.path, names.warningName, 0);
                    // Passing over the file here leaves setAside and currentRefused untouched, so
                    // a current file that could not be opened is still rotated by the next save.
                    removeAll();
                    continue;
                }
            }
            DWORD version = 0;
            DMLoadResult result = DMLoadResult::Refused;
            try {
                result = DMReadListFile(candidate.path, kDataManagerVersion, minimumRecordSize, services,
                                        [&](CDatablock& block, DWORD fileVersion) {
                                            // DMReadListFile returns only a result, so the version
                                            // is picked up with each record; a list without
                                            // records leaves it 0.
                                            version = fileVersion;
                                            readRecord(block, fileVersion);
                                        });
            } catch (CQRVException* exception) {
                // An exception during the read, one thrown by readRecord included, refuses this
                // candidate only, and the loop goes on to the next.
                DMLogRefusedFile(services, candidate.path.filename().string(),
                                 CQRVExceptionPtr(exception)->TraceLine());
                result = DMLoadResult::Refused;
            }
            if (result == DMLoadResult::Loaded) {
                if (version == 0) {
                    // No record told the version; read it from the file's first word.
                    CDatablock block;
                    std::string error;
                    // The version takes four bytes; with fewer, or when this second read fails,
                    // the outcome reports version 0.
                    if (block.LoadFile(candidate.path, &error) && block.GetDataLength() >= 4)
                        block >> version;
                }
                outcome.source = candidate.source;
                outcome.version = version;
                // The setup file comes first among the candidates, so if it stayed it would win
                // again at the next start over a current file saved since.
                if (candidate.source == DMListSource::Setup) {
                    std::error_code ec;
                    platform::RemoveFileDurably(candidate.path, ec);
                    services.WriteLog(names.setupFile +
                                      " file converted from version: " + VersionToString(version, true));
                }
                return outcome;
            }
            removeAll();
            if (result != DMLoadResult::Refused)
                continue;
            std::error_code sizeError;
            // On an error file_size returns the largest value, not 0, so a file of unknown size
            // does not count as empty. The set-aside then finds no size either and returns no
            // path, and currentRefused stays false.
            const bool empty = std::filesystem::file_size(candidate.path, sizeError) == 0 && !sizeError;
            const bool keptAside = !empty && !DMSetAsideRefusedFile(candidate.path, services).empty();
            if (keptAside)
                ++outcome.setAside;
            // A refused file that could not be kept aside stays where the saves rotate it, so that
            // its bytes survive in the old file.
            if (candidate.source == DMListSource::Current && (empty || keptAside))
                outcome.currentRefused = true;
        }
        return outcome;
    }
    QRV_CATCH("DMLoadRotatingList()")
}

// An empty old path is what tells DMSaveDataFile not to rotate. The flag is cleared only after a
// successful save, so a failed one leaves the old file protected at the next try too.
bool DMSaveRotatingList(const std::filesystem::path& dataFolder, const std::filesystem::path& backupFolder,
                        const DMListFileNames& names, const CKXBuffer& data, CDMServices& services,
                        bool& currentRefused) {
    QRV_TRY {
        const std::filesystem::path oldFile =
            currentRefused ? std::filesystem::path() : backupFolder / names.oldFile;
        if (!DMSaveDataFile(dataFolder / names.currentFile, data, services, oldFile))
            return false;
        currentRefused = false;
        return true;
    }
    QRV_CATCH("DMSaveRotatingList()")
}

// The version reaches the caller only as readRecord's second argument. The open warning is shown
// only when a refused file has content and no copy of it could be made.
DMLoadResult DMLoadDirectList(const std::filesystem::path& path, DWORD minimumRecordSize,
                              CDMListServices& services, const std::string& warningName,
                              const std::function<void(CDatablock& block, DWORD version)>& readRecord) {
    QRV_TRY {
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            services.CheckFilePermissions(path);
        DMLoadResult result =
            DMReadListFile(path, kDataManagerVersion, minimumRecordSize, services, readRecord);
        if (result == DMLoadResult::Refused) {
            std::error_code sizeError;
            // The error test is needed besides the size: a failed file_size returns a huge value
            // that passes as greater than 0.
            if (std::filesystem::file_size(path, sizeError) > 0 && !sizeError &&
                DMSetAsideRefusedFile(path, services).empty())
                services.ShowWarning(path, warningName, 0);
        }
        return result;
    }
    QRV_CATCH("DMLoadDirectList()")
}

// True does not tell which folder took the data; only the warning does. If the data folder holds A
// and B had to go to the backup folder, inDataFolder stays A, so a repeated save of B differs and
// tries the data folder again.
bool DMSaveDirectList(const std::string& fileName, const CKXBuffer& data, CDMListServices& services,
                      const std::string& warningName, std::string* inDataFolder, int changedOnly) {
    QRV_TRY {
        const std::string_view bytes(reinterpret_cast<const char*>(data.GetData()), data.GetDataLength());
        if (inDataFolder != nullptr && changedOnly != 0 && *inDataFolder == bytes)
            return true;
        if (DMSaveDataFile(services.GetDataFolder() / fileName, data, services)) {
            // The bytes are only a view into the caller's block, so they are copied to outlast it.
            if (inDataFolder != nullptr)
                inDataFolder->assign(bytes);
            return true;
        }
        if (!DMSaveDataFile(services.GetBackupFolder() / fileName, data, services))
            return false;
        services.ShowWarning(services.GetDataFolder() / fileName, warningName, 1);
        return true;
    }
    QRV_CATCH("DMSaveDirectList()")
}

// A missing file and an empty one give the same result. The first changedOnly save after either
// still writes, since even an empty map's block holds a version and a count.
std::string DMReadDataFolderFile(const std::string& fileName, CDMListServices& services) {
    QRV_TRY {
        return platform::ReadWholeFile(services.GetDataFolder() / fileName).value_or(std::string());
    }
    QRV_CATCH("DMReadDataFolderFile()")
}

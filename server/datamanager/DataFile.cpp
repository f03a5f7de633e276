/*
 * Reads list files in two layers and replaces data files, keeping no state between calls. The path
 * reader only separates missing, unreadable and loaded files; the block reader then checks length,
 * version and count before it feeds the records one by one to the caller's reader. Records handed
 * over before damage shows stay with the caller, who has to drop them when the result is Refused.
 * Refusals are logged under the bare file name, while failed writes go to NoteWriteFailure.
 */
#include "server/datamanager/DataFile.h"

#include <string_view>
#include <system_error>

#include "datamodel/RecordIO.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/Datablock.h"

void DMLogRefusedFile(CDMServices& services, const std::string& fileName, const std::string& reason) {
    QRV_TRY {
        services.WriteLog(fileName + " refused: " + reason + ". The file is left unchanged.");
    }
    QRV_CATCH("DMLogRefusedFile()")
}

DMLoadResult DMReadListFile(const std::filesystem::path& path, DWORD newestVersion, DWORD minimumRecordSize,
                            CDMServices& services,
                            const std::function<void(CDatablock& block, DWORD version)>& readRecord,
                            const DMUnreadableVersion& unreadable) {
    QRV_TRY {
        const std::string name = path.filename().string();
        std::error_code ec;
        std::filesystem::file_status status = std::filesystem::status(path, ec);
        if (status.type() == std::filesystem::file_type::not_found)
            return DMLoadResult::Missing;
        if (ec) {
            // A missing file may set ec too, so it is sorted out first. Other errors must not
            // count as Missing, because a list may save after that and would overwrite a file that
            // is there.
            DMLogRefusedFile(services, name, "cannot look at it (" + ec.message() + ")");
            return DMLoadResult::Refused;
        }
        CDatablock block;
        std::string error;
        if (!block.LoadFile(path, &error)) {
            DMLogRefusedFile(services, name, error);
            return DMLoadResult::Refused;
        }
        return DMReadListBlock(block, name, newestVersion, minimumRecordSize, services, readRecord,
                               unreadable);
    }
    QRV_CATCH("DMReadListFile()")
}

DMLoadResult DMReadListBlock(CDatablock& block, const std::string& name, DWORD newestVersion,
                             DWORD minimumRecordSize, CDMServices& services,
                             const std::function<void(CDatablock& block, DWORD version)>& readRecord,
                             const DMUnreadableVersion& unreadable) {
    QRV_TRY {
        if (block.GetDataLength() < 8) {
            // Version and count take 4 bytes each, so an empty list is a file of exactly 8 bytes
            // with count 0. A file of 0 bytes is refused, not treated as Missing.
            DMLogRefusedFile(services, name,
                             "only " + std::to_string(block.GetDataLength()) +
                                 " bytes, too short for its version and record count");
            return DMLoadResult::Refused;
        }
        DWORD version = 0;
        block >> version;
        if (version > newestVersion) {
            DMLogRefusedFile(services, name,
                             "version " + VersionToString(version, true) + " is newer than " +
                                 VersionToString(newestVersion, true));
            return DMLoadResult::Refused;
        }
        if (unreadable) {
            // Asked after the check above, so the callback only sees versions up to newestVersion.
            const std::string reason = unreadable(version);
            if (!reason.empty()) {
                DMLogRefusedFile(services, name, "version " + VersionToString(version, true) + ": " + reason);
                return DMLoadResult::Refused;
            }
        }
        DWORD index = 0;
        try {
            // Read inside the try, so that a count the remaining bytes cannot hold is refused like
            // a damaged record. It is then logged as record 0, since index has not moved yet.
            DWORD count = RecordReadCountDword(block, minimumRecordSize);
            for (; index < count; ++index)
                readRecord(block, version);
        } catch (CQRVException* exception) {
            // The exception arrives as a raw pointer, and owned takes it over. Index counts from
            // zero: damage in the third record is logged as record 2, with the offset where
            // reading stopped.
            CQRVExceptionPtr owned(exception);
            DMLogRefusedFile(services, name,
                             "damaged at byte " + std::to_string(block.GetOffset()) + " in record " +
                                 std::to_string(index) + " (" + owned->TraceLine() + ")");
            return DMLoadResult::Refused;
        }
        return DMLoadResult::Loaded;
    }
    QRV_CATCH("DMReadListBlock()")
}

bool DMSaveDataFile(const std::filesystem::path& path, const CKXBuffer& data, CDMServices& services,
                    const std::filesystem::path& previousCopy) {
    QRV_TRY {
        const std::string name = path.filename().string();
        std::string error;
        if (!previousCopy.empty()) {
            std::error_code ec;
            if (std::filesystem::exists(path, ec)) {
                std::optional<std::string> previous = platform::ReadWholeFile(path);
                // The copy must be complete before the data file is replaced; a crash between the
                // two leaves the old bytes under both names.
                if (!previous || !platform::ReplaceFileAtomically(previousCopy, *previous, &error)) {
                    // When the read failed, the replace was never tried and error is still empty,
                    // so the reason is built here.
                    const std::string reason = previous ? error : "cannot read " + path.string();
                    services.NoteWriteFailure(
                        previousCopy.filename().string() + ": " + reason,
                        name + " not saved: its previous copy could not be kept (" + reason + ").");
                    return false;
                }
            }
        }
        std::string_view bytes(reinterpret_cast<const char*>(data.GetData()), data.GetDataLength());
        if (!platform::ReplaceFileAtomically(path, bytes, &error)) {
            services.NoteWriteFailure(name + ": " + error, name + " not saved: " + error + ".");
            return false;
        }
        return true;
    }
    QRV_CATCH("DMSaveDataFile()")
}

/*
 * Moves bytes between disk and the buffer that the record readers parse: a block at an offset
 * through CDMFile, or a whole file in one go.
 */
#include "server/datamanager/Datablock.h"

#include "kernel/QRVException.h"
#include "platform/Files.h"
#include "server/datamanager/DMFile.h"

CDatablock::CDatablock(DWORD growthStep) : CKXBuffer(growthStep) {}

CDatablock::~CDatablock() = default;

// The old content is dropped before the file is touched, so after a false the buffer holds neither
// the old bytes nor usable new ones.
bool CDatablock::Read(CDMFile& file, UINT64 offset, DWORD n) {
    QRV_TRY {
        // Drop the old bytes first so that sizing does not copy them.
        AssignBody(nullptr, 0);
        SetSize(n);
        Reset();
        return file.ReadAt(offset, GetData(), n);
    }
    QRV_CATCH("CDatablock::Read()")
}

bool CDatablock::Write(CDMFile& file, UINT64 offset) const {
    QRV_TRY {
        return file.WriteAt(offset, GetData(), GetDataLength());
    }
    QRV_CATCH("CDatablock::Write()")
}

// The size is checked before the cast to DWORD, since a file of 4 GB plus 10 bytes would otherwise
// load as 10 bytes. Both failures leave the buffer as it was.
bool CDatablock::LoadFile(const std::filesystem::path& path, std::string* error) {
    QRV_TRY {
        std::optional<std::string> content = platform::ReadWholeFile(path);
        if (!content) {
            if (error)
                *error = "cannot read " + path.string();
            return false;
        }
        if (content->size() > 0xFFFFFFFEu) {
            if (error)
                *error = path.string() + " is too large";
            return false;
        }
        AssignBody(reinterpret_cast<const BYTE*>(content->data()), static_cast<DWORD>(content->size()));
        return true;
    }
    QRV_CATCH("CDatablock::LoadFile()")
}

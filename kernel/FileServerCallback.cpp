/*
 * Streams a directory entry into a buffer and back; the reader must take the six fields in the
 * writer's order, so change both functions together.
 */
#include "kernel/FileServerCallback.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

void WriteDirectoryEntry(CKXBuffer& buffer, const CDirectoryEntry& entry) {
    QRV_TRY {
        buffer << entry.depth << entry.name << entry.folder << entry.folderFlag << entry.size << entry.time;
    }
    QRV_CATCH("WriteDirectoryEntry()")
}

void ReadDirectoryEntry(CKXBuffer& buffer, CDirectoryEntry& entry) {
    QRV_TRY {
        buffer >> entry.depth >> entry.name >> entry.folder >> entry.folderFlag >> entry.size >> entry.time;
    }
    QRV_CATCH("ReadDirectoryEntry()")
}

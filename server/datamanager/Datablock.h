// The data-file buffer: a byte buffer (CKXBuffer) that is filled from a data file or written to
// one. Every record reader of the data manager reads from it, so every read is bounded by the
// bytes that really came from the file: a count or a length that claims more fails in the buffer
// before anything is sized by it.
//
// Ownership: owns its bytes. Threads: one thread at a time (the data manager's module thread).
#pragma once

#include <filesystem>
#include <string>

#include "kernel/KXBuffer.h"

class CDMFile;

class CDatablock : public CKXBuffer {
public:
    explicit CDatablock(DWORD growthStep = 4096);
    ~CDatablock() override;

    // Sizes the buffer to `n` bytes and reads exactly `n` bytes at `offset` of the file into it;
    // the position goes to the start. False (the reason in the file's GetError) when the file
    // ends before or cannot be read.
    bool Read(CDMFile& file, UINT64 offset, DWORD n);
    // Writes the buffer's data bytes at `offset` of the file.
    bool Write(CDMFile& file, UINT64 offset) const;

    // Replaces the buffer by the whole file at `path`; the position goes to the start. False when
    // the file cannot be read or is 4 GB or more; `error` says why.
    bool LoadFile(const std::filesystem::path& path, std::string* error);
};

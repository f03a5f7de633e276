// CDataTransfer: loads a track into the simulator's core, from the simulator's own track files
// (".kxt") or from foreign binary track files ("DAT"), then rebuilds the points, places the
// loops, picks the start point and computes the speed profile the race follows.
//
// Track files come from outside. The whole file is read and checked before the core is touched:
// every count is bounded by the bytes left and capped, a foreign command stream ends at its end
// item or fails, and a file that fails leaves the core's previous track as it was.
//
// Ownership: owned by its core. Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CCore;

class CDataTransfer {
public:
    // The most sections one chain may hold, and the largest file read.
    static constexpr std::size_t kMaxSections = 4096;
    static constexpr std::size_t kMaxLoops = 4096;
    static constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

    explicit CDataTransfer(CCore* core) : m_core(core) {}

    // 1 when a track was loaded; 0 when the file cannot be opened or the path has no dot (the
    // core unchanged). A file that cannot be read as a track throws a CQRVException whose reason
    // says what is wrong; the core keeps its previous track.
    int Load(const std::string& path);
    // The same for bytes already in memory (the built-in tracks): `foreign` picks the DAT reader.
    void LoadBytes(const std::vector<BYTE>& bytes, bool foreign);

    const std::string& GetPath() const { return m_path; }

private:
    CCore* m_core;
    std::string m_path;
};

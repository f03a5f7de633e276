// What the viewer's HTML view may read: the page files it is sent to and everything a page pulls
// in (pictures, style sheets) come from the cache folder only. A received page is the feed's,
// and so is every address in it: one that names a file elsewhere (file:///dev/zero, a FIFO, a
// file of the user's), a device or a FIFO planted in the cache, or a symbolic link leading out of
// it, is refused without being opened for reading, and a file is read only up to a bound.
//
//     CCacheReader reader(cacheFolder);
//     std::optional<std::string> bytes = reader.Read(path);   // nullopt: refused, counted
//
// Threads: one thread at a time (the window's); no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class CCacheReader {
public:
    // A page or picture of the feed is a few kilobytes; the cache itself holds 64 MB at most.
    static constexpr std::uintmax_t kDefaultMaxBytes = 4ull << 20;

    explicit CCacheReader(std::filesystem::path cacheFolder, std::uintmax_t maxBytes = kDefaultMaxBytes);

    // The bytes of the regular file at `path` (absolute), when the path, its symbolic links
    // resolved, lies inside the cache folder and the file holds at most the bound; nothing (and
    // one more refusal counted) otherwise, a missing file included.
    std::optional<std::string> Read(const std::filesystem::path& path);
    // The file's resolved path inside the cache folder; nothing when it lies elsewhere.
    std::optional<std::filesystem::path> Confine(const std::filesystem::path& path) const;

    std::uintmax_t GetMaxBytes() const { return m_maxBytes; }
    // Reads refused since the reader was made.
    std::size_t GetRefusedCount() const { return m_refused; }
    // Refused reads that named something other than a missing file: an address elsewhere, a
    // device, a FIFO, a folder, a file over the bound.
    std::size_t GetHostileCount() const { return m_hostile; }

private:
    std::filesystem::path m_root;
    std::uintmax_t m_maxBytes;
    std::size_t m_refused = 0;
    std::size_t m_hostile = 0;
};

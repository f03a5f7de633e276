// Received pages written as files below one folder: a mirror of feed sites on disk, such as the
// handheld viewer's cache. Every page path comes through FeedMirrorPath, is resolved below the
// folder without following a symbolic link out of it, and each file is replaced atomically (a
// temp file beside it renamed over it), so a reader showing the page meanwhile sees the old file
// or the new one, never half of one.
//
// The bytes come from the network: the files written through one object are capped in number
// and in total size; a write past either cap is refused, counted, and leaves the old file.
//
//     CFeedMirrorFolder mirror(home / "rds");
//     mirror.Write("1234/results/", "current.html", html);   // "1234/results/current.html"
//     mirror.RemoveChild("1234");                             // the folder and its files
//
// Threads: one thread at a time (the owner's); no locks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class CFeedMirrorFolder {
public:
    static constexpr std::uint64_t kDefaultMaxBytes = 64ull << 20;
    static constexpr std::size_t kDefaultMaxFiles = 4096;

    enum class EWrite { kWritten, kRefusedPath, kOverLimit, kFailed };

    explicit CFeedMirrorFolder(std::filesystem::path root, std::uint64_t maxBytes = kDefaultMaxBytes,
                               std::size_t maxFiles = kDefaultMaxFiles);

    const std::filesystem::path& GetRoot() const { return m_root; }

    // Writes (or replaces) the file `name` in the relative `folder` ("/"-separated, may be empty).
    // On kWritten, `written` (when given) is the file's path.
    EWrite Write(const std::string& folder, const std::string& name, std::string_view bytes,
                 std::filesystem::path* written = nullptr);

    // Deletes the folder or file `name` directly in the root with everything in it (a symbolic
    // link only as the link) and forgets the sizes of its files. False when the name is refused
    // or nothing was there.
    bool RemoveChild(const std::string& name);

    std::uint64_t GetTotalBytes() const { return m_totalBytes; }
    std::size_t GetFileCount() const { return m_sizes.size(); }
    // Writes refused for their path or for a cap.
    std::size_t GetRefusedCount() const { return m_refused; }

private:
    std::filesystem::path m_root;
    std::uint64_t m_maxBytes;
    std::size_t m_maxFiles;
    std::map<std::string, std::uint64_t> m_sizes;  // relative path of each file written, its size
    std::uint64_t m_totalBytes = 0;
    std::size_t m_refused = 0;
};

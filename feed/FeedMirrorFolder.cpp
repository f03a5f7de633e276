/*
 * Writes received pages below one root folder and keeps a ledger of them: a map from relative path
 * to size, and a running byte total. Write tests both caps against the ledger, resolves the target
 * below the root, replaces the file and only then updates the ledger, so a refused or failed write
 * leaves it as it was. RemoveChild deletes from disk and takes the matching entries out, which
 * frees their share of the caps.
 */
#include "feed/FeedMirrorFolder.h"

#include <system_error>

#include "feed/RDSInputPage.h"
#include "platform/Files.h"
#include "platform/Path.h"

CFeedMirrorFolder::CFeedMirrorFolder(std::filesystem::path root, std::uint64_t maxBytes, std::size_t maxFiles)
    : m_root(std::move(root)), m_maxBytes(maxBytes), m_maxFiles(maxFiles) {}

CFeedMirrorFolder::EWrite CFeedMirrorFolder::Write(const std::string& folder, const std::string& name,
                                                   std::string_view bytes, std::filesystem::path* written) {
    const std::optional<std::string> relative = FeedMirrorPath(folder, name);
    if (!relative) {
        ++m_refused;
        return EWrite::kRefusedPath;
    }
    const auto known = m_sizes.find(*relative);
    const std::uint64_t before = known == m_sizes.end() ? 0 : known->second;
    // A replaced file first gives its old size back: with 100 bytes held, rewriting a 40-byte file
    // with 60 bytes makes 100 - 40 + 60 = 120. `before` is already part of m_totalBytes, so the
    // subtraction cannot go below zero.
    const std::uint64_t total = m_totalBytes - before + bytes.size();
    const std::size_t files = m_sizes.size() + (known == m_sizes.end() ? 1 : 0);
    if (total > m_maxBytes || files > m_maxFiles) {
        ++m_refused;
        return EWrite::kOverLimit;
    }
    std::error_code error;
    std::filesystem::create_directories(m_root, error);
    // Resolved before the folders are made (a linked folder would have them made outside) and
    // again after (something may have changed in between).
    std::optional<std::filesystem::path> target = platform::ResolveBelow(m_root, *relative);
    if (target) {
        std::filesystem::create_directories(target->parent_path(), error);
        target = platform::ResolveBelow(m_root, *relative);
    }
    if (!target) {
        ++m_refused;
        return EWrite::kRefusedPath;
    }
    if (!platform::ReplaceFileAtomically(*target, bytes))
        return EWrite::kFailed;
    m_sizes[*relative] = bytes.size();
    m_totalBytes = total;
    if (written != nullptr)
        *written = *target;
    return EWrite::kWritten;
}

bool CFeedMirrorFolder::RemoveChild(const std::string& name) {
    if (!FeedMirrorPath(std::string(), name))
        return false;
    const std::filesystem::path path = m_root / name;
    std::error_code error;
    // remove_all takes a symbolic link away as the link and never walks through it.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return false;
    std::filesystem::remove_all(path, error);
    // The slash keeps siblings apart: removing "12" forgets "12/a.html" but not "123/a.html".
    const std::string prefix = name + "/";
    for (auto it = m_sizes.begin(); it != m_sizes.end();) {
        if (it->first == name || it->first.compare(0, prefix.size(), prefix) == 0) {
            m_totalBytes -= it->second;
            it = m_sizes.erase(it);
        } else {
            ++it;
        }
    }
    return !error;
}

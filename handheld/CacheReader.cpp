#include "handheld/CacheReader.h"

#include <system_error>

#include "platform/Files.h"

namespace {

// The folder with its links resolved when it exists; as written otherwise.
std::filesystem::path Resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

}  // namespace

CCacheReader::CCacheReader(std::filesystem::path cacheFolder, std::uintmax_t maxBytes)
    : m_root(std::move(cacheFolder)), m_maxBytes(maxBytes) {}

std::optional<std::filesystem::path> CCacheReader::Confine(const std::filesystem::path& path) const {
    if (!path.is_absolute())
        return std::nullopt;
    // Both resolved now: the cache may have been made after the reader, or sit behind a link.
    const std::filesystem::path root = Resolved(m_root);
    const std::filesystem::path resolved = Resolved(path);
    const std::filesystem::path relative = resolved.lexically_relative(root);
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
        return std::nullopt;
    return resolved;
}

std::optional<std::string> CCacheReader::Read(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> confined = Confine(path);
    if (!confined) {
        ++m_refused;
        ++m_hostile;
        return std::nullopt;
    }
    std::string bytes;
    // The resolved path has no link left to follow: one put there meanwhile is refused.
    switch (platform::ReadRegularFile(*confined, m_maxBytes, bytes, nullptr, false)) {
        case platform::ReadFileResult::kRead:
            return bytes;
        case platform::ReadFileResult::kCannotOpen:
        case platform::ReadFileResult::kCannotRead:
            ++m_refused;
            return std::nullopt;
        case platform::ReadFileResult::kNotRegularFile:
        case platform::ReadFileResult::kTooLarge:
            break;
    }
    ++m_refused;
    ++m_hostile;
    return std::nullopt;
}

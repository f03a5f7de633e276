#include "server/datamanager/DMJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "kernel/Format.h"
#include "platform/FileCalls.h"
#include "platform/Files.h"

namespace {

constexpr std::size_t kHeaderSize = 16;
// A record larger than this is damage, not a list's change.
constexpr DWORD kMaxPayload = 256u * 1024u * 1024u;

void PutDWORD(std::string& out, DWORD value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

DWORD GetDWORD(const std::string& bytes, std::size_t at) {
    DWORD value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<DWORD>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

DWORD Crc(std::string_view bytes) {
    return CalculateCRC32(0, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

std::string SystemError(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

CDMJournal::~CDMJournal() {
    Close();
}

DMJournalBase CDMJournal::BaseOf(std::string_view fileBytes) {
    return DMJournalBase{static_cast<DWORD>(fileBytes.size()), Crc(fileBytes)};
}

bool CDMJournal::Open(const std::filesystem::path& path, DMJournalBase base,
                      std::vector<std::string>& payloads, std::string* error) {
    Close();
    payloads.clear();
    struct stat info {};
    const bool existed = ::lstat(path.c_str(), &info) == 0;
    platform::FileCalls& calls = platform::GetFileCalls();
    const int fd = calls.Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error)
            *error = SystemError("open");
        return false;
    }
    if (!existed && !platform::SyncFolder(path.parent_path())) {
        calls.Close(fd);
        if (error)
            *error = "the folder could not be synced";
        return false;
    }
    std::optional<std::string> bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        calls.Close(fd);
        if (error)
            *error = "the file could not be read";
        return false;
    }
    std::size_t at = 0;
    std::uint64_t end = 0;
    while (bytes->size() - at >= kHeaderSize) {
        const DWORD length = GetDWORD(*bytes, at);
        if (length > kMaxPayload || bytes->size() - at - kHeaderSize < length)
            break;
        const std::string_view covered(bytes->data() + at + 8, length + 8);
        if (Crc(covered) != GetDWORD(*bytes, at + 4))
            break;
        const DMJournalBase recordBase{GetDWORD(*bytes, at + 8), GetDWORD(*bytes, at + 12)};
        // Records of another base can only be left from before a truncation that did not reach
        // the disk: they follow every current one.
        if (recordBase != base)
            break;
        payloads.emplace_back(bytes->data() + at + kHeaderSize, length);
        at += kHeaderSize + length;
        end = at;
    }
    // A torn tail and records of another base are of no use to any later open.
    if (end != bytes->size() && calls.FTruncate(fd, static_cast<off_t>(end)) != 0) {
        calls.Close(fd);
        if (error)
            *error = SystemError("ftruncate");
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_base = base;
    m_end = end;
    return true;
}

bool CDMJournal::Append(std::string_view payload, std::string* error) {
    if (m_fd < 0) {
        if (error)
            *error = "the journal is not open";
        return false;
    }
    std::string record;
    record.reserve(kHeaderSize + payload.size());
    PutDWORD(record, static_cast<DWORD>(payload.size()));
    PutDWORD(record, 0);
    PutDWORD(record, m_base.size);
    PutDWORD(record, m_base.crc);
    record.append(payload);
    const DWORD crc = Crc(std::string_view(record).substr(8));
    for (int i = 0; i < 4; ++i)
        record[4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    std::size_t written = 0;
    while (written < record.size()) {
        const ssize_t n = platform::GetFileCalls().PWrite(
            m_fd, record.data() + written, record.size() - written, static_cast<off_t>(m_end + written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = SystemError("pwrite");
            (void)platform::GetFileCalls().FTruncate(m_fd, static_cast<off_t>(m_end));
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (platform::GetFileCalls().FDataSync(m_fd) != 0) {
        if (error)
            *error = SystemError("fdatasync");
        (void)platform::GetFileCalls().FTruncate(m_fd, static_cast<off_t>(m_end));
        return false;
    }
    m_end += record.size();
    return true;
}

void CDMJournal::Reset(DMJournalBase base) {
    const bool sameBase = base == m_base;
    m_base = base;
    if (m_fd < 0 || m_end == 0)
        return;
    m_end = 0;
    if (platform::GetFileCalls().FTruncate(m_fd, 0) == 0 && sameBase)
        (void)platform::GetFileCalls().FDataSync(m_fd);
}

void CDMJournal::Discard() {
    if (m_fd >= 0 && platform::GetFileCalls().FTruncate(m_fd, 0) == 0)
        (void)platform::GetFileCalls().FDataSync(m_fd);
    Close();
}

void CDMJournal::Close() {
    if (m_fd >= 0)
        platform::GetFileCalls().Close(m_fd);
    m_fd = -1;
    m_end = 0;
}

#include "server/datamanager/DMJournal.h"

#include <sys/stat.h>

#include <optional>

#include "kernel/Format.h"
#include "platform/Coding.h"
#include "platform/Files.h"

namespace {

constexpr std::size_t kHeaderSize = 16;
// A record larger than this is damage, not a list's change.
constexpr DWORD kMaxPayload = 256u * 1024u * 1024u;

DWORD Crc(std::string_view bytes) {
    return CalculateCRC32(0, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

DWORD DwordAt(const std::string& bytes, std::size_t at) {
    return platform::LoadDword(reinterpret_cast<const BYTE*>(bytes.data() + at));
}

// What the record at `at` is: whole with its length, cut short, or damaged.
enum class Shape { Whole, CutShort, Damaged };
Shape ShapeAt(const std::string& bytes, std::size_t at, DWORD& length) {
    const std::size_t left = bytes.size() - at;
    if (left < kHeaderSize)
        return Shape::CutShort;
    length = DwordAt(bytes, at);
    if (length > kMaxPayload)
        return Shape::Damaged;
    if (left - kHeaderSize < length)
        return Shape::CutShort;
    const std::string_view covered(bytes.data() + at + 8, length + 8);
    return Crc(covered) == DwordAt(bytes, at + 4) ? Shape::Whole : Shape::Damaged;
}

// The whole records from `at` on, read by their lengths; a record that is not whole ends the
// count, for what follows it cannot be found.
DWORD CountWholeFrom(const std::string& bytes, std::size_t at) {
    DWORD count = 0;
    DWORD length = 0;
    while (at < bytes.size() && ShapeAt(bytes, at, length) == Shape::Whole) {
        ++count;
        at += kHeaderSize + length;
    }
    return count;
}

}  // namespace

DMJournalBase CDMJournal::BaseOf(std::string_view fileBytes) {
    return DMJournalBase{static_cast<DWORD>(fileBytes.size()), Crc(fileBytes)};
}

std::string CDMJournal::MakeRecord(DMJournalBase base, std::string_view payload) {
    std::string record;
    record.reserve(kHeaderSize + payload.size());
    platform::AppendLittleEndian(record, static_cast<DWORD>(payload.size()));
    platform::AppendLittleEndian(record, DWORD{0});
    platform::AppendLittleEndian(record, base.size);
    platform::AppendLittleEndian(record, base.crc);
    record.append(payload);
    platform::StoreDword(reinterpret_cast<BYTE*>(record.data() + 4), Crc(std::string_view(record).substr(8)));
    return record;
}

bool CDMJournal::Open(const std::filesystem::path& path, DMJournalBase base, const Accept& accept,
                      const KeepAside& keepAside, DMJournalDamage& damage, std::string* error) {
    Close();
    damage = DMJournalDamage{};
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        m_file.Close();
        return false;
    };
    struct stat info {};
    const bool existed = ::lstat(path.c_str(), &info) == 0;
    if (existed && !S_ISREG(info.st_mode))
        return fail(path.filename().string() + " is not a plain file");
    if (!m_file.Open(path, true, false, true))
        return fail(m_file.GetError());
    if (!existed && !platform::SyncFolder(path.parent_path()))
        return fail("the folder could not be synced");
    std::optional<std::string> bytes = platform::ReadWholeFile(path);
    if (!bytes)
        return fail("the file could not be read");
    std::size_t at = 0;
    while (at < bytes->size()) {
        DWORD length = 0;
        const Shape shape = ShapeAt(*bytes, at, length);
        if (shape != Shape::Whole) {
            damage.stop = shape == Shape::CutShort ? DMJournalStop::CutShort : DMJournalStop::Damaged;
            damage.notTaken = 1;
            // A damaged length hides where the next record begins; a bad CRC under a sound length
            // does not.
            if (shape == Shape::Damaged && length <= kMaxPayload &&
                bytes->size() - at - kHeaderSize >= length)
                damage.notTaken += CountWholeFrom(*bytes, at + kHeaderSize + length);
            break;
        }
        const DMJournalBase recordBase{DwordAt(*bytes, at + 8), DwordAt(*bytes, at + 12)};
        const std::string_view payload(bytes->data() + at + kHeaderSize, length);
        if (recordBase != base) {
            damage.stop = DMJournalStop::OtherBase;
            damage.notTaken = CountWholeFrom(*bytes, at);
            break;
        }
        if (!accept(payload)) {
            damage.stop = DMJournalStop::Refused;
            damage.notTaken = CountWholeFrom(*bytes, at);
            break;
        }
        ++damage.taken;
        at += kHeaderSize + length;
    }
    if (at != bytes->size()) {
        // Whatever is not taken is kept before it goes: it may be the only copy of changes.
        if (!keepAside || !keepAside(*bytes))
            return fail("what it holds past its last readable record could not be kept aside");
        if (!m_file.Truncate(at) || !m_file.Sync())
            return fail(m_file.GetError());
    }
    m_base = base;
    m_end = at;
    return true;
}

bool CDMJournal::Append(std::string_view payload, std::string* error) {
    if (!m_file.IsOpen()) {
        if (error)
            *error = "the journal is not open";
        return false;
    }
    const std::string record = MakeRecord(m_base, payload);
    if (!m_file.WriteAt(m_end, record.data(), record.size()) || !m_file.Sync()) {
        if (error)
            *error = m_file.GetError();
        (void)m_file.Truncate(m_end);
        return false;
    }
    m_end += record.size();
    return true;
}

bool CDMJournal::Reset(DMJournalBase base, std::string* error) {
    m_base = base;
    if (!m_file.IsOpen() || m_end == 0)
        return true;
    m_end = 0;
    if (m_file.Truncate(0) && m_file.Sync())
        return true;
    if (error)
        *error = m_file.GetError();
    return false;
}

void CDMJournal::Discard() {
    if (m_file.IsOpen() && m_file.Truncate(0))
        (void)m_file.Sync();
    Close();
}

void CDMJournal::Close() {
    (void)m_file.Close();
    m_end = 0;
}

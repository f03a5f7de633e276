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

// A seal: the record a list writes before its file is replaced, naming the base of the new file.
constexpr DWORD kSealMark = 0xFFFFFFFF;
constexpr DWORD kSealSize = 12;

// Whether the whole record at `at`, of `length`, is a seal; `next` takes the base it names.
bool SealAt(const std::string& bytes, std::size_t at, DWORD length, DMJournalBase& next) {
    if (length != kSealSize || DwordAt(bytes, at + kHeaderSize) != kSealMark)
        return false;
    next = DMJournalBase{DwordAt(bytes, at + kHeaderSize + 4), DwordAt(bytes, at + kHeaderSize + 8)};
    return true;
}

// Where the records end that a file of `base` holds already: after the last seal that names it,
// found walking the whole records from the start; 0 when none does. `records` takes their count.
std::size_t StaleEnd(const std::string& bytes, DMJournalBase base, DWORD& records) {
    std::size_t end = 0;
    DWORD count = 0;
    records = 0;
    DWORD length = 0;
    for (std::size_t at = 0; at < bytes.size() && ShapeAt(bytes, at, length) == Shape::Whole;
         at += kHeaderSize + length) {
        ++count;
        DMJournalBase next;
        if (SealAt(bytes, at, length, next) && next == base) {
            end = at + kHeaderSize + length;
            records = count;
        }
    }
    return end;
}

// Whether every record from `at` to the end is whole, of `base` and not committed (seals
// between them pass).
bool AllAhead(const std::string& bytes, std::size_t at, DMJournalBase base,
              const CDMJournal::Accept& committed) {
    DWORD length = 0;
    for (; at < bytes.size(); at += kHeaderSize + length) {
        if (ShapeAt(bytes, at, length) != Shape::Whole)
            return false;
        if (DMJournalBase next; SealAt(bytes, at, length, next))
            continue;
        const DMJournalBase recordBase{DwordAt(bytes, at + 8), DwordAt(bytes, at + 12)};
        if (recordBase != base || committed(std::string_view(bytes.data() + at + kHeaderSize, length)))
            return false;
    }
    return true;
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
                      const KeepAside& keepAside, DMJournalDamage& damage, std::string* error,
                      const Accept& committed) {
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
    // Records that a replaced file took in are stale, not damage: a crash came between the
    // replacement and the journal's emptying. The file holds them; they go without a copy.
    std::size_t at = StaleEnd(*bytes, base, damage.stale);
    if (at != 0 && at == bytes->size()) {
        if (!m_file.Truncate(0) || !m_file.Sync())
            return fail(m_file.GetError());
        at = 0;
        bytes->clear();
    }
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
        // A seal naming another file belongs to a replacement that did not happen.
        if (DMJournalBase next; SealAt(*bytes, at, length, next)) {
            at += kHeaderSize + length;
            continue;
        }
        const DMJournalBase recordBase{DwordAt(*bytes, at + 8), DwordAt(*bytes, at + 12)};
        const std::string_view payload(bytes->data() + at + kHeaderSize, length);
        if (recordBase != base) {
            damage.stop = DMJournalStop::OtherBase;
            damage.notTaken = CountWholeFrom(*bytes, at);
            break;
        }
        if (committed && !committed(payload)) {
            damage.stop =
                AllAhead(*bytes, at, base, committed) ? DMJournalStop::NotCommitted : DMJournalStop::Damaged;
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
        // Whatever is not taken is kept before it goes: it may be the only copy of changes. What
        // a crash left ahead of the disk was never anyone's.
        if (damage.stop != DMJournalStop::NotCommitted && (!keepAside || !keepAside(*bytes)))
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
    m_sealedFor.reset();
    return true;
}

bool CDMJournal::Seal(DMJournalBase next, std::string* error) {
    if (!m_file.IsOpen() || m_end == 0)
        return true;
    // A whole save that keeps failing seals for the same file at every try: the seal already
    // last says all a second one would, and the journal would grow for as long as the disk
    // refuses.
    if (m_sealedFor == next)
        return true;
    std::string payload;
    platform::AppendLittleEndian(payload, kSealMark);
    platform::AppendLittleEndian(payload, next.size);
    platform::AppendLittleEndian(payload, next.crc);
    if (!Append(payload, error))
        return false;
    m_sealedFor = next;
    return true;
}

bool CDMJournal::Reset(DMJournalBase base, std::string* error) {
    m_base = base;
    if (!m_file.IsOpen() || m_end == 0)
        return true;
    m_end = 0;
    m_sealedFor.reset();
    // No sync: what a power failure keeps of the old records ends in the seal that names the new
    // file, and the next append's sync makes the emptying durable with it.
    if (m_file.Truncate(0))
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
    m_sealedFor.reset();
}

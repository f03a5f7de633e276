/*
 * Keeps for each decoder its numbering and the ranges of numbers already stored, and works out
 * which numbers are missing. StartNumbering and TakeNumbering set the numbering, NoteStored adds
 * numbers, and Gaps answers only for the numbering noted; Subtract then takes other ranges out of
 * such gaps. ToFile and FromFile carry the whole state through a file with a CRC, and a file that
 * fails a check changes nothing here.
 */
#include "server/datamanager/DMStoredNumbers.h"

#include <fmt/format.h>

#include "kernel/Format.h"
#include "kernel/KXBuffer.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFF;
// Version, key, passing count, decoder count; the CRC at the end.
constexpr size_t kHeaderSize = 16;
// Decoder, numbering and run count, four bytes each; a run is its first and last number. ToFile
// and FromFile both count with these sizes, so a change of layout must change them too.
constexpr size_t kDecoderHeadSize = 12;
constexpr size_t kRunSize = 8;

}  // namespace

void CDMStoredNumbers::NoteStored(DWORD decoder, DWORD number) {
    CNumberRanges& stored = m_decoders[decoder].stored;
    stored.Insert(number);
    // Each run beyond the bound is a gap nobody will ask for: the lowest ones, the oldest.
    while (stored.RunCount() > kMaxRuns)
        stored.JoinFirstRuns();
}

// Replaces the whole entry, so the ranges noted before are dropped: numbers of another numbering
// say nothing about this one.
void CDMStoredNumbers::StartNumbering(DWORD decoder, DWORD numbering) {
    m_decoders[decoder] = Numbering{numbering, {}};
}

void CDMStoredNumbers::TakeNumbering(DWORD decoder, DWORD numbering, DWORD last) {
    Numbering& noted = m_decoders[decoder];
    // Two unknown numberings do not count as the same one, so `last` is still taken in that case.
    if (noted.numbering == numbering && numbering != kUnknownNumbering)
        return;
    noted.numbering = numbering;
    // With `last` 40, numbers 1 to 40 count as stored and Gaps will not report them. 0 and kNone
    // both mean there is no such number.
    if (last != kNone && last != 0)
        noted.stored.InsertRange(1, last);
}

DWORD CDMStoredNumbers::GetNumbering(DWORD decoder) const {
    auto found = m_decoders.find(decoder);
    return found == m_decoders.end() ? kUnknownNumbering : found->second.numbering;
}

// Stored runs 1-3 and 6-8 with `last` 10 give the gaps 4-5 and 9-10. Numbers below the first run
// are not reported, and a decoder without runs has no gaps.
std::vector<CDMStoredNumbers::Range> CDMStoredNumbers::Gaps(DWORD decoder, DWORD numbering,
                                                            DWORD last) const {
    std::vector<Range> gaps;
    auto found = m_decoders.find(decoder);
    if (numbering == kUnknownNumbering || last == kNone || found == m_decoders.end() ||
        found->second.numbering != numbering)
        return gaps;
    DWORD next = 0;  // the number after the run before, once a run was seen
    bool seen = false;
    for (const auto& [first, end] : found->second.stored.GetRuns()) {
        if (first > last)
            break;
        if (seen && first > next)
            gaps.emplace_back(next, first - 1);
        seen = true;
        // Leaving here also keeps end + 1 from wrapping: past this line `end` is below `last`,
        // which is not kNone.
        if (end >= last)
            return gaps;
        next = end + 1;
    }
    if (seen && next <= last)
        gaps.emplace_back(next, last);
    return gaps;
}

// Gap 4-10 with 1-5 and 8 taken leaves 6-7 and 9-10: the run from below moves `from` to 6, the run
// at 8 closes 6-7 and moves it to 9, and the remainder is added after the loop.
std::vector<CDMStoredNumbers::Range> CDMStoredNumbers::Subtract(const std::vector<Range>& gaps,
                                                                const CNumberRanges& taken) {
    std::vector<Range> left;
    const std::map<DWORD, DWORD>& runs = taken.GetRuns();
    for (const auto& [first, last] : gaps) {
        DWORD from = first;  // the first number of the gap not looked at yet
        bool covered = false;
        // From the run that may reach into the gap from below.
        auto run = runs.upper_bound(from);
        if (run != runs.begin())
            --run;
        for (; run != runs.end() && run->first <= last; ++run) {
            // The run stepped back to may end before the gap starts.
            if (run->second < from)
                continue;
            if (run->first > from)
                left.emplace_back(from, run->first - 1);
            // Stops before second + 1 is computed, which would wrap for a run ending at
            // 0xFFFFFFFF.
            if (run->second >= last) {
                covered = true;
                break;
            }
            from = run->second + 1;
        }
        if (!covered)
            left.emplace_back(from, last);
    }
    return left;
}

std::string CDMStoredNumbers::ToFile(DWORD sessionKey, DWORD passingCount) const {
    // The extra 4 bytes are the CRC. One decoder with two runs makes 16 + 12 + 16 + 4 = 48 bytes.
    size_t size = kHeaderSize + 4;
    for (const auto& [decoder, noted] : m_decoders)
        size += kDecoderHeadSize + kRunSize * noted.stored.RunCount();
    CKXBuffer file(static_cast<DWORD>(size));
    file << kFileVersion << sessionKey << passingCount << static_cast<DWORD>(m_decoders.size());
    for (const auto& [decoder, noted] : m_decoders) {
        file << decoder << noted.numbering << static_cast<DWORD>(noted.stored.RunCount());
        for (const auto& [first, last] : noted.stored.GetRuns())
            file << first << last;
    }
    file << CalculateCRC32(0, file.GetData(), file.GetDataLength());
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetDataLength());
}

// Everything is read into a local map and swapped in at the very end. The caller must look at
// `newer` and `damage` first: the session key and passing count may be filled in even when the
// decoders prove damaged.
CDMStoredNumbers::FileRead CDMStoredNumbers::FromFile(const std::string& bytes) {
    FileRead read;
    if (bytes.size() < 4) {
        read.damage = "only " + std::to_string(bytes.size()) + " bytes, too short for its version";
        return read;
    }
    CKXBuffer file(static_cast<DWORD>(bytes.size()));
    file.WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    file.Reset();
    DWORD version = 0;
    file >> version;
    // Tested before length and CRC, since a newer layout need not match either and should not be
    // called damaged.
    if (version > kFileVersion) {
        read.newer = true;
        return read;
    }
    if (bytes.size() < kHeaderSize + 4) {
        read.damage = "only " + std::to_string(bytes.size()) + " bytes, too short for its header";
        return read;
    }
    const size_t body = bytes.size() - 4;
    DWORD crc = 0;
    file.SetPosition(static_cast<DWORD>(body));
    file >> crc;
    const DWORD computed = CalculateCRC32(0, file.GetData(), static_cast<DWORD>(body));
    if (crc != computed) {
        read.damage = fmt::format("its CRC is {:08X}, its bytes give {:08X}", crc, computed);
        return read;
    }
    file.SetPosition(4);
    DWORD count = 0;
    file >> read.sessionKey >> read.passingCount >> count;
    std::map<DWORD, Numbering> decoders;
    size_t at = kHeaderSize;
    for (DWORD i = 0; i < count; ++i) {
        // `at` never passes `body`, so the unsigned subtraction cannot wrap.
        if (body - at < kDecoderHeadSize) {
            read.damage = std::to_string(count) + " decoders announced, " + std::to_string(i) + " there";
            return read;
        }
        DWORD decoder = 0;
        DWORD numbering = 0;
        DWORD runs = 0;
        file >> decoder >> numbering >> runs;
        at += kDecoderHeadSize;
        // Dividing avoids the overflow that multiplying a huge run count could bring; 20 bytes
        // left hold 2 runs, so 3 are refused.
        if ((body - at) / kRunSize < runs) {
            read.damage = std::to_string(runs) + " runs of decoder " + std::to_string(decoder) +
                          " announced, fewer there";
            return read;
        }
        Numbering& noted = decoders[decoder];
        noted.numbering = numbering;
        for (DWORD r = 0; r < runs; ++r) {
            DWORD first = 0;
            DWORD last = 0;
            file >> first >> last;
            if (first > last) {
                read.damage = "a run of decoder " + std::to_string(decoder) + " ends before it begins";
                return read;
            }
            noted.stored.InsertRange(first, last);
        }
        at += kRunSize * runs;
    }
    if (at != body) {
        read.damage = std::to_string(body - at) + " bytes after the last decoder";
        return read;
    }
    m_decoders.swap(decoders);
    return read;
}

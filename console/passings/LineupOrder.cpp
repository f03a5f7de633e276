/*
 * Builds a lineup from lap rows or result rows and works out its places, changes by hand and cell
 * contents, holding no state: every function works on what the caller passes in. Track order first
 * reduces the passings to the last counting one of each car, then numbers them, while race results
 * take their key from the position. UpdatePositions later fills in the place on the track, which
 * the picture compares with the key and the cell colour with the line.
 */
#include "console/passings/LineupOrder.h"

#include <algorithm>
#include <charconv>

#include "datamodel/LapRowWire.h"

namespace {

constexpr int kYellowNoCount = 3;
constexpr int kRed = 4;
constexpr COLORREF kGreen = RGB(0, 170, 0);
constexpr COLORREF kRedColour = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr size_t kCausedIndex = 9;

// The flag colour is a three-bit field within the flags, so shifted bits ending in binary 100 give
// 4, red, whatever lies above them.
int Colour(DWORD flags) {
    return static_cast<int>((flags >> SLapRowWire::kFlagStateShift) & 7);
}

void SortByKey(std::vector<SLineupEntry>& entries) {
    // The sort must be stable: results without a position column all carry the key -1 and have to
    // stay in row order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SLineupEntry& a, const SLineupEntry& b) { return a.key < b.key; });
}

}  // namespace

void CLineupOrder::AddEligible(std::vector<SLineupPassing>& rows, const SLineupPassing& row, bool allowRed,
                               const Test& shown) {
    if (row.competitor == QRV_NO_ID || !shown(row.competitor))
        return;
    if ((row.flags & SLapRowWire::kDeleted) != 0)
        return;
    const int colour = Colour(row.flags);
    // A refused passing returns before the erase below, so the car keeps its earlier counting one.
    if (colour == kYellowNoCount || (colour == kRed && !allowRed))
        return;
    const auto same = std::find_if(rows.begin(), rows.end(), [&](const SLineupPassing& held) {
        return held.competitor == row.competitor;
    });
    // Erasing and appending, rather than overwriting in place, keeps the vector in the order of
    // the last counting passings.
    if (same != rows.end())
        rows.erase(same);
    rows.push_back(row);
}

std::vector<SLineupEntry> CLineupOrder::TrackOrder(const std::vector<SLineupPassing>& rows, int lap,
                                                   const Test& shown, const Test& active) {
    std::vector<SLineupPassing> track;
    for (const SLineupPassing& row : rows)
        if (row.leadLap <= lap)
            AddEligible(track, row, false, shown);
    std::vector<SLineupEntry> entries;
    int key = 1;
    auto add = [&](const SLineupPassing& row) {
        if (active(row.competitor))
            entries.push_back({row.competitor, row.leadLap, row.laps, key, 0});
        // Counts inactive cars too: with the second of three cars inactive, the remaining keys are
        // 1 and 3.
        ++key;
    };
    for (const SLineupPassing& row : track)
        if (row.leadLap == lap)
            add(row);
    for (const SLineupPassing& row : track)
        if (row.leadLap != lap)
            add(row);
    SortByKey(entries);
    return entries;
}

std::vector<SLineupEntry> CLineupOrder::RaceResults(const std::vector<SLineupResult>& rows, const Test& ofRun,
                                                    const Test& active) {
    std::vector<SLineupEntry> entries;
    for (const SLineupResult& row : rows) {
        if (!ofRun(row.competitor) || !active(row.competitor))
            continue;
        // The reference is the first car kept, not the first row, so an inactive winner does not
        // set the leader's laps.
        const int leaderLaps = entries.empty() ? row.laps : entries.front().laps;
        entries.push_back({row.competitor, leaderLaps, row.laps, row.position, 0});
    }
    SortByKey(entries);
    return entries;
}

void CLineupOrder::UpdatePositions(std::vector<SLineupEntry>& entries,
                                   const std::vector<SLineupPassing>& current) {
    if (entries.empty())
        return;
    const auto head = std::find_if(current.begin(), current.end(), [&](const SLineupPassing& row) {
        return row.competitor == entries.front().competitor;
    });
    if (head == current.end())
        return;
    const size_t start = static_cast<size_t>(head - current.begin());
    int count = 1;
    // Walks once round the ring from the head. With C at the head and passings in the order A, B,
    // C, D, the places are C 1, D 2, A 3, B 4. Cars outside the lineup take no number, and entries
    // without a passing keep their old place.
    for (size_t n = 0; n < current.size(); ++n) {
        const SLineupPassing& row = current[(start + n) % current.size()];
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const SLineupEntry& e) {
            return e.competitor == row.competitor;
        });
        if (entry != entries.end())
            entry->position = count++;
    }
}

void CLineupOrder::Move(std::vector<SLineupEntry>& entries, size_t from, size_t to) {
    if (from >= entries.size() || to >= entries.size())
        return;
    // The target index applies after the erase: moving 1 to 3 in A B C D E gives A C D B E. The
    // other entries keep their keys, so a key may then occur twice.
    SLineupEntry moved = entries[from];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(from));
    moved.key = static_cast<int>(to) + 1;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

void CLineupOrder::SetToBack(std::vector<SLineupEntry>& entries, size_t index) {
    if (index >= entries.size())
        return;
    SLineupEntry moved = entries[index];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    entries.push_back(moved);
}

CLineupOrder::Picture CLineupOrder::PictureOf(const SLineupEntry& entry) {
    if (entry.key > entry.position)
        return Picture::kDown;
    return entry.key < entry.position ? Picture::kUp : Picture::kTick;
}

COLORREF CLineupOrder::CellColour(const SLineupEntry& entry, int line, int column) {
    // A place of 0 is not known yet and falls through to the lap colour below.
    if ((column == kNumber || column == kName) && entry.position != 0)
        return entry.position == line + 1 ? kGreen : kRedColour;
    return entry.laps == entry.leaderLaps ? kWhite : kSilver;
}

std::string CLineupOrder::CellText(const SLineupEntry& entry, int line, int column, const std::string& number,
                                   const std::string& name, const std::string& caused) {
    switch (column) {
        case kLine:
            return std::to_string(line + 1);
        case kNumber:
            return number;
        case kName:
            return name;
        case kCurrent:
            return entry.position == 0 ? "--" : std::to_string(entry.position);
        case kLaps:
            return entry.laps == kNoLaps ? std::string() : std::to_string(entry.laps);
        case kDiff:
            // A car with 20 laps behind a leader with 22 shows -2.
            return entry.leaderLaps == kNoLaps ? std::string()
                                               : std::to_string(entry.laps - entry.leaderLaps);
        case kCaused:
            return caused;
        default:
            return {};
    }
}

int CLineupOrder::CausedCount(const std::vector<std::string>& additional) {
    if (additional.size() <= kCausedIndex)
        return 0;
    const std::string& text = additional[kCausedIndex];
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // Leading digits are enough, so "3x" counts as 3; empty text or a number too large for int
    // gives 0.
    return error == std::errc() ? count : 0;
}

int CLineupOrder::CausedChange(int count, bool add) {
    if (add)
        return count + 1;
    return count > 0 ? count - 1 : -1;
}

/*
 * Copies offered passings into plain rows and works out from them what the list shows: texts,
 * colours, pictures and column widths. Rebuild replaces the rows and remembers the run's name,
 * which CellText and ColumnWidths use later. No row keeps a pointer to its passing, so rows stay
 * readable after the passing is gone, and Find leads back from a row to the live object.
 */
#include "console/timing/sides/RestoreRows.h"

#include <algorithm>
#include <ctime>

#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "datamodel/BasePassing.h"
#include "kernel/Format.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLightGrey = RGB(240, 240, 240);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kBlue = RGB(0, 0, 255);

bool IsPhotocell(BYTE kind) {
    return kind == kPassingKindPhotocell1 || kind == kPassingKindPhotocell2;
}

// Civil date of a day count since 1970 (proleptic Gregorian).
void CivilFromDays(INT64 days, int& year, unsigned& month, unsigned& day) {
    // Counts from 1 March of year 0, so that a leap day falls at the end of a counted year. Day 0
    // becomes 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of that year,
    // which comes out as 1 January 1970.
    days += 719468;
    // Rounds down for negative counts too. For -1 it gives era -1, where plain division gives 0
    // and the unsigned day of the era would wrap to a huge number.
    const INT64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 0 is March and 10 is January; January and February belong to
    // the next calendar year, hence the 1 added below.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<INT64>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void CRestoreRows::Rebuild(const std::vector<std::unique_ptr<CBasePassing>>& offered,
                           const std::string& runName, QRVTIME timingStart, const NumberingOf& numberingOf) {
    m_rows.clear();
    m_rows.reserve(offered.size());
    m_runName = runName;
    for (const auto& passing : offered) {
        // Skipped entries make row numbers differ from positions in offered, so a row number must
        // not be used to index that vector.
        if (passing == nullptr)
            continue;
        Row row = Copy(*passing);
        row.numbering = numberingOf ? numberingOf(passing.get()) : kNoNumbering;
        // Marked only when a run is named and its start is known. With a start of 1000, a passing
        // at 999 is marked and one at exactly 1000 is not.
        row.beforeRun = !runName.empty() && timingStart != QRVTIME_NONE && row.timeOfDay < timingStart;
        m_rows.push_back(row);
    }
}

CRestoreRows::Row CRestoreRows::Copy(const CBasePassing& passing) {
    Row row;
    row.decoderId = passing.GetDecoderID();
    row.passingNr = passing.GetDecoderPassingNr();
    row.timeOfDay = passing.GetTimeOfDay();
    row.transponder = passing.GetTransponderNr(false);
    row.hits = passing.GetHits();
    row.strength = passing.GetStrength();
    row.noise = passing.GetNoise();
    row.kind = passing.GetKind();
    row.deleted = passing.IsDeleted();
    row.invalid = passing.IsInvalid();
    row.marked = (passing.GetStatus() & 0x01) != 0;
    return row;
}

const char* CRestoreRows::HeaderKey(int column) {
    static const char* const kKeys[kColumnCount] = {
        "lgHeader_Restore_Passing_Time", "lgHeader_Restore_Date", "lgHeader_Restore_Transponder",
        "lgHeader_Restore_ID",           "lgHeader_Restore_Hits", "lgHeader_Restore_Strength",
        "lgHeader_Restore_Noise",        "lgHeader_Restore_Run"};
    return column >= 0 && column < kColumnCount ? kKeys[column] : "";
}

std::string CRestoreRows::CellText(const Row& row, int column) const {
    switch (column) {
        case kTime:
            return TimeToString(row.timeOfDay, true, 3);
        case kDate: {
            // The time is in microseconds, and both divisions are corrected to round down, as C++
            // rounds towards zero. For -1 the seconds become -1 and the days -1, which is 31
            // December 1969; without the corrections it would show 1 January 1970.
            INT64 seconds = row.timeOfDay / 1000000;
            if (row.timeOfDay < 0 && row.timeOfDay % 1000000 != 0)
                --seconds;
            INT64 days = seconds / 86400;
            if (seconds < 0 && seconds % 86400 != 0)
                --days;
            int year = 0;
            unsigned month = 0;
            unsigned day = 0;
            CivilFromDays(days, year, month, day);
            std::tm parts{};
            // std::tm counts years from 1900 and months from 0.
            parts.tm_year = year - 1900;
            parts.tm_mon = static_cast<int>(month) - 1;
            parts.tm_mday = static_cast<int>(day);
            return languagelocale::FormatShortDate(parts);
        }
        case kTransponder:
            return row.transponder == QRV_NO_ID ? CProgramContext::Translate("lgLabel_Unassigned")
                                                : TransponderToString(row.transponder);
        case kNumber:
            return std::to_string(static_cast<int>(row.passingNr));
        case kHits:
            return std::to_string(row.hits);
        case kStrength:
            return std::to_string(row.strength);
        case kNoise:
            return std::to_string(row.noise);
        case kRun:
            return row.beforeRun ? CProgramContext::Translate("lgLabel_Restore_In_No_Run") : m_runName;
        default:
            return {};
    }
}

// Returns an index into the picture strip, or -1 for none. In the number column later tests win: a
// photocell passing that is both invalid and deleted shows the deleted picture.
int CRestoreRows::CellPicture(const Row& row, int column) {
    if (column == kTransponder)
        return row.kind == kPassingKindManual ? kManualPicture : -1;
    if (column != kNumber)
        return -1;
    int picture = -1;
    if (IsPhotocell(row.kind))
        picture = kPhotocellPicture;
    if (row.invalid)
        picture = kInvalidPicture;
    if (row.deleted)
        picture = kDeletedPicture;
    return picture;
}

// Rules are applied in order and later ones override earlier ones. A deleted photocell passing is
// red on silver, not grey on yellow, and if it is also marked its hits cell alone turns black on
// red.
CRestoreRows::Colours CRestoreRows::CellColours(const Row& row, int column) {
    Colours colours{kBlack, column == kTime ? kLightGrey : kWhite};
    if (IsPhotocell(row.kind) && column != kTime)
        colours = {kGrey, kYellow};
    if (row.deleted)
        colours = {kRed, kSilver};
    // A passing the run being timed does not take: its whole row grey.
    if (row.beforeRun && !row.deleted)
        colours.text = kGrey;
    if (column == kHits) {
        if (row.marked)
            colours = {kBlack, kRed};
        else if (row.transponder >= kLetteredTransponder)
            colours.text = kBlue;
    }
    return colours;
}

// Decoder, numbering and passing number must all match; the first match is returned, or null when
// the passing is no longer offered. Without a numbering function kNoNumbering is compared, so rows
// built with real numberings are not found that way.
const CBasePassing* CRestoreRows::Find(const std::vector<std::unique_ptr<CBasePassing>>& offered,
                                       const Row& row, const NumberingOf& numberingOf) {
    for (const auto& passing : offered)
        if (passing != nullptr && passing->GetDecoderID() == row.decoderId &&
            passing->GetDecoderPassingNr() == row.passingNr &&
            (numberingOf ? numberingOf(passing.get()) : kNoNumbering) == row.numbering)
            return passing.get();
    return nullptr;
}

// A column is as wide as the widest of its caption and cells, with picture added only for cells
// that show one.
std::array<int, CRestoreRows::kColumnCount> CRestoreRows::ColumnWidths(
    const std::array<int, kColumnCount>& captions, const std::function<int(const std::string&)>& measure,
    int picture, int available) const {
    std::array<int, kColumnCount> widths{};
    for (int column = 0; column < kColumnCount; ++column) {
        int need = captions[static_cast<size_t>(column)];
        // A run being timed is named even before a passing is offered: the status line names it.
        if (column == kRun && !m_runName.empty())
            need = std::max(need, measure(m_runName));
        for (const Row& row : m_rows)
            need = std::max(need,
                            measure(CellText(row, column)) + (CellPicture(row, column) >= 0 ? picture : 0));
        widths[static_cast<size_t>(column)] = need;
    }
    int others = 0;
    for (int column = 0; column < kRun; ++column)
        others += widths[static_cast<size_t>(column)];
    // Relies on kRun being the last column, as the loop sums those before it. With the others at
    // 300 and a need of 60, an available width of 400 gives 100, while 0 leaves the 60.
    widths[kRun] = std::max(widths[kRun], available - others);
    return widths;
}

// Columns totalling 700 in a room of 620 need 80 more; a spare of 50 limits that to 50. Columns
// that fit, or a negative spare, give 0, so the window never falls below its own size.
int CRestoreRows::WindowGrowth(const std::array<int, kColumnCount>& widths, int listRoom, int spare) {
    int total = 0;
    for (int width : widths)
        total += width;
    return std::max(0, std::min(total - listRoom, spare));
}

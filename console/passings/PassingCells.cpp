/*
 * Turns one lap row into the texts, picture and colours of a line in the passings list.
 * SPassingFacts::Read first copies what is needed out of the row, its competitor and the client's
 * transponder translations; the cell functions then work from that copy, the run's facts and the
 * best lap times, without going back to the client. Deleted rows and flag rows are handled ahead
 * of ordinary passings, because they replace the usual column rules for the whole line or most of
 * it.
 */
#include "console/passings/PassingCells.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "client/RMComm.h"
#include "client/RMLapViewRow.h"
#include "common/LanguageLocale.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseTxTranslation.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "kernel/RecordTime.h"

namespace {

constexpr COLORREF kBlackInk = RGB(0, 0, 0);
constexpr COLORREF kWhiteInk = RGB(255, 255, 255);
constexpr COLORREF kGreyInk = RGB(128, 128, 128);
constexpr COLORREF kSilverInk = RGB(192, 192, 192);
constexpr COLORREF kRedInk = RGB(255, 0, 0);
constexpr COLORREF kYellowInk = RGB(255, 255, 0);
constexpr COLORREF kBlueInk = RGB(0, 0, 255);
constexpr COLORREF kPurpleInk = RGB(128, 0, 128);
constexpr COLORREF kBandInk = RGB(220, 220, 220);

// Masks for single bits of the row's flags; Colours() and Text() test them one by one, so several
// may be set on the same passing.
constexpr DWORD kMarkBit8 = 0x0100;
constexpr DWORD kMarkBit9 = 0x0200;
constexpr DWORD kMarkBit10 = 0x0400;
constexpr DWORD kInvalid = 0x0002;
constexpr DWORD kInPit = 0x0800;

// Indexed directly by the column number, so the entries must stay in the order of the column
// constants. The order on screen is a separate matter, given by DefaultOrder().
const std::array<CPassingCells::SColumn, CPassingCells::kColumnCount> kColumns = {{
    {"#", false, 50, "00000"},
    // A field of thousands has four-digit numbers; the name column gives up the room they take.
    {"lgHeader_No", true, 35, "0000"},
    {"lgHeader_Name", false, 80, nullptr},
    {"lgHeader_Laps", true, 40, nullptr},
    {"lgHeader_Lead", true, 40, nullptr},
    {"lgHeader_Laptime", true, 70, "00:00.000"},
    {"lgHeader_Spd", true, 50, "000.000"},
    {"lgHeader_ElapsedTm", true, 80, "0:00:00.000"},
    {"lgHeader_TimeOfDay", true, 80, "00:00:00.000"},
    {"lgHeader_Hits", true, 50, nullptr},
    {"lgHeader_Strength", true, 50, nullptr},
    {"lgHeader_Noise", true, 50, nullptr},
    {"lgHeader_PhTime", true, 70, "0:00:00.000"},
    {"lgHeader_Car_Transponders", true, 70, "Z-00000"},
}};

std::string Duration(QRVTIME time) {
    return TimeToString(time, true, 3);
}

std::string Clock(QRVTIME time) {
    return TimeToString(time, false, 3);
}

// Times are in microseconds, and dividing by this gives a whole day number that can be compared
// with the run's day.
constexpr INT64 kDayMicroseconds = 86'400'000'000;

// The time of day, after its date when that is not the run's day.
std::string Clock(QRVTIME time, INT64 runDay) {
    // Without a usable time or run day there is nothing to compare, so the time of day stands
    // alone, as it does on the run's own day.
    if (time == QRVTIME_NONE || time < 0 || runDay < 0 || time / kDayMicroseconds == runDay)
        return Clock(time);
    // Capped before the cast, since a larger count of seconds would wrap round in 32 bits and give
    // a wrong date.
    const auto seconds = static_cast<DWORD>(std::min<INT64>(time / 1'000'000, 0xFFFFFFFF));
    const std::optional<std::tm> date = recordtime::BreakDown(seconds);
    if (!date)
        return Clock(time);
    // The remainder is the time within the day: 90,000,000,000 is day 1 with 3,600,000,000 left
    // over, one hour past midnight.
    return languagelocale::FormatShortDate(*date) + " " + Clock(time % kDayMicroseconds);
}

// The number column's colours of the flag in force (or of a flag row).
void FlagColours(const SPassingFacts& row, COLORREF& background, COLORREF& text) {
    // The kind of flag decides first, and only a colour flag goes on to the second switch. A kind
    // or colour not listed leaves both references untouched, so the caller must have set them
    // beforehand.
    switch (row.FlagKind()) {
        case CPassingCells::kWhiteFlag:
            background = kWhiteInk;
            text = kBlackInk;
            return;
        case CPassingCells::kFinish:
            background = kBlackInk;
            text = kWhiteInk;
            return;
        case CPassingCells::kStop:
            background = kGreyInk;
            text = kWhiteInk;
            return;
        case CPassingCells::kColourFlag:
            break;
        default:
            return;
    }
    switch (row.FlagColour()) {
        case CPassingCells::kWarmUp:
            background = kPurpleInk;
            text = kWhiteInk;
            break;
        case CPassingCells::kGreen:
            background = RGB(0, 170, 0);
            text = kBlackInk;
            break;
        case CPassingCells::kYellow:
            background = kYellowInk;
            text = kBlackInk;
            break;
        case CPassingCells::kYellowNoCount:
            background = RGB(255, 214, 47);
            text = kBlackInk;
            break;
        case CPassingCells::kRed:
            background = kRedInk;
            text = kBlackInk;
            break;
        default:
            break;
    }
}

}  // namespace

// Fields without a source keep their defaults: the lap limit when the row has no competitor, the
// translation when the passing is not from a transponder, no client is given or no entry is found.
SPassingFacts SPassingFacts::Read(const CRMLapViewRow& row, CRMComm* client) {
    QRV_TRY {
        SPassingFacts facts;
        facts.id = row.GetID();
        facts.flags = row.GetFlags();
        facts.competitorId = row.GetCompetitorID();
        facts.unrelated = row.IsUnrelated();
        if (const CBaseCompetitor* competitor = row.GetCompetitor())
            facts.lapLimit = competitor->GetMinimumLapTime();
        facts.number = row.GetNumber();
        facts.name = row.GetName();
        facts.laps = row.GetLap();
        facts.leaderLap = row.GetLeaderLap();
        facts.lapTime = row.GetLapTime();
        facts.passingTime = row.GetPassingTime();
        facts.elapsedTime = row.GetElapsedTime();
        facts.photocellTime = row.GetPhotocellTime();
        facts.hits = row.GetHits();
        facts.strength = row.GetStrength();
        facts.noise = row.GetNoise();
        facts.transponder = row.GetTransponder();
        if (facts.Kind() == kTransponder && client != nullptr)
            if (const CBaseTxTranslation* translation = client->TxTranslationFind(facts.transponder)) {
                facts.translated = true;
                facts.translation = translation->GetShortNumber();
            }
        return facts;
    }
    QRV_CATCH("SPassingFacts::Read()")
}

const CPassingCells::SColumn& CPassingCells::GetColumn(int column) {
    // The index is not checked here; the caller must pass a column from 0 to below kColumnCount.
    return kColumns[static_cast<std::size_t>(column)];
}

std::vector<int> CPassingCells::DefaultOrder() {
    // Names each column once, with lap time and time of day moved ahead of the lead lap compared
    // with the column table.
    return {kRowNumber, kNumber,  kName, kLaps,     kLapTime, kTimeOfDay,     kLead,
            kSpeed,     kElapsed, kHits, kStrength, kNoise,   kPhotocellTime, kTransponder};
}

std::string CPassingCells::Speed(double trackLength, QRVTIME lapTime) {
    // Without a track length or a lap time the cell stays empty instead of showing a zero speed.
    if (trackLength <= 0 || lapTime == QRVTIME_NONE)
        return {};
    // An hour has 3,600,000,000 microseconds. A lap of 90,000,000 is 0.025 hours, so a track
    // length of 2.5 gives "100.000", in the length's unit per hour.
    const double hours = static_cast<double>(lapTime) / 3'600'000'000.0;
    // Stops a lap time of zero, which would divide by zero, and negative ones.
    if (!(hours > 0))
        return {};
    char text[64];
    std::snprintf(text, sizeof(text), "%0.3lf", trackLength / hours);
    return text;
}

std::string CPassingCells::Text(const SPassingFacts& row, int column, int index,
                                const SPassingRunFacts& run) {
    QRV_TRY {
        if (column == kRowNumber)
            return std::to_string(static_cast<long>(index) + 1);
        if (row.IsFlagRow()) {
            // A flag row has no car, so the columns about laps, speed and signal stay blank.
            switch (column) {
                case kName:
                    return row.name;
                case kElapsed:
                    return Duration(row.elapsedTime);
                case kTimeOfDay:
                    return Clock(row.passingTime, run.day);
                default:
                    return {};
            }
        }
        const bool transponder = row.Kind() == SPassingFacts::kTransponder;
        switch (column) {
            case kNumber:
                return row.number;
            case kName:
                return row.name;
            case kLaps:
                // A passing in the pit is marked in front of its laps, for example "P 12".
                return ((row.flags & kInPit) != 0 ? "P " : "") + std::to_string(row.laps);
            case kLead:
                return std::to_string(row.leaderLap);
            case kLapTime:
                return Duration(row.lapTime);
            case kSpeed:
                return Speed(run.trackLength, row.lapTime);
            case kElapsed:
                // Time under a red flag does not count.
                return Duration(row.FlagColour() == kRed ? QRVTIME_NONE : row.elapsedTime);
            case kTimeOfDay:
                return Clock(row.passingTime, run.day);
            case kHits:
                // Hits and strength are shown for transponder passings only; other kinds get a
                // blank cell rather than a number.
                return transponder ? std::to_string(row.hits) : std::string();
            case kStrength:
                return transponder ? std::to_string(row.strength) : std::string();
            case kNoise:
                return std::to_string(row.noise);
            case kPhotocellTime:
                return Duration(row.photocellTime);
            case kTransponder:
                if (!transponder)
                    return {};
                // The short number from the translation takes precedence over the transponder's
                // own number.
                return row.translated ? row.translation : TransponderToString(row.transponder);
            default:
                return {};
        }
    }
    QRV_CATCH("CPassingCells::Text()")
}

int CPassingCells::RowPicture(const SPassingFacts& row) {
    // Deletion is tested first, so a deleted flag row or manual passing shows the deleted picture.
    if (row.IsDeleted())
        return kDeletedPicture;
    if (row.IsFlagRow())
        return kNoPicture;
    if (row.Kind() == SPassingFacts::kManual)
        return kManualPicture;
    if (row.Kind() == 1 || row.Kind() == 2)
        return kPhotocellPicture;
    return kNoPicture;
}

// Works in layers: defaults for the line, then greying for passings that do not count, then the
// rule of the single column, which may override either colour. Both references are set on every
// path.
void CPassingCells::Colours(const SPassingFacts& row, int column, const SPassingRunFacts& run,
                            const std::map<DWORD, QRVTIME>& best, COLORREF& background, COLORREF& text) {
    if (row.IsDeleted()) {
        background = kSilverInk;
        text = kRedInk;
        return;
    }
    text = kBlackInk;
    // In a race, rows with an odd leader lap get the band, so lap 7 is shaded and lap 8 is white,
    // which separates the laps visually.
    background = run.runType == kRaceRun && (row.leaderLap & 1) != 0 ? kBandInk : kWhiteInk;
    const int colour = row.FlagColour();
    // Plain yellow is greyed only when the run's flags do not say that yellow laps count. The
    // white background also removes the race band.
    if (colour == kRed || colour == kYellowNoCount || row.FlagKind() == kStop ||
        (colour == kYellow && (run.runFlags & kRunFlagYellowCounts) == 0)) {
        text = kGreyInk;
        background = kWhiteInk;
    }
    // Every cell of a flag row takes the number column's rule, which paints the flag's colours
    // across the whole line.
    if (row.IsFlagRow())
        column = kRowNumber;
    const bool transponder = row.Kind() == SPassingFacts::kTransponder;
    switch (column) {
        case kRowNumber:
            FlagColours(row, background, text);
            break;
        case kNumber:
            if ((row.flags & kMarkBit8) != 0)
                background = kRedInk;
            break;
        case kName:
            if (row.unrelated)
                text = kRedInk;
            break;
        case kLaps:
        case kLead:
            if ((row.flags & kInPit) != 0) {
                background = kBlueInk;
                text = kWhiteInk;
            }
            break;
        case kLapTime: {
            // The cases run from strongest to weakest: an invalid lap is not tested against the
            // limit or the best time, and a lap below the limit is not shown as a best one.
            if ((row.flags & kInvalid) != 0) {
                background = kSilverInk;
                text = kRedInk;
                break;
            }
            if (row.lapTime == QRVTIME_NONE)
                break;
            // A limit of 0 means none is set. The limit itself is still allowed, as only a shorter
            // lap turns red.
            if (row.competitorId != QRV_NO_ID && row.lapLimit != 0 && row.lapTime < row.lapLimit) {
                background = kRedInk;
                text = kWhiteInk;
                break;
            }
            // The best time is matched by value, so each lap of the car that equals it turns
            // purple. A car without an entry keeps the line's colours.
            const auto found = best.find(row.competitorId);
            if (found != best.end() && found->second == row.lapTime) {
                background = kPurpleInk;
                text = kWhiteInk;
            }
            break;
        }
        case kHits:
            if (transponder && row.hits < kLowHits)
                background = kYellowInk;
            break;
        case kStrength:
            // Bit 10 outranks bit 9: with both set, the cell is red.
            if ((row.flags & kMarkBit10) != 0)
                background = kRedInk;
            else if ((row.flags & kMarkBit9) != 0)
                background = kYellowInk;
            break;
        case kTransponder:
            if (transponder && row.translated)
                text = kBlueInk;
            break;
        default:
            break;
    }
}

std::string CPassingCells::InfoTip(const std::vector<std::string>& captions,
                                   const std::vector<std::string>& texts) {
    std::string tip;
    // Captions and texts are paired by index up to the end of the shorter list. Empty texts are
    // skipped with their captions, so "No" and "Name" with "12" and an empty text give a single
    // line for "No". Each line, the last included, ends with a line break.
    for (std::size_t i = 0; i < captions.size() && i < texts.size(); ++i)
        if (!texts[i].empty())
            tip += captions[i] + ":\t\t" + texts[i] + "\r\n";
    return tip;
}

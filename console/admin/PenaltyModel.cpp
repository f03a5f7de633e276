/*
 * Turns a competitor's stored corrections and its result row into the values to show, and turns
 * edited values back into corrections to store. Of and Show prepare the values, the Read functions
 * take typed text, and Commit forms the differences again. The text functions write a correction
 * with its sign, in brackets for the one form and bare for the other. The functions hold no state
 * between calls; the queue keeps its ids in the order they were added.
 */
#include "console/admin/PenaltyModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/LanguageLocale.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace PenaltyModel {

namespace {

// The no-time marker must not enter a subtraction as if it were a time, so it counts as 0 on both
// sides.
INT64 TimeOrZero(INT64 value) {
    return value == QRVTIME_NONE ? 0 : value;
}

std::string None() {
    return CProgramContext::Translate("lgLabel_NoCorrection");
}

// Points whole, with the decimal separator of the console's language (the stored value keeps
// its point): "%g" cut them to six digits.
std::string ShownPoints(double value) {
    return languagelocale::ShowDecimals(PointsToWholeString(value));
}

}  // namespace

Corrections Of(const CBaseCompetitor& competitor) {
    Corrections corrections;
    corrections.totalTime = competitor.GetTotalTimeCorrection();
    corrections.bestLap = competitor.GetBestLapTimeCorrection();
    corrections.laps = competitor.GetLapsCorrection();
    corrections.points = competitor.GetPointsCorrection();
    corrections.position = competitor.GetPositionCorrection();
    corrections.comment = competitor.GetComment();
    return corrections;
}

bool PositionAllowed(WORD runFlags) {
    return (runFlags & kRunFlagHasData) != 0 && (runFlags & kRunFlagRunning) == 0;
}

// With a row total of 65000 and a stored correction of 5000, the corrected total is 65000 and the
// uncorrected one 60000.
Shown Show(const RowValues& row, const Corrections& stored) {
    Shown shown;
    shown.totalCorrected = TimeOrZero(row.totalTime);
    shown.totalUncorrected = shown.totalCorrected - TimeOrZero(stored.totalTime);
    // 65535 is the row's marker for no laps and is shown as 0.
    shown.lapsCorrected = row.laps == 65535 ? 0 : row.laps;
    shown.lapsUncorrected = shown.lapsCorrected - stored.laps;
    shown.bestCorrected = TimeOrZero(row.bestLap);
    shown.bestUncorrected = shown.bestCorrected - TimeOrZero(stored.bestLap);
    shown.positionAllowed = PositionAllowed(row.runFlags);
    // Where the position cannot be corrected the box stays unchecked whatever is stored; Commit
    // then gets the stored position as its own argument and keeps it.
    const int storedPosition = shown.positionAllowed ? stored.position : 0;
    shown.positionChecked = storedPosition != 0;
    shown.position = row.position == -1 ? 0 : row.position;
    // At least 1, so the range of positions is not empty when the view has no rows.
    shown.positionMaximum = std::max(1, row.rowCount);
    shown.pointsCorrected = row.points == -1.0 ? 0.0 : row.points;
    shown.pointsUncorrected = shown.pointsCorrected - stored.points;
    shown.comment = stored.comment;
    return shown;
}

std::string LapsCorrectionText(int difference) {
    if (difference > 0)
        return "(+" + std::to_string(difference) + ")";
    // Widened to 64 bits before the negation, because the smallest int has no positive
    // counterpart.
    if (difference < 0)
        return "(-" + std::to_string(-static_cast<INT64>(difference)) + ")";
    return None();
}

std::string PointsCorrectionText(double difference) {
    // Differences of doubles can leave a tiny remainder, so anything within 0.0001 of zero reads
    // as no correction: 0.00005 does, 1.5 does not.
    if (difference > 0.0001)
        return "(+" + ShownPoints(difference) + ")";
    if (difference < -0.0001)
        return "(-" + ShownPoints(-difference) + ")";
    return None();
}

// The dash stands only between a number and a name; a name after a blank number follows the lead
// with a space. Spaces and tabs alone count as blank.
std::string HeadLine(const std::string& lead, const std::string& number, const std::string& name) {
    const auto blank = [](const std::string& text) {
        return text.find_first_not_of(" \t") == std::string::npos;
    };
    std::string line = lead;
    if (!blank(number))
        line += " " + number;
    if (!blank(name))
        line += (blank(number) ? " " : " - ") + name;
    return line;
}

std::string PointsText(double value) {
    return ShownPoints(value);
}

// Reading stops at the first character that is no digit, so "12a" gives 12.
int ReadInteger(const std::string& text) {
    return std::atoi(text.c_str());
}
double ReadNumber(const std::string& text) {
    double value = 0;
    return TypedToDouble(text, value) ? value : 0.0;
}

bool IsNumber(const std::string& text) {
    double value = 0;
    return text.find_first_not_of(" \t") == std::string::npos || TypedToDouble(text, value);
}

// Uncorrected 10 laps edited to 8 give a correction of -2.
Corrections Commit(const Edited& edited, int storedPosition) {
    Corrections corrections;
    corrections.comment = edited.comment;
    corrections.totalTime = edited.totalCorrected - edited.totalUncorrected;
    corrections.laps = edited.lapsCorrected - edited.lapsUncorrected;
    corrections.bestLap = edited.bestCorrected - edited.bestUncorrected;
    // The position is stored as the place itself, not as a difference; an unchecked box or a 0
    // clears it.
    if (edited.positionAllowed)
        corrections.position = edited.positionChecked && edited.position != 0 ? edited.position : 0;
    else
        corrections.position = storedPosition;
    corrections.points = edited.pointsCorrected - edited.pointsUncorrected;
    return corrections;
}

bool HasPenalty(const Corrections& c) {
    return TimeOrZero(c.totalTime) != 0 || TimeOrZero(c.bestLap) != 0 || c.laps != 0 || c.points != 0.0 ||
           c.position != 0;
}

std::string IntegerForm(int correction) {
    if (correction > 0)
        return "+" + std::to_string(correction);
    if (correction < 0)
        return "-" + std::to_string(-static_cast<INT64>(correction));
    return None();
}

// Unlike IntegerForm, a negative value is written without a sign: 3 reads "+3" and -3 reads "3".
std::string PositionForm(int correction) {
    if (correction > 0)
        return "+" + std::to_string(correction);
    if (correction < 0)
        return std::to_string(-static_cast<INT64>(correction));
    return None();
}

std::string PointsForm(double correction) {
    if (correction > 0.0001)
        return "+" + ShownPoints(correction);
    if (correction < -0.0001)
        return "-" + ShownPoints(-correction);
    return None();
}

// "A12" gives 12, "007" gives 7, and a text without digits gives 0 and so sorts first.
int NumberKey(const std::string& number) {
    constexpr int kLargest = 999999999;
    int key = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            continue;
        const int digit = c - '0';
        // The test comes before the multiplication so that it cannot overflow. 99999999 followed
        // by 9 still fits as 999999999; 123456789 followed by 0 becomes kLargest, and further
        // digits leave it there.
        key = key > (kLargest - digit) / 10 ? kLargest : key * 10 + digit;
    }
    return key;
}

void SortCars(std::vector<Car>& cars) {
    std::sort(cars.begin(), cars.end(), [](const Car& a, const Car& b) {
        const int ka = NumberKey(a.number);
        const int kb = NumberKey(b.number);
        // "7" and "07" share the key 7; the id then decides, because std::sort does not keep the
        // order of equal elements.
        return ka != kb ? ka < kb : a.id < b.id;
    });
}

}  // namespace PenaltyModel

// The sign is written here and a negative difference is negated before formatting, so both
// directions share one time format.
std::string PenaltyModel::TimeCorrectionText(INT64 difference) {
    QRV_TRY {
        if (difference > 0)
            return "(+" + TimeToString(difference, false, 3) + ")";
        if (difference < 0)
            return "(-" + TimeToString(-difference, false, 3) + ")";
        return None();
    }
    QRV_CATCH("PenaltyModel::TimeCorrectionText()")
}

std::string PenaltyModel::TimeForm(INT64 correction) {
    QRV_TRY {
        if (correction > 0)
            return "+" + TimeToString(correction, false, 3);
        if (correction < 0)
            return "-" + TimeToString(-correction, false, 3);
        return None();
    }
    QRV_CATCH("PenaltyModel::TimeForm()")
}

// An id that is queued already keeps its place; adding it again does not move it to the end.
void CPenaltyQueue::Add(DWORD id) {
    if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end())
        m_ids.push_back(id);
}

void CPenaltyQueue::Pop() {
    if (!m_ids.empty())
        m_ids.erase(m_ids.begin());
}

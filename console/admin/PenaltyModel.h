// PenaltyModel: what the correction dialog and the penalties overview decide, without a window.
//
// The server computes every result with the stored corrections, so the result view shows
// corrected values; the correction dialog derives the uncorrected value by subtracting the stored
// correction, lets the operator edit the corrected one, and stores the difference again (an edit
// replaces a correction, never adds to it). The overview lists competitors that carry a
// correction, as signed texts, and offers every competitor of the run by its number.
//
// CPenaltyQueue is the correction dialog's queue of competitor ids (each once; the head shown).
//
// Threads: none of its own; plain values only.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseCompetitor;

namespace PenaltyModel {

// The stored corrections of a competitor.
struct Corrections {
    INT64 totalTime = 0;
    INT64 bestLap = 0;
    int laps = 0;
    double points = 0.0;
    int position = 0;
    std::string comment;
};
Corrections Of(const CBaseCompetitor& competitor);

// What the view shows for the competitor's row and what the run allows.
struct RowValues {
    INT64 totalTime = QRVTIME_NONE;
    int laps = 65535;
    INT64 bestLap = QRVTIME_NONE;
    int position = -1;
    // CBaseCompetitor::GetPoints (points with their correction); -1 for none.
    double points = -1.0;
    int rowCount = 0;
    WORD runFlags = 0;
};

// The values the dialog shows.
struct Shown {
    INT64 totalUncorrected = 0, totalCorrected = 0;
    int lapsUncorrected = 0, lapsCorrected = 0;
    INT64 bestUncorrected = 0, bestCorrected = 0;
    double pointsUncorrected = 0.0, pointsCorrected = 0.0;
    // The position may be corrected only in a run with results that is not being timed.
    bool positionAllowed = false;
    bool positionChecked = false;
    int position = 0;
    int positionMaximum = 1;
    std::string comment;
};
bool PositionAllowed(WORD runFlags);
Shown Show(const RowValues& row, const Corrections& stored);

// The texts of the correction column of the dialog ("(+0:00:05.000)", "(-2)", "(+1.5)", or the
// no-correction text).
std::string TimeCorrectionText(INT64 difference);
std::string LapsCorrectionText(int difference);
std::string PointsCorrectionText(double difference);
// The dialog's head line: "<lead> <number> - <name>", leaving out a part that is blank and its
// dash, so a competitor without a name reads "Correct Results for 2".
std::string HeadLine(const std::string& lead, const std::string& number, const std::string& name);
// A points value as the edits show it ("%g" with a fraction, else whole).
std::string PointsText(double value);
// Integers and numbers typed into the edits; text that is no number reads 0. Numbers take a point
// or the user's decimal separator; the dialog refuses points that are no number (IsNumber).
int ReadInteger(const std::string& text);
double ReadNumber(const std::string& text);
// Whether a typed number can be taken as it stands; blank counts 0.
bool IsNumber(const std::string& text);

// What the operator left in the controls.
struct Edited {
    INT64 totalUncorrected = 0, totalCorrected = 0;
    int lapsUncorrected = 0, lapsCorrected = 0;
    INT64 bestUncorrected = 0, bestCorrected = 0;
    double pointsUncorrected = 0.0, pointsCorrected = 0.0;
    bool positionAllowed = false;
    bool positionChecked = false;
    int position = 0;
    std::string comment;
};
// The corrections to store. A position correction the dialog could not offer (the run is being
// timed or has no results) is kept as stored rather than dropped.
Corrections Commit(const Edited& edited, int storedPosition);

// ---- the overview ----
// A correction other than a comment alone; "no time" counts as none.
bool HasPenalty(const Corrections& corrections);
std::string TimeForm(INT64 correction);
std::string IntegerForm(int correction);
std::string PositionForm(int correction);
std::string PointsForm(double correction);
// The digits of a number text read as one number, other characters skipped; at most nine digits
// count and the key saturates, so long texts never overflow.
int NumberKey(const std::string& number);
// By number key, then by id.
struct Car {
    DWORD id = 0;
    std::string number;
    std::string name;
};
void SortCars(std::vector<Car>& cars);

}  // namespace PenaltyModel

class CPenaltyQueue {
public:
    // Appends unless the id is already queued.
    void Add(DWORD id);
    bool IsEmpty() const { return m_ids.empty(); }
    size_t Size() const { return m_ids.size(); }
    DWORD Head() const { return m_ids.empty() ? 0xFFFFFFFF : m_ids.front(); }
    void Pop();
    void Clear() { m_ids.clear(); }
    const std::vector<DWORD>& GetIDs() const { return m_ids; }

private:
    std::vector<DWORD> m_ids;
};

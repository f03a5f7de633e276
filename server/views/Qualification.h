// The classification of a result view's rows: which rows are classified (row group 1) and which
// are not (group 0), and the title of group 0, which tells the rule in words.
//
// The rule is the run's named parameter "type":
//   "bestlaptime"       best lap at most percentage % of the leader's best lap
//   "bestlaptime_topx"  best lap at most percentage % of the average best lap of the first
//                       "topx" rows (rows without a best lap are left out of the average)
//   "minbestlaptime"    best lap at most "time" (microseconds)
//   "laps"              at least percentage % of the leader's laps, rounded up
//   "lapsdown"          the same, rounded down
//   "minlaps"           at least "minlaps" laps
//   "position"          position below "maxpos"
// Any other value (or none) classifies nobody by rule. After the rule, the trailing rows whose
// competitors did not finish and are placed at the bottom (3), did not start (4) or are
// disqualified and placed at the bottom (5) go to group 0.
//
// The base wording of group 0 is the translation of the default run's "ClassifiedText", or of
// "lgLabel_NotClassified" when that is empty; the rule adds its threshold in brackets. Texts are
// built without a length limit.
//
// Threads: plain functions; the caller's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseRun;
class CData;

// What the rule reads of one row, in the view's order (the leader first).
struct SQualificationEntry {
    QRVTIME bestLap = QRVTIME_NONE;
    int laps = 0;
    WORD position = 0xFFFF;
    // The competitor's status byte; -1 when the row has no competitor.
    int status = -1;
    // In: the row's group before the rule (1 for a refilled row). Out: 1 or 0.
    DWORD group = 1;
};

struct SQualificationOptions {
    // The driver result view knows neither "minbestlaptime" nor "minlaps", and rounds
    // "lapsdown" up like "laps".
    bool minimumRules = true;
    bool lapsDownRoundsDown = true;
};

// What the run's rule decides: a best-lap limit, a lap minimum, the first position that is not
// classified, or nothing (rows keep their groups); and the title of group 0.
struct SQualificationRule {
    enum class EKind { None, BestLap, Laps, Position };
    EKind kind = EKind::None;
    INT64 limit = 0;
    std::string text;

    bool operator==(const SQualificationRule&) const = default;
    // The entry's group by the rule alone (its own group when the rule decides nothing).
    DWORD GroupOf(const SQualificationEntry& entry) const;
};

// The rule of the run over `rowCount` rows; `entryAt(i)` gives the entry of the i-th row of the
// order and is asked only for the rows the rule reads (the leader, the first "topx").
SQualificationRule QualificationRule(const CBaseRun& run, const std::string& baseText, size_t rowCount,
                                     const std::function<SQualificationEntry(size_t)>& entryAt,
                                     const SQualificationOptions& options = {});

// The base wording of group 0 (see above); `data` may be null (no default run).
std::string NotClassifiedBaseText(CData* data);

// Applies the run's rule and the status rule to the entries' groups; returns the title of
// group 0. Nothing changes for no entries.
std::string Qualify(const CBaseRun& run, const std::string& baseText,
                    std::vector<SQualificationEntry>& entries, const SQualificationOptions& options = {});

/*
 * Turns a run's qualification parameters into a rule with a threshold and a title, and applies
 * that rule to rows. QualificationRule reads the parameters and, through a callback, just the rows
 * it needs; GroupOf then judges one entry at a time without looking at the others. Callers can
 * therefore keep a rule, compare it with the next one and judge again only the rows concerned,
 * while Qualify does the whole job on a plain vector. Entries have to be in result order, since
 * the first one counts as the leader and the last ones as the bottom.
 */
#include "server/views/Qualification.h"

#include <charconv>
#include <cmath>

#include <fmt/printf.h>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Data.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "server/results/BaseViewRow.h"

namespace {

// A run parameter's text as a floating-point number (leading blanks skipped, the C locale's
// decimal point whatever the process locale is); 0.0 when absent or not a number.
double ParameterDouble(const CBaseRun& run, const char* name) {
    // std::from_chars ignores the locale but accepts neither leading blanks nor a plus sign, so
    // both are stepped over by hand. Parsing stops at the first character that does not fit:
    // "107.5 %" gives 107.5.
    const std::string text = run.GetParameterString(name);
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    double value = 0.0;
    if (begin != end && *begin == '+')
        ++begin;
    if (std::from_chars(begin, end, value).ec != std::errc())
        return 0.0;
    return value;
}

// The low 32 bits of a run parameter, as a signed number (absent: -1).
int ParameterInt(const CBaseRun& run, const char* name) {
    // The cast to DWORD drops the upper half first, so 0xFFFFFFFF comes out as -1.
    return static_cast<int>(static_cast<DWORD>(run.GetParameterValue(name)));
}

// value / 100 in integers, then times the percentage, rounded toward zero.
INT64 PercentOf(INT64 value, double percentage) {
    // The integer division drops the last two digits before the percentage is applied: 61234567
    // microseconds at 107 % give 612345 * 107 = 65520915.
    const double scaled = static_cast<double>(value / 100) * percentage;
    // Converting a double outside the INT64 range is undefined, so such values are caught before
    // the cast. NaN fails the comparison with zero and gives 0, which callers take as no limit.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return scaled > 0 ? QRVTIME_NONE : 0;
    return static_cast<INT64>(scaled);
}

}  // namespace

std::string NotClassifiedBaseText(CData* data) {
    QRV_TRY {
        const CRun* defaults = data != nullptr ? data->GetDefaultRun() : nullptr;
        std::string parameter =
            defaults != nullptr ? defaults->GetParameterString("ClassifiedText") : std::string();
        // Every result view asks after every passing: the texts are translated again only when
        // the parameter or the package's texts changed. One cache a thread, as views live on one.
        struct SCache {
            const CPackage* package = nullptr;
            unsigned long generation = 0;
            // Tells an absent default run from one whose parameter is empty: both compare as an
            // empty parameter, but only the second is passed to Translate.
            bool defaults = false;
            std::string parameter;
            std::string text;
        };
        thread_local SCache cache;
        const CPackage* package = CProgramContext::GetPackage();
        const unsigned long generation = package != nullptr ? package->GetLanguageGeneration() : 0;
        if (package != nullptr && cache.package == package && cache.generation == generation &&
            cache.defaults == (defaults != nullptr) && cache.parameter == parameter)
            return cache.text;
        std::string text;
        if (defaults != nullptr)
            text = CProgramContext::Translate(parameter.c_str());
        if (text.empty())
            text = CProgramContext::Translate("lgLabel_NotClassified");
        if (package != nullptr)
            cache = {package, generation, defaults != nullptr, std::move(parameter), text};
        return text;
    }
    QRV_CATCH("NotClassifiedBaseText()")
}

// The best-lap and lap limits are inclusive, the position limit is not: with limit 21, position 20
// is classified and 21 is the first that is not.
DWORD SQualificationRule::GroupOf(const SQualificationEntry& entry) const {
    switch (kind) {
        case EKind::BestLap:
            return entry.bestLap <= limit ? 1 : 0;
        case EKind::Laps:
            return limit <= entry.laps ? 1 : 0;
        case EKind::Position:
            return entry.position < limit ? 1 : 0;
        case EKind::None:
            break;
    }
    return entry.group;
}

SQualificationRule QualificationRule(const CBaseRun& run, const std::string& baseText, size_t rowCount,
                                     const std::function<SQualificationEntry(size_t)>& entryAt,
                                     const SQualificationOptions& options) {
    QRV_TRY {
        SQualificationRule rule;
        rule.text = baseText;
        if (rowCount == 0)
            return rule;
        const std::string type = run.GetParameterString("type");
        if (type.empty())
            return rule;
        const double percentage = ParameterDouble(run, "percentage");
        const std::string percent = CBaseViewRow::PointsToString(percentage);
        auto byBestLap = [&](INT64 limit) {
            rule.kind = SQualificationRule::EKind::BestLap;
            rule.limit = limit;
        };
        if (type == "bestlaptime") {
            // A leader without a best lap counts as 0, which makes the limit 0; the rule then
            // stays at None, the rows keep their groups and the title gets no brackets.
            const SQualificationEntry leader = entryAt(0);
            const INT64 best = leader.bestLap != QRVTIME_NONE ? leader.bestLap : 0;
            const INT64 limit = PercentOf(best, percentage);
            if (limit > 0) {
                rule.text = fmt::sprintf("%s (%s%% = %s)", baseText, percent, TimeToString(limit, true, 3));
                byBestLap(limit);
            }
        } else if (type == "bestlaptime_topx") {
            int count = ParameterInt(run, "topx");
            if (count > static_cast<int>(rowCount))
                count = static_cast<int>(rowCount);
            if (count < 1)
                count = 1;
            INT64 sum = 0;
            // The number of rows to read is fixed here because count shrinks inside the loop. With
            // "topx" 5 and three rows whose best laps are 60 s, none and 62 s, three rows are
            // read, count ends at 2 and the average is 61 s; the title also names 2.
            const int rows = count;
            for (int i = 0; i < rows; ++i) {
                const QRVTIME best = entryAt(static_cast<size_t>(i)).bestLap;
                if (best == QRVTIME_NONE)
                    --count;
                else
                    sum += best;
            }
            const INT64 average = count > 0 ? sum / count : 0;
            const INT64 limit = PercentOf(average, percentage);
            if (limit > 0) {
                rule.text = fmt::sprintf("%s (%s%% %s %d = %s)", baseText, percent,
                                         CProgramContext::Translate("lgLabel_Top_X"), count,
                                         TimeToString(limit, true, 3));
                byBestLap(limit);
            }
        } else if (type == "minbestlaptime" && options.minimumRules) {
            // This limit is the parameter itself, with no percentage. When minimumRules is off, no
            // later branch matches the type either, so the rule stays at None.
            const INT64 limit = run.GetParameterValue("time");
            if (limit > 0) {
                rule.text = fmt::sprintf("%s (%s)", baseText, TimeToString(limit, true, 3));
                byBestLap(limit);
            }
        } else if (type == "laps" || type == "lapsdown") {
            const double share = static_cast<double>(entryAt(0).laps) / 100.0 * percentage;
            // The cast cuts the fraction off, and the next step adds one lap only if there was a
            // fraction. A leader with 47 laps at 75 % gives 35.25: "laps" asks for 36, "lapsdown"
            // for 35 unless the options round it up. 50 laps at 80 % give exactly 40 in both
            // cases.
            int minimum = static_cast<int>(share);
            if ((type == "laps" || !options.lapsDownRoundsDown) && share != static_cast<double>(minimum))
                ++minimum;
            rule.text = fmt::sprintf("%s (%s%% = %d %s)", baseText, percent, minimum,
                                     CProgramContext::Translate("lgHeader_Laps"));
            rule.kind = SQualificationRule::EKind::Laps;
            rule.limit = minimum;
        } else if (type == "minlaps" && options.minimumRules) {
            const int minimum = ParameterInt(run, "minlaps");
            rule.text =
                fmt::sprintf("%s (%d %s)", baseText, minimum, CProgramContext::Translate("lgHeader_Laps"));
            rule.kind = SQualificationRule::EKind::Laps;
            rule.limit = minimum;
        } else if (type == "position") {
            const WORD first = static_cast<WORD>(run.GetParameterValue("maxpos"));
            rule.text = fmt::sprintf("%s (%s %d)", baseText, CProgramContext::Translate("lgLabel_From_Pos"),
                                     static_cast<int>(first));
            rule.kind = SQualificationRule::EKind::Position;
            rule.limit = first;
        }
        return rule;
    }
    QRV_CATCH("QualificationRule()")
}

// The bottom rows are handled after the rule so that it cannot classify them again. The walk goes
// up from the last entry and stops at the first without a bottom status; one standing higher in
// the list keeps the group the rule gave it.
std::string Qualify(const CBaseRun& run, const std::string& baseText,
                    std::vector<SQualificationEntry>& entries, const SQualificationOptions& options) {
    QRV_TRY {
        if (entries.empty())
            return baseText;
        const SQualificationRule rule = QualificationRule(
            run, baseText, entries.size(), [&entries](size_t i) { return entries[i]; }, options);
        for (SQualificationEntry& entry : entries)
            entry.group = rule.GroupOf(entry);
        // Those placed at the bottom are never classified, whatever the rule says.
        for (auto it = entries.rbegin(); it != entries.rend() && IsBottomStatus(it->status); ++it)
            it->group = 0;
        return rule.text;
    }
    QRV_CATCH("Qualify()")
}

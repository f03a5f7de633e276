/*
 * Converts one run between its stored form (flags, times, named parameters) and the rows, modes
 * and texts a form edits. Open must come first: it picks the run to show and has ReadRun fill the
 * fields. The selectors then keep dependent fields in step, and Apply sends everything back
 * through WriteInto into an in-place, new or modifiable run. The type row decides which
 * qualification rules are on offer, so m_rules is refilled after m_typeRow changes. Among the
 * fields, a time of 0 means unset and an m_rule of -1 means nothing is selected.
 */
#include "console/setup/RunSettingsModel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// The position of an entry must equal its rule code, because GetRule indexes the table by code;
// RuleOfType searches it by the stored type text instead. A null default makes PickRule leave the
// field as it is.
constexpr std::array<CRunSettingsModel::RuleInfo, CRunSettingsModel::RuleCount> kRules = {{
    {CRunSettingsModel::RuleNone, "lgCombo_QualifiedNone", "", nullptr, nullptr},
    {CRunSettingsModel::RuleBestLapPercent, "lgCombo_QualifiedBestTimePerc", "bestlaptime", "107", nullptr},
    {CRunSettingsModel::RuleTopXPercent, "lgCombo_QualifiedOnAverageBestTimePerc", "bestlaptime_topx", "107",
     "3"},
    {CRunSettingsModel::RuleLapTime, "lgCombo_QualifiedOnLapTm", "minbestlaptime", nullptr, nullptr},
    {CRunSettingsModel::RuleLapsPercentUp, "lgCombo_QualifiedLapPercUp", "laps", "50", nullptr},
    {CRunSettingsModel::RuleLapsPercentDown, "lgCombo_QualifiedLapPercDown", "lapsdown", "50", nullptr},
    {CRunSettingsModel::RuleMinLaps, "lgCombo_QualifiedOnLaps", "minlaps", "10", nullptr},
    {CRunSettingsModel::RulePosition, "lgCombo_QualifiedOnPosition", "position", "30", nullptr},
}};

// Names of the run parameters that carry a rule's values. ReadRun and WriteInto must use the same
// ones, and the three percentage rules besides the top-x one share this entry with it. "minlaps"
// is both a parameter name and a value of the "type" parameter.
constexpr const char* kPercentage = "percentage";
constexpr const char* kTopX = "topx";
constexpr const char* kTime = "time";
constexpr const char* kMinLaps = "minlaps";
constexpr const char* kMaxPos = "maxpos";
constexpr const char* kType = "type";

// Needed because std::from_chars accepts neither leading blanks nor a plus sign; the callers step
// over the plus themselves.
const char* SkipBlanks(const char* begin, const char* end) {
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    return begin;
}

// A stored time: 0 when unset.
INT64 ShownTime(QRVTIME time) {
    // WriteInto maps 0 back to QRVTIME_NONE for the race time and the minimum lap time, so a
    // stored time of exactly zero comes back as unset.
    return time == QRVTIME_NONE ? 0 : time;
}

std::string ParameterText(const CBaseRun& run, const char* name) {
    return run.GetParameterString(name);
}

// The low 32 bits of an integer parameter as "%d" shows them.
std::string ParameterInt(const CBaseRun& run, const char* name) {
    // The value is cut to 32 bits first and then read as signed, so 4294967295 shows as -1.
    return std::to_string(static_cast<int>(static_cast<DWORD>(run.GetParameterValue(name))));
}

// An empty text counts as blank too, since the search then finds nothing.
bool IsBlankText(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// A number as the operator typed it; 0 for a blank edit (and for one OK has refused).
double ReadTyped(const std::string& text) {
    double value = 0;
    return TypedToDouble(text, value) ? value : 0.0;
}

// The clamp comes before the cast because converting a double outside the range of int is
// undefined; 2e9 still fits. The cast drops a fraction, so 3.7 gives 3.
int ReadTypedWhole(const std::string& text) {
    return static_cast<int>(std::clamp(ReadTyped(text), -2e9, 2e9));
}

}  // namespace

// A code outside the table, including the -1 of an empty selection, yields the RuleNone entry, so
// the reference is valid for whatever code is passed.
const CRunSettingsModel::RuleInfo& CRunSettingsModel::GetRule(int code) {
    return kRules[static_cast<size_t>(code >= 0 && code < RuleCount ? code : RuleNone)];
}

// A type text that is not in the table is treated as no rule.
CRunSettingsModel::Rule CRunSettingsModel::RuleOfType(const std::string& type) {
    if (type.empty())
        return RuleNone;
    for (const RuleInfo& rule : kRules)
        if (type == rule.type)
            return rule.code;
    return RuleNone;
}

// Races qualify by laps and the other rows by lap time; no rule and the position rule are on offer
// for both. The single-car row shares the list of practice and qualifying.
std::vector<int> CRunSettingsModel::RulesFor(int typeRow) {
    if (typeRow == RowRace)
        return {RuleNone, RuleLapsPercentUp, RuleLapsPercentDown, RuleMinLaps, RulePosition};
    return {RuleNone, RuleBestLapPercent, RuleTopXPercent, RuleLapTime, RulePosition};
}

// The keys stand in row order. A row outside the table gives an empty text rather than a null
// pointer, as in the two lookups below.
const char* CRunSettingsModel::TypeRowKey(int row) {
    static constexpr const char* kKeys[TypeRowCount] = {"lgCombo_Practice", "lgCombo_SingleCarQualify",
                                                        "lgCombo_Qualify", "lgCombo_Race"};
    return row >= 0 && row < TypeRowCount ? kKeys[row] : "";
}

const char* CRunSettingsModel::StartRowKey(int row) {
    static constexpr const char* kKeys[] = {"lgCombo_FirstPassing", "lgCombo_GreenFlag",
                                            "lgCombo_StaggeredStart"};
    return row >= 0 && row < 3 ? kKeys[row] : "";
}

const char* CRunSettingsModel::FinishModeKey(int mode) {
    static constexpr const char* kKeys[] = {"lgCombo_Finish_None", "lgCombo_Finish_Laps",
                                            "lgCombo_Finish_Time", "lgCombo_Finish_Time_and_Laps"};
    return mode >= 0 && mode < 4 ? kKeys[mode] : "";
}

// Single-car and normal qualifying share run type 1 and differ only by the flag, so types from 1
// up move one row down when the flag is clear: type 1 gives row 2, or row 1 with the flag, and
// type 2 without it gives row 3. A row past the end falls back to practice.
int CRunSettingsModel::RowOfRun(BYTE type, WORD flags) {
    const int row = type >= 1 && (flags & kRunFlagSingleCarQualifying) == 0 ? type + 1 : type;
    return row < TypeRowCount ? row : RowPractice;
}

// Undoes the shift of RowOfRun: rows 1 and 2 both give type 1. The row is lost unless the
// single-car flag is written along with the type, as WriteInto does.
BYTE CRunSettingsModel::TypeOfRow(int row) {
    return static_cast<BYTE>(row >= RowQualify ? row - 1 : row);
}

std::string CRunSettingsModel::FormatPercentage(double value) {
    // std::to_chars writes in the C locale whatever the process locale is.
    char text[64];
    std::to_chars_result result{};
    // Whole numbers are written in fixed form without decimals, because the shortest form may turn
    // to an exponent: 100000 would become "1e+05". Other values take the shortest text that reads
    // back the same, such as "107.5".
    if (value != std::floor(value))
        result = std::to_chars(text, text + sizeof text, value);
    else
        result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
    return std::string(text, result.ptr);
}

// Reads the number at the start of the text and ignores what follows, so " +107.5 %" gives 107.5.
// A text without a number gives 0.
double CRunSettingsModel::ReadDouble(const std::string& text) {
    const char* end = text.data() + text.size();
    const char* begin = SkipBlanks(text.data(), end);
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    // std::from_chars also accepts "inf" and "nan", hence the separate test for a finite value.
    if (std::from_chars(begin, end, value).ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

// Like ReadDouble, reads a leading number and gives 0 when there is none, but a number too large
// saturates instead of becoming 0. That lets WriteInto clamp an overlong lap count to its upper
// limit rather than lose it.
INT64 CRunSettingsModel::ReadInteger(const std::string& text) {
    const char* end = text.data() + text.size();
    const char* begin = SkipBlanks(text.data(), end);
    if (begin != end && *begin == '+')
        ++begin;
    INT64 value = 0;
    const auto result = std::from_chars(begin, end, value);
    // On overflow std::from_chars leaves value untouched, so the sign has to be taken from the
    // text.
    if (result.ec == std::errc::result_out_of_range)
        return begin != end && *begin == '-' ? std::numeric_limits<INT64>::min()
                                             : std::numeric_limits<INT64>::max();
    return result.ec == std::errc() ? value : 0;
}

// An existing run is looked up by its ID. A new one takes its first values from inPlace or,
// without one, from the default run, and only the latter case gets a fresh name and start. Those
// are set after ReadRun, which would otherwise overwrite them with the default run's. When there
// is no run to read, just the rule list is filled.
void CRunSettingsModel::Open(CRMComm* client, int runID, int containerID, CModifyRun* inPlace, DWORD now,
                             const std::string& containerName) {
    QRV_TRY {
        m_client = client;
        m_runID = runID;
        m_containerID = containerID;
        m_inPlace = inPlace;
        CRun* defaults = client != nullptr ? client->GetDefaultRun() : nullptr;
        m_isDefaultRun = defaults != nullptr && runID != -1 && defaults->GetID() == static_cast<DWORD>(runID);

        const CBaseRun* shown = nullptr;
        if (IsNewRun()) {
            shown = inPlace != nullptr ? static_cast<const CBaseRun*>(inPlace) : defaults;
            Cevent* container = client != nullptr && containerID != -1
                                    ? client->EventFind(static_cast<DWORD>(containerID))
                                    : nullptr;
            // The container's own name goes into the header; the name passed in serves when the
            // container cannot be found.
            m_header = CProgramContext::Translate(
                "lgLabel_Create_New_Run", container != nullptr ? container->GetName() : containerName);
        } else {
            shown = client != nullptr ? client->RunFind(static_cast<DWORD>(runID)) : nullptr;
            m_header = CProgramContext::Translate("lgLabel_Change_Run_Settings");
        }
        m_hasRun = shown != nullptr || IsNewRun();
        if (shown != nullptr)
            ReadRun(*shown);
        else
            RefillRules();

        if (IsNewRun() && inPlace == nullptr) {
            // The values came from the default run, whose name and short name must not pass to the
            // new run. A run edited in place keeps its own.
            name = CProgramContext::Translate("lgLabel_New_Run");
            shortName.clear();
        }
        if (m_isDefaultRun)
            name = CProgramContext::Translate("lgLabel_Default_Run_Settings");

        if (IsNewRun() && inPlace == nullptr) {
            // Today's time of day, on the date of the event above the container when there is one.
            DWORD day = now - now % 86400;
            Cevent* container = client != nullptr && containerID != -1
                                    ? client->EventFind(static_cast<DWORD>(containerID))
                                    : nullptr;
            // The date comes from the parent of the container, not from the container itself; a
            // container without a parent leaves today's date.
            Cevent* parent = container != nullptr && container->GetParentEventID() != QRV_NO_ID
                                 ? client->EventFind(container->GetParentEventID())
                                 : nullptr;
            if (parent != nullptr)
                day = parent->GetStartDate() - parent->GetStartDate() % 86400;
            // Both parts are in seconds, with 86400 to the day. With now at 1000000 the time of
            // day is 49600; a parent starting at 2000000 gives the day 1987200, so the start is
            // 2036800.
            start = day + now % 86400;
        }
    }
    QRV_CATCH("CRunSettingsModel::Open()")
}

// The type row is set before the rules are refilled, since it selects the list. If both start
// flags are set, green flag wins over staggered. The finish mode follows from which of race time
// and laps is set. A stored rule that the run type does not offer leaves m_rule at -1, though its
// values are still read; WriteInto then stores it as no rule.
void CRunSettingsModel::ReadRun(const CBaseRun& run) {
    QRV_TRY {
        name = run.GetName();
        shortName = run.GetShortName();
        start = run.GetDate();
        m_typeRow = RowOfRun(run.GetRunType(), run.GetFlags());
        const WORD flags = run.GetFlags();
        startRow = StartFirstPassing;
        if ((flags & kRunFlagStaggeredStart) != 0)
            startRow = StartStaggered;
        if ((flags & kRunFlagStartOnGreen) != 0)
            startRow = StartGreenFlag;
        countFirstPassing = (flags & kRunFlagCountFirstPassing) != 0;
        noRaceTimeDuringRed = (flags & kRunFlagNoRaceTimeDuringRed) != 0;
        minimumLapTime = ShownTime(run.GetMinimumLapTime());
        finishTime = ShownTime(run.GetRaceTime());
        const int laps = run.GetRaceLaps() == kNoRaceLaps ? 0 : run.GetRaceLaps();
        finishLaps = std::to_string(laps);
        if (finishTime != 0 && laps != 0)
            m_finishMode = FinishTimeAndLaps;
        else if (laps != 0)
            m_finishMode = FinishLaps;
        else if (finishTime != 0)
            m_finishMode = FinishTime;
        else
            m_finishMode = FinishNone;

        m_rule = -1;
        RefillRules();
        const Rule stored = RuleOfType(run.GetParameterString(kType));
        SetQualifiedType(stored);
        ruleValue.clear();
        ruleTopX.clear();
        ruleTime = 0;
        switch (stored) {
            // Parsing and formatting again normalises the stored text, so "107.0" is shown as
            // "107".
            case RuleBestLapPercent:
            case RuleLapsPercentUp:
            case RuleLapsPercentDown:
                ruleValue = FormatPercentage(ReadDouble(ParameterText(run, kPercentage)));
                break;
            case RuleTopXPercent:
                ruleValue = FormatPercentage(ReadDouble(ParameterText(run, kPercentage)));
                ruleTopX = ParameterInt(run, kTopX);
                break;
            case RuleLapTime: {
                // The time is kept as a number in ruleTime, not as text in ruleValue, which is why
                // IsValueEditShown excludes this rule.
                const INT64 time = run.GetParameterValue(kTime);
                ruleTime = time == QRVTIME_NONE ? 0 : time;
                break;
            }
            case RuleMinLaps:
                ruleValue = ParameterText(run, kMinLaps);
                break;
            case RulePosition:
                ruleValue = ParameterInt(run, kMaxPos);
                break;
            // Without a rule the value fields stay as cleared above, so nothing remains from a run
            // read earlier.
            default:
                break;
        }
        if (m_typeRow == RowSingleCar)
            finishTime = 0;
    }
    QRV_CATCH("CRunSettingsModel::ReadRun()")
}

// Rebuilds the list for the current type row and keeps the selection if it is still on offer.
// Going from a race to practice, for example, RuleMinLaps disappears and m_rule ends at -1, while
// RulePosition survives.
void CRunSettingsModel::RefillRules() {
    const int kept = m_rule;
    m_rules = RulesFor(m_typeRow);
    m_rule = -1;
    SetQualifiedType(kept);
}

// Changes the selection alone and ignores a code that is not on offer. PickRule also replaces the
// value texts with defaults.
void CRunSettingsModel::SetQualifiedType(int code) {
    if (std::find(m_rules.begin(), m_rules.end(), code) != m_rules.end())
        m_rule = code;
}

// For a choice made by the operator: the rule's default texts replace what was typed.
// RuleTopXPercent sets "107" and "3"; RuleLapTime has no defaults and leaves the fields and
// ruleTime alone.
void CRunSettingsModel::PickRule(int code) {
    QRV_TRY {
        if (std::find(m_rules.begin(), m_rules.end(), code) == m_rules.end())
            return;
        m_rule = code;
        const RuleInfo& rule = GetRule(code);
        if (rule.defaultValue != nullptr)
            ruleValue = rule.defaultValue;
        if (rule.defaultTopX != nullptr)
            ruleTopX = rule.defaultTopX;
    }
    QRV_CATCH("CRunSettingsModel::PickRule()")
}

// Single-car qualifying gets a fixed preset, while the other rows take their start from the
// default run and drop the rule. The rule must be assigned before the final refill, which keeps it
// because both RulePosition and RuleNone are in the lists concerned. A row out of range changes
// nothing.
void CRunSettingsModel::SelectTypeRow(int row) {
    QRV_TRY {
        if (row < 0 || row >= TypeRowCount)
            return;
        m_typeRow = row;
        if (row == RowSingleCar) {
            m_rules = RulesFor(row);
            m_rule = RulePosition;
            // The preset finishes on laps, so the time is cleared with it; the start row is left
            // alone, and WriteInto adds the staggered flag unless green flag is chosen.
            m_finishMode = FinishLaps;
            finishTime = 0;
            finishLaps = "3";
            ruleValue = "30";
        } else {
            CRun* defaults = m_client != nullptr ? m_client->GetDefaultRun() : nullptr;
            const WORD bits = kRunFlagStartOnGreen | kRunFlagStaggeredStart;
            // Either start flag on the default run selects green flag, staggered included, and so
            // does the absence of a default run.
            startRow = defaults == nullptr || (defaults->GetFlags() & bits) != 0 ? StartGreenFlag
                                                                                 : StartFirstPassing;
            m_rules = RulesFor(row);
            m_rule = RuleNone;
        }
        RefillRules();
    }
    QRV_CATCH("CRunSettingsModel::SelectTypeRow()")
}

void CRunSettingsModel::SetFinishMode(int mode) {
    if (mode >= FinishNone && mode <= FinishTimeAndLaps)
        m_finishMode = mode;
}

// WriteInto does not ask this method. For a single-car run it relies on finishTime being 0, which
// ReadRun and SelectTypeRow see to.
bool CRunSettingsModel::IsFinishTimeEnabled() const {
    return m_typeRow != RowSingleCar && (m_finishMode == FinishTime || m_finishMode == FinishTimeAndLaps);
}

// The comparison with 1 leaves out both RuleNone and the -1 of an empty selection.
bool CRunSettingsModel::IsValueLabelShown() const {
    return m_rule >= 1 || m_typeRow == RowSingleCar;
}

bool CRunSettingsModel::IsValueEditShown() const {
    return (m_rule >= 1 && m_rule != RuleLapTime) || m_typeRow == RowSingleCar;
}

// Returns null when no rule is selected, which GetValueLabel must check before it translates the
// key and adds the colon.
const char* CRunSettingsModel::ValueLabelKey() const {
    const char* key = nullptr;
    {
        switch (m_rule) {
            case RuleBestLapPercent:
            case RuleTopXPercent:
                key = "lgLabel_Perc_BestTm";
                break;
            case RuleLapTime:
                key = "lgLabel_Min_Laptime";
                break;
            case RuleLapsPercentUp:
            case RuleLapsPercentDown:
                key = "lgLabel_Perc_BestLaps";
                break;
            case RuleMinLaps:
                key = "lgLabel_Min_Laps";
                break;
            case RulePosition:
                key = "lgLabel_Not_Qualified_From";
                break;
            default:
                break;
        }
    }
    return key;
}

std::string CRunSettingsModel::GetValueLabel() const {
    QRV_TRY {
        const char* key = ValueLabelKey();
        return key != nullptr ? CProgramContext::Translate(key) + ":" : std::string();
    }
    QRV_CATCH("CRunSettingsModel::GetValueLabel()")
}

// Checks just the texts that the selected rule uses and stops at the first bad one; labelKey and
// typed are set only when the result is true. A blank text passes, and WriteInto later takes it as
// 0.
bool CRunSettingsModel::FindUnreadableNumber(const char*& labelKey, std::string& typed) const {
    QRV_TRY {
        const auto wrong = [&](const char* key, const std::string& text, bool whole) {
            if (IsBlankText(text))
                return false;
            double value = 0;
            // Whole-number fields refuse fractions and anything from 2e9 up, so "2.5" fails as a
            // lap count but passes as a percentage. The bound agrees with the clamp in
            // ReadTypedWhole.
            if (TypedToDouble(text, value) &&
                (!whole || (value == std::floor(value) && std::fabs(value) < 2e9)))
                return false;
            labelKey = key;
            typed = text;
            return true;
        };
        switch (m_rule < 0 ? RuleNone : m_rule) {
            case RuleBestLapPercent:
            case RuleLapsPercentUp:
            case RuleLapsPercentDown:
                return wrong(ValueLabelKey(), ruleValue, false);
            case RuleTopXPercent:
                return wrong(ValueLabelKey(), ruleValue, false) || wrong("lgLabel_Top_X", ruleTopX, true);
            case RuleMinLaps:
            case RulePosition:
                return wrong(ValueLabelKey(), ruleValue, true);
            default:
                return false;
        }
    }
    QRV_CATCH("CRunSettingsModel::FindUnreadableNumber()")
}

std::string CRunSettingsModel::GetTopXLabel() const {
    QRV_TRY {
        return IsTopXShown() ? CProgramContext::Translate("lgLabel_Top_X") + ":" : std::string();
    }
    QRV_CATCH("CRunSettingsModel::GetTopXLabel()")
}

// Starts from the copy's own flags so that bits not edited here survive. A single-car run without
// green flag is marked staggered, whatever start row is chosen. Times and laps that are 0, or that
// the finish mode does not use, are stored as their unset markers. Laps are clamped to one below
// kNoRaceLaps, because that value itself means no lap limit. Counting during yellow is switched on
// in every case.
void CRunSettingsModel::WriteInto(CModifyRun& copy) const {
    QRV_TRY {
        if (IsNameEnabled()) {
            copy.SetName(name.substr(0, kNameLimit));
            copy.SetShortName(shortName.substr(0, kShortNameLimit));
            copy.SetDate(start);
        }
        WORD flags = copy.GetFlags();
        const bool singleCar = m_typeRow == RowSingleCar;
        flags = singleCar ? (flags | kRunFlagSingleCarQualifying) : (flags & ~kRunFlagSingleCarQualifying);
        copy.SetRunType(TypeOfRow(m_typeRow));

        flags &= static_cast<WORD>(~(kRunFlagStartOnGreen | kRunFlagStaggeredStart));
        if (startRow == StartGreenFlag)
            flags |= kRunFlagStartOnGreen;
        else if (startRow == StartStaggered || singleCar)
            flags |= kRunFlagStaggeredStart;
        flags =
            countFirstPassing ? (flags | kRunFlagCountFirstPassing) : (flags & ~kRunFlagCountFirstPassing);

        const bool timeMode = m_finishMode == FinishTime || m_finishMode == FinishTimeAndLaps;
        copy.SetRaceTime(finishTime == 0 || !timeMode ? QRVTIME_NONE : finishTime);
        copy.SetMinimumLapTime(minimumLapTime == 0 ? QRVTIME_NONE : minimumLapTime);
        const INT64 laps = std::clamp<INT64>(ReadInteger(finishLaps), 0, kNoRaceLaps - 1);
        copy.SetRaceLaps(laps == 0 || !IsFinishLapsEnabled() ? kNoRaceLaps : static_cast<WORD>(laps));

        flags |= kRunFlagCountDuringYellow;
        flags = noRaceTimeDuringRed ? (flags | kRunFlagNoRaceTimeDuringRed)
                                    : (flags & ~kRunFlagNoRaceTimeDuringRed);
        copy.SetFlags(flags);

        const int rule = m_rule < 0 ? RuleNone : m_rule;
        switch (rule) {
            // The typed text is converted to a number and formatted afresh, so what is stored is
            // in the form ReadDouble can parse.
            case RuleBestLapPercent:
            case RuleLapsPercentUp:
            case RuleLapsPercentDown:
                copy.SetParameterString(kPercentage, FormatPercentage(ReadTyped(ruleValue)));
                break;
            case RuleTopXPercent:
                copy.SetParameterString(kPercentage, FormatPercentage(ReadTyped(ruleValue)));
                copy.SetParameterValue(kTopX, ReadTypedWhole(ruleTopX));
                break;
            case RuleLapTime:
                // Unlike the race time, a 0 is stored here as 0 and not as QRVTIME_NONE; ReadRun
                // shows both as 0.
                copy.SetParameterValue64(kTime, ruleTime);
                break;
            case RuleMinLaps:
                copy.SetParameterValue(kMinLaps, ReadTypedWhole(ruleValue));
                break;
            case RulePosition:
                copy.SetParameterValue(kMaxPos, ReadTypedWhole(ruleValue));
                break;
            // Parameters left from another rule are not removed. They do no harm to the result of
            // ReadRun, which reads only those belonging to the stored type.
            default:
                break;
        }
        copy.SetParameterString(kType, GetRule(rule).type);
    }
    QRV_CATCH("CRunSettingsModel::WriteInto()")
}

// Fails when there is neither client nor in-place run, when the run is not found, or when no
// modifiable copy is to be had. An in-place run is changed directly and Synchronize is not called.
// Unless the default run itself is being edited, its type follows the one chosen here, so the next
// new run opens with it.
bool CRunSettingsModel::Apply() {
    QRV_TRY {
        if (m_client == nullptr && m_inPlace == nullptr)
            return false;
        CModifyRun* copy = nullptr;
        if (IsNewRun()) {
            copy = m_inPlace;
            if (copy == nullptr) {
                // The client needs no check here: without an in-place run, the test at the top has
                // already returned for a null client.
                copy = m_client->RunGetNew();
                if (copy != nullptr)
                    copy->SetEventID(static_cast<DWORD>(m_containerID));
            }
        } else if (CRun* run =
                       m_client != nullptr ? m_client->RunFind(static_cast<DWORD>(m_runID)) : nullptr) {
            copy = m_client->RunGetModify(run);
        }
        if (copy == nullptr)
            return false;
        WriteInto(*copy);
        // The last type chosen becomes the default type (the single-car bit stays with the run).
        if (!m_isDefaultRun && m_client != nullptr)
            if (CRun* defaults = m_client->GetDefaultRun())
                if (CModifyRun* defaultCopy = m_client->RunGetModify(defaults))
                    defaultCopy->SetRunType(TypeOfRow(m_typeRow));
        if (m_inPlace == nullptr)
            m_client->Synchronize();
        return true;
    }
    QRV_CATCH("CRunSettingsModel::Apply()")
}

// Resets the name alone. The short name, start and all other settings stay, so a further Apply for
// a new run creates another with the same values.
void CRunSettingsModel::PrepareNextRun() {
    QRV_TRY {
        name = CProgramContext::Translate("lgLabel_New_Run");
    }
    QRV_CATCH("CRunSettingsModel::PrepareNextRun()")
}

// CRunSettingsModel: what the run settings dialog decides, without a window. It is the one place
// where a run's settings meet the result computation on the server: the run type rows, the start
// method, the counting bits, the automatic finish, the minimum lap time and the not-qualified rule
// with its named parameters. The new-group wizard and the single-car qualifying bar read the same
// settings.
//
// Modes, fixed before the dialog opens:
//   - a new run in an event or group (run id -1, container id): starts from the default run's
//     settings; Next sends one run and prepares the next;
//   - an existing run (run id): its own settings; the default run is one of them, shown with its
//     name, short name and start locked;
//   - a run copy prepared by the caller (in-place copy): shown and written in place, never sent;
//     the caller sends it together with whatever else it queued.
//
// Type rows: 0 practice, 1 single-car qualify (type 1 with the single-car bit), 2 qualify, 3 race.
// The finish mode is not stored: it follows from which of the lap count and the time are set.
//
// Rule values: every value is text in the run's named parameters. Percentages are written with
// "%g" in the C locale, whatever the user's locale, since the server reads them so; the edits are
// read leniently (text that is no number reads as 0).
//
// Ownership: the client and the in-place copy are lent and must outlive the model; no mirrored
// record is held between calls (runs are looked up again by id). Threads: the user-interface
// thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseRun;
class CModifyRun;
class CRMComm;

class CRunSettingsModel {
public:
    static constexpr int kNameLimit = 80;
    static constexpr int kShortNameLimit = 3;
    static constexpr int kLapsLimit = 4;
    static constexpr int kRuleValueLimit = 7;
    static constexpr int kMaxLaps = 9999;

    enum TypeRow { RowPractice = 0, RowSingleCar = 1, RowQualify = 2, RowRace = 3, TypeRowCount = 4 };
    enum StartRow { StartFirstPassing = 0, StartGreenFlag = 1, StartStaggered = 2 };
    enum FinishMode { FinishNone = 0, FinishLaps = 1, FinishTime = 2, FinishTimeAndLaps = 3 };
    enum Rule {
        RuleNone = 0,
        RuleBestLapPercent = 1,
        RuleTopXPercent = 2,
        RuleLapTime = 3,
        RuleLapsPercentUp = 4,
        RuleLapsPercentDown = 5,
        RuleMinLaps = 6,
        RulePosition = 7,
        RuleCount = 8,
    };

    struct RuleInfo {
        Rule code;
        const char* comboKey;
        // The text of the "type" parameter.
        const char* type;
        // The values filled in when the operator picks the rule (null: none).
        const char* defaultValue;
        const char* defaultTopX;
    };
    static const RuleInfo& GetRule(int code);
    // The rule a stored "type" names; RuleNone for an empty or unknown text.
    static Rule RuleOfType(const std::string& type);
    // The rules the rule combo offers for a type row, in combo order.
    static std::vector<int> RulesFor(int typeRow);

    static const char* TypeRowKey(int row);
    static const char* StartRowKey(int row);
    static const char* FinishModeKey(int mode);
    // The row that shows a run of this type and flags.
    static int RowOfRun(BYTE type, WORD flags);
    // The stored type of a row: the row, less one for rows 2 and 3.
    static BYTE TypeOfRow(int row);
    // The shortest text that reads back as the same double for a fractional percentage, else
    // without decimals; with a point whatever the locale.
    static std::string FormatPercentage(double value);
    // Lenient reads of the edits: leading blanks, a sign, digits (and for a floating-point number
    // a fraction and an exponent, C locale); 0 when no number comes first.
    static double ReadDouble(const std::string& text);
    static INT64 ReadInteger(const std::string& text);
    // The first rule number the operator typed that cannot be taken as it stands, with the key of
    // its label: a percentage is read with a point or the user's decimal separator, top x, minimum
    // laps and the position as whole numbers; a blank edit counts 0. False when every shown one
    // can be taken, so OK writes exactly what the edits show.
    bool FindUnreadableNumber(const char*& labelKey, std::string& typed) const;

    // Fills the values from the shown run. `inPlace`, when set, is the run copy to edit in place.
    // `now` is the current time in record seconds (a new run's start).
    // `containerName` names the container of a new run when the mirror has none (a group still
    // being made).
    void Open(CRMComm* client, int runID, int containerID, CModifyRun* inPlace, DWORD now,
              const std::string& containerName = {});

    bool IsNewRun() const { return m_runID == -1; }
    bool IsInPlace() const { return m_inPlace != nullptr; }
    bool IsDefaultRun() const { return m_isDefaultRun; }
    bool IsNextShown() const { return IsNewRun() && !IsInPlace(); }
    // False when the dialog has no run to show (the run went from the mirror).
    bool HasRun() const { return m_hasRun; }
    // The header line, translated.
    const std::string& GetHeaderText() const { return m_header; }
    // Name, short name and start are locked for the default run.
    bool IsNameEnabled() const { return !m_isDefaultRun; }

    // ---- the operator's changes ----
    // The run type combo: the single-car row sets its fixed values, any other row resets the
    // rule; the rule rows are offered again for the new row.
    void SelectTypeRow(int row);
    // The rule combo: the rule's default values are filled in. An unknown code selects nothing.
    void PickRule(int code);
    // Selects the rule when the current type row offers it; otherwise the selection stays.
    void SetQualifiedType(int code);
    void SetFinishMode(int mode);

    // ---- what the controls show ----
    int GetTypeRow() const { return m_typeRow; }
    const std::vector<int>& GetOfferedRules() const { return m_rules; }
    // The selected rule, -1 when none is selected (which applies as RuleNone).
    int GetSelectedRule() const { return m_rule; }
    int GetFinishMode() const { return m_finishMode; }

    bool IsRuleComboEnabled() const { return m_typeRow != RowSingleCar; }
    bool IsFinishComboEnabled() const { return m_typeRow != RowSingleCar; }
    bool IsStartMethodEnabled() const { return m_typeRow != RowSingleCar; }
    bool IsFinishTimeEnabled() const;
    bool IsFinishLapsEnabled() const {
        return m_finishMode == FinishLaps || m_finishMode == FinishTimeAndLaps;
    }
    bool IsAndShown() const { return m_finishMode == FinishTimeAndLaps; }
    int GetMinimumLaps() const { return m_typeRow == RowSingleCar ? 1 : 0; }
    bool IsValueLabelShown() const;
    bool IsValueEditShown() const;
    bool IsRuleTimeShown() const { return m_rule == RuleLapTime; }
    bool IsTopXShown() const { return m_rule == RuleTopXPercent; }
    // The translated value label with its colon; empty when none is shown.
    std::string GetValueLabel() const;
    std::string GetTopXLabel() const;

    // ---- the values (the dialog writes them back before applying) ----
    std::string name;
    std::string shortName;
    // Record seconds: the start date and time.
    DWORD start = 0;
    int startRow = StartFirstPassing;
    bool countFirstPassing = false;
    bool noRaceTimeDuringRed = false;
    // Microseconds; 0 for none.
    INT64 minimumLapTime = 0;
    INT64 finishTime = 0;
    std::string finishLaps;
    std::string ruleValue;
    std::string ruleTopX;
    INT64 ruleTime = 0;

    // Writes every value into the copy: type and flags, start, finish, minimum lap time and the
    // rule's parameters (other rules' parameters stay). Name and short name only when enabled.
    void WriteInto(CModifyRun& copy) const;
    // Takes the run copy (the in-place one, a new one in the container or an editable copy of the
    // run), writes it, gives the default run this run's type unless this is the default run, and
    // synchronises unless editing in place. False when no copy could be had.
    bool Apply();
    // After Next: the next new run starts with the translated "lgLabel_New_Run".
    void PrepareNextRun();

private:
    // The value edit's label key for the rule, null when the rule has no value edit.
    const char* ValueLabelKey() const;
    void ReadRun(const CBaseRun& run);
    void RefillRules();

    CRMComm* m_client = nullptr;
    CModifyRun* m_inPlace = nullptr;
    int m_runID = -1;
    int m_containerID = -1;
    bool m_isDefaultRun = false;
    bool m_hasRun = false;
    std::string m_header;
    int m_typeRow = RowPractice;
    int m_finishMode = FinishNone;
    int m_rule = -1;
    std::vector<int> m_rules;
};

/*
 * Translates between a run's stored parameters and the values the settings pages show. Reading
 * takes a const run and substitutes a default for what is absent or unusable; applying writes into
 * the modifiable copy the caller passes in, and nothing here sends it. Competitor fields take
 * another path: they come from the client's field list, and a modifiable copy is requested only
 * for a field that changed.
 */
#include "console/settings/model/DefaultRunSettings.h"

#include "client/RMComm.h"
#include "datamodel/BaseField.h"
#include "datamodel/BaseRun.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace DefaultRunSettings {

namespace {

bool IsSet(WORD laps) {
    return laps != 0 && laps != kNoRaceLaps;
}

bool IsSet(QRVTIME time) {
    return time != 0 && time != QRVTIME_NONE;
}

// Takes the 0 that LineupTicked gives for "neither button" as well, so anything except 1 and 2 is
// stored as kLineupNone.
int LineupToWrite(int ticked) {
    return ticked == 1 || ticked == 2 ? ticked : kLineupNone;
}

// The radio button a stored lineup value ticks (absent gives the first): 1, 2, or 0 for neither.
int LineupTicked(const CBaseRun& run, const char* name) {
    const int value = ReadInt(run, name, 1);
    return value == 1 || value == 2 ? value : 0;
}

}  // namespace

// Compares the low 32 bits only, so a 64-bit -1 and 0x00000000FFFFFFFF both count as absent. A
// parameter holding the 32-bit value -1 therefore can't be told from a missing one.
bool IsAbsent(INT64 reading) {
    return (static_cast<UINT64>(reading) & 0xFFFFFFFFu) == 0xFFFFFFFFu;
}

// The upper half of the reading is dropped and the lower half taken as signed: 0xFFFFFFFE gives
// -2, while 0xFFFFFFFF gives the caller's default.
int ReadInt(const CBaseRun& run, const char* name, int absent) {
    QRV_TRY {
        const INT64 reading = run.GetParameterValue(name);
        if (IsAbsent(reading))
            return absent;
        return static_cast<int>(static_cast<DWORD>(static_cast<UINT64>(reading) & 0xFFFFFFFFu));
    }
    QRV_CATCH("ReadInt()")
}

// ---- run defaults page ---------------------------------------------------------------------------

Summary Summarise(const CBaseRun& run) {
    // The staggered flag is tested first and wins when both start flags are set. With a lap and a
    // time limit both set, autoFinish stays empty, since neither label alone would be right.
    QRV_TRY {
        Summary summary;
        const WORD flags = run.GetFlags();
        if ((flags & kRunFlagStaggeredStart) != 0)
            summary.startMethod = "lgCombo_StaggeredStart";
        else if ((flags & kRunFlagStartOnGreen) != 0)
            summary.startMethod = "lgCombo_GreenFlag";
        else
            summary.startMethod = "lgCombo_FirstPassing";
        summary.countFirst = (flags & kRunFlagCountFirstPassing) != 0 ? "lgCombo_Yes" : "lgCombo_No";
        const QRVTIME minimum = run.GetMinimumLapTime();
        summary.minimumLapTime = TimeToString(minimum == QRVTIME_NONE ? 0 : minimum, false, 0);
        // A run record says "no limit" with 0 or with its own none values; both read as not set.
        const bool laps = IsSet(run.GetRaceLaps());
        const bool time = IsSet(run.GetRaceTime());
        if (laps && time)
            summary.autoFinish.clear();
        else if (laps)
            summary.autoFinish = "lgLabel_Laps";
        else if (time)
            summary.autoFinish = "lgLabel_Time";
        else
            summary.autoFinish = "lgLabel_None";
        return summary;
    }
    QRV_CATCH("Summarise()")
}

// Selections 0 and 1 stand for the two fixed texts, 2 for free text. Missing text reads as 0, and
// free text that equals kNotQualified comes back as 1.
Classified ReadClassified(const CBaseRun& run) {
    QRV_TRY {
        const std::string text = run.GetParameterString(kClassifiedText);
        if (text.empty() || text == kNotClassified)
            return {0, {}};
        if (text == kNotQualified)
            return {1, {}};
        return {2, text};
    }
    QRV_CATCH("ReadClassified()")
}

// Every selection other than 0 and 1, a negative one included, stores the edit text. If that is
// empty, ReadClassified shows selection 0 next time.
std::string ClassifiedToWrite(int selection, const std::string& editText) {
    if (selection == 0)
        return kNotClassified;
    if (selection == 1)
        return kNotQualified;
    return editText;
}

// ---- starting grid page --------------------------------------------------------------------------

Grid ReadGrid(const CBaseRun* run) {
    QRV_TRY {
        Grid grid;
        if (run == nullptr)
            return grid;
        grid.ascending = ReadInt(*run, kAscending, 1);
        grid.poleLeft = ReadInt(*run, kPoleLeft, 1);
        grid.evenRows = ReadInt(*run, kEvenRows, 2);
        grid.oddRows = ReadInt(*run, kOddRows, 2);
        grid.alphaNumeric = ReadInt(*run, kAlphaNumeric, 0);
        return grid;
    }
    QRV_CATCH("ReadGrid()")
}

// Turns a row count into a zero-based list index: 1 gives 0, 2 gives 1. A count outside 1 to
// kMaxRows gives -1, no selection.
int RowIndex(int rows) {
    return rows >= 1 && rows <= kMaxRows ? rows - 1 : -1;
}

// Reverses RowIndex and keeps values the list can't show: a stored kMaxRows + 1 gives index -1,
// and with that index the shown count is returned unchanged.
int RowsFromIndex(int index, int shown) {
    return index >= 0 && index < kMaxRows ? index + 1 : shown;
}

// Unlike the row counts, an unexpected value is not preserved: a stored 5 shows index 0, and
// ApplyGrid then writes 0.
int AlphaNumericIndex(int alphaNumeric) {
    return alphaNumeric == 1 ? 1 : 0;
}

// Direction and pole side come from the grid itself, the other three from list indexes. The grid's
// row counts serve only as fallbacks, and its alphaNumeric is not used.
void ApplyGrid(CModifyRun& copy, const Grid& grid, int evenRowsIndex, int oddRowsIndex,
               int alphaNumericIndex) {
    QRV_TRY {
        copy.SetParameterValue(kAscending, grid.ascending);
        copy.SetParameterValue(kPoleLeft, grid.poleLeft);
        copy.SetParameterValue(kEvenRows, RowsFromIndex(evenRowsIndex, grid.evenRows));
        copy.SetParameterValue(kOddRows, RowsFromIndex(oddRowsIndex, grid.oddRows));
        copy.SetParameterValue(kAlphaNumeric, alphaNumericIndex == 1 ? 1 : 0);
    }
    QRV_CATCH("ApplyGrid()")
}

// ---- oval defaults page --------------------------------------------------------------------------

COvalDefaults COvalDefaults::Read(const CBaseRun* run) {
    // Order matters: the lineup values must be loaded before SetOval, which replaces a 0 with a
    // default, and SetSandbagging must run last so that its flag decides m_timeEnabled. The time
    // is read directly because ReadInt would cut it to 32 bits.
    QRV_TRY {
        COvalDefaults oval;
        if (run == nullptr)
            return oval;
        oval.m_method = LineupTicked(*run, kLineupMethod);
        oval.m_scheme = LineupTicked(*run, kLineupScheme);
        oval.SetOval(ReadInt(*run, kEnableOval, 0) != 0);
        oval.SetSandbagging(ReadInt(*run, kEnableSandbagging, 0) != 0);
        const INT64 time = run->GetParameterValue(kSandbaggingTime);
        oval.m_time = time == QRVTIME_NONE ? 0 : time;
        return oval;
    }
    QRV_CATCH("COvalDefaults::Read()")
}

// Switching off leaves method and scheme as they are, so switching on again brings back the
// earlier choice. Both this and SetSandbagging set m_timeEnabled; the later call decides.
void COvalDefaults::SetOval(bool on) {
    m_oval = on;
    m_lineupEnabled = on;
    m_timeEnabled = on;
    if (!on)
        return;
    if (m_method == 0)
        m_method = 1;
    // The second scheme here, while an absent "Lineup Scheme" shows the first.
    if (m_scheme == 0)
        m_scheme = 2;
}

void COvalDefaults::SetSandbagging(bool on) {
    m_sandbagging = on;
    m_timeEnabled = on;
}

// With the oval off, the lineup and sandbagging parameters are reset, but the sandbagging time
// already in the copy is left alone. With it on, the time is written even when sandbagging is off.
void COvalDefaults::Apply(CModifyRun& copy) const {
    QRV_TRY {
        if (m_oval) {
            copy.SetParameterValue(kEnableOval, 1);
            copy.SetParameterValue(kLineupMethod, LineupToWrite(m_method));
            copy.SetParameterValue(kLineupScheme, LineupToWrite(m_scheme));
            copy.SetParameterValue(kEnableSandbagging, m_sandbagging ? 1 : 0);
            copy.SetParameterValue64(kSandbaggingTime, m_time);
            return;
        }
        copy.SetParameterValue(kEnableOval, 0);
        copy.SetParameterValue(kLineupMethod, kLineupNone);
        copy.SetParameterValue(kLineupScheme, kLineupNone);
        copy.SetParameterValue(kEnableSandbagging, 0);
    }
    QRV_CATCH("COvalDefaults::Apply()")
}

// ---- driver identification page ------------------------------------------------------------------

bool ReadDriverID(const CBaseRun* run) {
    // Only a stored 1 ticks the box; 2 does not, whereas the oval switches accept any nonzero
    // value.
    QRV_TRY {
        return run != nullptr && ReadInt(*run, kDriverID, 0) == 1;
    }
    QRV_CATCH("ReadDriverID()")
}

void ApplyDriverID(CModifyRun& copy, bool ticked) {
    QRV_TRY {
        copy.SetParameterValue(kDriverID, ticked ? 1 : 0);
    }
    QRV_CATCH("ApplyDriverID()")
}

// ---- general page --------------------------------------------------------------------------------

std::vector<FieldEntry> ReadFields(CRMComm& client) {
    // Gives either kFieldCount entries or none when the list is too short. A null field still adds
    // a blank entry, so that entry i keeps matching field i.
    QRV_TRY {
        std::vector<FieldEntry> entries;
        if (client.FieldGetCount(kCompetitorFieldList) < kFieldCount)
            return entries;
        for (int i = 0; i < kFieldCount; ++i) {
            const CBaseField* field = client.FieldGetHead(kCompetitorFieldList, i);
            entries.push_back(field != nullptr
                                  ? FieldEntry{field->GetName(), (field->GetFlags() & kFieldShowOnline) != 0}
                                  : FieldEntry{});
        }
        return entries;
    }
    QRV_CATCH("ReadFields()")
}

// Returns how many fields were queued. The empty vector ReadFields gives for a short list fails
// the size check here and changes nothing.
int ApplyFields(CRMComm& client, const std::vector<FieldEntry>& entered) {
    QRV_TRY {
        if (client.FieldGetCount(kCompetitorFieldList) < kFieldCount || entered.size() < kFieldCount)
            return 0;
        int queued = 0;
        for (int i = 0; i < kFieldCount; ++i) {
            const CBaseField* field = client.FieldGetHead(kCompetitorFieldList, i);
            if (field == nullptr)
                continue;
            const FieldEntry& entry = entered[static_cast<size_t>(i)];
            const bool shown = (field->GetFlags() & kFieldShowOnline) != 0;
            if (entry.name == field->GetName() && entry.shown == shown)
                continue;
            // Taken before the copy is made: a copy starts with flags 0.
            const BYTE flags = field->GetFlags();
            CModifyField* copy = client.FieldGetModify(kCompetitorFieldList, i);
            // A field whose copy can't be had is skipped and not counted, so the result may be
            // lower than the number of edits.
            if (copy == nullptr)
                continue;
            copy->SetName(entry.name);
            // Only the kFieldShowOnline bit follows the tick; the field's other flags are carried
            // over.
            copy->SetFlags(
                static_cast<BYTE>(entry.shown ? flags | kFieldShowOnline : flags & ~kFieldShowOnline));
            ++queued;
        }
        return queued;
    }
    QRV_CATCH("ApplyFields()")
}

}  // namespace DefaultRunSettings

// What the general settings dialog decides, kept apart from its windows: how each page reads the
// console-wide defaults from the default run ("Def@ult Run Properties") and what it writes back
// into the run's editable copy on OK, which of the oval page's controls are enabled, the run
// defaults page's summary texts, and which competitor field definitions the General page queues.
//
// Reading integers: every value is text in the run's named parameters; an integer read of an
// absent one gives the largest 64-bit value. A value counts as absent when the low 32 bits of its
// reading are all ones, so a stored -1 selects the page's default too. Only "Sandbagging Time" is
// a 64-bit value; it counts as absent only when it reads the largest 64-bit value.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseRun;
class CModifyRun;
class CRMComm;

namespace DefaultRunSettings {

inline constexpr const char* kClassifiedText = "ClassifiedText";
inline constexpr const char* kAscending = "Ascending";
inline constexpr const char* kPoleLeft = "PoleLeft";
inline constexpr const char* kEvenRows = "EvenRows";
inline constexpr const char* kOddRows = "OddRows";
inline constexpr const char* kAlphaNumeric = "AlphaNumeric";
inline constexpr const char* kEnableOval = "Enable Oval";
inline constexpr const char* kLineupMethod = "Lineup Method";
inline constexpr const char* kLineupScheme = "Lineup Scheme";
inline constexpr const char* kEnableSandbagging = "Enable Sandbagging";
inline constexpr const char* kSandbaggingTime = "Sandbagging Time";
inline constexpr const char* kDriverID = "DriverID";

// The two choices of "ClassifiedText"; the keys are stored, not their translations.
inline constexpr const char* kNotClassified = "lgLabel_NotClassified";
inline constexpr const char* kNotQualified = "lgLabel_NotQualified";

bool IsAbsent(INT64 reading);
// The parameter's 32-bit value, or `absent` when it counts as absent.
int ReadInt(const CBaseRun& run, const char* name, int absent);

// ---- run defaults page ---------------------------------------------------------------------------

// The value column of the summary: language keys, and the minimum lap time as h:mm:ss.
struct Summary {
    std::string startMethod;
    std::string countFirst;
    std::string minimumLapTime;
    // Empty when both a lap count and a time are set.
    std::string autoFinish;
};
Summary Summarise(const CBaseRun& run);

// How the text combo shows "ClassifiedText": item 0 or 1, or a third item holding `custom`.
struct Classified {
    int selection = 0;
    std::string custom;
};
Classified ReadClassified(const CBaseRun& run);
// What OK stores for a combo selection (-1 when the operator typed over the list) and edit text.
std::string ClassifiedToWrite(int selection, const std::string& editText);

// ---- starting grid page --------------------------------------------------------------------------

inline constexpr int kMaxRows = 6;

// The five values as the page holds them. The pressed states of the two button pairs are kept as
// read, so that a value the page cannot show (a "PoleLeft" of 3) goes back unchanged unless the
// operator clicks.
struct Grid {
    int ascending = 1;
    int poleLeft = 1;
    int evenRows = 1;
    int oddRows = 1;
    int alphaNumeric = 0;
};
// The page's start without a default run (one competitor per row); otherwise the stored values,
// absent ones 1, 1, 2, 2 and 0.
Grid ReadGrid(const CBaseRun* run);
// The row combos' entry for a count of 1-6; -1 (no entry) for any other count.
int RowIndex(int rows);
// What OK stores for a row combo: the chosen count, or the count shown when no entry is selected
// (a stored count outside 1-6 goes back unchanged).
int RowsFromIndex(int index, int shown);
// The start-position combo's entry: 1 (alphanumeric) only for a stored 1.
int AlphaNumericIndex(int alphaNumeric);
void ApplyGrid(CModifyRun& copy, const Grid& grid, int evenRowsIndex, int oddRowsIndex,
               int alphaNumericIndex);

// ---- oval defaults page --------------------------------------------------------------------------

inline constexpr int kLineupNone = -1;

// The oval page's controls: what is ticked and what is enabled. The lineup enabling covers the two
// bold labels, the four radio buttons and the sandbagging box; the oval box stays enabled.
class COvalDefaults {
public:
    // Without a default run everything is enabled and nothing ticked; otherwise the stored values
    // (absent: oval off, method 1, scheme 1, sandbagging off, time 0), with the oval switch applied
    // first and the sandbagging switch after it, so the time entry follows the sandbagging box
    // even when the oval switch is off.
    static COvalDefaults Read(const CBaseRun* run);

    // The oval box: enables or disables the lineup controls and the time entry; switching on also
    // ticks the first method and the second scheme where a pair has nothing ticked.
    void SetOval(bool on);
    // The sandbagging box: the time entry follows it.
    void SetSandbagging(bool on);
    void SetMethod(int method) { m_method = method; }
    void SetScheme(int scheme) { m_scheme = scheme; }
    void SetTime(INT64 time) { m_time = time; }

    // Oval on: every value as shown, -1 for a pair with nothing ticked. Oval off: the lineup -1,
    // oval and sandbagging 0, and the stored time left alone.
    void Apply(CModifyRun& copy) const;

    bool IsOval() const { return m_oval; }
    // 1 or 2: the ticked radio button of the pair; 0: neither.
    int GetMethod() const { return m_method; }
    int GetScheme() const { return m_scheme; }
    bool IsSandbagging() const { return m_sandbagging; }
    INT64 GetTime() const { return m_time; }
    bool IsLineupEnabled() const { return m_lineupEnabled; }
    bool IsTimeEnabled() const { return m_timeEnabled; }

private:
    bool m_oval = false;
    int m_method = 0;
    int m_scheme = 0;
    bool m_sandbagging = false;
    INT64 m_time = 0;
    bool m_lineupEnabled = true;
    bool m_timeEnabled = true;
};

// ---- driver identification page ------------------------------------------------------------------

// Ticked only for a stored 1.
bool ReadDriverID(const CBaseRun* run);
void ApplyDriverID(CModifyRun& copy, bool ticked);

// ---- general page --------------------------------------------------------------------------------

// The competitors' additional fields: the first eight entries of field list 3.
inline constexpr int kCompetitorFieldList = 3;
inline constexpr int kFieldCount = 8;

struct FieldEntry {
    std::string name;
    // Bit 0 of the definition's flags: shown on the online results service.
    bool shown = false;
    bool operator==(const FieldEntry& other) const = default;
};
// The eight entries; none when the list holds fewer than eight.
std::vector<FieldEntry> ReadFields(CRMComm& client);
// Queues an editable copy of every entry whose name (byte for byte) or shown flag differs from
// the entered one, with the entered name and bit 0; the other flag bits stay. Nothing when the list
// holds fewer than eight entries or fewer were entered. Returns how many were queued.
int ApplyFields(CRMComm& client, const std::vector<FieldEntry>& entered);

}  // namespace DefaultRunSettings

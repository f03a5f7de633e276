// CPassingCells: what one cell of the passing list shows, without a window: its text, its
// background and text colours and the row's picture, read from the facts of one lap row
// (SPassingFacts), of the run (SPassingRunFacts) and of the competitors' best laps.
//
// Texts are language-independent but for a date: numbers as "%d", times through TimeToString with three
// decimals, in duration form ("1:02.345", no time "-.---") or clock form ("10:00:05.000", no
// time "--:--:--.---"; a time on another day than the run's after the date in the short form of the
// program's language, "30.12.2026 0:10:05.000" in German). A flag row shows its
// number, name, elapsed time and time of day only.
//
// Colours: a deleted row is silver with red text in every cell. Otherwise rows start black on
// white (in a race, light grey when the leader lap is odd); a passing under a red, a
// not-counting yellow or a stop flag, or under a yellow flag unless the run counts laps under
// yellow (run flag 0x0010), is grey on white. The number column shows the flag in force (a flag
// row shows its flag in every cell); then the marks of single columns: the result computation's
// bits 8-10, no competitor, in pit, invalid, lap below the competitor's limit, personal best,
// low hits, translated transponder.
//
// Threads: any one thread at a time; no state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class CRMComm;
class CRMLapViewRow;

// What a cell of the passing list reads of one lap row.
struct SPassingFacts {
    DWORD id = QRV_NO_ID;
    DWORD flags = 0;
    DWORD competitorId = QRV_NO_ID;
    // No competitor, or a placeholder competitor (no registration).
    bool unrelated = true;
    // The competitor's lap-time limit; 0 none.
    QRVTIME lapLimit = 0;
    std::string number;
    std::string name;
    int laps = 0;
    int leaderLap = 0;
    QRVTIME lapTime = QRVTIME_NONE;
    QRVTIME passingTime = QRVTIME_NONE;
    QRVTIME elapsedTime = QRVTIME_NONE;
    QRVTIME photocellTime = QRVTIME_NONE;
    int hits = 0;
    int strength = 0;
    int noise = 0;
    DWORD transponder = 0;
    // The transponder's translation (its short number), when it has one.
    bool translated = false;
    std::string translation;

    int Kind() const { return static_cast<int>((flags >> 2) & 7); }
    int FlagColour() const { return static_cast<int>((flags >> 16) & 7); }
    int FlagKind() const { return static_cast<int>((flags >> 19) & 7); }
    bool IsFlagRow() const { return Kind() == kFlagRow; }
    bool IsDeleted() const { return (flags & 0x0001) != 0; }

    static constexpr int kTransponder = 0;
    static constexpr int kManual = 3;
    static constexpr int kFlagRow = 4;

    // The row's facts; the translation through the client (none: untranslated).
    static SPassingFacts Read(const CRMLapViewRow& row, CRMComm* client);
};

// What a cell reads of the run shown.
struct SPassingRunFacts {
    int runType = 0;
    WORD runFlags = 0;
    // The track's length; 0 without a track.
    double trackLength = 0;
    // The run's day (whole days since 1970, of its first passing); a time of day on another day
    // shows its date before it, so that a row moved past midnight reads in its order. -1: none.
    INT64 day = -1;
};

class CPassingCells {
public:
    CPassingCells() = delete;

    enum Column {
        kRowNumber,
        kNumber,
        kName,
        kLaps,
        kLead,
        kLapTime,
        kSpeed,
        kElapsed,
        kTimeOfDay,
        kHits,
        kStrength,
        kNoise,
        kPhotocellTime,
        kTransponder,
        kColumnCount
    };
    struct SColumn {
        const char* header;  // a language key, except "#"
        bool right;
        int width;
        // The longest text the column shows, when longer than its caption; none for others.
        const char* sample;
    };
    static const SColumn& GetColumn(int column);
    // The columns from left to right on a list without a saved layout. The time of day follows
    // the lap time, so that number, name, laps, lap time and time of day fit the pane as it first
    // opens beside the results (the name is narrower for the same reason); the columns keep their
    // numbers.
    static std::vector<int> DefaultOrder();

    // Row pictures of the strip.
    enum Picture { kNoPicture = 0, kManualPicture = 1, kPhotocellPicture = 2, kDeletedPicture = 4 };

    // Flag colours and kinds of the flags word.
    enum FlagColour { kWarmUp, kGreen, kYellow, kYellowNoCount, kRed };
    enum FlagKind { kColourFlag, kWhiteFlag, kFinish, kStop };
    // The run flag under which yellow-flag passings keep their colours.
    static constexpr WORD kRunFlagYellowCounts = 0x0010;
    static constexpr int kRaceRun = 2;
    static constexpr int kLowHits = 20;

    // `index` is the row's place in the list (the first column shows index + 1).
    static std::string Text(const SPassingFacts& row, int column, int index, const SPassingRunFacts& run);
    static int RowPicture(const SPassingFacts& row);
    // `best`: each competitor's best lap time from the results view.
    static void Colours(const SPassingFacts& row, int column, const SPassingRunFacts& run,
                        const std::map<DWORD, QRVTIME>& best, COLORREF& background, COLORREF& text);
    // "%0.3lf" of length per hour; empty without a track length or a lap time.
    static std::string Speed(double trackLength, QRVTIME lapTime);
    // The info tip: "<caption>:\t\t<text>\r\n" for each column whose text is not empty.
    static std::string InfoTip(const std::vector<std::string>& captions,
                               const std::vector<std::string>& texts);
};

// What the starting grid wizard's pages decide, without a window: the methods the options page
// offers and in which order, which option a method enables, when the copy-start-offset box shows,
// when the general page forces "only competitors in run", and when the finish page lets a wizard
// whose grid never came be cancelled.
#pragma once

#include <array>

#include "platform/Types.h"

namespace startinggrid {

struct MethodEntry {
    BYTE code;
    const char* key;
};
// The method list's entries in the order shown; the first is selected at start.
inline constexpr std::array<MethodEntry, 5> kMethods{{{0, "lgCombo_StartingOnResult"},
                                                      {1, "lgCombo_StartingEvenOdd"},
                                                      {3, "lgCombo_StartingManual"},
                                                      {2, "lgCombo_StartingRandom"},
                                                      {4, "lgCombo_StartingInverse"}}};

// Run state flags the wizard reads.
inline constexpr WORD kRunTimed = 0x0002;
inline constexpr WORD kRunHasResults = 0x0004;
inline constexpr BYTE kRunTypeQualify = 1;
inline constexpr BYTE kRunTypeRace = 2;

struct OptionStates {
    bool byClass = false;
    bool qualifiedOnly = false;
};
// By class for the result, random and manual methods; qualified only for the two result methods
// unless only competitors in the run are used.
OptionStates EnabledOptions(BYTE method, bool onlyCompetitorsInRun);

// The copy-start-offset box shows only for the result method with a found race that has results.
bool ShowsCopyStartOffset(BYTE method, bool sourceFound, WORD sourceFlags, BYTE sourceRunType);

// A destination being timed or with results takes only its own competitors.
inline bool ForcesCompetitorsInRun(WORD runFlags) {
    return (runFlags & (kRunTimed | kRunHasResults)) != 0;
}
// The general page's box and note are enabled for a run with competitors, being timed or resulted.
inline bool CompetitorsInRunEnabled(int competitorCount, WORD runFlags) {
    return competitorCount > 0 || ForcesCompetitorsInRun(runFlags);
}

// Random and manual grids of a destination that has competitors take those, without a source.
inline bool HidesSourceTree(BYTE method, int destinationCompetitors) {
    return (method == 2 || method == 3) && destinationCompetitors > 0;
}

// How long the finish page waits for its grid before it offers Cancel.
inline constexpr int kGridWaitMs = 10000;
inline bool FinishCancelEnabled(bool gridCreated, int waitedMs) {
    return !gridCreated && waitedMs >= kGridWaitMs;
}

}  // namespace startinggrid

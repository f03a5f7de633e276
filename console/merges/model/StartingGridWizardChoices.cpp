/*
 * Decides from its arguments alone which wizard choices are open; nothing is stored, so callers
 * ask again after an input changes.
 */
#include "console/merges/model/StartingGridWizardChoices.h"

namespace startinggrid {

OptionStates EnabledOptions(BYTE method, bool onlyCompetitorsInRun) {
    OptionStates states;
    states.byClass = method == 0 || method == 2 || method == 3;
    // Method 1 gets this option without the class one; method 4 gets neither.
    states.qualifiedOnly = (method == 0 || method == 1) && !onlyCompetitorsInRun;
    return states;
}

bool ShowsCopyStartOffset(BYTE method, bool sourceFound, WORD sourceFlags, BYTE sourceRunType) {
    return method == 0 && sourceFound && (sourceFlags & kRunHasResults) != 0 && sourceRunType == kRunTypeRace;
}

}  // namespace startinggrid

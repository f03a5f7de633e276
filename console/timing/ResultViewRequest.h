// How the timing window's result view asks for its results, decided without a window: the
// parameters of the run's "lgView_Results" view (official or hidden results), the saved column
// layout per kind of run (races keep one, every other run type shares the other), the fixed
// columns of the hidden results, when a change of the run needs a new view, and the switch
// button's count of hidden competitors.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <vector>

#include "common/Parameters.h"
#include "platform/Types.h"

class CBaseRun;

class CResultViewRequest {
public:
    static constexpr const char* kViewName = "lgView_Results";
    static constexpr const char* kRaceLayout = "ResultListRace";
    static constexpr const char* kQualifyLayout = "ResultListQualify";

    static bool IsNotRace(BYTE runType);
    static bool IsSingleCar(WORD runFlags);
    // Hidden: "UniqueID" and "ShowHidden" = 1. Official: "UniqueID", "SortType" (0 for a race,
    // 1 otherwise), "ExtraColumns" = 1 and, with driver identification, "DriverIDColumns" = 1.
    static CParameters Parameters(DWORD runId, BYTE runType, bool showHidden, bool driverIds);
    static const char* LayoutName(bool notRace) { return notRace ? kQualifyLayout : kRaceLayout; }
    static const char* SortColumn(bool showHidden) { return showHidden ? "lgHeader_No" : "lgHeader_Pos"; }
    // The columns and widths a layout starts with before the operator saved one: the race by laps
    // and total time, the other runs by best time.
    struct SColumn {
        const char* name;
        int width;
    };
    static const std::vector<SColumn>& DefaultColumns(bool notRace);
    // The hidden results' columns, in this order; never saved.
    static const std::vector<std::string>& HiddenColumns();
    // A new view is needed when the run became or stopped being a race, or its single-car
    // qualifying changed; any other change (a new name) leaves the view as it is.
    static bool NeedsReconnect(bool shownNotRace, bool shownSingleCar, BYTE runType, WORD runFlags);
    // The run's competitors whose result is hidden.
    static int CountHidden(const CBaseRun& run);
    // "Show Hidden Results (2)", or "... (--)" without any.
    static std::string HiddenButtonText(int hiddenCount);
};

/*
 * Turns a run's id, type byte and flags word into the parameters, default columns and button text
 * of a results view. The test for a race feeds both the sort type and the reconnect decision, so
 * the two change together when that test changes. Nothing is remembered between calls; the column
 * lists are built once and handed out by reference.
 */
#include "console/timing/ResultViewRequest.h"

#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"

bool CResultViewRequest::IsNotRace(BYTE runType) {
    return runType != kRunTypeRace;
}

bool CResultViewRequest::IsSingleCar(WORD runFlags) {
    return (runFlags & kRunFlagSingleCarQualifying) != 0;
}

CParameters CResultViewRequest::Parameters(DWORD runId, BYTE runType, bool showHidden, bool driverIds) {
    CParameters parameters;
    parameters.Add("UniqueID", runId);
    // The early return keeps the sort type, extra columns and driver columns out of a hidden
    // request, so runType and driverIds have no effect there. Run 7 gives just UniqueID 7 and
    // ShowHidden 1.
    if (showHidden) {
        parameters.Add("ShowHidden", 1);
        return parameters;
    }
    parameters.Add("SortType", IsNotRace(runType) ? 1 : 0);
    parameters.Add("ExtraColumns", 1);
    if (driverIds)
        parameters.Add("DriverIDColumns", 1);
    return parameters;
}

const std::vector<CResultViewRequest::SColumn>& CResultViewRequest::DefaultColumns(bool notRace) {
    // Function-local statics, built on the first call, so the returned reference stays valid after
    // the call.
    static const std::vector<SColumn> race = {
        {"lgHeader_Pos", 62},    {"lgHeader_No", 45},      {"lgHeader_Name", 170}, {"lgHeader_Class", 70},
        {"lgHeader_Laps", 50},   {"lgHeader_TotalTm", 95}, {"lgHeader_Diff", 80},  {"lgHeader_Gap", 80},
        {"lgHeader_LastTm", 85}, {"lgHeader_BestTm", 85}};
    static const std::vector<SColumn> other = {
        {"lgHeader_Pos", 62},   {"lgHeader_No", 45},     {"lgHeader_Name", 170},
        {"lgHeader_Class", 70}, {"lgHeader_BestTm", 85}, {"lgHeader_Diff", 80},
        {"lgHeader_Gap", 80},   {"lgHeader_Laps", 50},   {"lgHeader_LastTm", 85}};
    return notRace ? other : race;
}

const std::vector<std::string>& CResultViewRequest::HiddenColumns() {
    static const std::vector<std::string> columns = {"lgHeader_No",    "lgHeader_Name",
                                                     "lgHeader_Class", "lgHeader_Car_Transponders",
                                                     "lgHeader_Laps",  "lgHeader_TotalTm"};
    return columns;
}

bool CResultViewRequest::NeedsReconnect(bool shownNotRace, bool shownSingleCar, BYTE runType, WORD runFlags) {
    // The first two arguments describe the view on screen, the last two the run as it is now. A
    // view shown for a race (false) whose run now has another type compares true with false and
    // asks for a new view.
    return IsNotRace(runType) != shownNotRace || IsSingleCar(runFlags) != shownSingleCar;
}

int CResultViewRequest::CountHidden(const CBaseRun& run) {
    CCompetitorContainer* container = run.GetCompetitorContainer();
    if (container == nullptr)
        return 0;
    int hidden = 0;
    // CompetitorGetNext takes no position, so the container itself remembers it. Starting another
    // walk of the same container inside this loop would disturb the count.
    for (const CBaseCompetitor* competitor = container->CompetitorGetHead(); competitor != nullptr;
         competitor = container->CompetitorGetNext())
        if ((competitor->GetFlags() & kCompetitorHidden) != 0)
            ++hidden;
    return hidden;
}

std::string CResultViewRequest::HiddenButtonText(int hiddenCount) {
    const std::string label = CProgramContext::Translate("lgLabel_Show_Hidden_Results");
    // Only zero becomes dashes; a count of 3 ends the label with " (3)".
    return hiddenCount == 0 ? label + " (--)" : label + " (" + std::to_string(hiddenCount) + ")";
}

/*
 * Ties the names of the result, driver, lap, print, event and merge views to the classes that
 * implement them. One template supplies a factory for each class, and a single registration
 * function hands each name with its factory to CViewGenerator. No view is built here: a factory
 * makes one when it is called with a module and its data.
 */
#include "server/views/ResultViews.h"

#include <memory>

#include "server/results/ViewGenerator.h"
#include "server/views/DriverView.h"
#include "server/views/EventViews.h"
#include "server/views/FlagInfoView.h"
#include "server/views/LapchartView.h"
#include "server/views/LapsOfCompetitorView.h"
#include "server/views/LaptimesView.h"
#include "server/views/MergeInfoView.h"
#include "server/views/MergeResultsView.h"
#include "server/views/PrintViews.h"
#include "server/views/ResultView.h"
#include "server/views/RunInfoView.h"

namespace {

// Each instantiation has the same signature and returns a pointer to the base class, so views of
// unrelated types fit one catalogue. A class registered through it must derive from CBaseView and
// have a constructor taking the module and the data.
template <class View>
std::unique_ptr<CBaseView> Create(CBaseModule* module, CData* data) {
    // The caller receives sole ownership of the new view.
    return std::make_unique<View>(module, data);
}

}  // namespace

void RegisterResultViews() {
    CViewGenerator::RegisterCreator("lgView_Results", &Create<CResultView>);
    CViewGenerator::RegisterCreator("lgView_RunInfo", &Create<CRunInfoView>);
    CViewGenerator::RegisterCreator("lgView_DriverCompetitors", &Create<CDriverView>);
    CViewGenerator::RegisterCreator("lgView_DriverResults", &Create<CDriverResultView>);
    CViewGenerator::RegisterCreator("lgView_ResultsOfLap", &Create<CResultOfLapView>);
    CViewGenerator::RegisterCreator("lgView_LapTimes", &Create<CLaptimesView>);
    CViewGenerator::RegisterCreator("lgView_LapsOfComp", &Create<CLapsOfCompetitorView>);
    // The extended variant is a class of its own under its own name, so both can be requested side
    // by side.
    CViewGenerator::RegisterCreator("lgView_LapsOfCompEx", &Create<CLapsOfCompetitorViewEx>);
    CViewGenerator::RegisterCreator("lgView_DebugLap", &Create<CDebugLapView>);
    CViewGenerator::RegisterCreator("lgView_Lapchart", &Create<CLapchartView>);
    CViewGenerator::RegisterCreator("lgView_FlagInfo", &Create<CFlagInfoView>);
    CViewGenerator::RegisterCreator("lgView_LeaderInfo", &Create<CLeaderView>);
    // The print, event and merge views.
    for (const char* name : {"lgView_PrintHeader", "lgView_PrintEventHeader"})
        CViewGenerator::RegisterCreator(name, &Create<CPrintHeaderView>);
    CViewGenerator::RegisterCreator("lgView_PrintFooter", &Create<CPrintFooterView>);
    CViewGenerator::RegisterCreator("lgView_EventSchedule", &Create<CEventScheduleView>);
    CViewGenerator::RegisterCreator("lgView_EventClass", &Create<CEventClassView>);
    CViewGenerator::RegisterCreator("lgView_MergeResults", &Create<CMergeResultsView>);
    CViewGenerator::RegisterCreator("lgView_MergeInfo", &Create<CMergeInfoView>);
}

/*
 * Puts the passing list, its tools and the qualifying bar into the timing window through two
 * deferred steps. RegisterPassingsArea adds a set-up for the timing page; that one hands the page
 * a second set-up, which receives a timing panel and looks up its passing and lap-chart panes.
 * Only then are the widgets created, by the InstallPassingsArea overload that matches the pane's
 * type.
 */
#include "console/passings/PassingsArea.h"

#include <memory>

#include "console/passings/AcceptPassingDialog.h"
#include "console/passings/AcceptTrackRecordDialog.h"
#include "console/passings/AssignPassingDialog.h"
#include "console/passings/AutoFinishDialog.h"
#include "console/passings/LineupDialog.h"
#include "console/passings/PassingCounterDialog.h"
#include "console/passings/PassingListCtrl.h"
#include "console/passings/SingleCarQualifyingDialog.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "kernel/QRVException.h"

// The assignment dialog's address goes to the list before the unique_ptr is moved into the view;
// after the move get() would return null. The line-up dialog differs from the five tools: the view
// gets a factory that makes a new one per call.
void InstallPassingsArea(CPassingView& view) {
    QRV_TRY {
        auto* list = new CPassingListCtrl();
        view.SetPassingList(list, list);
        auto assign = std::make_unique<CAssignPassingDialog>(&view);
        list->SetAssignDialog(assign.get());
        view.SetTool(CPassingView::kAssign, std::move(assign));
        view.SetTool(CPassingView::kAcceptPassing, std::make_unique<CAcceptPassingDialog>(&view));
        view.SetTool(CPassingView::kRecord, std::make_unique<CAcceptTrackRecordDialog>(&view));
        view.SetTool(CPassingView::kCounter, std::make_unique<CPassingCounterDialog>(&view));
        view.SetTool(CPassingView::kAutoFinish, std::make_unique<CAutoFinishDialog>(&view));
        view.SetLineupFactory([](QWidget* parent) { return std::make_unique<CLineupDialog>(parent); });
    }
    QRV_CATCH("InstallPassingsArea()")
}

void InstallPassingsArea(CLapchartFormView& view) {
    QRV_TRY {
        auto* bar = new CSingleCarQualifyingDialog();
        view.SetQualifyingBar(bar, bar);
    }
    QRV_CATCH("InstallPassingsArea()")
}

void InstallPassingsArea(COperatorPage& page) {
    page.SetPanelSetUp([](CTimingDialog& panel) {
        CTimingFrameWnd* frame = panel.GetFrame();
        // A missing frame and a pane of another type both end as a null view, which is passed
        // over.
        auto* view = frame != nullptr
                         ? dynamic_cast<CPassingView*>(frame->GetView(CTimingFrameWnd::kPassingPane))
                         : nullptr;
        if (view != nullptr)
            InstallPassingsArea(*view);
        auto* chart = frame != nullptr
                          ? dynamic_cast<CLapchartFormView*>(frame->GetView(CTimingFrameWnd::kLapchartPane))
                          : nullptr;
        // Tested apart from the passing view, so a panel that lacks one pane still gets the other
        // filled.
        if (chart != nullptr)
            InstallPassingsArea(*chart);
    });
}

void RegisterPassingsArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        registry.pages.AddSetUp(CTarvexPageFactory::kTiming, [](CTarvexPage& page) {
            if (auto* timing = dynamic_cast<COperatorPage*>(&page))
                InstallPassingsArea(*timing);
        });
    }
    QRV_CATCH("RegisterPassingsArea()")
}

// The passings area of the console: the passing list of the timing window and the tools around
// it that react to passings. InstallPassingsArea puts them into the timing page's passing view
// (the list into its slot; the assignment of manual and photocell passings, the minimum-lap-time
// and record prompts, the passing counter and the automatic finish among its tools) when the page
// makes its timing panel; the area registers that as a set-up of the timing page (page 1).
#pragma once

class CLapchartFormView;
class COperatorPage;
class CPassingView;
struct SConsoleAreaRegistry;

// The timing page's set-up above; called once at start on the user-interface thread.
void RegisterPassingsArea(const SConsoleAreaRegistry& registry);

void InstallPassingsArea(COperatorPage& page);
// The same into one passing view, before the view is initialised.
void InstallPassingsArea(CPassingView& view);
// The single-car qualifying bar into one lap-chart view, before the view is initialised.
void InstallPassingsArea(CLapchartFormView& view);

// The passings area of the console: the passing list of the timing window and the tools around
// it that react to passings. InstallPassingsArea puts them into the timing page's passing view
// (the list into its slot; the assignment of manual and photocell passings, the minimum-lap-time
// and record prompts, the passing counter and the automatic finish among its tools) when the page
// makes its timing panel; the program's page factory calls it once for the timing page it makes.
#pragma once

class CLapchartFormView;
class COperatorPage;
class CPassingView;

void InstallPassingsArea(COperatorPage& page);
// The same into one passing view, before the view is initialised.
void InstallPassingsArea(CPassingView& view);
// The single-car qualifying bar into one lap-chart view, before the view is initialised.
void InstallPassingsArea(CLapchartFormView& view);
